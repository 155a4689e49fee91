#pragma once

#include <cstdint>

#include "world/vec.h"

namespace korvale {

// Per-posture body sizes and speeds. Posture numbers come in unsigned, so a negative
// stored value reads as a large one: any value outside 1..6 takes the standing row
// for heights and footprint.

// "Standing" .. "Lying on side"; "Unknown" above 6.
const char* postureName(uint32_t posture);

// Metres from the feet to the top of the body.
float bodyHeightForPosture(uint32_t posture);

// Metres from the feet to the eye.
float eyeHeightForPosture(uint32_t posture);

// Metres per second; running only matters standing; 0 for sitting, lying and above 6.
float walkSpeedForPosture(uint32_t posture, bool running);

// Half extents of the body's footprint along world x (.x) and z (.y), metres, for a
// heading in radians: exactly 0.28 by 0.28 standing (an upright cylinder), else the
// world-axis bounds of the posture's footprint rectangle turned by the yaw.
Vec2 bodyFootprintHalfExtents(uint32_t posture, float yaw);

}  // namespace korvale
