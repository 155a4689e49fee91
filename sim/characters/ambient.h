#pragma once

#include "world/vec.h"

// The ambient temperature, camp-fire warmth and shelter test of the acting player are
// World members (world/world.h): ambientTemperature, campfireWarmth, isPlayerSheltered.

namespace korvale {

// The camp fire's place relative to the camp position, metres.
inline constexpr Vec3 campfireOffset{-5.0, 0.0, -3.0};
// A fire warms fully at its centre and not at all from this many metres.
constexpr float fireWarmthReach = 5.0f;

}  // namespace korvale
