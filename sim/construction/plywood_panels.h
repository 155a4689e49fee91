#pragma once

#include <cstdint>

namespace korvale {

struct ItemRecord;

// Usable wood is counted in units of 1/2048 m3: cells 1/8 m long and wide, 1/32 m thick.
constexpr int32_t woodUnitsPerCubicMetre = 2048;

// Units in one piece of the stack: a valid weathered plank (1) or plywood panel (20)
// whose measured length and width are whole positive multiples of 0.125 m and thickness
// of 0.03125 m (each within 1e-6); 0 for any other stack.
int64_t woodUnitsPerPiece(const ItemRecord& item);

}  // namespace korvale
