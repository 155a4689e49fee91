// Trees come from the tile content plus five fixed trees by the camp; boulders from a
// small xorshift generator per 16 m cell, seeded by an integer hash of the cell and
// the world seed. Neither is stored, and neither reads what players did to them.

#include "world/trees_boulders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "world/cell_content.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_items_near.h"
#include "world/world_pickups.h"
#include "world/world_tiles.h"

namespace korvale {

namespace {

// A nonzero state always leads to another nonzero state, while zero would stay zero for good, so
// the generator must never start from 0.
uint32_t xorshift(uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Divided by 2^24 - 1, so both 0 and 1 occur.
float unitOf(uint32_t s)
{
    return static_cast<float>(s & 0xFFFFFFu) / 16777215.0f;
}

struct CampTree {
    uint64_t index;
    double dx, dz;  // from the camp, metres
    float scale;
    float yaw;
};

constexpr std::array<CampTree, 5> campTrees{{
    {1000, -30.0, 20.0, 0.9f, 0.0f},
    {1001, -34.0, 23.0, 0.99f, 0.6f},
    {1002, -38.0, 26.0, 1.08f, 1.2f},
    {1003, -42.0, 29.0, 1.17f, 1.8f},
    {1004, -46.0, 32.0, 1.26f, 2.4f},
}};

// Height is not looked at. The limit also keeps the later casts of cell indices within int32_t:
// 1.0e6 / 16 is only 62,500 boulder cells.
bool positionUsable(const Vec3& position)
{
    return std::isfinite(position.x) && std::isfinite(position.z) && std::fabs(position.x) <= 1.0e6 &&
           std::fabs(position.z) <= 1.0e6;
}

}  // namespace

// The draws form one chain, s1 to s6, and each state feeds a fixed property, so inserting or
// reordering a draw changes the boulders of existing seeds. A rejected spot leaves its cell empty;
// no second spot is drawn.
std::vector<Boulder> bouldersInCell(const World& world, int32_t cellX, int32_t cellZ,
                                    const std::vector<PointOfInterest>& sites)
{
    std::vector<Boulder> out;
    const uint32_t h = (static_cast<uint32_t>(cellX) * 73856093u) ^ (static_cast<uint32_t>(cellZ) * 19349663u) ^
                       (world.seed * 83492791u);
    const uint32_t s0 = h == 0 ? 1u : h;
    const uint32_t s1 = xorshift(s0);
    // The offset spans -7 to 7 m, so cell 3 puts x between 41 and 55 and cell 4 between 57 and 71.
    const double x = boulderCellSize * cellX + static_cast<double>(unitOf(s1) * 14.0f - 7.0f);
    const uint32_t s2 = xorshift(s1);
    const double z = boulderCellSize * cellZ + static_cast<double>(unitOf(s2) * 14.0f - 7.0f);

    if (std::fabs(x - world.campPosition.x) < 7.0 && std::fabs(z - world.campPosition.z) < 7.0) {
        return out;
    }
    if (world.generation <= 2 && std::fabs(x - 48.0) < 13.0 && std::fabs(z - (-65.0)) < 19.0) {
        return out;
    }
    // A spot is rejected only when both axes are within reach, so the cleared ground is a
    // rectangle: 26 by 38 m at a fuel station, 22 by 18 m at other sites.
    for (const PointOfInterest& site : sites) {
        const float reachX = site.kind == kindValue(SiteKind::FuelStation) ? 13.0f : 11.0f;
        const float reachZ = site.kind == kindValue(SiteKind::FuelStation) ? 19.0f : 9.0f;
        if (std::fabs(static_cast<float>(x - site.x)) < reachX && std::fabs(static_cast<float>(z - site.z)) < reachZ) {
            return out;
        }
    }
    const uint32_t s3 = xorshift(s2);
    // One draw settles the count: 0.31 or more gives no boulder, 0.2 gives one and 0.05 gives two.
    const float w = unitOf(s3);
    if (w >= 0.31f) {
        return out;
    }
    const float ground = terrainHeight(world.seed, world.generation, x, z);
    const uint32_t s4 = xorshift(s3);
    const uint32_t s5 = xorshift(s4);
    const uint32_t s6 = xorshift(s5);
    // a is the width, 0.17 to 1.2 m, while b and c are proportions of it: a = 1, b = 0.5, c = 0.8
    // makes a boulder 1 by 0.5 by 0.8 m.
    const float a = unitOf(s4) * 1.0300001f + 0.17f;
    const float b = unitOf(s5) * 0.53999996f + 0.16f;
    const float c = unitOf(s6) * 0.6f + 0.6f;
    out.push_back({x, static_cast<float>(static_cast<double>(ground) - 0.05), z, a, a * b, c * a, s6});
    if (w < 0.1f) {
        uint32_t s = s6;
        // The 45 extra steps give the small boulder a shapeSeed further along the chain than s6,
        // which the large one carries.
        for (int i = 0; i < 45; ++i) {
            s = xorshift(s);
        }
        out.push_back({x + a, ground, z + static_cast<double>(static_cast<float>(0.8 * a)), 0.4f * a, 0.2f * a,
                       0.3f * a, s});
    }
    return out;
}

std::vector<WorldTree> World::treesNear(float radius, const Vec3& position) const
{
    std::vector<WorldTree> out;
    // NaN has to be caught here, since std::clamp would pass it on to the integer casts below. An
    // infinite radius is cut to the maximum and a negative one becomes 0.
    if (std::isnan(radius) || !positionUsable(position)) {
        return out;
    }
    const float r = std::clamp(radius, 0.0f, maxFeatureQueryRadius);
    // A site outside the radius can still clear a tree inside it, by up to 23 m for an oasis (529
    // is 23 squared), hence the wider search.
    const std::vector<PointOfInterest> sites =
        cellPointsOfInterestNear(*this, std::min(r + 30.0f, maxFeatureQueryRadius), position);
    // What stands on the ground is gathered only once a tree is near enough to be hidden
    // by it: most queries find none, and the gathering visits every part.
    std::optional<OccupiedSpots> spots;

    // Tile trees and camp trees pass the same tests, ordered so that the costly gathering of
    // occupied spots comes last.
    const auto keep = [&](const WorldTree& tree) {
        if (generation >= 3 && std::fabs(tree.x - campPosition.x) < 6.0 && std::fabs(tree.z - campPosition.z) < 5.0) {
            return;
        }
        for (const PointOfInterest& site : sites) {
            const double dx = tree.x - site.x;
            const double dz = tree.z - site.z;
            if (site.kind == kindValue(SiteKind::Oasis) ? static_cast<float>(dx * dx + dz * dz) < 529.0f
                               : std::fabs(dx) < 9.0 && std::fabs(dz) < 9.0) {
                return;
            }
        }
        if (!withinHorizontalRadius(r, tree.x, tree.z, position.x, position.z)) {
            return;
        }
        if (!spots) {
            spots = occupiedSpots(true);
        }
        if (touchesOccupiedSpot(*spots, tree.x, tree.y, tree.z)) {
            return;
        }
        out.push_back(tree);
    };

    // floor sends negative coordinates to the tile below, where a plain cast would round towards
    // zero: -0.2 gives -1, not 0. The range is generous; keep makes the exact distance test.
    const int32_t tz0 = static_cast<int32_t>(std::floor((position.z - r) / worldTileSize)) - 1;
    const int32_t tz1 = static_cast<int32_t>(std::floor((position.z + r) / worldTileSize)) + 1;
    const int32_t tx0 = static_cast<int32_t>(std::floor((position.x - r) / worldTileSize)) - 1;
    const int32_t tx1 = static_cast<int32_t>(std::floor((position.x + r) / worldTileSize)) + 1;
    for (int32_t tz = tz0; tz <= tz1; ++tz) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            for (const WorldTree& tree : worldTileContent(seed, tx, tz, generation).trees) {
                keep(tree);
            }
        }
    }
    if (campEnabled) {
        for (const CampTree& row : campTrees) {
            WorldTree tree;
            tree.id = campThingId(treeTag, row.index);
            tree.x = campPosition.x + row.dx;
            tree.z = campPosition.z + row.dz;
            tree.y = terrainHeight(seed, generation, tree.x, tree.z);
            tree.scale = row.scale;
            tree.yaw = row.yaw;
            keep(tree);
        }
    }
    return out;
}

