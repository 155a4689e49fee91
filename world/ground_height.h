#pragma once

#include <cstdint>
#include <vector>

#include "world/road_regions.h"

namespace korvale {

// Terrain height plus the road surface, metres: 0.01 to 0.055 m above the
// terrain, scaled by how fully a road covers the spot, with a pattern of
// shallow dips. Bare terrain beyond 1e6 m or for non-finite input. Each thread
// keeps the road pieces of the 64 m cell it last asked about, so repeated
// queries in one cell allocate nothing and take no lock.
float terrainHeightWithRoads(uint32_t seed, int generation, double x, double z);

// Road surface strength 0..1 of one piece at a point: full up to 0.65 m inside
// the edge, smoothly gone at the edge, scaled down where the road is faded.
float roadPieceCoverage(const RoadPiece& piece, double x, double z);

// The largest piece coverage along a polyline; 0 with fewer than two points.
float roadCoverage(const std::vector<RoadPoint>& points, double x, double z);

}  // namespace korvale
