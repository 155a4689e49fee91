/*
 * Pins the geometry that addBusRoofSection writes for one roof module. Each test builds a fresh
 * mesh and reads it through fixed triangle ranges, so the order in which parts are emitted is
 * itself under test: 32 shell triangles, 32 bow triangles, then rails and bolts side by side. A
 * change to that order or to the segment count has to be carried into these offsets.
 */
#include "render/models/bus_roof.h"

#include <gtest/gtest.h>

#include <cstddef>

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

MeshBuilder roof()
{
    MeshBuilder mesh;
    addBusRoofSection(mesh);
    return mesh;
}

TEST(BusRoofSection, BudgetSoundnessAndSymmetry)
{
    const MeshBuilder mesh = roof();
    ASSERT_EQ(triangleCount(mesh), static_cast<std::size_t>(busRoofSectionTriangles));
    EXPECT_EQ(triangleFaults(mesh), "");
    EXPECT_EQ(normalFaults(mesh), "");
    EXPECT_EQ(unmatchedMirror(mesh, mesh, 1e-6f), "");
}

TEST(BusRoofSection, SkinAndCeilingSpanTheModuleAndBowsSitInside)
{
    const MeshBuilder mesh = roof();
    // Per profile segment: two skin then two ceiling triangles.
    const Bounds shell = triangleBounds(mesh, 0, 32);
    EXPECT_EQ(shell.min.z, -0.5f);
    EXPECT_EQ(shell.max.z, 0.5f);
    EXPECT_EQ(shell.min.x, -1.25f);
    EXPECT_EQ(shell.max.x, 1.25f);
    EXPECT_NEAR(shell.max.y, 0.18f, 1e-6);
    const Bounds front = triangleBounds(mesh, 32, 48);
    const Bounds rear = triangleBounds(mesh, 48, 64);
    EXPECT_FLOAT_EQ(front.min.z, -0.493f);
    EXPECT_FLOAT_EQ(front.max.z, -0.477f);
    EXPECT_FLOAT_EQ(rear.min.z, 0.477f);
    EXPECT_FLOAT_EQ(rear.max.z, 0.493f);
    EXPECT_LT(front.max.y, 0.18f - 0.025f);
    // Reads the first vertex of each bow triangle: bow faces must lean downward, so a level or
    // upward one fails.
    for (std::size_t t = 32; t < 64; ++t) {
        EXPECT_LT(mesh.vertices[3 * t].normal.y, 0.0f);
    }
    // Rails then bolts, per side; the outermost bolts stand 50 mm inside each end.
    const Bounds rest = triangleBounds(mesh, 64, triangleCount(mesh));
    EXPECT_FLOAT_EQ(rest.min.z, -0.5f);
    // Steps over the first side's 24 rail triangles to its 360 bolt triangles. That side lies at
    // negative x, and bolt centres at z = -0.45 and 0.45 with a reach of 0.00945 give bounds of
    // -0.45945 and 0.45945.
    const Bounds bolts = triangleBounds(mesh, 64 + 24, 64 + 24 + 360);
    EXPECT_NEAR(bolts.min.z, -0.45f - 0.00945f, 1e-6);
    EXPECT_NEAR(bolts.max.z, 0.45f + 0.00945f, 1e-6);
    EXPECT_NEAR(bolts.min.x, -1.206f, 1e-6);
}

TEST(BusRoofSection, SkinFacesUpAndOutwardAndTheCeilingInward)
{
    const MeshBuilder mesh = roof();
    // Segment 3 lies just left of the crown.
    const Vector3 skin = mesh.vertices[3 * 12].normal;
    EXPECT_NEAR(skin.x, -0.077f, 1e-3);
    EXPECT_NEAR(skin.y, 0.997f, 1e-3);
    EXPECT_EQ(skin.z, 0.0f);
    for (std::size_t segment = 0; segment < 8; ++segment) {
        // With four triangles per segment, segment 3 has its first skin triangle at 12 and its
        // first ceiling triangle at 14.
        const Vector3 out = mesh.vertices[3 * (4 * segment)].normal;
        const Vector3 in = mesh.vertices[3 * (4 * segment + 2)].normal;
        EXPECT_EQ(in.x, -out.x);
        EXPECT_EQ(in.y, -out.y);
        EXPECT_EQ(mesh.vertices[3 * (4 * segment)].color, packColor(180, 151, 75));
        EXPECT_EQ(mesh.vertices[3 * (4 * segment + 2)].color, packColor(194, 193, 171));
    }
}

}  // namespace
}  // namespace korvale
