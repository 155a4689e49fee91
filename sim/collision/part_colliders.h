#pragma once

// The boxes of everything built or driven (parts, free-standing storage regions, the
// built-in jeep and its installed components), optionally followed by the world
// colliders, are gathered by World members: World::gatherColliders with its Collider
// wrappers World::collidersNear, World::allColliders and World::collidersNearWithPoses.
// A part's boxes carry its id and its build (0 on the jeep, -1 free-standing); storage
// and jeep boxes carry part id 0. (CollisionBox and Collider: sim/collision/colliders.h.)

#include <memory>
#include <vector>

namespace korvale {

struct World;
struct Part;
struct PartPose;
struct LocalBox;

// World::computePartPoses of world, kept per thread and given again while the parts
// (byte for byte), the builds' ids and poses and the jeep's pose are those they were
// computed from: equal to a fresh computation. Walking and shade queries ask for them
// many times a tick. (The poses in the builds' frames: keptPartPosesInAssemblies.)
std::shared_ptr<const std::vector<PartPose>> keptPartPoses(const World& world);

// What every part's world pose is taken from besides the parts themselves, byte for
// byte: each build's id and pose in list order, then the jeep's pose. With the parts'
// bytes equal too, the poses are equal.
void appendFrameBytes(const World& world, std::vector<unsigned char>& out);

}  // namespace korvale
