/*
 * Checks the folding entry door: two leaves that swing on vertical hinges under a fixed header,
 * posed by an opening fraction from 0 to 1. The tests build the door at chosen fractions and find
 * its pieces by triangle range, which works only without rust holes because holes lengthen the
 * lower panels. Leaf 1 hangs on leaf 0, so its position depends on both turns. With a worn finish
 * the tests compare whole vertex lists or select by material instead of using ranges.
 */
#include "render/models/bus_entry_door.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "render/models/bus_body_panel.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::centroidOf;
using testing::normalFaults;
using testing::triangleBounds;
using testing::triangleCount;
using testing::triangleFaults;

// Triangle ranges of a door without holes: a leaf's stiles (88), rails (36), lower
// panel (368), window (124), knuckles (80), leaf 1's handle (64), then the header.
constexpr std::size_t leafTriangles = 696;
// Stiles and rails come first: 88 + 36 = 124.
constexpr std::size_t panelStart = 124;
// The lower panel and the window follow: 124 + 368 + 124 = 616.
constexpr std::size_t knuckleStart = 616;
// Two leaves and the handle come before the header: 2 * 696 + 64 = 1456.
constexpr std::size_t headerStart = 1456;

// The door less the grab handle, whose tube turns sharper corners than its radius
// and so folds a few of its own side triangles at the bends.
MeshBuilder withoutHandle(const MeshBuilder& door)
{
    MeshBuilder rest;
    // The handle follows leaf 1's knuckles, at 696 + 616 + 80 = 1392, and runs up to the header at
    // 1456. A door with holes would shift both limits, so pass only an unperforated one.
    const std::size_t handle = leafTriangles + knuckleStart + 80;
    rest.vertices.assign(door.vertices.begin(), door.vertices.begin() + 3 * handle);
    rest.vertices.insert(rest.vertices.end(), door.vertices.begin() + 3 * headerStart, door.vertices.end());
    return rest;
}

Finish rusty(float wear)
{
    Finish finish;
    finish.weatherSeed = 31337;
    finish.wearB = wear;
    return finish;
}

TEST(BusEntryDoor, ClosedDoorBudgetAndSoundness)
{
    const MeshBuilder door = buildOpeningPartMesh(37, 0.0f, Finish{});
    ASSERT_EQ(triangleCount(door), static_cast<std::size_t>(busEntryDoorTriangles));
    EXPECT_EQ(triangleFaults(door), "");
    EXPECT_EQ(normalFaults(withoutHandle(door)), "");
    // Closed, the leaves share the plane x = 0 and cover z -0.55..0.55, the hinge
    // knuckles standing their radius beyond.
    const Bounds leaves = triangleBounds(door, 0, headerStart);
    EXPECT_NEAR(leaves.min.z, -0.55f - 0.024f, 1e-5);
    EXPECT_NEAR(leaves.max.z, 0.55f, 1e-5);
    EXPECT_NEAR(leaves.min.x, -0.035f, 1e-5);
    // The part kind is not read.
    EXPECT_TRUE(buildOpeningPartMesh(0, 0.0f, Finish{}).vertices == door.vertices);
}

TEST(BusEntryDoor, FractionsOutsideTheRangeClamp)
{
    EXPECT_TRUE(buildOpeningPartMesh(37, -0.5f, Finish{}).vertices == buildOpeningPartMesh(37, 0.0f, Finish{}).vertices);
    EXPECT_TRUE(buildOpeningPartMesh(37, 1.7f, Finish{}).vertices == buildOpeningPartMesh(37, 1.0f, Finish{}).vertices);
    // Without this check, a builder that ignored the fraction would pass the two comparisons
    // above.
    EXPECT_FALSE(buildOpeningPartMesh(37, 0.5f, Finish{}).vertices == buildOpeningPartMesh(37, 1.0f, Finish{}).vertices);
}

TEST(BusEntryDoor, LeavesFoldAboutTheirKnucklesAndTheHeaderStays)
{
    const MeshBuilder closed = buildOpeningPartMesh(37, 0.0f, Finish{});
    for (const float f : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(f);
        const MeshBuilder door = buildOpeningPartMesh(37, f, Finish{});
        ASSERT_EQ(door.vertices.size(), closed.vertices.size());
        // Full travel is 85 degrees in radians, so f = 0.5 turns the leaf 42.5 degrees.
        const double th = 1.4835298 * f;
        // The middle of a leaf's knuckles stands for its hinge axis.
        const Vector3 hinge0 = centroidOf(door, knuckleStart, knuckleStart + 80);
        const Vector3 hinge1 = centroidOf(door, leafTriangles + knuckleStart, leafTriangles + knuckleStart + 80);
        EXPECT_NEAR(hinge0.x, 0.0, 1e-5);
        EXPECT_NEAR(hinge0.z, -0.55, 1e-5);
        // Leaf 1 hangs on leaf 0's free edge.
        EXPECT_NEAR(hinge1.x, -0.55 * std::sin(th), 1e-5);
        EXPECT_NEAR(hinge1.z, 0.55 * std::cos(th) - 0.55, 1e-5);
        // The header is compared vertex by vertex with the closed door, so even a rounding
        // difference would count as movement.
        for (std::size_t i = 3 * headerStart; i < door.vertices.size(); ++i) {
            ASSERT_TRUE(door.vertices[i] == closed.vertices[i]);
        }
    }
}

