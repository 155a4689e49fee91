#include "render/models/jeep_hood_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "render/models/jeep_hood_panel.h"
#include "render/models/jeep_radar_screen_model.h"
#include "render/models/jeep_roll_bar_model.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::GridPoint;
using testing::gridPoint;
using testing::jeepFinish;
using testing::normalFaults;
using testing::sameBytes;
using testing::triangleCount;

const uint32_t paint = packColor(134, 125, 91);
const uint32_t lightPaint = packColor(151, 141, 104);
const uint32_t underside = packColor(66, 68, 60);

MeshBuilder hood(const Finish& finish)
{
    MeshBuilder builder;
    buildJeepHoodMesh(builder, finish);
    return builder;
}

TEST(JeepHoodMesh, FreshSheetIsEightySpansOfBothFacesThenSixteenEdgeQuads)
{
    const MeshBuilder mesh = hood(Finish{});
    ASSERT_EQ(triangleCount(mesh), 4375u);
    // Per cell: two outer triangles, then two underside ones.
    for (int j = 0; j < 8; ++j) {
        for (int s = 0; s < 5; ++s) {
            const std::size_t cell = 12 * static_cast<std::size_t>(5 * j + s);
            const uint32_t outer = j >= 2 && j <= 6 ? lightPaint : paint;
            // The underside repeats the outer triangles with the last two corners swapped.
            const std::size_t swapped[6] = {0, 2, 1, 3, 5, 4};
            for (std::size_t k = 0; k < 6; ++k) {
                const MeshVertex& o = mesh.vertices[cell + k];
                const MeshVertex& u = mesh.vertices[cell + 6 + swapped[k]];
                ASSERT_EQ(o.color, outer) << j << " " << s;
                ASSERT_EQ(u.color, underside) << j << " " << s;
                ASSERT_EQ(o.materialKind, 20.0f);
                ASSERT_GE(o.uv.x, static_cast<float>(j) / 8);
                ASSERT_LE(o.uv.x, static_cast<float>(j + 1) / 8);
                // The underside lies 0.018 under the outer face, along the normal.
                ASSERT_EQ(o.normal.x, -u.normal.x);
                ASSERT_EQ(o.normal.y, -u.normal.y);
                ASSERT_NEAR(o.position.x - 0.018f * o.normal.x, u.position.x, 1e-6f);
                ASSERT_NEAR(o.position.y - 0.018f * o.normal.y, u.position.y, 1e-6f);
            }
            EXPECT_GT(mesh.vertices[cell].normal.y + mesh.vertices[cell].normal.x * (j < 4 ? -1 : 1), 0.0f);
        }
    }
    for (std::size_t k = 480; k < 576; ++k) {
        ASSERT_EQ(mesh.vertices[k].color, paint) << k;
    }
    // The crown: outer point j 4 at the back edge, with the section's normal.
    const MeshVertex& crown = mesh.vertices[12 * (5 * 4 + 4) + 1];
    EXPECT_FLOAT_EQ(crown.position.y, 1.167f);
    EXPECT_FLOAT_EQ(crown.position.z, -0.71f);
    EXPECT_NEAR(crown.normal.y, 0.99986f, 1e-5f);
    EXPECT_NEAR(crown.normal.z, -0.017f, 1e-5f);
    EXPECT_EQ(normalFaults(mesh), "");

    // The sheet's boundary is only its two open side edges: every edge used once
    // lies at a side (|x| above 0.72 on either face), 5 outer and 5 underside
    // steps and the two edge quads' ends on each side.
    std::map<std::pair<GridPoint, GridPoint>, int> edges;
    for (std::size_t t = 0; t < 192; ++t) {
        for (int e = 0; e < 3; ++e) {
            GridPoint a = gridPoint(mesh.vertices[3 * t + e].position);
            GridPoint b = gridPoint(mesh.vertices[3 * t + (e + 1) % 3].position);
            if (b < a) {
                std::swap(a, b);
            }
            ++edges[{a, b}];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : edges) {
        ASSERT_LE(count, 2);
        if (count == 1) {
            ++open;
            EXPECT_GT(std::llabs(std::get<0>(edge.first)), 72000);
            EXPECT_GT(std::llabs(std::get<0>(edge.second)), 72000);
        }
    }
    EXPECT_EQ(open, 24);
}

TEST(JeepHoodMesh, HoledSheetIsThePerforatedSkinThenTheSameFittings)
{
    const Finish fresh{};
    const MeshBuilder plain = hood(fresh);
    for (const Finish& finish : {jeepFinish(2, 0.5f), jeepFinish(9, 0.8f), jeepFinish(40, 1.0f)}) {
        SCOPED_TRACE(finish.weatherSeed);
        const std::vector<CorrosionHole> holes = hoodCorrosionHoles(finish);
        ASSERT_FALSE(holes.empty());
        MeshBuilder skin;
        addPerforatedHoodSkin(skin, holes);
        MeshBuilder blotches;
        placeHoodBlotches(blotches, holes);
        MeshBuilder plainBlotches;
        placeHoodBlotches(plainBlotches, {});
        const MeshBuilder mesh = hood(finish);
        ASSERT_EQ(mesh.vertices.size(), plain.vertices.size() - 576 + skin.vertices.size() -
                                            plainBlotches.vertices.size() + blotches.vertices.size());
        for (std::size_t k = 0; k < skin.vertices.size(); ++k) {
            ASSERT_TRUE(mesh.vertices[k] == skin.vertices[k]) << k;
        }
        // The side fittings follow unchanged; the hood-top blotches skip holes.
        const std::size_t sides = 2 * 781 * 3;
        for (std::size_t k = 0; k < sides; ++k) {
            ASSERT_TRUE(mesh.vertices[skin.vertices.size() + k] == plain.vertices[576 + k]) << k;
        }
        for (std::size_t k = 0; k < blotches.vertices.size(); ++k) {
            ASSERT_TRUE(mesh.vertices[skin.vertices.size() + sides + k] == blotches.vertices[k]) << k;
        }
        EXPECT_TRUE(sameBytes(mesh, hood(finish)));
    }
}

// One small hole away from the borders: the four borders are sampled in 20, 20,
// 32 and 32 whole bands, and only the cells the hole's enlarged box touches are
// split 4 x 4 (no other outer vertex lies off the 8 x 5 grid).
TEST(JeepHoodMesh, HoledSheetSamplesItsBordersAndSplitsOnlyTouchedCells)
{
    const Finish finish = jeepFinish(2, 0.5f);
    const std::vector<CorrosionHole> holes = hoodCorrosionHoles(finish);
    ASSERT_EQ(holes.size(), 1u);
    const CorrosionHole& h = holes[0];
    const MeshBuilder mesh = hood(finish);
    MeshBuilder skin;
    addPerforatedHoodSkin(skin, holes);
    struct Border {
        bool alongU;
        float at;
        std::size_t bands;
    };
    for (const Border& border :
         {Border{false, 0.0f, 20}, Border{false, 1.0f, 20}, Border{true, 0.0f, 32}, Border{true, 1.0f, 32}}) {
        std::size_t triangles = 0;
        for (std::size_t t = 0; t < triangleCount(skin); ++t) {
            bool on = true;
            for (int k = 0; k < 3; ++k) {
                const Vector2 uv = mesh.vertices[3 * t + k].uv;
                on = on && (border.alongU ? uv.y : uv.x) == border.at;
            }
            triangles += on ? 1 : 0;
        }
        EXPECT_EQ(triangles, 2 * border.bands) << border.alongU << " " << border.at;
    }
    std::size_t fine = 0;
    for (std::size_t k = 0; k < skin.vertices.size(); ++k) {
        const MeshVertex& v = mesh.vertices[k];
        if (v.materialKind != materialValue(MaterialKind::PaintedMetal) || v.color != lightPaint) {
            continue;
        }
        const float cu = v.uv.x * 8;
        const float cv = v.uv.y * 5;
        // The border bands are sampled on their own, finer steps.
        const bool border = v.uv.x == 0 || v.uv.x == 1 || v.uv.y == 0 || v.uv.y == 1;
        if (border || (cu == std::floor(cu) && cv == std::floor(cv))) {
            continue;
        }
        ++fine;
        // In (or on the edge of) a cell the hole's enlarged box reaches into.
        bool touched = false;
        for (const float column : {std::floor(cu), std::ceil(cu) - 1}) {
            for (const float row : {std::floor(cv), std::ceil(cv) - 1}) {
                const float ua = column / 8;
                const float va = row / 5;
                touched =
                    touched || (h.centreU + 1.35f * h.radiusU > ua && h.centreU - 1.35f * h.radiusU < ua + 0.125f &&
                                h.centreV + 1.35f * h.radiusV > va && h.centreV - 1.35f * h.radiusV < va + 0.2f);
            }
        }
        EXPECT_TRUE(touched) << v.uv.x << ", " << v.uv.y;
    }
    EXPECT_GT(fine, 0u);
}

// Indices 1..7, 9 and 10: a seven-lobed patch each, with an inner one unless the
// index is a multiple of 3. An index 8 would add 14 more.
TEST(JeepHoodMesh, HoodTopRustPatchesOnEveryFinishWithoutIndexEight)
{
    for (const Finish& finish : {Finish{}, jeepFinish(1, 0.3f), jeepFinish(0, 0.9f)}) {
        const MeshBuilder mesh = hood(finish);
        std::size_t patchTriangles = 0;
        for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
            const MeshVertex& v = mesh.vertices[3 * t];
            const bool patch =
                (v.color == packColor(83, 65, 46) && v.materialKind == materialValue(MaterialKind::Rust))
                || (v.color == packColor(104, 104, 89) && v.materialKind == materialValue(MaterialKind::BareMetal));
            if (patch && v.position.y > 1.1f) {
                ++patchTriangles;
            }
        }
        EXPECT_EQ(patchTriangles, 105u) << finish.wearB;
    }
}

