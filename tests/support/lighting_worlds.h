#pragma once

#include <cstdint>
#include <vector>

#include "sim/construction/light_sources.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale::test {

// The first layout's fixed landmarks (seed 1977, generation 2; no site id): kind 0
// fuel station with four ceiling fixtures, kind 1 diner with three, kind 2 without
// lights, kind 3 junkyard with two.
PointOfInterest landmarkOfKind(const World& world, int32_t kind);

// A light or switch part standing alone in the world frame, bit 0 of flags = on.
Part lightPartOf(int32_t id, int32_t kind, const Vec3& position, bool on);

// The lights and switches of one building among a query's answer.
std::vector<LightSource> lightsOf(const std::vector<LightSource>& lights, const PointOfInterest& structure);
std::vector<LightSwitch> switchesOf(const std::vector<LightSwitch>& switches, const PointOfInterest& structure);

// Targets of light actions.
LightTarget fixtureTarget(const PointOfInterest& structure, int32_t fixtureIndex);
LightTarget partTarget(int32_t partId);

// Fills every pack cell but the w x h block at the top-left corner with full stacks
// of bearings, and hotbar slots 4..6 with one bearing each.
void fillPackLeaving(World& world, int32_t w, int32_t h);

// A wall switch (id 1) and a dome light (id 2), each the only part of a build of its
// own without storage, standing distance metres apart along x in the world frame.
World wiredPairWorld(double distance);

}  // namespace korvale::test
