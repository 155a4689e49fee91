#pragma once

#include <cstdint>

#include "world/vec.h"

namespace korvale {

// Crafting a stone fire pit (World::craftFirePit) and hanging the camp's lamp
// (World::addCampLamp).
constexpr int32_t stonesPerFirePit = 8;

// Where the camp lamp hangs, from the camp position, world axes, metres.
constexpr Vec3 campLampOffset{0.0, 2.715, 1.5};

}  // namespace korvale
