#pragma once

#include <memory>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct CollisionBox;
struct PartPose;
struct World;
struct WorldTree;
struct WorldReach;

// The solid generated and fixed world near a point is gathered by World members:
// World::worldCollidersNear (CollisionBox records), World::staticCollidersNear (the
// same as Colliders) and World::curvedRoofColliders (the camp canopy's roof). Every
// world box has owner -1 and part 0. The ground is no collider: callers ask
// World::groundHeight.

// Appends what World::worldCollidersNear returns to list, so a caller gathering more
// than the world's boxes fills one list.
void appendWorldCollidersNear(const World& world, float radius, const Vec3& position, std::vector<CollisionBox>& list);
// The same for a caller holding keptPartPoses(world) already, which lets the trees and
// boulders come from the kept squares; null gathers them directly, since asking for the
// poses costs more than it saves while builds move. reaches, when given, is brought up
// to list's length with worldReachOf of each box it lacks (the kept canopy brings its own).
void appendWorldCollidersNear(const World& world, float radius, const Vec3& position, std::vector<CollisionBox>& list,
                              std::shared_ptr<const std::vector<PartPose>> keptPoses,
                              std::vector<WorldReach>* reaches = nullptr);

// Boxes in the camp canopy's roof.
constexpr int canopyRoofBoxCount = 317;

// An axis-aligned box centred at origin + offset with full extents size (metres).
void appendBoxCollider(std::vector<CollisionBox>& list, const Vec3& origin, const Vec3& offset, const Vec3& size);

// The box around a straight trunk segment from..to given in the tree's own frame:
// scaled by the tree, turned by its yaw and placed at its foot; halfThickness (metres)
// is scaled too.
void appendBeamCollider(std::vector<CollisionBox>& list, const WorldTree& tree, float halfThickness,
                        const Vec3& from, const Vec3& to);

}  // namespace korvale
