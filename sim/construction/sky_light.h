#pragma once

#include "world/vec.h"

namespace korvale {

// Where the sun and the moon stand and how much light they give (World::skyLight).
// Field names follow the shader values the renderer sets from them. A default record
// is all zeros and false.
struct SkyLight {
    Vec3 sunDirection;          // unit, from the scene towards the sun (y up)
    Vec3 moonDirection;         // unit, towards the moon
    float daylight = 0.0f;      // 0..1, overall day brightness
    float sunlight = 0.0f;      // 0..1, strength of direct sun
    float twilight = 0.0f;      // 0..1, horizon glow while the sun is near the horizon
    float sunWarmth = 0.0f;     // 0..1, warm tint of a low sun
    float moonPhase = 0.0f;     // radians 0 (full moon) up to 2 pi
    float moonlight = 0.0f;     // 0..1
    bool sunUp = false;         // the sun stands above the horizon
    bool operator==(const SkyLight&) const = default;
};

}  // namespace korvale
