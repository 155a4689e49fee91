/*
 * Checks three small builders that other bus parts are assembled from: framed windows, rows of
 * bolts and wheel houses. Each test appends to an empty mesh and reads the result by fixed
 * triangle offsets, so the order in which a builder adds its boxes matters as much as their sizes.
 * Directions are tested as well as positions: a window can face along either horizontal axis,
 * bolts stand along a given vector, and the wheel houses of the two sides must mirror each other.
 */
#include "render/models/bus_fittings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::centroidOf;
using testing::meanFaceNormal;
using testing::triangleBounds;
using testing::triangleCount;
using testing::triangleFaults;
using testing::unmatchedMirror;

TEST(BusWindow, CountsAndFramingFollowTheFacing)
{
    const Vector3 centre{0.3f, 0.4f, -0.2f};
    const float w = 0.68f;
    const float h = 0.88f;
    for (const BusWindowFacing facing : {BusWindowFacing::Side, BusWindowFacing::Crosswise}) {
        // A Side window spreads its width along z and its depth along x; a Crosswise one swaps the
        // two, so each check below picks the axis by this flag.
        const bool side = facing == BusWindowFacing::Side;
        SCOPED_TRACE(side);
        for (const bool split : {false, true}) {
            SCOPED_TRACE(split);
            MeshBuilder mesh;
            addBusWindow(mesh, facing, split, w, h, centre);
            // A box takes 12 triangles. The plain window has 96 of frame and 4 of glints; a split
            // one adds a transom and a latch, 12 each, for 124.
            ASSERT_EQ(triangleCount(mesh), split ? 124u : 100u);
            EXPECT_EQ(triangleFaults(mesh), "");

            // Jambs (boxes 0 and 2) at -w/2 and +w/2 along the across axis.
            const Vector3 left = centroidOf(mesh, 0, 12);
            const Vector3 right = centroidOf(mesh, 24, 36);
            EXPECT_NEAR(side ? left.z : left.x, (side ? centre.z : centre.x) - w / 2, 1e-5);
            EXPECT_NEAR(side ? right.z : right.x, (side ? centre.z : centre.x) + w / 2, 1e-5);

            // Glints 4 mm behind the centre along -depth, each seen from both sides.
            const std::size_t glints = split ? 108 : 96;
            for (std::size_t t = glints; t < glints + 4; ++t) {
                for (int k = 0; k < 3; ++k) {
                    const MeshVertex& v = mesh.vertices[3 * t + k];
                    EXPECT_EQ(v.materialKind, 24.0f);
                    EXPECT_FLOAT_EQ(side ? v.position.x : v.position.z, (side ? centre.x : centre.z) - 0.004f);
                }
            }
            // The first vertices of two successive triangles must have opposite normals, which
            // shows that the glint has a face on each side.
            EXPECT_FLOAT_EQ(mesh.vertices[3 * glints].normal.x, -mesh.vertices[3 * glints + 3].normal.x);
            EXPECT_FLOAT_EQ(mesh.vertices[3 * glints].normal.z, -mesh.vertices[3 * glints + 3].normal.z);

            if (split) {
                const Vector3 transom = centroidOf(mesh, 96, 108);
                const Vector3 latch = centroidOf(mesh, 112, 124);
                // With h = 0.88 the transom sits at 0.4 + 0.1056 = 0.5056 and the latch a little
                // lower, at 0.488.
                EXPECT_NEAR(transom.y, centre.y + 0.12f * h, 1e-5);
                EXPECT_NEAR(latch.y, centre.y + 0.1f * h, 1e-5);
                EXPECT_NEAR(side ? latch.z : latch.x, (side ? centre.z : centre.x) - w / 4, 1e-5);
            }
        }
    }
}

