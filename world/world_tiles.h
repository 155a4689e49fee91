#pragma once

#include <cstdint>
#include <vector>

#include "world/points_of_interest.h"

namespace korvale {

// Edge of a world tile, metres; tile (tx, tz) covers [256 tx, 256 tx + 256).
constexpr double worldTileSize = 256.0;

// The small generated content of one 256 m tile: at most one landmark and one
// kind-14 site, scattered and ringed pickups, stones, light fittings, trees.
// Derived from seed, tile and generation alone; immutable once made.
struct TileContent {
    uint32_t seed = 0;
    int32_t tileX = 0;
    int32_t tileZ = 0;
    int32_t generation = 0;
    std::vector<PointOfInterest> sites;  // generation order
    std::vector<WorldItem> items;        // generation order
    std::vector<WorldTree> trees;        // generation order
};

// The tile's content from this thread's cache of the 128 most recently used
// tiles, generated on a miss. The reference stays valid until this thread has
// asked for 128 other tiles: use it at once and keep nothing.
const TileContent& worldTileContent(uint32_t seed, int32_t tileX, int32_t tileZ, int generation);

// The sites of worldTileContent alone, from this thread's cache of the site lists
// of 1024 tiles; a miss generates the sites without the items and trees. The
// reference stays valid until this thread has asked for 1024 other tiles' sites.
const std::vector<PointOfInterest>& worldTileSites(uint32_t seed, int32_t tileX, int32_t tileZ, int generation);

}  // namespace korvale
