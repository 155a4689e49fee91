/*
 * Checks the step that stretches hand tool meshes to their part kind's default size, and the
 * rounded outline and cushion built beside it. Fitting centres a mesh and scales each axis on its
 * own, so normals need separate care and a flat axis has no extent to divide by. The outline's
 * fixed order of 28 points is what the cushion's bands and fans are counted from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/models/bench_cushion.h"
#include "render/models/hand_tool_models.h"
#include "render/models/tool_fitting.h"
#include "sim/construction/part_kind.h"
#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::extentOf;

TEST(ToolFitting, FittedListFillsTheDefaultSizeCentred)
{
    struct Case {
        int32_t kind;
        MeshBuilder mesh;
    };
    // Not const, because fitting rewrites each mesh in place.
    Case cases[] = {{54, buildHammerMesh()}, {55, buildScrapAxeMesh()}, {56, buildHandSawMesh()},
                    {57, buildAssemblyToolMesh()}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fitMeshToPartSize(c.mesh, c.kind);
        const testing::Extent e = extentOf(c.mesh);
        const Vec3 size = partKindDefaultSize(c.kind);
        EXPECT_NEAR(e.size().x, size.x, 1e-5);
        EXPECT_NEAR(e.size().y, size.y, 1e-5);
        EXPECT_NEAR(e.size().z, size.z, 1e-5);
        EXPECT_TRUE(testing::near(e.centre(), {0, 0, 0}, 1e-6)) << testing::show(e.centre());
        EXPECT_EQ(testing::catalogueFaults(c.mesh), "");
    }
}

TEST(ToolFitting, NormalsFollowTheStretch)
{
    // A face leaning 45 degrees between x and -y, stretched twice along x, turns
    // toward -y.
    MeshBuilder slope;
    // The face normal starts as (1, -1, 0) / sqrt(2). Normals scale by the inverse of the stretch,
    // giving (0.5, -1), which normalises to (1, -2) / sqrt(5). Scaling it like a position would
    // turn it toward x instead.
    slope.addQuad(packColor(1, 2, 3), 3, {0, 0, 0}, {0, 0, -1}, {1, 1, -1}, {1, 1, 0});
    const PartSizeFit fit{{0, 0, 0}, {2, 1, 1}};
    Vector3 p = slope.vertices[2].position;
    Vector3 n = slope.vertices[2].normal;
    applyPartSizeFit(fit, p, n);
    EXPECT_NEAR(n.x, 1 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(n.y, -2 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(p.x, 2.0, 1e-6);
}

TEST(ToolFitting, FlatAxisStaysUnscaled)
{
    MeshBuilder flat;
    // All corners share y = 0.2, so the y extent is 0 and a scale of size / extent would not be
    // finite. The axis is still centred, which moves 0.2 to 0.
    flat.addQuad(packColor(1, 2, 3), 3, {0, 0.2f, 0}, {0, 0.2f, 1}, {2, 0.2f, 1}, {2, 0.2f, 0});
    fitMeshToPartSize(flat, kindValue(PartKind::Hammer));
    for (const MeshVertex& v : flat.vertices) {
        EXPECT_TRUE(std::isfinite(v.position.y));
        EXPECT_EQ(v.position.y, 0.0f);
        EXPECT_EQ(v.normal.y, 1.0f);
    }
    EXPECT_NEAR(extentOf(flat).size().x, partKindDefaultSize(54).x, 1e-6);
}

TEST(RoundedRectPoints, CornersInOrderAndZeroRadiusRepeats)
{
    // Seven points per corner, starting on the right side: 0.83 / 2 = 0.415 and 0.55 / 2 - 0.055 =
    // 0.22. Index 6 ends the first corner at 0.36, 0.275 and index 7 begins the next.
    const auto points = roundedRectPoints(0.83f, 0.55f, 0.055f);
    EXPECT_NEAR(points[0].x, 0.415, 1e-6);
    EXPECT_NEAR(points[0].y, 0.22, 1e-6);
    EXPECT_NEAR(points[6].x, 0.36, 1e-6);
    EXPECT_NEAR(points[6].y, 0.275, 1e-6);
    EXPECT_NEAR(points[7].x, -0.36, 1e-6);
    EXPECT_NEAR(points[21].x, 0.36, 1e-6);
    EXPECT_NEAR(points[21].y, -0.275, 1e-6);
    // With no radius the seven points of a corner coincide, but the count stays 28, so code that
    // indexes by corner keeps working.
    const auto square = roundedRectPoints(1.0f, 0.5f, 0.0f);
    const Vector2 corners[4] = {{0.5f, 0.25f}, {-0.5f, 0.25f}, {-0.5f, -0.25f}, {0.5f, -0.25f}};
    for (int q = 0; q < 4; ++q) {
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(square[static_cast<std::size_t>(7 * q + j)].x, corners[q].x);
            EXPECT_EQ(square[static_cast<std::size_t>(7 * q + j)].y, corners[q].y);
        }
    }
}

TEST(BenchCushion, RoundedShouldersAndOutwardFaces)
{
    MeshBuilder cushion;
    Matrix identity{};
    identity.m0 = identity.m5 = identity.m10 = identity.m15 = 1;
    addBenchCushion(cushion, packColor(126, 96, 73), {1, 2, 3}, 0.55f, 0.055f, identity);
    // Three bands of 28 quads, then two fans of 28.
    ASSERT_EQ(cushion.vertices.size(), 3u * (3 * 28 * 2 + 2 * 28));
    EXPECT_EQ(testing::catalogueFaults(cushion), "");
    // A value of 1 at the centre means the faces enclose it once and point outward; inverted faces
    // would give -1.
    EXPECT_NEAR(testing::windingNumber(cushion, {1, 2, 3}), 1.0, 1e-6);
    const testing::Extent all = extentOf(cushion);
    EXPECT_NEAR(all.size().x, 0.83, 1e-6);
    EXPECT_NEAR(all.size().y, 0.55, 1e-6);
    EXPECT_NEAR(all.size().z, 0.15, 1e-6);
    // The top fan's outline is drawn in by 24 mm on every side.
    const testing::Extent top = extentOf(cushion, 3 * 28 * 2 + 28, 3 * 28 * 2 + 56);
    // 0.83 - 2 * 0.024 = 0.782, against the full 0.83 of the whole cushion.
    EXPECT_NEAR(top.size().x, 0.83 - 0.048, 1e-6);
    EXPECT_NEAR(top.size().y, 0.55 - 0.048, 1e-6);
    EXPECT_NEAR(top.min.z, 3.075, 1e-6);
    for (const MeshVertex& v : cushion.vertices) {
        EXPECT_EQ(v.materialKind, 23.0f);
    }
}

}  // namespace
}  // namespace korvale
