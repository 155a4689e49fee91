/*
 * Checks the bus bonnet mesh by its triangle layout, its measured shape and its rust. Most tests
 * build the whole mesh through one helper and then read it by triangle range, three vertices to a
 * triangle, so the ranges below must follow the order in which the builder adds its pieces. They
 * hold only while no hole is cut, since holes change the triangle count. The profile test skips
 * the mesh and samples the skin function directly, and the rust test uses that same function to
 * pick out skin vertices in a perforated bonnet.
 */
#include "render/models/bus_bonnet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "render/models/bus_body_panel.h"
#include "render/models/jeep_hood_panel.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::normalFaults;
using testing::triangleBounds;
using testing::triangleCount;
using testing::triangleFaults;
using testing::unmatchedMirror;

// Triangle ranges without holes: the skin, the front pieces, then each side's wing
// (832) and its side panel (368) at fixed offsets within the side's 2,128.
constexpr std::size_t frontEnd = 3120;
// The side at negative x comes first, so the two sides start at triangles 3120 and 3120 + 2128 =
// 5248.
constexpr std::size_t sideTriangles = 2128;
// The 536 triangles between the wing's end at 832 and this offset belong to other pieces of the
// side and are not checked by range here.
constexpr std::size_t sidePanelOffset = 1368;

MeshBuilder bonnet(const Finish& finish)
{
    MeshBuilder mesh;
    addBusBonnet(mesh, finish);
    return mesh;
}

TEST(BusBonnet, FreshBonnetBudgetEnvelopeAndSoundness)
{
    Finish lightlyWorn;
    lightlyWorn.weatherSeed = 5;
    // Wear of 0.42 must still leave the skin whole: the exact triangle count below would fail as
    // soon as one hole was cut.
    lightlyWorn.wearB = 0.42f;
    for (const Finish& finish : {Finish{}, lightlyWorn}) {
        const MeshBuilder mesh = bonnet(finish);
        ASSERT_EQ(triangleCount(mesh), static_cast<std::size_t>(busBonnetTriangles));
        for (const MeshVertex& v : mesh.vertices) {
            ASSERT_NE(v.materialKind, 25.0f);
        }
        const Bounds all = triangleBounds(mesh, 0, triangleCount(mesh));
        EXPECT_NEAR(all.min.x, -1.25f, 1e-4);
        EXPECT_NEAR(all.max.x, 1.25f, 1e-4);
        EXPECT_NEAR(all.min.y, -0.5f, 1e-4);
        EXPECT_NEAR(all.max.y, 0.55f, 1e-4);
        EXPECT_NEAR(all.min.z, -0.992f, 1e-4);
        EXPECT_NEAR(all.max.z, 0.941f, 1e-3);
        EXPECT_EQ(triangleFaults(mesh), "");
        EXPECT_EQ(normalFaults(mesh), "");
    }
}