TEST(JeepRollBarMesh, HoopArcsShareTheirEndsWithLegsAndTopBar)
{
    const std::vector<Vector3> path = jeepRollBarHoopPath();
    ASSERT_EQ(path.size(), 20u);
    struct Point {
        std::size_t index;
        float x, y;
    };
    const Point fixed[] = {{0, -0.86f, 0.795f}, {1, -0.86f, 1.66f}, {9, -0.64f, 1.88f},
                           {10, 0.64f, 1.88f},  {18, 0.86f, 1.66f}, {19, 0.86f, 0.795f}};
    for (const Point& p : fixed) {
        EXPECT_EQ(path[p.index].x, p.x) << p.index;
        EXPECT_EQ(path[p.index].y, p.y) << p.index;
    }
    for (std::size_t k = 0; k < path.size(); ++k) {
        EXPECT_EQ(path[k].z, 0.9f);
        if (k > 0) {
            EXPECT_FALSE(path[k].x == path[k - 1].x && path[k].y == path[k - 1].y) << k;
        }
    }
    // Even steps along each arc: chords of 11.25 degrees on radius 0.22.
    for (std::size_t k = 1; k < 18; ++k) {
        if (k == 9) {
            continue;
        }
        EXPECT_NEAR(std::hypot(path[k + 1].x - path[k].x, path[k + 1].y - path[k].y), 2 * 0.22 * std::sin(0.0981748),
                    1e-6);
    }
    MeshBuilder bar;
    buildJeepRollBarMesh(bar);
    EXPECT_EQ(triangleCount(bar), 1776u);
    EXPECT_EQ(normalFaults(bar), "");
    EXPECT_TRUE(testing::allOpaque(bar));
    // Inside the hoop's top bar and its left leg; outside below the bar.
    EXPECT_NEAR(testing::windingNumber(bar, {0.0, 1.88, 0.9}), 1.0, 1e-3);
    EXPECT_NEAR(testing::windingNumber(bar, {-0.86, 1.2, 0.9}), 1.0, 1e-3);
    EXPECT_NEAR(testing::windingNumber(bar, {0.0, 1.5, 0.9}), 0.0, 1e-3);
}

TEST(JeepRadarScreenMesh, ScreenFacesTheSeatsInsideItsBezel)
{
    MeshBuilder radar;
    buildJeepRadarScreenMesh(radar);
    ASSERT_EQ(triangleCount(radar), 1520u);
    EXPECT_EQ(normalFaults(radar), "");
    std::size_t screen = 0;
    for (const MeshVertex& v : radar.vertices) {
        if (v.materialKind == materialValue(MaterialKind::Screen)) {
            ++screen;
            EXPECT_EQ(v.color, packColor(12, 35, 25));
            EXPECT_GE(v.position.x, 0.23f);
            EXPECT_LE(v.position.x, 0.52f);
        }
    }
    EXPECT_EQ(screen, 36u);
    // The screen's +z face is in front of the housing's front face.
    EXPECT_NEAR(testing::windingNumber(radar, {0.4, 1.35, -0.27}), 1.0, 1e-3);
    EXPECT_NEAR(testing::windingNumber(radar, {0.4, 1.35, -0.1}), 0.0, 1e-3);
}

}  // namespace
}  // namespace korvale
