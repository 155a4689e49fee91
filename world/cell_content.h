#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/points_of_interest.h"
#include "world/vec.h"

namespace korvale {

struct World;

// Edges of the generator's squares, metres: cell (cx, cz) covers
// [512 cx, 512 cx + 512) and likewise for 1024 m areas.
constexpr double cellSize = 512.0;
constexpr double areaSize = 1024.0;

// Identity of the oasis found near a world's camp (kind 9).
constexpr uint64_t campOasisId = 0x1020000100000202ULL;

// The generated sites of one 512 m cell, from seed and generation alone: at
// most one general site (kinds 4..8), one oasis (9) and one building (10), in
// that order. Immutable once made; holders may keep it after it leaves the cache.
struct CellData {
    uint32_t seed = 0;
    int32_t generation = 0;
    int32_t cellX = 0;
    int32_t cellZ = 0;
    std::vector<PointOfInterest> sites;
};

// Cells the process-wide cache keeps: 96 for its ordinary users, and the 9 cells
// of each region the live region prefetchers keep (at least 56 regions: 504 cells,
// 600 in all with the least room).
constexpr std::size_t cellBaseCapacity = 96;
constexpr std::size_t cellCacheCapacity = 600;
// Sets the cache's room for prefetched cells: it then keeps cellBaseCapacity plus that
// many, the least recently used going first. Thread-safe.
void setCellPrefetchRoom(std::size_t cells);

// The cell's content from the process-wide cell cache, generated on a miss
// (outside the cache's lock). Thread-safe; never fails.
std::shared_ptr<const CellData> cellData(uint32_t seed, int generation, int32_t cellX, int32_t cellZ);

// Cell sites, area sites (content revision 3 on) and the camp oasis (when the
// world has a camp) near a position, after the world's suppressed sites, camp
// clearances and conflict test. Empty for a position beyond 1e6 m or not
// finite and for a negative or non-finite radius; larger radii act as 1200 m.
std::vector<PointOfInterest> cellPointsOfInterestNear(const World& world, float radius, const Vec3& position);

// The 1024 m area sites (kinds 11..13) within the radius; reads only the world's
// seed and generation. Radius clamped to 0..1200 m; NaN, or a position beyond
// 1e6 m or not finite, gives nothing.
std::vector<PointOfInterest> areaPointsOfInterestNear(const World& world, float radius, const Vec3& position);

// Layout variant 0..3 of a building site.
int buildingVariant(const PointOfInterest& site);

}  // namespace korvale
