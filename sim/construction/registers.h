#pragma once

#include <cstdint>

namespace korvale {

// Cash registers of generated buildings: the first search makes a small container at
// the register (World::searchRegister); later searches open the same one.

// A register is searched from at most this far (metres) from the point 0.8 m above the feet.
constexpr float registerReach = 5.0f;
// Cells of a register's container.
constexpr int32_t registerContainerCells = 6;

}  // namespace korvale
