// Sites near a point: the first layout's fixed landmarks, then the 256 m tile
// sites, then (through the cell generator) the cell, area and camp-oasis sites.
// The within-radius test is the same everywhere: the horizontal distance
// squared in double, rounded to float, against the float radius squared.

#include "world/points_of_interest.h"

#include <algorithm>
#include <cmath>

#include "world/cell_content.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_tiles.h"

namespace korvale {

namespace {

// The landmarks and tile sites within r; a World, when given, filters out its
// suppressed sites and the tile sites that lose a conflict.
std::vector<PointOfInterest> landmarksAndTileSites(uint32_t seed, int generation, float radius, const Vec3& p,
                                                   const World* world)
{
    // std::clamp keeps NaN: a NaN radius matches nothing below.
    const float r = std::clamp(radius, 0.0f, maxFeatureQueryRadius);
    std::vector<PointOfInterest> out;
    for (const PointOfInterest& site : fixedLandmarks(seed, generation)) {
        if (withinHorizontalRadius(r, site.x, site.z, p.x, p.z)) {
            out.push_back(site);
        }
    }

    if (!std::isfinite(p.x) || !std::isfinite(p.z) || std::fabs(p.x) > 1.0e6 || std::fabs(p.z) > 1.0e6 ||
        std::isnan(r)) {
        return out;
    }
    const int32_t tz0 = static_cast<int32_t>(std::floor((p.z - r) / worldTileSize)) - 1;
    const int32_t tz1 = static_cast<int32_t>(std::floor((p.z + r) / worldTileSize)) + 1;
    const int32_t tx0 = static_cast<int32_t>(std::floor((p.x - r) / worldTileSize)) - 1;
    const int32_t tx1 = static_cast<int32_t>(std::floor((p.x + r) / worldTileSize)) + 1;
    // The conflict test asks for many other tiles while a tile's sites are being
    // filtered; a copy keeps the loop independent of this thread's tile cache.
    std::vector<PointOfInterest> sites;
    for (int32_t tz = tz0; tz <= tz1; ++tz) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            sites = worldTileSites(seed, tx, tz, generation);
            for (const PointOfInterest& site : sites) {
                if (world && world->suppressedSites.count(site.id) != 0) {
                    continue;
                }
                if (!withinHorizontalRadius(r, site.x, site.z, p.x, p.z)) {
                    continue;
                }
                if (world && !world->keepsPointOfInterest(site)) {
                    continue;
                }
                out.push_back(site);
            }
        }
    }
    return out;
}

}  // namespace

std::vector<PointOfInterest> fixedLandmarks(uint32_t seed, int generation)
{
    std::vector<PointOfInterest> out;
    if (generation >= 3) {
        return out;
    }
    for (const FixedLandmarkRow& row : fixedLandmarkRows()) {
        PointOfInterest site;
        site.kind = row.kind;
        site.x = row.x;
        site.z = row.z;
        if (row.kind != kindValue(SiteKind::FuelStation)) {
            site.y = legacyBase(seed, row.x, row.z);
        }
        out.push_back(site);
    }
    return out;
}

std::vector<PointOfInterest> collectPointsOfInterest(const World& world, float radius, const Vec3& position)
{
    return landmarksAndTileSites(world.seed, world.generation, radius, position, &world);
}

std::vector<PointOfInterest> referencePointsOfInterest(uint32_t seed, int generation, float radius,
                                                       const Vec3& position)
{
    return landmarksAndTileSites(seed, generation, radius, position, nullptr);
}

std::vector<PointOfInterest> World::pointsOfInterestNear(float radius, const Vec3& position) const
{
    std::vector<PointOfInterest> out = collectPointsOfInterest(*this, radius, position);
    const std::vector<PointOfInterest> cells = cellPointsOfInterestNear(*this, radius, position);
    out.insert(out.end(), cells.begin(), cells.end());
    return out;
}

}  // namespace korvale
