#pragma once

// The boxes of everything built or driven (parts, free-standing storage regions, the
// built-in jeep and its installed components), optionally followed by the world
// colliders, are gathered by World members: World::gatherColliders with its Collider
// wrappers World::collidersNear, World::allColliders and World::collidersNearWithPoses.
// A part's boxes carry its id and its build (0 on the jeep, -1 free-standing); storage
// and jeep boxes carry part id 0. (CollisionBox and Collider: sim/collision/colliders.h.)

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;
struct Part;
struct PartPose;
struct LocalBox;
struct CollisionBox;
struct WorldReach;

// World::computePartPoses of world, kept per thread and given again while the parts
// (byte for byte) are those they were computed from and no build or jeep a part rides
// has moved: equal to a fresh computation. A build with no parts may move under it. Walking and shade queries ask for them
// many times a tick. (The poses in the builds' frames: keptPartPosesInAssemblies.)
std::shared_ptr<const std::vector<PartPose>> keptPartPoses(const World& world);

// World::gatherColliders(nullptr, true, radius, position) into boxes, replacing what it
// held, and worldReachOf of each box into reaches, for the body tests of one place
// (prepareBodyTestsWithReaches): the boxes kept between gatherings bring their reaches.
void gatherCollidersWithReaches(const World& world, float radius, const Vec3& position,
                                std::vector<CollisionBox>& boxes, std::vector<WorldReach>& reaches);

// What every part's world pose is taken from besides the parts themselves, byte for
// byte: each build's id and pose in list order, then the jeep's pose. With the parts'
// bytes equal too, the poses are equal.
void appendFrameBytes(const World& world, std::vector<unsigned char>& out);

// Every field placing a storage or a radio beacon, laid out without padding so that two
// lists of them are compared as bytes: kept results that depend on where the storages
// and beacons stand are given again only while these are the same.
struct Placement {
    Vec3 first;    // a storage's min corner; a beacon's position
    Vec3 second;   // a storage's max corner; zero for a beacon
    int32_t id = 0;
    int32_t assemblyId = 0;
    int32_t partId = 0;   // parent or supporting part
    int32_t channel = 0;  // a beacon's; 0 for a storage
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float condition = 0.0f;
    // onJeep, pivotsWithParent or transmitting, a beacon's onRotatingFace, 1 for a beacon
    std::array<unsigned char, 8> flags{};
};

// The storages' placements in list order, then the beacons', replacing what out held.
void placementsOf(const World& world, std::vector<Placement>& out);
bool samePlacements(const std::vector<Placement>& a, const std::vector<Placement>& b);

}  // namespace korvale
