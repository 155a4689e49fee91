#pragma once

#include <cstdint>

namespace korvale {

struct Part;

// The saw's three cuts (World::sawCut); each runs on the 12.5 cm grid of the piece.
enum class CutType : int32_t {
    WidthRip = 0,         // across x, at a chosen whole number of grid units
    ThicknessFilet = 1,   // across y, at half the thickness
    Crosscut = 2,         // across z, at a chosen whole number of grid units
};

// Length of one grid unit of stock, metres.
constexpr float stockGridUnit = 0.125f;

// Stock the saw cuts: planks, both metal sheets, MBK, plywood and logs.
bool isSawableStockKind(int32_t partKind);

// A weathered plank 125 or 62.5 mm thick (its size in single precision, within 1e-6),
// the only stock that may be fileted.
bool isFiletablePlank(const Part& part);

}  // namespace korvale
