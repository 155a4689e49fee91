// Ground height with roads.
//
// The hot path: a query in the thread's current 64 m cell reads the terrain,
// walks the few pieces stored for that cell and adds the surface. A query in
// another cell looks the cell up in the nine surrounding regions. The thread
// holds shared pointers to those nine, so the pieces stay valid while the
// region cache evicts them, and only a move into another region (or another
// world) takes the cache's lock. Regions are immutable, so a held pointer
// gives what the cache would.

#include "world/ground_height.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

struct CurrentCell {
    bool valid = false;
    uint32_t seed = 0;
    int generation = 0;
    int32_t cellX = 0;
    int32_t cellZ = 0;
    // The piece lists of this cell in the regions below, at most one per region.
    std::array<const std::vector<RoadPiece>*, 9> lists{};
    std::size_t listCount = 0;
    // The 3 x 3 regions around the cell's region, z outer, x inner; kept so
    // that moving to another cell of the same region needs no cache lookup.
    bool regionsValid = false;
    int32_t regionX = 0;
    int32_t regionZ = 0;
    std::array<std::shared_ptr<const RoadRegionData>, 9> regions;
};

inline int32_t floorIndex(double v, double size)
{
    return static_cast<int32_t>(std::floor(v / size));
}

void gatherCell(CurrentCell& cell, uint32_t seed, int generation, int32_t cx, int32_t cz, double x, double z)
{
    cell.valid = false;
    cell.listCount = 0;
    const int32_t rx = floorIndex(x, roadRegionSize);
    const int32_t rz = floorIndex(z, roadRegionSize);
    if (!cell.regionsValid || cell.regionX != rx || cell.regionZ != rz || cell.regions[0]->seed != seed ||
        cell.regions[0]->generation != generation) {
        // Regions shared with the previous block are kept; only the others are looked up.
        std::array<std::shared_ptr<const RoadRegionData>, 9> previous;
        if (cell.regionsValid) {
            previous.swap(cell.regions);
        }
        cell.regionsValid = false;
        std::size_t i = 0;
        for (int32_t z1 = rz - 1; z1 <= rz + 1; ++z1) {
            for (int32_t x1 = rx - 1; x1 <= rx + 1; ++x1) {
                const auto kept = std::find_if(previous.begin(), previous.end(), [&](const auto& region) {
                    return region && region->seed == seed && region->generation == generation &&
                           region->regionX == x1 && region->regionZ == z1;
                });
                cell.regions[i++] = kept != previous.end() ? std::move(*kept) : roadRegionData(seed, generation, x1, z1);
            }
        }
        cell.regionsValid = true;
        cell.regionX = rx;
        cell.regionZ = rz;
    }
    for (const std::shared_ptr<const RoadRegionData>& region : cell.regions) {
        if (cx < region->pieceCellMinX || cx > region->pieceCellMaxX || cz < region->pieceCellMinZ ||
            cz > region->pieceCellMaxZ) {
            continue;
        }
        const auto found = region->pieceGrid.find({cx, cz});
        if (found != region->pieceGrid.end()) {
            cell.lists[cell.listCount++] = &found->second;
        }
    }
    cell.valid = true;
    cell.seed = seed;
    cell.generation = generation;
    cell.cellX = cx;
    cell.cellZ = cz;
}

float pieceCoverage(const RoadPoint& p0, const RoadPoint& p1, double x, double z)
{
    const double w = std::max(p0.halfWidth, p1.halfWidth);
    if (x < std::min(p0.x, p1.x) - w || x > std::max(p0.x, p1.x) + w || z < std::min(p0.z, p1.z) - w ||
        z > std::max(p0.z, p1.z) + w) {
        return 0.0f;
    }
    const float dx = static_cast<float>(p1.x - p0.x);
    const float dz = static_cast<float>(p1.z - p0.z);
    const float l = dx * dx + dz * dz;
    if (l < 0.00001f) {
        return 0.0f;
    }
    const double along = (dx * (x - p0.x) + dz * (z - p0.z)) / l;
    const float s = static_cast<float>(std::clamp(along, 0.0, 1.0));
    const float r = static_cast<float>(std::hypot(x - p0.x - (dx * s), z - p0.z - (dz * s)));
    const float t = std::clamp(((p1.halfWidth - p0.halfWidth) * s + p0.halfWidth - r) / 0.65f, 0.0f, 1.0f);
    return (1.0f - p0.fade - (p1.fade - p0.fade) * s) * (3.0f - 2.0f * t) * (t * t);
}

// The regular pattern of shallow dips in the road surface, 0..1.
float dipPattern(double x, double z)
{
    const double a = std::sin(static_cast<double>(0.73f) * x + static_cast<double>(0.29f) * z);
    const double b = std::sin(static_cast<double>(0.63f) * z + static_cast<double>(-0.17f) * x);
    return static_cast<float>(std::pow(std::max(0.0, a * b), 12.0));
}

}  // namespace

float roadPieceCoverage(const RoadPiece& piece, double x, double z)
{
    return pieceCoverage(piece.a, piece.b, x, z);
}

float roadCoverage(const std::vector<RoadPoint>& points, double x, double z)
{
    float best = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        best = std::max(best, pieceCoverage(points[i - 1], points[i], x, z));
    }
    return best;
}

float terrainHeightWithRoads(uint32_t seed, int generation, double x, double z)
{
    const float h = terrainHeight(seed, generation, x, z);
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > 1000000.0 || std::fabs(z) > 1000000.0) {
        return h;
    }
    thread_local CurrentCell cell;
    const int32_t cx = floorIndex(x, roadPieceCellSize);
    const int32_t cz = floorIndex(z, roadPieceCellSize);
    if (!cell.valid || cell.seed != seed || cell.generation != generation || cell.cellX != cx || cell.cellZ != cz) {
        gatherCell(cell, seed, generation, cx, cz, x, z);
    }
    float u = 0.0f;
    for (std::size_t i = 0; i < cell.listCount; ++i) {
        for (const RoadPiece& piece : *cell.lists[i]) {
            u = std::max(u, pieceCoverage(piece.a, piece.b, x, z));
        }
    }
    if (u == 0.0f) {
        return h + u * 0.055f;  // the dip pattern cannot matter without surface
    }
    const float dip = dipPattern(x, z);
    return h + u * (0.055f - 0.045f * dip);
}

float World::groundHeight(double x, double z) const
{
    return terrainHeightWithRoads(seed, generation, x, z);
}

}  // namespace korvale
