#pragma once

#include <cstdint>

namespace korvale {

// Chops a standing dead tree takes: the last one fells it (World::fellDeadTree).
constexpr int32_t chopsToFellTree = 4;

// Products a log is milled into (World::processLog), by the part kind of the pieces.
enum class LogProduct : int32_t {
    Boards = 0,       // weathered planks, one per 12.5 cm row
    Beams = 2,        // wooden MBK, one per 12.5 cm row and column
    PanelBlanks = 3,  // plywood panels, one per 12.5 cm row
};

}  // namespace korvale