TEST(BusBonnet, SkinFollowsItsProfileSweptFrontToRear)
{
    const std::vector<CorrosionHole> none;
    struct Case { Vector2 point; Vector3 position; };
    // point.x runs across the bonnet and point.y from front (z -0.925) to rear (z 0.94). The
    // profile narrows to 0.94 of its width and drops 0.035 at the front, so the left edge there is
    // x = -0.8272 and y = 0.08 - 0.035 = 0.045. Halfway along, both changes are half as large: a
    // scale of 0.97 and a drop of 0.0175.
    const Case cases[] = {
        {{0.5f, 1.0f}, {0.0f, 0.55f, 0.94f}},
        {{0.5f, 0.0f}, {0.0f, 0.515f, -0.925f}},
        {{0.0f, 0.0f}, {-0.88f * 0.94f, 0.045f, -0.925f}},
        {{1.0f, 1.0f}, {0.88f, 0.08f, 0.94f}},
        {{0.45f, 0.5f}, {0.97f * -0.265f, 0.5425f - 0.0175f, -0.925f + 0.9325f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x);
        SCOPED_TRACE(c.point.y);
        // The last argument picks the face: 0 gives the painted outside and 1 the back, which lies
        // 22 mm behind it along the outer normal.
        const MeshVertex front = bonnetSkinVertex(none, c.point, 0);
        const MeshVertex back = bonnetSkinVertex(none, c.point, 1);
        EXPECT_NEAR(front.position.x, c.position.x, 1e-5);
        EXPECT_NEAR(front.position.y, c.position.y, 1e-5);
        EXPECT_NEAR(front.position.z, c.position.z, 1e-5);
        EXPECT_NEAR(front.position.x - back.position.x, 0.022f * front.normal.x, 1e-6);
        EXPECT_NEAR(front.position.y - back.position.y, 0.022f * front.normal.y, 1e-6);
        EXPECT_EQ(back.normal.y, -front.normal.y);
        EXPECT_EQ(front.color, busPaint);
        EXPECT_EQ(back.color, packColor(88, 91, 78));
    }
    // The crown's normal points up, tilted a little toward the front.
    const MeshVertex crown = bonnetSkinVertex(none, {0.5f, 0.5f}, 0);
    EXPECT_NEAR(crown.normal.y, 1.0f / std::sqrt(1.0f + 0.025f * 0.025f), 1e-6);
    EXPECT_LT(crown.normal.z, 0.0f);
    EXPECT_NEAR(crown.normal.x, 0.0f, 1e-6);
}

TEST(BusBonnet, HalvesMirrorAndFaceOutward)
{
    const MeshBuilder mesh = bonnet(Finish{});
    // Passing the same mesh twice asks the bonnet to be its own mirror image.
    EXPECT_EQ(unmatchedMirror(mesh, mesh, 2e-5f), "");
    for (const float s : {-1.0f, 1.0f}) {
        SCOPED_TRACE(s);
        const std::size_t side = frontEnd + (s < 0 ? 0 : sideTriangles);
        // The wing's outer face stands at |x| = 1.25 facing away from the engine.
        int outer = 0;
        for (std::size_t t = side; t < side + 832; ++t) {
            const MeshVertex* v = &mesh.vertices[3 * t];
            // Exact comparison works because 1.25 has an exact float value. All three corners must
            // lie on the plane, so faces that merely touch it with an edge are left out.
            if (v[0].position.x == 1.25f * s && v[1].position.x == 1.25f * s && v[2].position.x == 1.25f * s) {
                ++outer;
                EXPECT_EQ(v[0].normal.x, s);
                EXPECT_EQ(v[0].color, busPaint);
            }
        }
        EXPECT_EQ(outer, 64);
        // The side panel's paint faces outward too.
        int paint = 0;
        for (std::size_t t = side + sidePanelOffset; t < side + sidePanelOffset + 368; ++t) {
            const MeshVertex& v = mesh.vertices[3 * t];
            // Faces with no sideways component, such as those along the panel's edges, are
            // skipped; the rest must point exactly outward.
            if (v.color == busPaint && v.materialKind == materialValue(MaterialKind::PaintedMetal)
                && v.normal.x != 0.0f) {
                ++paint;
                EXPECT_EQ(v.normal.x, s);
            }
        }
        EXPECT_EQ(paint, 80);
    }
}

TEST(BusBonnet, WingLowerEdgeClearsTheWheelArch)
{
    const MeshBuilder mesh = bonnet(Finish{});
    // The lip runs along the wing's lower edge: its outer corners give b(z).
    float atFront = 0, atRear = 0, highest = -1;
    float highestZ = 0;
    // Scans the wing at negative x; the mirror test above ties the other wing to it.
    for (std::size_t t = frontEnd; t < frontEnd + 832; ++t) {
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = mesh.vertices[3 * t + k];
            if (v.materialKind != materialValue(MaterialKind::BlackRubber) || v.position.x != -1.25f) {
                continue;
            }
            // Were no lip vertex found at this end, atFront would stay 0 and the check after the
            // loop would fail.
            if (v.position.z == -0.94f) {
                atFront = v.position.y;
            }
            if (std::fabs(v.position.z - 0.94f) < 1e-6f) {
                atRear = v.position.y;
            }
            if (v.position.y > highest) {
                highest = v.position.y;
                highestZ = v.position.z;
            }
            if (v.position.z < -0.44f) {
                EXPECT_EQ(v.position.y, -0.47f);
            }
        }
    }
    EXPECT_EQ(atFront, -0.47f);
    EXPECT_NEAR(atRear, -0.274f, 1e-3);
    // Over the arch's crown the edge is held 12 mm under the wing's outer top edge.
    EXPECT_NEAR(highestZ, 0.3f, 0.06f);
    // t measures the distance from the crown at z = 0.3 in units of 1.24, the length from there to
    // the front end at -0.94. At the crown t is 0 and the edge stands at 0.17 - 0.112 = 0.058.
    const float t = (highestZ - 0.3f) / 1.24f;
    EXPECT_NEAR(highest, 0.17f - 0.09f * t * t - 0.112f, 1e-5);
}

TEST(BusBonnet, RustCutsTheSkinWhereTheJeepHoodRusts)
{
    Finish finish;
    finish.weatherSeed = 2024;
    finish.wearB = 0.8f;
    const std::vector<CorrosionHole> holes = hoodCorrosionHoles(finish);
    // The bonnet takes its holes from the Jeep hood's generator. This count pins the seed's
    // outcome, so a change in the generator stops the test here.
    ASSERT_EQ(holes.size(), 4u);
    const MeshBuilder mesh = bonnet(finish);
    EXPECT_GT(triangleCount(mesh), static_cast<std::size_t>(busBonnetTriangles));
    EXPECT_TRUE(bonnet(finish).vertices == mesh.vertices);
    // The skin comes first: its vertices stand on the lofted surface and no sample
    // point inside a hole survives.
    int rim = 0;
    int checked = 0;
    for (const MeshVertex& v : mesh.vertices) {
        // The skin begins at z = -0.925, so this drops the pieces in front of it along with
        // everything that is not bus paint.
        if (v.position.z < -0.93f || v.color != busPaint
            || v.materialKind != materialValue(MaterialKind::PaintedMetal)) {
            continue;
        }
        // The skin is sampled on an 80 by 28 grid. Vertices made where a hole's edge cuts a cell
        // usually fall between grid points and are left out.
        const bool samplePoint = std::round(v.uv.x * 80.0f) / 80.0f == v.uv.x &&
                                 std::round(v.uv.y * 28.0f) / 28.0f == v.uv.y;
        const MeshVertex onSkin = bonnetSkinVertex(holes, v.uv, 0);
        if (onSkin.position.x == v.position.x && onSkin.position.y == v.position.y &&
            onSkin.position.z == v.position.z && samplePoint) {
            // The distance is negative inside a hole, so a surviving grid point may lie on an edge
            // but not within it.
            ASSERT_GE(holeDistance(holes, v.uv.x, v.uv.y), 0.0f);
            ++checked;
        }
    }
    // Guards against the filters above rejecting nearly everything and the loop passing without
    // having checked much.
    EXPECT_GT(checked, 1000);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        rim += v.materialKind == materialValue(MaterialKind::Rust);
        // The skin's vertices come first and carry the rust of their own point.
        if (i < 3 * static_cast<std::size_t>(bonnetSkinTriangles)) {
            ASSERT_EQ(v.extra, rustValue(holes, v.uv.x, v.uv.y));
        }
    }
    EXPECT_GT(rim, 0);
}

}  // namespace
}  // namespace korvale
