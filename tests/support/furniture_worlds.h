#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Part and storage ids of furnishedWorld.
namespace furnished {
constexpr int32_t compartment = 1;   // bus skirt compartment (kind 41)
constexpr int32_t planter = 2;       // potted tomato plant (45)
constexpr int32_t collector = 3;     // dew collector (46)
constexpr int32_t cashRegister = 4;  // battered cash register (48)
constexpr int32_t shelving = 5;      // metal shelving (66)
constexpr int32_t crate = 6;         // wooden storage crate (67)
constexpr int32_t bedroll = 7;       // bedroll (47), furniture without a container
constexpr int32_t table = 8;         // salvaged table (65), likewise
constexpr int32_t plank = 9;         // weathered plank (0), no furniture
// Storage 100 + part id hangs from each part above, in part order; then:
constexpr int32_t freeChest = 110;      // on the ground, no parent
constexpr int32_t orphanChest = 111;    // names part 42, which does not exist
constexpr int32_t registerChest = 112;  // container of a searched register prop
constexpr uint64_t registerProp = (uint64_t{2} << 60) | 5u;
}  // namespace furnished

// A default World without the jeep holding the nine parts above in a row along x,
// 2 m apart, and a 0.5 m chest (8 empty cells) centred on each, plus the three
// chests listed last; the register prop is recorded as searched. Next part id 10,
// next storage id 113.
World furnishedWorld();

// A default World without the jeep holding one part of the kind (id 7, next part id
// 8) at (10, 2, -5), unturned, free-standing, of that size (zero: the kind's default).
World singleFurnitureWorld(int32_t kind, const Vec3& size = {});

}  // namespace korvale
