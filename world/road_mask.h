#pragma once

#include <cstdint>
#include <vector>

#include "world/road_regions.h"

namespace korvale {

struct World;

// Cells per side of the road mask and their spacing, metres (a 2560 m square).
constexpr int roadMaskSize = 2048;
constexpr float roadMaskSpacing = 1.25f;

// Road coverage around a streamed area, by the same rule as the ground height,
// so what is drawn as road is what the wheels feel as road. Plain data: built
// on any thread, uploaded by whoever draws it.
struct RoadMask {
    float originX = 0.0f;  // metres, low corner of the mask
    float originZ = 0.0f;
    // roadMaskSize squared coverage bytes 0..255, rows along z, columns along x;
    // cell (i, j) is centred at ((bx + j + 0.5) 1.25, (bz + i + 0.5) 1.25) with
    // bx, bz the origin in cells.
    std::vector<uint8_t> cells;
    uint64_t cellsEvaluated = 0;  // coverage evaluations made
    uint64_t piecesDrawn = 0;     // road pieces that touched the mask
};

// The mask centred on (x, z) from the road segments near that area, each drawn
// once. Built from no roads when the position is not finite or beyond 1e6 m.
RoadMask roadMaskForArea(const World& world, double x, double z);

// The mask centred on (x, z) from the given segments. The cells are always
// allocated; for a position not finite or beyond 1e6 m the origin stays (0, 0)
// and nothing is drawn. Pieces with unusable points are skipped.
RoadMask buildRoadMask(const std::vector<RoadSegment>& segments, double x, double z);

}  // namespace korvale
