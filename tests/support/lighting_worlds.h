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

// Every field of the two lists the same, numbers compared as bits (so -0 and +0, or two
// NaNs, are told apart as the lists would be by what draws them).
bool sameLightBits(const std::vector<LightSource>& a, const std::vector<LightSource>& b);

// World::lightSourcesNear asked on a new thread, which has nothing kept from earlier
// calls: the answer worked out afresh.
std::vector<LightSource> freshThreadLightSourcesNear(const World& world, float radius, const Vec3& point);

// Targets of light actions.
LightTarget fixtureTarget(const PointOfInterest& structure, int32_t fixtureIndex);
LightTarget partTarget(int32_t partId);

// Fills every pack cell but the w x h block at the top-left corner with full stacks
// of bearings, and hotbar slots 4..6 with one bearing each.
void fillPackLeaving(World& world, int32_t w, int32_t h);

// A wall switch (id 1) and a dome light (id 2), each the only part of a build of its
// own without storage, standing distance metres apart along x in the world frame.
World wiredPairWorld(double distance);

// Ids of lightBuildWorld: build 1 (no jeep) resting on the ground at (3, 2) only
// through its troffer.
namespace lightrig {
constexpr int32_t build = 1;
constexpr int32_t plank = 1;    // 3 m above the build origin
constexpr int32_t troffer = 2;  // on the ground, hung from the plank; condition 70, tubes (90, -1, 0, 40), on
constexpr int32_t dome = 3;     // hung from the troffer's rotating face (the troffer's own flag clear)
constexpr int32_t riding = 1;   // loose item riding on the troffer
}  // namespace lightrig
// Also a fill hose clipped to the troffer and to the plank, and a second one clipped
// to the plank only; next part id 4.
World lightBuildWorld();

}  // namespace korvale::test
