/*
 * Builds a plywood panel and a deadwood log from fixed colours and measures the resulting
 * triangles: counts, extents, normals, texture coordinates and winding numbers. The colours double
 * as labels, letting the tests pick out glue lines and end grain from the finished list. A smaller
 * test covers the triangle helper with planar texture coordinates, including a triangle without
 * area.
 */
#include "render/models/plywood_log_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::triangleCount;

const uint32_t face = packColor(175, 143, 90);
const uint32_t glue = packColor(105, 78, 42);
const uint32_t bark = packColor(104, 82, 55);
const uint32_t endGrain = packColor(174, 142, 91);

MeshBuilder plywood()
{
    MeshBuilder builder;
    buildPlywoodPanelModel(builder, face, glue);
    return builder;
}

MeshBuilder log()
{
    MeshBuilder builder;
    buildDeadwoodLogModel(builder, bark, endGrain);
    return builder;
}

TEST(PlanarUvTriangle, TakesXzAsTextureAndAFlatNormal)
{
    MeshBuilder mesh;
    // The edges from the first corner are (0.2, 0, 0) and (0, 0, -0.6). Their cross product is (0,
    // 0.12, 0), so this corner order faces straight up.
    addPlanarUvTriangle(mesh, 2, face, {0.1f, 0.5f, 0.2f}, {0.3f, 0.5f, 0.2f}, {0.1f, 0.5f, -0.4f});
    // The three corners lie on one line, so there is no direction to normalise. The triangle is
    // still stored, giving six vertices, and its normal must be zero and not NaN.
    addPlanarUvTriangle(mesh, 2, face, {0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.vertices[1].uv.x, 0.3f);
    EXPECT_EQ(mesh.vertices[2].uv.y, -0.4f);
    EXPECT_EQ(mesh.vertices[0].normal.y, 1.0f);
    EXPECT_EQ(mesh.vertices[4].normal.x, 0.0f);  // degenerate: zero normal
    EXPECT_EQ(mesh.vertices[4].normal.y, 0.0f);
    EXPECT_EQ(mesh.vertices[3].materialKind, 2.0f);
}

TEST(PlywoodPanel, SevenEqualGlueLinesAndFansOfEight)
{
    const MeshBuilder mesh = plywood();
    // Each of 15 edge bands has two triangles on each of eight sides, and the top and bottom add
    // eight each: 8 * 32 = 256.
    EXPECT_EQ(triangleCount(mesh), 8u * (15 * 2 + 2));
    EXPECT_EQ(testing::catalogueFaults(mesh), "");
    std::map<long, std::pair<double, double>> glueBands;  // by centre height in 0.1 mm
    int top = 0, bottom = 0;
    for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
        const testing::Extent e = testing::extentOf(mesh, t, t + 1);
        const MeshVertex& v = mesh.vertices[3 * t];
        EXPECT_EQ(v.uv.x, v.position.x);
        EXPECT_EQ(v.uv.y, v.position.z);
        if (v.color == glue) {
            // Triangles of one glue line share a centre height, so they fall on one key: a centre
            // at -0.051 becomes -510. Rounding absorbs float noise that would otherwise split a
            // line into several entries.
            glueBands[std::lround(e.centre().y * 1e4)] = {e.min.y, e.max.y};
        }
        if (v.normal.y == 1.0f) {
            ++top;
            EXPECT_NEAR(e.max.y, 0.0625, 1e-7);
        } else if (v.normal.y == -1.0f) {
            ++bottom;
            EXPECT_NEAR(e.min.y, -0.0625, 1e-7);
        } else {
            EXPECT_EQ(v.normal.y, 0.0f);  // edge bands are upright
        }
    }
    EXPECT_EQ(top, 8);
    EXPECT_EQ(bottom, 8);
    ASSERT_EQ(glueBands.size(), 7u);
    int d = 0;
    // The map iterates in ascending key order, so d counts from the lowest line: -0.051 for d = 0,
    // 0 for d = 3 and 0.051 for d = 6.
    for (const auto& [centre, band] : glueBands) {
        EXPECT_NEAR(band.second - band.first, 0.003, 1e-6);
        EXPECT_NEAR((band.first + band.second) / 2, -0.051 + 0.017 * d, 1e-6);
        ++d;
    }
    // A winding number near 1 means the point is enclosed by outward-facing triangles. Height 0.01
    // is inside the panel, while 0.1 is above its top at 0.0625.
    EXPECT_NEAR(testing::windingNumber(mesh, {0.3, 0.01, -0.2}), 1.0, 1e-3);
    EXPECT_NEAR(testing::windingNumber(mesh, {0.3, 0.1, -0.2}), 0.0, 1e-3);
}

TEST(DeadwoodLog, BarkWrapsOnceAroundAndEndsFaceOut)
{
    const MeshBuilder mesh = log();
    EXPECT_EQ(triangleCount(mesh), 144u);
    EXPECT_EQ(testing::catalogueFaults(mesh), "");
    EXPECT_TRUE(testing::sameBytes(mesh, log()));
    double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
    int grain = 0;
    for (const MeshVertex& v : mesh.vertices) {
        if (v.color == endGrain) {
            ++grain;
        }
        if (v.normal.z == 0.0f) {  // bark side
            uMin = std::min(uMin, double(v.uv.x));
            uMax = std::max(uMax, double(v.uv.x));
            vMin = std::min(vMin, double(v.uv.y));
            vMax = std::max(vMax, double(v.uv.y));
            EXPECT_NEAR(std::hypot(v.position.x, v.position.y), 0.1875, 1e-6);
        } else {
            EXPECT_EQ(std::fabs(v.normal.z), 1.0f);
            // At z = 2 the normal must be +1 and at z = -2 it must be -1; both products are 2. An
            // end facing inward would give -2.
            EXPECT_EQ(v.normal.z * v.position.z, 2.0f);  // each end faces away from the middle
        }
    }
    EXPECT_EQ(uMin, 0.0);
    // u is the distance round the bark, so it ends at the full circumference, about 1.178. The
    // closing side must therefore carry its own end value and not wrap back to 0.
    EXPECT_NEAR(uMax, 2 * std::numbers::pi * 0.1875, 1e-6);
    EXPECT_EQ(vMin, -2.0);
    EXPECT_EQ(vMax, 2.0);
    // Two ends of 18 triangles make 108 vertices, which leaves 108 of the 144 triangles for the
    // bark.
    EXPECT_EQ(grain, 2 * 18 * 3);
    EXPECT_NEAR(testing::windingNumber(mesh, {0.05, -0.1, 1.5}), 1.0, 1e-3);
    EXPECT_NEAR(testing::windingNumber(mesh, {0.3, 0, 0}), 0.0, 1e-3);
    EXPECT_TRUE(testing::closedSurface(mesh, 0, 144));
}

}  // namespace
}  // namespace korvale
