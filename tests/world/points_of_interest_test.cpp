/*
 * Checks the seeded draws and grid keys that sites are built on, the fixed landmarks of the first
 * layout, and the radius queries that list sites around a point. The queries are compared with a
 * plain scan over a larger block of tiles. That scan uses the same tile content and distance test,
 * so it checks which tiles are visited and in what order, not how sites are generated. Other tests
 * cover odd radii and positions, suppressed sites, and the joining of tile sites with cell sites.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_tiles.h"

namespace korvale {
namespace {

TEST(Draws, KnownValuesAndGridKeyLayout)
{
    // mix64 is SplitMix64's finaliser: the first output of SplitMix64 from state 0.
    EXPECT_EQ(mix64(0x9e3779b97f4a7c15ULL), 0xe220a8397b1dcdafULL);
    // Zero maps to itself, so a key of zero gets no mixing at all.
    EXPECT_EQ(mix64(0), 0u);
    // Both halves count: 0x12345678 and 1 combine to 0x12345679, where plain truncation would give
    // 1.
    EXPECT_EQ(fold32(0x1234567800000001ULL), 0x12345679u);
    for (uint64_t v : {0ULL, 1ULL, 0xFFFFFFFFFFFFFFFFULL, 0x123456789ULL}) {
        EXPECT_GE(frac24(v), 0.0f);
        EXPECT_LT(frac24(v), 1.0f);
        // The low 24 bits are divided by 2 to the 24th. A float holds 24 bits exactly, so the
        // largest result is 16777215 / 16777216 and rounding can never lift it to 1.
        EXPECT_EQ(frac24(v), static_cast<float>(mix64(v) & 0xFFFFFF) / 16777216.0f);
    }

    struct Case {
        int32_t ix, iz;
        uint64_t key;
    };
    // Each index is shifted up by 2^20 so that negative ones stay positive, then ix goes in from
    // bit 33 and iz from bit 12. For 3, -2 the fields hold 1048579 and 1048574.
    const Case cases[] = {
        {0, 0, 0x0020000100000000ULL},
        {-1, 0, (uint64_t{(1u << 20) - 1} << 33) | (uint64_t{1} << 32)},
        {3, -2, (uint64_t{(1u << 20) + 3} << 33) | (uint64_t{(1u << 20) - 2} << 12)},
        {-3907, 3907, (uint64_t{(1u << 20) - 3907} << 33) | (uint64_t{(1u << 20) + 3907} << 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ix << ", " << c.iz);
        EXPECT_EQ(gridKey(c.ix, c.iz), c.key);
        // The low 12 bits stay free in a bare grid key, and its identity tag reads as 0.
        EXPECT_EQ(gridKey(c.ix, c.iz) & 0xFFF, 0u);
        EXPECT_EQ(identityTag(gridKey(c.ix, c.iz)), 0u);
    }
}

TEST(FixedLandmarks, FirstLayoutOnly)
{
    const std::vector<PointOfInterest> rows = fixedLandmarks(1977, 2);
    ASSERT_EQ(rows.size(), 4u);
    struct Row {
        int32_t kind;
        double x, z;
    };
    const Row expected[] = {{kindValue(SiteKind::FuelStation), 48, -65},
                            {kindValue(SiteKind::Diner), -115, -85},
                            {kindValue(SiteKind::WaterTower), 150, 100},
                            {kindValue(SiteKind::Junkyard), -145, 135}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].kind, expected[i].kind);
        EXPECT_EQ(rows[i].x, expected[i].x);
        EXPECT_EQ(rows[i].z, expected[i].z);
        EXPECT_EQ(rows[i].id, 0u);
        // The first landmark stands at height 0 and the other three on the legacy ground at their
        // own position.
        const float y =
            i == 0 ? 0.0f : legacyBase(1977, static_cast<float>(expected[i].x), static_cast<float>(expected[i].z));
        EXPECT_EQ(rows[i].y, static_cast<double>(y));
    }
    // The loop above takes its heights from legacyBase too, so a change in that function would
    // pass unnoticed there. These fixed bits catch it.
    EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(rows[1].y)), 0xBE944A48u);
    EXPECT_TRUE(fixedLandmarks(1977, 3).empty());
    EXPECT_TRUE(fixedLandmarks(1977, 4).empty());
}

// Every landmark and tile site within the radius, found by scanning a block of
// tiles well beyond the one the query visits.
std::vector<PointOfInterest> bruteForceSites(uint32_t seed, int generation, float r, const Vec3& p)
{
    std::vector<PointOfInterest> out;
    // Landmarks go in before the tile sites, because the callers compare the order as well.
    for (const PointOfInterest& site : fixedLandmarks(seed, generation)) {
        if (withinHorizontalRadius(r, site.x, site.z, p.x, p.z)) {
            out.push_back(site);
        }
    }
    // Tiles are 256 wide. A radius of 700 gives 2 + 4 = 6 tiles to each side, although it can
    // touch only 3.
    const int32_t span = static_cast<int32_t>(r / 256.0f) + 4;
    // Floor is needed for negative positions: -987.25 / 256 is about -3.86 and lies in tile -4,
    // while a cast alone would give -3.
    const int32_t cx = static_cast<int32_t>(std::floor(p.x / 256.0)),
                  cz = static_cast<int32_t>(std::floor(p.z / 256.0));
    for (int32_t tz = cz - span; tz <= cz + span; ++tz) {
        for (int32_t tx = cx - span; tx <= cx + span; ++tx) {
            for (const PointOfInterest& site : worldTileContent(seed, tx, tz, generation).sites) {
                if (withinHorizontalRadius(r, site.x, site.z, p.x, p.z)) {
                    out.push_back(site);
                }
            }
        }
    }
    return out;
}

TEST(CollectPointsOfInterest, FindsEveryTileSiteWithinTheRadius)
{
    struct Case {
        int generation;
        float radius;
        Vec3 at;
    };
    // The cases cover the generation that has landmarks, two that have none, fractional and far
    // negative positions, and a radius smaller than a tile.
    const Case cases[] = {
        {2, 600.0f, {0, 0, 0}},
        {4, 700.0f, {1234.5, 0, -987.25}},
        {4, 1200.0f, {-40000, 0, 25000}},
        {3, 90.0f, {300, 0, 300}},
    };
    int total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << " radius " << c.radius);
        const World world = generatorWorld(1977, c.generation, 2);
        const std::vector<PointOfInterest> found = collectPointsOfInterest(world, c.radius, c.at);
        std::vector<PointOfInterest> expected = bruteForceSites(1977, c.generation, c.radius, c.at);
        // Both walk the tiles row by row, so the order matches as well.
        EXPECT_EQ(found, expected);
        total += static_cast<int>(found.size());
        // Height never matters.
        EXPECT_EQ(collectPointsOfInterest(world, c.radius, {c.at.x, 5000.0, c.at.z}), found);
    }
    // Guards against all the comparisons passing on empty lists.
    EXPECT_GT(total, 5);
}

TEST(CollectPointsOfInterest, RadiusAndPositionLimits)
{
    const World world = generatorWorld(1977, 2, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vec3 origin{0, 0, 0};
    // A radius above 1200 is cut to 1200.
    EXPECT_EQ(collectPointsOfInterest(world, 5000.0f, origin), collectPointsOfInterest(world, 1200.0f, origin));
    EXPECT_TRUE(collectPointsOfInterest(world, std::nanf(""), origin).empty());
    // A position too far out, or one that is not a number, gives an empty list.
    EXPECT_TRUE(collectPointsOfInterest(world, 1200.0f, {2.0e6, 0, 0}).empty());
    EXPECT_TRUE(collectPointsOfInterest(world, 1200.0f, {nan, 0, 0}).empty());

    // A negative radius acts as zero: only what stands exactly at the point.
    const std::vector<PointOfInterest> atLandmark = collectPointsOfInterest(world, -3.0f, {-115, 0, -85});
    ASSERT_EQ(atLandmark.size(), 1u);
    EXPECT_EQ(atLandmark[0].kind, kindValue(SiteKind::Diner));
    // Half a unit off finds nothing, so -3 is raised to zero and not taken as a distance of 3.
    EXPECT_TRUE(collectPointsOfInterest(world, -3.0f, {-115.5, 0, -85}).empty());
}

TEST(CollectPointsOfInterest, SuppressedSitesAreNeverListed)
{
    World world = generatorWorld(4242, 4, 2);
    const Vec3 at{500, 0, 500};
    const std::vector<PointOfInterest> all = collectPointsOfInterest(world, 1200.0f, at);
    // The second site is the one suppressed below, so two must exist.
    ASSERT_GE(all.size(), 2u);
    world.suppressedSites.insert(all[1].id);
    std::vector<PointOfInterest> expected = all;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(collectPointsOfInterest(world, 1200.0f, at), expected);
    // However close: a zero radius right at the site.
    const Vec3 onSite{all[1].x, 0, all[1].z};
    EXPECT_TRUE(collectPointsOfInterest(world, 0.0f, onSite).empty());
    world.suppressedSites.clear();
    // Listing it again once the set is cleared shows that suppression alone hid it.
    EXPECT_EQ(collectPointsOfInterest(world, 0.0f, onSite).size(), 1u);
}

TEST(PointsOfInterestNear, TileSitesThenCellSites)
{
    for (int revision : {2, 8}) {
        SCOPED_TRACE(revision);
        World world = generatorWorld(1977, 4, revision);
        // This is the camp position that set-up gives for seed 1977.
        world.campPosition = {2738.72998046875, -0.45620891, 710.45849609375};
        const Vec3 at{2600, 0, 900};
        std::vector<PointOfInterest> expected = collectPointsOfInterest(world, 1100.0f, at);
        const std::vector<PointOfInterest> cells = cellPointsOfInterestNear(world, 1100.0f, at);
        // With no cell sites, the comparison below could not show that they are appended after the
        // tile sites.
        EXPECT_FALSE(cells.empty());
        expected.insert(expected.end(), cells.begin(), cells.end());
        EXPECT_EQ(world.pointsOfInterestNear(1100.0f, at), expected);
    }
}

}  // namespace
}  // namespace korvale