std::vector<Boulder> World::bouldersNear(float radius, const Vec3& position) const
{
    std::vector<Boulder> out;
    if (!std::isfinite(radius) || radius < 0.0f || radius > maxFeatureQueryRadius || !positionUsable(position)) {
        return out;
    }
    // Sites are sought further out than boulders because a fuel station's cleared rectangle
    // reaches about 23 m at its corners, so one beyond the radius can still empty a cell inside
    // it.
    const std::vector<PointOfInterest> sites = pointsOfInterestNear(radius + 32.0f, position);
    const double r = radius;
    // The 9 m are the 7 m a boulder may lie off its cell's centre plus the 2 m tolerance of limit.
    // At x = 0 with radius 10, cells -2 to 1 are visited; cell 2 starts at 25 m, well past the 12
    // m limit.
    const int32_t cz0 = static_cast<int32_t>(std::floor((position.z - r - 9.0) / boulderCellSize));
    const int32_t cz1 = static_cast<int32_t>(std::floor((position.z + r + 9.0) / boulderCellSize));
    const int32_t cx0 = static_cast<int32_t>(std::floor((position.x - r - 9.0) / boulderCellSize));
    const int32_t cx1 = static_cast<int32_t>(std::floor((position.x + r + 9.0) / boulderCellSize));
    // Distance is measured to a boulder's centre, so the 2 m let in boulders centred just outside
    // the radius.
    const float limit = (radius + 2.0f) * (radius + 2.0f);
    for (int32_t cz = cz0; cz <= cz1; ++cz) {
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
            for (const Boulder& boulder : bouldersInCell(*this, cx, cz, sites)) {
                const double dx = boulder.x - position.x;
                const double dz = boulder.z - position.z;
                if (static_cast<float>(dx * dx + dz * dz) < limit) {
                    out.push_back(boulder);
                }
            }
        }
    }
    return out;
}

}  // namespace korvale
