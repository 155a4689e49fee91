/*
 * Finds or makes timber-house sites for tests by searching seeds and terrain. Both searches try
 * candidates in a fixed order and stop at the first match; one that finds nothing records a test
 * failure and returns an empty value while the test goes on. Ground is measured over one shared
 * grid of offsets.
 */
#include "tests/support/house_worlds.h"

#include <gtest/gtest.h>

#include "sim/construction/timber_house_sites.h"
#include "world/terrain.h"

namespace korvale {

namespace {

constexpr double gridOffsets[] = {-2.0, 0.0, 2.0};

}  // namespace

HouseSite houseSiteOfVariant(uint32_t variant)
{
    for (uint32_t seed = 1; seed <= 64; ++seed) {
        World world;
        world.seed = seed;
        world.generation = 4;
        world.contentRevision = 8;
        for (const PointOfInterest& site : world.pointsOfInterestNear(1200.0f, Vec3{})) {
            if (site.kind == kindValue(SiteKind::TimberHouse) && timberHouseVariant(seed, site.id) == variant) {
                // The World goes back with the site because the site belongs to this seed's
                // layout.
                return {world, site};
            }
        }
    }
    ADD_FAILURE() << "no timber-house site of variant " << variant;
    return {};
}

PointOfInterest houseSiteOnSpread(const World& world, uint64_t siteId, float minSpread, float maxSpread)
{
    // Walks a 3 m lattice of 200 by 100 spots, x from 0 to 597 and z from -300 to -3; i = 450
    // gives x = 150 and z = -294.
    for (int i = 0; i < 20000; ++i) {
        const double x = 3.0 * (i % 200);
        const double z = 3.0 * (i / 200) - 300.0;
        const HeightSpread spread =
            terrainHeightSpread(world.seed, world.generation, x, z, gridOffsets, gridOffsets);
        if (spread.range >= minSpread && spread.range <= maxSpread) {
            return {kindValue(SiteKind::TimberHouse), x, static_cast<double>(spread.top + 0.125f), z, siteId};
        }
    }
    ADD_FAILURE() << "no ground spreading " << minSpread << ".." << maxSpread << " m";
    return {};
}

float houseSiteTop(const World& world, double x, double z)
{
    return terrainHeightSpread(world.seed, world.generation, x, z, gridOffsets, gridOffsets).top;
}

void addLoosePlanks(World& world, std::size_t count, const Vec3& start)
{
    for (std::size_t i = 0; i < count; ++i) {
        Part plank;
        plank.id = world.nextPartId++;
        plank.kind = kindValue(PartKind::WeatheredPlank);
        plank.position = start + Vec3{0.5 * static_cast<double>(i), 0.0, 0.0};
        world.parts.push_back(plank);
    }
}

}  // namespace korvale
