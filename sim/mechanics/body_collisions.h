#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/collision/colliders.h"
#include "world/vec.h"

// Contacts between vehicle bodies are World members (world/world.h):
// stepVehicleAssemblies, moveContactGroup and applyContactGroupVelocity. A body is a
// build, the jeep with what is mounted on it (body 0), or a part standing free.

namespace korvale {

// Bodies that move as one in a contact: a whole tow chain (a chain towed by the jeep
// joins the jeep's group), the jeep, or one free-standing part. Built afresh on every
// step and discarded at its end.
struct ContactGroup {
    // Tow root build id, 0 the jeep; below 0 made from a free part's id. The member with
    // this id supplies the group's velocities.
    int32_t key = 0;
    std::vector<int32_t> members;     // bodies moved: 0 the jeep, build ids; empty for a free part
    // The step's gathered colliders, and this group's among them: runs [first, end) in
    // gathered order. Moving the group moves those in the list.
    std::vector<CollisionBox>* colliderList = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> colliders;
    Vec3 boundsMin;                   // world axis-aligned bounds of the colliders
    Vec3 boundsMax;
    Vec3 displacement;     // m the root moved this substep; zero for negative keys
    Vec3 centre;           // midpoint of the bounds
    Vec3 velocity;         // m/s, world axes
    Vec3 angularVelocity;  // rad/s, world axes
    Vec3 inverseInertia;   // diagonal about world x, y, z; 0 = immovable
    double mass = 0.0;     // kg; 0 until computed, and for groups that are not dynamic
    double inverseMass = 0.0;
    bool dynamic = false;    // may start contacts and takes velocity changes
    bool massKnown = false;  // mass and inertia computed in this step
};

// Broad-phase cell size over x and z, metres.
constexpr double contactCellSize = 16.0;
// Largest speeds a body leaves a contact with: m/s and rad/s.
constexpr double maxContactSpeed = 100.0;
constexpr double maxContactSpin = 10.0;
// Largest push-out of an existing overlap per substep, and the least of any hit, m.
constexpr double maxContactSeparation = 2.0;
constexpr double minContactSeparation = 0.001;

}  // namespace korvale
