#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of bearingRemovalWorld: one tilted build (id 1) without the jeep.
namespace bearingrig {
constexpr int32_t base = 1;       // plank at the build origin
constexpr int32_t bearing = 2;    // on the base, fixed-face flag clear, turned by the given angle
constexpr int32_t wheel = 3;      // on the bearing's rotating face
constexpr int32_t fixedPlank = 4; // on the bearing's fixed face: never turns
constexpr int32_t topPlank = 5;   // on the wheel, so it turns through it
constexpr int32_t crate = 1;      // storage region hung from the bearing, turning
constexpr int32_t wheelRadio = 1; // radio standing on the wheel
constexpr int32_t bearingRadio = 2;  // radio standing on the bearing itself
}  // namespace bearingrig
World bearingRemovalWorld(float turnAngle);

// A default World without the jeep holding build 1 on the ground at (3, 2): a trailer
// axle (id 1) with both wheels fitted (conditions 80 and 60) 3 m above the build origin
// and a thin plank (id 2) lying on the ground, which alone keeps the build resting;
// next part id 3.
World axleBuildWorld();

}  // namespace korvale
