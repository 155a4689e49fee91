#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Open desert beside the camp of seed 1977 (no site, prop or canopy within 10 m).
constexpr double openGroundX = 20.0;
constexpr double openGroundZ = 20.0;

// A default World with one free-standing plank (part 1) laid flat 1.5 m above the
// open ground as a low roof, the player crouching on the ground beneath it, at rest.
World lowRoofWorld();

// A default World on open ground holding, by part id: 1 a free-standing plywood
// panel, 2 the same panel on build 1 (its frame 3 m along x), 3 the same panel
// mounted on the jeep; a free-standing chest of storage id 1; the jeep parked 6 m
// along z with no components. Every panel stands 1 m above the ground.
World ownersWorld();

}  // namespace korvale
