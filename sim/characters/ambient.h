#pragma once


// The ambient temperature, camp-fire warmth and shelter test of the acting player are
// World members (world/world.h): ambientTemperature, campfireWarmth, isPlayerSheltered.

namespace korvale {

// A fire warms fully at its centre and not at all from this many metres.
constexpr float fireWarmthReach = 5.0f;

}  // namespace korvale
