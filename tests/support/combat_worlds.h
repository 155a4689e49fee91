#pragma once

#include <cstdint>

#include "world/vec.h"
#include "world/world.h"

namespace korvale {

// The held slot the armed worlds keep their weapon in.
constexpr int32_t weaponSlot = 4;

// A default World with the player standing at rest in the open bandit field of seed
// 1977 (nothing solid within 30 m), facing -z, the weapon of the kind (one item,
// condition 100, the shells loaded) in held slot weaponSlot and equipped. Nothing in
// the pack or the other held slots but the new wrench in slot 0.
World armedWorld(int32_t weaponKind, int32_t loadedShells = 0);

// Appends a practice dummy standing on the ground at (x, z), unturned; its id.
int32_t addPracticeDummy(World& world, double x, double z);

// Appends a free-standing roll bar, unturned, centred at the point; its id.
int32_t addRollBar(World& world, const Vec3& centre);

// The player's eye point ahead of the feet, as characterHeadPoint gives it.
Vec3 eyeOf(const World& world);

// The unit vector from one point to another.
Vec3 directionTo(const Vec3& from, const Vec3& to);

}  // namespace korvale
