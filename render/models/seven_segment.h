#pragma once
// Seven-segment numerals drawn as thin boxes, for dials and counter displays.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// One decimal digit of height d (metres) centred at (x, y), facing +z at depth z:
// up to seven 0.0008 m thick boxes of material kind 28 in the colour. The digit is
// clamped to 0..9, a negative one drawn as 0.
void addSevenSegmentDigit(MeshBuilder& builder, int digit, uint32_t color, float x, float y, float z, float height);

}  // namespace korvale
