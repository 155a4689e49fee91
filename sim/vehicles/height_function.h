#pragma once

#include <cstdint>

namespace korvale {

// Terrain height in metres at (x, z) for a world seed, standing in for
// World::groundHeight in the vehicle physics (tests pass flat or sloped ground); a
// null function means World::groundHeight.
using HeightFunction = float (*)(uint32_t seed, double x, double z);

}  // namespace korvale
