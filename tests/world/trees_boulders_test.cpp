/*
 * Checks that boulders and trees are a pure function of the world's seed and settings, placed
 * clear of the camp and of sites. Single cells are compared with exact worked values, and the
 * radius queries are then checked against those cells, against repeated queries and against a
 * second world with the same seed. The clearance tests recompute distances from the results, and
 * first make sure there is something to check. Changing the order of random draws or the rounding
 * of a value will break the exact comparisons.
 */
#include "world/trees_boulders.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "tests/support/generated_worlds.h"
#include "tests/support/pickup_worlds.h"
#include "world/cell_content.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_pickups.h"

namespace korvale {
namespace {

// Radii are float and coordinates double, so each needs a NaN of its own type.
constexpr float nanRadius = std::numeric_limits<float>::quiet_NaN();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(BouldersInCell, CellZeroOfSeedZeroStartsFromStateOne)
{
    // The cell's hash is 0; from state 1 the third draw is 0.799, so no boulder. A
    // generator left at state 0 would draw 0 and place two boulders at (-7, -7).
    World world = generatorWorld(0, 4, 2);
    // The camp keeps boulders away from itself, so it is moved far from cell (0, 0); an empty
    // result then comes from the random draw alone.
    world.campPosition = {5000.0, 0.0, 5000.0};
    EXPECT_TRUE(bouldersInCell(world, 0, 0, {}).empty());
}

TEST(BouldersInCell, PairOfAKnownCell)
{
    // Seed 1977, cell (13, 3): worked out by hand from the hash and xorshift rules.
    const World world = generatorWorld(1977, 4, 2);
    // Cells are 16 m apart, so cell (13, 3) is centred on (208, 48). The first boulder lies about
    // 4.9 m below that in x and 3.5 m above it in z, within the 7 m it may stray.
    const std::vector<Boulder> boulders = bouldersInCell(world, 13, 3, {});
    ASSERT_EQ(boulders.size(), 2u);
    const Boulder& first = boulders[0];
    EXPECT_EQ(first.x, 203.0794553756714);
    EXPECT_EQ(first.z, 51.54252052307129);
    // The first boulder is sunk 0.05 into the ground. The sum is done in double, rounded to float
    // and widened again; leaving out a step could change the last bits and fail the exact
    // comparison.
    EXPECT_EQ(first.y, static_cast<double>(static_cast<float>(
                           static_cast<double>(terrainHeight(1977, 4, first.x, first.z)) - 0.05)));
    EXPECT_EQ(first.sizeX, 0.9071508646011353);
    EXPECT_EQ(first.sizeY, 0.5196768045425415);
    EXPECT_EQ(first.sizeZ, 1.0757415294647217);
    EXPECT_EQ(first.shapeSeed, 1761211912u);
    const Boulder& second = boulders[1];
    // The second boulder is derived from the first one's sizeX of about 0.907: it is shifted by
    // that much in x and 0.8 of it in z, and its sizes are 0.4, 0.2 and 0.3 of it.
    EXPECT_EQ(second.x, 203.98660624027252);
    EXPECT_EQ(second.z, 52.268241226673126);
    // The height is read at the first boulder's position, not its own, and without the 0.05 sink.
    EXPECT_EQ(second.y, static_cast<double>(terrainHeight(1977, 4, first.x, first.z)));
    EXPECT_EQ(second.sizeX, 0.3628603518009186);
    EXPECT_EQ(second.sizeY, 0.1814301759004593);
    EXPECT_EQ(second.sizeZ, 0.27214527130126953);
    EXPECT_EQ(second.shapeSeed, 878439597u);
    // The second boulder is not tested against sites: a site beside it, clear of the
    // first, leaves the pair alone.
    const PointOfInterest beside{5, first.x + 11.5, 0.0, first.z, 1};
    // Along x the site is 11.5 from the first boulder but only about 10.6 from the second.
    EXPECT_EQ(bouldersInCell(world, 13, 3, {beside}), boulders);
}

TEST(BouldersInCell, KeepsClearOfTheCampAndSites)
{
    const World world = generatorWorld(1977, 4, 6);
    int cellsWithBoulders = 0;
    for (int32_t cz = -20; cz <= 20; ++cz) {
        for (int32_t cx = -20; cx <= 20; ++cx) {
            const std::vector<Boulder> boulders = bouldersInCell(world, cx, cz, {});
            if (boulders.empty()) {
                continue;
            }
            ++cellsWithBoulders;
            // The limits below hold for the first boulder of a cell; a second one is offset from
            // it and may lie past them.
            const Boulder& first = boulders.front();
            EXPECT_LE(std::fabs(first.x - 16.0 * cx), 7.0);
            EXPECT_LE(std::fabs(first.z - 16.0 * cz), 7.0);
            // The camp's clearance is a square: a boulder is too close only when both axes are
            // under 7.
            EXPECT_FALSE(std::fabs(first.x - world.campPosition.x) < 7.0 &&
                         std::fabs(first.z - world.campPosition.z) < 7.0);
            EXPECT_GE(first.sizeX, 0.17);
            EXPECT_LE(first.sizeX, 1.21);
            ASSERT_LE(boulders.size(), 2u);
            // A site right on the boulder clears the cell; a kind-0 site reaches further along z.
            const PointOfInterest onTop{5, first.x, 0.0, first.z, 1};
            EXPECT_TRUE(bouldersInCell(world, cx, cz, {onTop}).empty());
            // Both sites stand 18 away along z and differ only in kind, so the differing results
            // come from the kind alone.
            const PointOfInterest station{0, first.x, 0.0, first.z + 18.0, 1};
            const PointOfInterest store{5, first.x, 0.0, first.z + 18.0, 1};
            EXPECT_TRUE(bouldersInCell(world, cx, cz, {station}).empty());
            EXPECT_EQ(bouldersInCell(world, cx, cz, {store}), boulders);
        }
    }
    // Empty cells are skipped above, so without this count the test would pass if no boulders were
    // made at all.
    EXPECT_GT(cellsWithBoulders, 50);
}

TEST(BouldersNear, RefusesLargeOrUnusableRadiiAndPositions)
{
    const World world = generatorWorld(1977, 4, 6);
    // The limit itself is accepted. Larger radii give an empty list, unlike treesNear, which cuts
    // them down to 1200.
    EXPECT_FALSE(world.bouldersNear(1200.0f, {0.0, 0.0, 0.0}).empty());
    struct Case { const char* name; float radius; Vec3 position; };
    const Case cases[] = {
        {"above 1200", 1200.5f, {0.0, 0.0, 0.0}},
        {"negative", -1.0f, {0.0, 0.0, 0.0}},
        {"NaN radius", nanRadius, {0.0, 0.0, 0.0}},
        {"infinite", std::numeric_limits<float>::infinity(), {0.0, 0.0, 0.0}},
        {"beyond the world", 100.0f, {1.0e6 + 1.0, 0.0, 0.0}},
        {"NaN x", 100.0f, {nan, 0.0, 0.0}},
        {"NaN z", 100.0f, {0.0, 0.0, nan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(world.bouldersNear(c.radius, c.position).empty());
    }
}

TEST(BouldersNear, IsTheCellsBouldersWithinTheRadius)
{
    const World world = generatorWorld(1977, 4, 6);
    const Vec3 at{130.0, 0.0, -70.0};
    const float radius = 60.0f;
    // Sites are gathered from a wider circle than the boulders, because a site outside the radius
    // can still clear a cell inside it.
    const std::vector<PointOfInterest> sites = world.pointsOfInterestNear(radius + 32.0f, at);
    std::vector<Boulder> expected;
    // The cell ranges reach past the circle on all sides: x centres run from 48 to 208 around 130,
    // z centres from -144 to 16 around -70. Rows of z are the outer loop, and the lists are
    // compared in order, so the query must walk the cells the same way.
    for (int32_t cz = -9; cz <= 1; ++cz) {
        for (int32_t cx = 3; cx <= 13; ++cx) {
            for (const Boulder& b : bouldersInCell(world, cx, cz, sites)) {
                const double dx = b.x - at.x;
                const double dz = b.z - at.z;
                // Boulders count up to 2 m beyond the asked radius, 60 + 2 = 62, with the squared
                // distance compared as float.
                if (static_cast<float>(dx * dx + dz * dz) < 62.0f * 62.0f) {
                    expected.push_back(b);
                }
            }
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(world.bouldersNear(radius, at), expected);
}

TEST(TreesAndBoulders, SameSeedSameResultWhateverWasAskedBefore)
{
    const Vec3 a{-400.0, 0.0, 250.0};
    const World first = generatorWorld(31337, 3, 6);
    const std::vector<WorldTree> trees = first.treesNear(900.0f, a);
    const std::vector<Boulder> boulders = first.bouldersNear(300.0f, a);
    ASSERT_FALSE(trees.empty());
    ASSERT_FALSE(boulders.empty());
    // Far-away queries cycle the tile cache before asking again.
    for (double x : {40000.0, -60000.0, 90000.0}) {
        // The result is dropped; the call matters only for what it pushes out of the cache.
        first.treesNear(1200.0f, {x, 0.0, x});
    }
    const World second = generatorWorld(31337, 3, 6);
    EXPECT_EQ(second.treesNear(900.0f, a), trees);
    EXPECT_EQ(second.bouldersNear(300.0f, a), boulders);
    // A neighbouring seed must differ, or the equalities above would also hold for a generator
    // that ignores its seed.
    EXPECT_NE(generatorWorld(31338, 3, 6).bouldersNear(300.0f, a), boulders);
}

TEST(TreesNear, RadiusClampsAndRefusals)
{
    const World world = generatorWorld(1977, 4, 6);
    const std::vector<WorldTree> capped = world.treesNear(1200.0f, {0.0, 0.0, 0.0});
    ASSERT_FALSE(capped.empty());
    EXPECT_EQ(world.treesNear(5000.0f, {0.0, 0.0, 0.0}), capped);
    EXPECT_TRUE(world.treesNear(100.0f, {1.0e6 + 1.0, 0.0, 0.0}).empty());
    EXPECT_TRUE(world.treesNear(100.0f, {nan, 0.0, 0.0}).empty());
    EXPECT_TRUE(world.treesNear(nanRadius, {0.0, 0.0, 0.0}).empty());
    const WorldTree& one = capped.front();
    // A negative radius is not refused here: asked from the exact spot of a tree, it still finds
    // that one tree.
    const std::vector<WorldTree> exact = world.treesNear(-3.0f, {one.x, 0.0, one.z});
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact.front(), one);
}

TEST(TreesNear, StayClearOfSitesAndTheCamp)
{
    World world = generatorWorld(1977, 4, 6);
    // The new camp is about 985 from the origin, inside the 1200 searched, so trees around it are
    // really tested.
    world.campPosition = {-900.0, 0.0, 400.0};
    const Vec3 at{0.0, 0.0, 0.0};
    const std::vector<WorldTree> trees = world.treesNear(1200.0f, at);
    const std::vector<PointOfInterest> sites = cellPointsOfInterestNear(world, 1200.0f, at);
    ASSERT_FALSE(sites.empty());
    for (const WorldTree& tree : trees) {
        SCOPED_TRACE(testing::Message() << std::hex << tree.id);
        EXPECT_FALSE(std::fabs(tree.x - world.campPosition.x) < 6.0 && std::fabs(tree.z - world.campPosition.z) < 5.0);
        for (const PointOfInterest& site : sites) {
            const double dx = tree.x - site.x;
            const double dz = tree.z - site.z;
            if (site.kind == kindValue(SiteKind::Oasis)) {
                // 529 is 23 squared: an oasis keeps a round clearing of radius 23, while other
                // sites keep a square reaching 9 each way.
                EXPECT_GE(static_cast<float>(dx * dx + dz * dz), 529.0f);
            } else {
                EXPECT_FALSE(std::fabs(dx) < 9.0 && std::fabs(dz) < 9.0);
            }
        }
    }
}

TEST(TreesNear, CampTreesStandUntilABuildingCoversThem)
{
    const World world;
    const std::vector<WorldTree> trees = world.treesNear(100.0f, world.campPosition);
    // The pointer returned leads into the list passed in. Where that list is a temporary, as in
    // the later checks, it may only be compared with null.
    const auto campTree = [](const std::vector<WorldTree>& list, uint64_t index) -> const WorldTree* {
        for (const WorldTree& tree : list) {
            if (tree.id == campThingId(treeTag, index)) {
                return &tree;
            }
        }
        return nullptr;
    };
    const WorldTree* first = campTree(trees, 1000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, -30.0);
    EXPECT_EQ(first->z, 20.0);
    EXPECT_EQ(first->y, terrainHeight(world.seed, world.generation, -30.0, 20.0));
    EXPECT_EQ(first->scale, 0.9f);
    const WorldTree* last = campTree(trees, 1004);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->yaw, 2.4f);

    // Felling leaves the tree in this list; what was done to it is kept elsewhere.
    World felled = world;
    // Felling is recorded by id, so the tree's id has to stay the same between queries.
    ASSERT_TRUE(felled.markResourceRemoved(first->id));
    EXPECT_EQ(felled.treesNear(100.0f, felled.campPosition), trees);

    // A static part on the trunk hides it; a part of a build does not.
    const World built = partAtWorld({first->x + 1.0, first->y, first->z});
    EXPECT_EQ(campTree(built.treesNear(100.0f, built.campPosition), 1000), nullptr);
    const World carried = partAtWorld({first->x + 1.0, first->y, first->z}, 4);
    EXPECT_NE(campTree(carried.treesNear(100.0f, carried.campPosition), 1000), nullptr);

    World noCamp = world;
    // The camp position is unchanged, so the flag alone takes the camp trees away.
    noCamp.campEnabled = false;
    EXPECT_EQ(campTree(noCamp.treesNear(100.0f, noCamp.campPosition), 1000), nullptr);
}

}  // namespace
}  // namespace korvale
