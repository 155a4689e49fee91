/*
 * Checks an elliptical tube drawn through a row of rings, first vertex by vertex through
 * ringTubeVertex, then as the triangle list that addRingTube appends. The tests share four rings,
 * three colours and a segment count, all constant, so they do not depend on the order they run in.
 * The winding test does lean on the seam test's rule that v is the ring's index over 3: it uses v
 * to find the ring a vertex belongs to.
 */
#include "render/mesh/ring_tube.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::crossOf;
using testing::dotOf;
using testing::minus;
using testing::toPoint;

const TubeRing rings[] = {
    {0.4f, 0.5f, 0.01f, 0.02f}, {0.3f, 0.52f, 0.12f, 0.15f}, {0.0f, 0.55f, 0.16f, 0.2f}, {-0.3f, 0.6f, 0.02f, 0.03f},
};
const TubeColors colors{packColor(150, 130, 100), packColor(100, 90, 80), packColor(210, 190, 160)};
// Divisible by four, so that segments 0, 6, 12 and 18 fall on the +x, top, -x and bottom points
// that the colour test asks for.
constexpr int segments = 24;

TEST(RingTube, SeamRepeatsSegmentZeroWithItsOwnU)
{
    for (int ring = 0; ring < 4; ++ring) {
        SCOPED_TRACE(ring);
        const MeshVertex first = ringTubeVertex(rings, 4, segments, colors, ring, 0);
        const MeshVertex seam = ringTubeVertex(rings, 4, segments, colors, ring, segments);
        // Compared exactly: segment 24 is the same point as segment 0 and differs in u alone, so
        // even a rounding difference would leave a crack along the seam.
        EXPECT_EQ(first.position.x, seam.position.x);
        EXPECT_EQ(first.position.y, seam.position.y);
        EXPECT_EQ(first.position.z, seam.position.z);
        EXPECT_EQ(first.uv.x, 0.0f);
        EXPECT_EQ(seam.uv.x, 1.0f);
        EXPECT_EQ(first.uv.y, seam.uv.y);
        EXPECT_FLOAT_EQ(first.uv.y, float(ring) / 3.0f);
        EXPECT_EQ(first.color, seam.color);
    }
}

TEST(RingTube, ColourRampsFromBellyThroughBaseToBack)
{
    struct Case { const char* name; int segment; uint32_t color; };
    const Case cases[] = {
        {"mid-height, +x", 0, colors.base},
        {"mid-height, -x", segments / 2, colors.base},
        {"top", segments / 4, colors.back},
        {"bottom", 3 * segments / 4, colors.belly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshVertex v = ringTubeVertex(rings, 4, segments, colors, 2, c.segment);
        EXPECT_EQ(v.color, c.color);
        EXPECT_EQ(v.materialKind, 19.0f);
        EXPECT_EQ(v.extra, 0.0f);
    }
    // Part way up: k = sin(60 degrees) = 0.866, t = 0.8325: 150 - 50 t = 108.4.
    const MeshVertex partWay = ringTubeVertex(rings, 4, segments, colors, 2, 4);
    EXPECT_EQ(partWay.color & 0xffu, 108u);
    EXPECT_EQ(partWay.color >> 24, 255u);
}

TEST(RingTube, PointsLieOnTheirRingsWithOutwardNormals)
{
    for (int ring = 0; ring < 4; ++ring) {
        for (int segment = 0; segment <= segments; ++segment) {
            const MeshVertex v = ringTubeVertex(rings, 4, segments, colors, ring, segment);
            const TubeRing& r = rings[ring];
            // Dividing by the half axes maps each ring to the unit circle, so one tolerance serves
            // small and large rings alike.
            const double ex = v.position.x / r.halfWidth;
            const double ey = (v.position.y - r.centreY) / r.halfHeight;
            EXPECT_NEAR(ex * ex + ey * ey, 1.0, 1e-5);
            EXPECT_EQ(v.position.z, r.z);
            EXPECT_NEAR(std::hypot(v.normal.x, v.normal.y, v.normal.z), 1.0, 1e-5);
            EXPECT_GT(v.normal.x * v.position.x + v.normal.y * (v.position.y - r.centreY), 0.0f);
        }
    }
}

TEST(RingTube, AppendsTwoTrianglesPerSegmentAndRingGapWoundOutward)
{
    MeshBuilder tube;
    tube.addRingTube(rings, 4, colors.base, colors.back, colors.belly, segments);
    ASSERT_EQ(testing::triangleCount(tube), std::size_t(2 * segments * 3));
    EXPECT_EQ(testing::normalFaults(tube), "");
    for (std::size_t i = 0; i < tube.vertices.size(); i += 3) {
        const testing::Point a = toPoint(tube.vertices[i].position);
        const testing::Point b = toPoint(tube.vertices[i + 1].position);
        const testing::Point c = toPoint(tube.vertices[i + 2].position);
        const testing::Point face = crossOf(minus(b, a), minus(c, a));
        // The axis height under the triangle: its corners' rings' centres, averaged.
        double axisY = 0;
        for (std::size_t k = i; k < i + 3; ++k) {
            // v is ring / 3, so v x 3 gives the ring index back; it is rounded because a float 2 /
            // 3 times 3 need not be exactly 2.
            axisY += rings[int(std::lround(tube.vertices[k].uv.y * 3))].centreY / 3.0;
        }
        const testing::Point outward{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3 - axisY, 0};
        EXPECT_GT(dotOf(face, outward), -1e-9) << "triangle " << i / 3;
    }

    // One ring has no gap to fill and zero segments have no sides. Both calls share a builder, so
    // output from either one fails the check.
    MeshBuilder none;
    none.addRingTube(rings, 1, colors.base, colors.back, colors.belly, segments);
    none.addRingTube(rings, 4, colors.base, colors.back, colors.belly, 0);
    EXPECT_TRUE(none.vertices.empty());
}

}  // namespace
}  // namespace korvale