TEST(BusBoltRow, BoltsRunFromStartToEndAndStandAlongTheDirection)
{
    const Vector3 start{0.066f, -0.91f, -0.32f};
    const Vector3 end{0.066f, -0.91f, 0.32f};
    MeshBuilder mesh;
    // The number counts the gaps, so 4 gives five bolts. The direction has length 5, yet the bolts
    // must still stand 6 mm tall: only its heading may matter.
    addBoltRow(mesh, 4, start, end, {5, 0, 0});
    ASSERT_EQ(triangleCount(mesh), 5u * 72u);
    EXPECT_EQ(triangleFaults(mesh), "");
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Bolts are spaced evenly with one on each end: the second stands at -0.32 + 0.64 / 4 =
        // -0.16.
        const float z = start.z + (end.z - start.z) * static_cast<float>(i) / 4.0f;
        const Bounds bolt = triangleBounds(mesh, 72 * i, 72 * (i + 1));
        EXPECT_NEAR(bolt.min.x, 0.066f, 1e-6);
        EXPECT_NEAR(bolt.max.x, 0.066f + 0.006f, 1e-6);
        EXPECT_NEAR((bolt.min.z + bolt.max.z) / 2, z, 1e-6);
        EXPECT_NEAR(bolt.max.z - bolt.min.z, 2 * 0.00945f, 1e-5);
    }

    MeshBuilder single;
    // With no gaps there is still one bolt, at the start, and a division by the gap count must not
    // spoil its position. A negative count, below, adds nothing.
    addBoltRow(single, 0, start, end, {1, 0, 0});
    ASSERT_EQ(triangleCount(single), 72u);
    EXPECT_NEAR((triangleBounds(single, 0, 72).min.z + triangleBounds(single, 0, 72).max.z) / 2, start.z, 1e-6);

    MeshBuilder none;
    addBoltRow(none, -1, start, end, {1, 0, 0});
    EXPECT_TRUE(none.vertices.empty());
}

TEST(BusWheelHouse, ArchOverTheAxleWithAnInnerWallDownToItsHeight)
{
    const float axle = 2.35f;
    // Both sides are kept so that they can be compared as mirror images after the loop.
    MeshBuilder sides[2];
    for (int i = 0; i < 2; ++i) {
        const float s = i == 0 ? -1.0f : 1.0f;
        SCOPED_TRACE(s);
        MeshBuilder& mesh = sides[i];
        addWheelHouse(mesh, s, axle);
        ASSERT_EQ(triangleCount(mesh), 118u);
        EXPECT_EQ(triangleFaults(mesh), "");

        const Bounds all = triangleBounds(mesh, 0, 118);
        EXPECT_NEAR(std::fabs(all.min.x + all.max.x) / 2, (0.81f + 1.26f) / 2, 1e-5);
        EXPECT_NEAR(all.max.z, axle + 0.75f, 1e-5);
        EXPECT_NEAR(all.min.z, axle - 0.75f, 1e-5);
        // The wheel centre is 0.64 up and the arch has a radius of 0.75, so the crest lies at
        // 1.39.
        EXPECT_NEAR(all.max.y, 0.64f + 0.75f, 1e-5);

        float wallBottom = 10;
        int wallTriangles = 0;
        double linerUp = 0;
        for (std::size_t t = 0; t < 118; ++t) {
            const MeshVertex* v = &mesh.vertices[3 * t];
            // Exact comparison separates the flat inner wall from the liner, whose triangles reach
            // this plane with some corners at most.
            const bool wall = v[0].position.x == 0.81f * s && v[1].position.x == 0.81f * s &&
                              v[2].position.x == 0.81f * s;
            if (wall) {
                ++wallTriangles;
                for (int k = 0; k < 3; ++k) {
                    wallBottom = std::min(wallBottom, v[k].position.y);
                }
                // The inner wall faces away from the wheel, toward the middle of the bus.
                EXPECT_LT(v[0].normal.x * s, 0.0f);
            } else if (v[0].materialKind == materialValue(MaterialKind::PaintedMetal)) {
                // Single liner faces may point sideways, so the sum is tested: taken together they
                // must face up, away from the wheel.
                linerUp += v[0].normal.y;
            }
        }
        EXPECT_EQ(wallTriangles, 38);
        EXPECT_EQ(wallBottom, 0.64f);
        EXPECT_GT(linerUp, 0.0);
    }
    EXPECT_EQ(unmatchedMirror(sides[0], sides[1], 1e-6f), "");
}

}  // namespace
}  // namespace korvale
