#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of bedWorld.
namespace bedrig {
constexpr int32_t bed = 1;  // the bed, unturned, its underside on the open ground
}  // namespace bedrig

// The open yard (no camp; the jeep parked 6 m away) with one bed part of the kind
// (bedroll 47 or camp cot 64) lying on the ground at (openGroundX - 8, openGroundZ);
// the player stands 1.5 m beside it along x. Next part id 2.
World bedWorld(int32_t kind);

// Ids of gardenWorld.
namespace gardenrig {
constexpr int32_t planter = 1;    // potted tomato plant on the ground, beside the player
constexpr int32_t collector = 2;  // dew collector on the ground 3 m further along x
}  // namespace gardenrig

// The open yard (no camp) at night (21:00, a 48-minute day) with the two parts above,
// each with its empty built-in container; the player stands within reach of both.
World gardenWorld();

// The built-in container of the part; fails the test when it has none.
Storage& partStorage(World& world, int32_t partId);

// Adds n factory-full water bottles to the part's container.
void addWaterBottles(World& world, int32_t partId, int32_t n);

// Water bottles (empty or full) in the part's container.
int32_t bottleCount(World& world, int32_t partId);

// Appends a free-standing part of the kind and size (zero: the kind's default) with
// its centre at the world position; the id counter moves past it.
Part& addLoosePart(World& world, int32_t id, int32_t kind, const Vec3& position, const Vec3& size = {});

}  // namespace korvale
