#pragma once
// Rust values at the sample grid of one perforated sheet, each worked out once per
// build. The sampling recipe meets every grid point from up to six parameter
// triangles on both faces, and each meeting asks the surface callback for the same
// rust value; the hole distance behind it (an arctangent and three sines per hole)
// is most of a weathered sheet's cost. Cached values equal computed ones exactly.

#include <vector>

#include "render/mesh/perforated_patch.h"

namespace korvale {

struct SheetRustGrid {
    // The grid of a sheet sampled in rows x columns cells refined 4 x 4: points
    // (i / (4 columns), j / (4 rows)), the same floats the sampler makes.
    SheetRustGrid(const std::vector<CorrosionHole>& holes, int rows, int columns);

    // rustValue(holes, u, v): looked up on a grid point, computed elsewhere (rim
    // crossings).
    float at(float u, float v);

    const std::vector<CorrosionHole>& holes;
    int pointsU = 0;  // 4 columns + 1
    int pointsV = 0;  // 4 rows + 1
    std::vector<float> values;  // row-major by v; negative = not worked out yet
};

}  // namespace korvale
