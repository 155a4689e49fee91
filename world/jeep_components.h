#pragma once

#include <array>
#include <cstdint>

#include "world/vec.h"

namespace korvale {

// The built-in jeep's eleven component slots (bit n of World::jeepComponentMask is
// slot n): wheels 0..3, engine 4, driver seat 5, passenger seat 6, bonnet 7, roll bar 8,
// steering 9, radar screen 10. The jeep frame, mounted mass and radar are World
// members (World::hasJeepComponent, World::jeepPointToWorld, ...).

// The item kind a slot takes; 0 (Empty) for a slot outside 0..10.
int32_t jeepComponentItemKind(uint32_t slot);

// The slot's position in the jeep frame, metres; (0, 0, 0) for a slot outside 0..10.
Vec3 jeepComponentOffset(uint32_t slot);

// A solid box of the jeep: centre in the jeep frame and half extents, metres, as
// single-precision values.
struct JeepBox {
    float x, y, z;
    float hx, hy, hz;
};
// The roll bar's boxes, its two posts and the bar across their tops: the jeep's own hull
// and the colliders others meet take them from this one table.
const std::array<JeepBox, 3>& jeepRollBarBoxes();

}  // namespace korvale
