#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Part and build ids of fuelRigWorld.
namespace fuelrig {
constexpr int32_t truck = 1;         // build at (10, 0, 0), unturned
constexpr int32_t trailer = 2;       // a second build at (-20, 0, 0)
constexpr int32_t tank = 11;         // fuel tank on the truck at (0, 1, 0), default size
constexpr int32_t spareTank = 12;    // fuel tank on the truck at (2, 1, 0), 1.6 x 0.5 x 1.0 m
constexpr int32_t engine = 13;       // 1.6 L gasoline engine on the truck at (0, 1, -2)
constexpr int32_t dieselEngine = 14; // 5.9 L diesel engine on the truck at (0, 1, 2)
constexpr int32_t frame = 15;        // corrugated sheet on the truck at (0, 0.5, 0), 1 x 0.125 x 1 m
constexpr int32_t filler = 16;       // remote fuel filler on the truck at (1, 1.5, 1)
constexpr int32_t trailerEngine = 21;   // engine on the trailer
constexpr int32_t trailerTank = 22;     // fuel tank on the trailer
constexpr int32_t trailerFiller = 23;   // remote filler on the trailer
constexpr int32_t jeepTank = 31;        // fuel tank mounted on the built-in jeep
constexpr int32_t looseTank = 41;       // fuel tank standing free on the ground
constexpr int32_t barrel = 42;          // steel barrel standing free, 40 L of water stored
}  // namespace fuelrig

// Inventory vessels of vesselWorld, on top of fuelRigWorld.
namespace vessels {
constexpr int32_t bottleSlot = 4;     // hotbar: one water bottle, factory contents
constexpr int32_t canSlot = 5;        // hotbar: jerry can with 10 L of gasoline
constexpr int32_t barrelEntry = 1;    // pack entry: empty steel barrel
constexpr int32_t crate = 1;          // storage holding
constexpr int32_t radiatorEntry = 1;  //   a compact radiator with 2 L of water
constexpr int32_t droppedCan = 5;     // loose item: jerry can with 3 L of diesel
constexpr int32_t spilledTank = 43;   // free fuel tank part whose amounts lack the stored flag
}  // namespace vessels

// A World whose built-in jeep has its engine, with a truck build carrying two tanks,
// two engines, a frame sheet and a remote filler, a trailer build with an engine, a
// tank and a filler, a tank on the jeep, and a free tank and barrel on the ground.
// No lines or hoses are connected.
World fuelRigWorld();

// fuelRigWorld with the vessels above in the hotbar, the pack, a crate and on the
// ground, and 30 L of gasoline stored in the truck's tank.
World vesselWorld();

// A default World (camp enabled) whose camp stands at (10, 0, -5) and whose acting
// player stands between the camp's fixed steel barrel and jerry can, within reach of
// both.
World campVesselsWorld();

}  // namespace korvale