TEST(BusEntryDoor, FullyOpenLeavesTurnEightyFiveDegreesIntoTheBus)
{
    const MeshBuilder door = buildOpeningPartMesh(37, 1.0f, Finish{});
    const float th = 1.4835298f;
    // The first triangle of each lower panel is a front (outside) face.
    const Vector3 n0 = door.vertices[3 * panelStart].normal;
    const Vector3 n1 = door.vertices[3 * (leafTriangles + panelStart)].normal;
    // Closed, both outside faces look along +x. Opening turns them opposite ways, leaving each
    // with x near 0.087 and z near +0.996 for leaf 0 and -0.996 for leaf 1.
    EXPECT_NEAR(n0.x, std::cos(th), 1e-5);
    EXPECT_NEAR(n0.z, std::sin(th), 1e-5);
    EXPECT_NEAR(n1.x, std::cos(th), 1e-5);
    EXPECT_NEAR(n1.z, -std::sin(th), 1e-5);
    const Bounds leaves = triangleBounds(door, 0, headerStart);
    EXPECT_NEAR(leaves.min.x, -0.57f, 0.01f);
    EXPECT_LT(leaves.max.x, 0.07f);
    // Leaf 1's free edge has slid along the door line toward the hinge.
    EXPECT_NEAR(triangleBounds(door, leafTriangles, 2 * leafTriangles).max.z, 1.1 * std::cos(th) - 0.55 + 0.02,
                0.03);
    EXPECT_EQ(normalFaults(withoutHandle(door)), "");
}

TEST(BusEntryDoor, FractionsChangeOnlyPositionsAndNormals)
{
    const Finish finish = rusty(0.8f);
    const MeshBuilder a = buildOpeningPartMesh(37, 0.3f, finish);
    const MeshBuilder b = buildOpeningPartMesh(37, 0.85f, finish);
    // The loop pairs vertices by index, so the fraction must not change how many there are or
    // their order.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_GT(triangleCount(a), static_cast<std::size_t>(busEntryDoorTriangles));
    std::size_t moved = 0;
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        const MeshVertex& p = a.vertices[i];
        const MeshVertex& q = b.vertices[i];
        ASSERT_EQ(p.uv.x, q.uv.x);
        ASSERT_EQ(p.uv.y, q.uv.y);
        ASSERT_EQ(p.materialKind, q.materialKind);
        ASSERT_EQ(p.color, q.color);
        ASSERT_EQ(p.extra, q.extra);
        // The leaves turn about vertical axes, so movement shows in x and z alone. The header
        // stays put, which is why the check below asks for more than half and not for all.
        moved += p.position.x != q.position.x || p.position.z != q.position.z;
    }
    EXPECT_GT(moved, a.vertices.size() / 2);
    EXPECT_TRUE(buildOpeningPartMesh(37, 0.3f, finish).vertices == a.vertices);
}

TEST(BusEntryDoor, RustPerforatesBothLowerPanelsAlike)
{
    const MeshBuilder door = buildOpeningPartMesh(37, 0.0f, rusty(0.5f));
    // Collected in mesh order, leaf 0's rust fills the first half and leaf 1's the second.
    // Comparing the halves by texture coordinate leaves out where each leaf stands.
    std::vector<Vector2> rim;
    for (const MeshVertex& v : door.vertices) {
        if (v.materialKind == materialValue(MaterialKind::Rust)) {
            rim.push_back(v.uv);
        }
    }
    ASSERT_FALSE(rim.empty());
    ASSERT_EQ(rim.size() % 2, 0u);
    const std::size_t half = rim.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        ASSERT_EQ(rim[i].x, rim[half + i].x);
        ASSERT_EQ(rim[i].y, rim[half + i].y);
    }
    // The onset of holes lies between these two wear values: 0.5 must show rust, while 0.42 must
    // leave the door without kind 25.
    for (const MeshVertex& v : buildOpeningPartMesh(37, 0.0f, rusty(0.42f)).vertices) {
        ASSERT_NE(v.materialKind, 25.0f);
    }
}

}  // namespace
}  // namespace korvale
