/*
 * Checks the meshes addFixtureModel appends for kinds 23 to 27, and the single vertices
 * domeLensVertex returns. The fixture helper gives each check a fresh mesh, and the checks then
 * reach a part either by its triangle offset or by its colour. Offsets count the parts emitted
 * before it, so the order of emission is pinned here as well as the shapes.
 */
#include "render/models/fixture_models.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::extentOf;
using testing::triangleCount;

// Starts from an empty builder, so triangle 0 is the first of the model and a kind that adds
// nothing leaves no vertices.
MeshBuilder fixture(int32_t kind)
{
    MeshBuilder builder;
    addFixtureModel(builder, kind);
    return builder;
}

TEST(FixtureModel, FirePitStonesCycleThreeShadesAndLogsTwoHeights)
{
    const MeshBuilder pit = fixture(23);
    const uint32_t shades[3] = {packColor(114, 106, 85), packColor(124, 114, 92), packColor(134, 122, 99)};
    for (int k = 0; k < 12; ++k) {
        const testing::Extent stone = extentOf(pit, 32 * k, 32 * k + 32);
        // Twelve stones stand 30 degrees apart: k = 3 gives a = pi/2 and a centre near (0, -0.075,
        // 0.61).
        const double a = k * std::acos(-1.0) / 6;
        EXPECT_TRUE(testing::near(stone.centre(), {0.61 * std::cos(a), -0.075, 0.61 * std::sin(a)}, 1e-5)) << k;
        for (std::size_t v = 96 * std::size_t(k); v < 96 * std::size_t(k + 1); ++v) {
            ASSERT_EQ(pit.vertices[v].color, shades[k % 3]) << k;
        }
    }
    // Stones, then the 24-segment ash bed, then five tapered 10-segment logs.
    const std::size_t logs = 12 * 32 + 24 * 4;
    // The logs begin at triangle 12 * 32 + 24 * 4 = 480 and take 40 each, so log 1 starts at 520.
    for (int j = 0; j < 5; ++j) {
        const testing::CappedTube log = testing::cappedTubeAt(pit, logs + 40 * j);
        EXPECT_NEAR(log.start.y, j % 2 == 1 ? 0.075 : -0.025, 1e-7) << j;
        EXPECT_NEAR(log.startRadius, 0.085, 1e-6);
        EXPECT_NEAR(std::hypot(log.end.x, log.end.z), 0.47, 1e-6);
        EXPECT_EQ(pit.vertices[3 * (logs + 40 * j)].materialKind, 2.0f);
    }
    // 480 + 200 = 680 triangles in all, so nothing may follow the last log.
    EXPECT_EQ(triangleCount(pit), logs + 5 * 40);
}

TEST(FixtureModel, TrofferReflectorsFaceDownTowardTheRoom)
{
    const MeshBuilder troffer = fixture(25);
    int flanks = 0;
    for (std::size_t k = 0; k < troffer.vertices.size(); k += 3) {
        if (troffer.vertices[k].color == packColor(211, 216, 205)) {
            ++flanks;
            EXPECT_LT(troffer.vertices[k].normal.y, -0.4f);
        }
    }
    // The count keeps the loop from passing when no triangle has the flank colour.
    EXPECT_EQ(flanks, 4 * 2 * 2);
    const testing::Point size = extentOf(troffer).size();
    EXPECT_NEAR(size.x, 0.6096, 1e-5);
    EXPECT_NEAR(size.z, 1.22, 1e-5);  // the rim's end bars stand 0.4 mm past the pan
}

TEST(FixtureModel, FixturesAreSoundAndOtherKindsAppendNothing)
{
    for (const int32_t kind : {23, 24, 25, 26, 27}) {
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = fixture(kind);
        EXPECT_GT(triangleCount(mesh), 0u);
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
        EXPECT_TRUE(testing::sameBytes(mesh, fixture(kind)));
    }
    EXPECT_NEAR(extentOf(fixture(26)).size().z, 1.16, 1e-5);  // tube with its pins
    // 22 and 28 sit directly outside the accepted range 23 to 27.
    for (const int32_t kind : {-1, 0, 11, 22, 28, 99}) {
        EXPECT_TRUE(fixture(kind).vertices.empty()) << kind;
    }
}

TEST(DomeLensVertex, HalfEllipsoidPointsAndNormals)
{
    struct Case { int i, j; testing::Point position, normal; };
    // The semi-axes are 0.05, 0.038 and 0.1 about a centre at y = -0.00675, so the top lies at
    // -0.00675 + 0.038 = 0.03125. Ten steps of i make a quarter turn, and j = 8 is the top.
    const Case cases[] = {
        {0, 0, {0.05, -0.00675, 0}, {1, 0, 0}},
        {10, 0, {0, -0.00675, 0.1}, {0, 0, 1}},
        {20, 0, {-0.05, -0.00675, 0}, {-1, 0, 0}},
        {0, 8, {0, 0.03125, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.i << ", " << c.j);
        const MeshVertex v = domeLensVertex(c.i, c.j);
        EXPECT_TRUE(testing::near(testing::toPoint(v.position), c.position, 1e-6)) << testing::show(testing::toPoint(v.position));
        EXPECT_TRUE(testing::near(testing::toPoint(v.normal), c.normal, 1e-5)) << testing::show(testing::toPoint(v.normal));
        EXPECT_EQ(v.uv.x, float(c.i) / 40);
        EXPECT_EQ(v.uv.y, float(c.j) / 8);
        EXPECT_EQ(v.materialKind, 12.0f);
        EXPECT_EQ(v.color, packColor(255, 255, 255));
        EXPECT_EQ(v.extra, 0.0f);
    }
    // Off the axes the normal is the ellipsoid's gradient, not the radial direction.
    const MeshVertex v = domeLensVertex(5, 4);
    const double len = testing::lengthOf(testing::toPoint(v.normal));
    EXPECT_NEAR(len, 1.0, 1e-6);
    // Each offset from the centre is divided by its squared semi-axis. With x = 0.025 and z = 0.05
    // the terms are 10 and 5, so the normal leans towards x although the point lies further out
    // along z.
    const double gx = v.position.x / (0.05 * 0.05), gy = (v.position.y + 0.00675) / (0.038 * 0.038),
                 gz = v.position.z / (0.1 * 0.1);
    const double g = std::sqrt(gx * gx + gy * gy + gz * gz);
    EXPECT_TRUE(testing::near(testing::toPoint(v.normal), {gx / g, gy / g, gz / g}, 1e-5));
}

}  // namespace
}  // namespace korvale
