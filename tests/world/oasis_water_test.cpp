/*
 * Builds the water of an oasis and checks its level, surface triangles, shore ring and decoration.
 * Clipping is tested alone on hand-made triangles, then oasisWaterBody is run on real terrain, on
 * a site of another kind, and on sites lifted or sunk far from the ground to force both ends of
 * the level range. The surface is a flat list in which three points make one triangle.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/cell_content.h"
#include "world/oasis_water.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

OasisWaterBody waterAt(float level)
{
    OasisWaterBody body;
    body.level = level;
    return body;
}

TEST(ClipTriangleToWater, KeepsThePartBelowTheLevel)
{
    struct Case {
        const char* name;
        std::array<Vec3, 3> triangle;
        std::vector<Vec3> surface;
    };
    // The level is 1. With one corner below, the edge to (4, 2, 0) crosses it halfway, at x 2, and
    // the edge to (0, 3, 6) a third of the way, at z 2. With two corners below, the wet part has
    // four corners and is split into two triangles sharing the first point. A corner exactly at
    // the level does not count as below.
    const Case cases[] = {
        {"wholly below",
         {{{0, 0, 0}, {1, 0.5, 0}, {0, 0.2, 1}}},
         {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}}},
        {"wholly above", {{{0, 2, 0}, {1, 3, 0}, {0, 2, 1}}}, {}},
        {"touching the level only", {{{0, 1, 0}, {1, 2, 0}, {0, 2, 1}}}, {}},
        {"one corner below",
         {{{0, 0, 0}, {4, 2, 0}, {0, 3, 6}}},
         {{0, 1, 0}, {2, 1, 0}, {0, 1, 2}}},
        {"two corners below",
         {{{0, 0, 0}, {4, 0, 0}, {0, 2, 4}}},
         {{0, 1, 0}, {4, 1, 0}, {2, 1, 2}, {0, 1, 0}, {2, 1, 2}, {0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OasisWaterBody body = waterAt(1.0f);
        body.surface.push_back({9, 9, 9});  // clipping appends
        clipTriangleToWater(body, c.triangle);
        // The extra one is the point put in beforehand. This has to be an ASSERT, since the loop
        // indexes up to that size.
        ASSERT_EQ(body.surface.size(), c.surface.size() + 1);
        EXPECT_EQ(body.surface.front(), (Vec3{9, 9, 9}));
        for (std::size_t i = 0; i < c.surface.size(); ++i) {
            SCOPED_TRACE(i);
            // x and z come from interpolation and get a tolerance; y is set to the level itself
            // and must match exactly.
            EXPECT_NEAR(body.surface[i + 1].x, c.surface[i].x, 1e-6);
            EXPECT_EQ(body.surface[i + 1].y, c.surface[i].y);
            EXPECT_NEAR(body.surface[i + 1].z, c.surface[i].z, 1e-6);
        }
    }
}

TEST(OasisWaterBody, OtherSitesHaveNoWater)
{
    const World world = generatorWorld(1977, 4, 8);
    const PointOfInterest shack{10, 120.0, 3.5, -40.0, 77};
    const OasisWaterBody body = oasisWaterBody(world, shack);
    // The centre and radii are filled in for any site, while the level stays 0 and does not follow
    // the site's height of 3.5.
    EXPECT_EQ(body.centre, (Vec3{120.0, 3.5, -40.0}));
    EXPECT_EQ(body.radiusX, 24.0f);
    EXPECT_EQ(body.radiusZ, 24.0f);
    EXPECT_EQ(body.level, 0.0f);
    EXPECT_TRUE(body.surface.empty());
    EXPECT_TRUE(body.shore.empty());
    EXPECT_TRUE(body.decoration.empty());
}

// Measures in plan only, because shore points take the height of the ground and would otherwise
// seem farther out on a slope.
double horizontal(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The camp oasis of a default world: a real hollow of the generated terrain.
PointOfInterest campOasis(const World& world)
{
    for (const PointOfInterest& site : cellPointsOfInterestNear(world, 1200.0f, world.campPosition)) {
        if (site.id == campOasisId) {
            return site;
        }
    }
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and the caller carries on with an empty site.
    ADD_FAILURE() << "no camp oasis";
    return {};
}

TEST(OasisWaterBody, FillsTheHollowUpToItsShore)
{
    const World world = generatorWorld(1977, 4, 8);
    const PointOfInterest oasis = campOasis(world);
    ASSERT_EQ(oasis.kind, kindValue(SiteKind::Oasis));
    const OasisWaterBody body = oasisWaterBody(world, oasis);
    EXPECT_EQ(body.radiusX, 23.0f);
    // The level lies 0.015 to 0.45 above the site; the bounds are widened by 0.0001 for float
    // rounding.
    EXPECT_GE(body.level, oasis.y + 0.0149);
    EXPECT_LE(body.level, oasis.y + 0.4501);

    ASSERT_FALSE(body.surface.empty());
    EXPECT_EQ(body.surface.size() % 3, 0u);
    for (const Vec3& v : body.surface) {
        EXPECT_EQ(v.y, static_cast<double>(body.level));
        // Unit squares are taken when their centre is within 22, so a corner can lie half a
        // diagonal, about 0.71, farther out.
        EXPECT_LE(horizontal(v, body.centre), 22.0 + 0.75);
        EXPECT_LE(terrainHeight(world.seed, world.generation, v.x, v.z), body.level + 0.05f);
    }

    ASSERT_EQ(body.shore.size(), 72u);
    ASSERT_EQ(body.decoration.size(), 36u);
    for (std::size_t h = 0; h < body.shore.size(); ++h) {
        SCOPED_TRACE(h);
        const Vec3& shore = body.shore[h];
        const double r = horizontal(shore, body.centre);
        EXPECT_GE(r, 1.0 - 1e-5);
        EXPECT_LE(r, 22.0 + 1e-5);
        EXPECT_EQ(shore.y, static_cast<double>(terrainHeight(world.seed, world.generation, shore.x, shore.z)));
        // A point at the limit of 22 never left the water, so only points short of it must stand
        // above the level.
        if (r < 21.99) {
            EXPECT_GE(shore.y, body.level + 0.015f - 1e-3f) << "the shore is where the ground leaves the water";
        }
        // Every second shore point has one decoration, 1 to 5 farther on: shore point 6 goes with
        // decoration 3.
        if (h % 2 == 0) {
            const double beyond = horizontal(body.decoration[h / 2], shore);
            EXPECT_GE(beyond, 1.0 - 1e-5);
            EXPECT_LE(beyond, 5.0 + 1e-5);
        }
    }
    // Repeated calls must match exactly, so nothing here may depend on state left by an earlier
    // call.
    EXPECT_EQ(oasisWaterBody(world, oasis).shore, body.shore);
    EXPECT_EQ(oasisWaterBody(world, oasis).decoration, body.decoration);
    EXPECT_EQ(oasisWaterBody(world, oasis).surface, body.surface);
}

// A site raised far above its ground floods every square at the lowest level;
// one sunk far below it gets the deepest level and no water at all.
TEST(OasisWaterBody, LevelIsClampedBetweenShallowAndDeep)
{
    const World world = generatorWorld(1977, 4, 8);
    const double x = 2500.0, z = -700.0;
    const double ground = terrainHeight(world.seed, world.generation, x, z);

    const OasisWaterBody flood = oasisWaterBody(world, {9, x, ground + 100.0, z, 5});
    EXPECT_FLOAT_EQ(flood.level, static_cast<float>(ground + 100.0 + 0.015));
    // Counts the unit squares whose centre lies within 22 of the middle, 484 being 22 squared.
    // When all are under water each gives two whole triangles, hence six points a square.
    std::size_t squares = 0;
    for (int j = -23; j <= 22; ++j) {
        for (int k = -23; k <= 22; ++k) {
            squares += (k + 0.5) * (k + 0.5) + (j + 0.5) * (j + 0.5) <= 484.0;
        }
    }
    EXPECT_EQ(flood.surface.size(), squares * 6);
    for (const Vec3& shore : flood.shore) {
        EXPECT_NEAR(horizontal(shore, flood.centre), 22.0, 1e-5);
    }

    const OasisWaterBody dry = oasisWaterBody(world, {9, x, ground - 100.0, z, 5});
    EXPECT_FLOAT_EQ(dry.level, static_cast<float>(ground - 100.0 + 0.45));
    EXPECT_TRUE(dry.surface.empty());
    for (const Vec3& shore : dry.shore) {
        // The ground is already above the water at the innermost distance, so each shore point
        // stays at 1.
        EXPECT_NEAR(horizontal(shore, dry.centre), 1.0, 1e-5);
    }
}

}  // namespace
}  // namespace korvale
