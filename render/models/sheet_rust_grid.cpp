#include "render/models/sheet_rust_grid.h"

#include <cmath>

namespace korvale {

SheetRustGrid::SheetRustGrid(const std::vector<CorrosionHole>& holes, int rows, int columns)
    : holes(holes), pointsU(4 * columns + 1), pointsV(4 * rows + 1),
      values(holes.empty() ? 0 : static_cast<std::size_t>(pointsU) * static_cast<std::size_t>(pointsV), -1.0f)
{
}

float SheetRustGrid::at(float u, float v)
{
    if (holes.empty()) {
        return 0.0f;
    }
    const float du = static_cast<float>(pointsU - 1);
    const float dv = static_cast<float>(pointsV - 1);
    const float gu = std::round(u * du);
    const float gv = std::round(v * dv);
    // Only the exact floats the sampler makes hit the grid (a coarse cell's corner
    // c / C equals 4c / 4C, both rounded from the same ratio).
    if (gu >= 0 && gv >= 0 && gu <= du && gv <= dv && gu / du == u && gv / dv == v) {
        float& value = values[static_cast<std::size_t>(gv) * static_cast<std::size_t>(pointsU) +
                              static_cast<std::size_t>(gu)];
        if (value < 0) {
            value = rustValue(holes, u, v);
        }
        return value;
    }
    return rustValue(holes, u, v);
}

}  // namespace korvale
