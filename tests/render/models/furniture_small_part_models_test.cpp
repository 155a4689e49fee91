/*
 * Checks the shelter, chair, steering and knuckle meshes by their size, vertex count and vertex
 * order. Where a builder takes a type number, the tests relate its results to each other: type 0
 * of the steering meshes must hold as many vertices as types 1 and 2 together. Sizes are compared
 * with partKindDefaultSize, so changing a part's default size must also change the mesh that is
 * fitted to it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/models/furniture_small_part_models.h"
#include "sim/construction/part_kind.h"
#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::extentOf;

// Compares the three side lengths only. Where the mesh sits relative to the origin has to be
// checked separately.
void expectSpans(const MeshBuilder& mesh, const Vec3& size, double tolerance)
{
    const testing::Extent e = extentOf(mesh);
    EXPECT_NEAR(e.size().x, size.x, tolerance);
    EXPECT_NEAR(e.size().y, size.y, tolerance);
    EXPECT_NEAR(e.size().z, size.z, tolerance);
}

TEST(FurnitureSmallPartModels, ShelterCanopyLacksItsTornCorner)
{
    const MeshBuilder shelter = buildCampShelterMesh();
    std::size_t canvas = 0;
    for (std::size_t k = 0; k < shelter.vertices.size(); k += 3) {
        // Looks at the first vertex of each triangle, so the sum is in triangles: 634 of the
        // canvas colour.
        canvas += shelter.vertices[k].color == packColor(139, 132, 94) ? 1 : 0;
    }
    EXPECT_EQ(canvas, 2u * 317);
    EXPECT_EQ(shelter.vertices, buildCampShelterMesh().vertices);
    EXPECT_EQ(testing::catalogueFaults(shelter, false), "");
}

TEST(FurnitureSmallPartModels, ChairsSpanTheirPartSizes)
{
    const MeshBuilder chair = buildDiningChairMesh(0);
    EXPECT_EQ(testing::catalogueFaults(chair), "");
    expectSpans(chair, partKindDefaultSize(kindValue(PartKind::DiningChair)), 1e-6);
    const MeshBuilder pedestal = buildDiningChairMesh(1);
    EXPECT_GT(pedestal.vertices.size(), chair.vertices.size());
    // The factor 0.8103563 / 1.162856319 is about 0.697, which brings the flange from y =
    // -0.581428 to about -0.4052.
    expectSpans(pedestal, partKindDefaultSize(kindValue(PartKind::DriverSeat)), 1e-5);
    // Scaled about the origin: the pedestal's floor flange is the lowest point.
    EXPECT_NEAR(extentOf(pedestal).min.y, -0.581428 * 0.8103563 / 1.162856319, 1e-5);
}

TEST(FurnitureSmallPartModels, ColumnTypesOneAndTwoMakeUpTypeZero)
{
    const MeshBuilder whole = buildSteeringColumnMesh(0);
    const MeshBuilder column = buildSteeringColumnMesh(1);
    const MeshBuilder wheel = buildSteeringColumnMesh(2);
    // Has to hold before the loops below, which index the whole mesh by positions taken from the
    // two pieces.
    ASSERT_EQ(whole.vertices.size(), column.vertices.size() + wheel.vertices.size());
    const Vec3 size = partKindDefaultSize(kindValue(PartKind::SteeringAssembly));
    // Type 1 keeps its own units, 0.34 by 0.32 by 0.48, while type 0 is stretched to the default
    // size. A column vertex at x = 0.17 therefore lands at half of size.x.
    const double kx = size.x / 0.34;
    const double ky = size.y / 0.32;
    const double kz = size.z / 0.48;
    for (std::size_t k = 0; k < column.vertices.size(); ++k) {
        const Vector3 a = column.vertices[k].position;
        const Vector3 b = whole.vertices[k].position;
        EXPECT_NEAR(b.x, a.x * kx, 1e-6);
        EXPECT_NEAR(b.y, a.y * ky, 1e-6);
        EXPECT_NEAR(b.z, a.z * kz, 1e-6);
    }
    // The placed wheel keeps its colours and kinds in order and stays a round rim.
    for (std::size_t k = 0; k < wheel.vertices.size(); ++k) {
        const MeshVertex& a = wheel.vertices[k];
        // The whole mesh lists the column first, so wheel vertex k follows at an offset of the
        // column's length.
        const MeshVertex& b = whole.vertices[column.vertices.size() + k];
        ASSERT_EQ(a.color, b.color);
        ASSERT_EQ(a.materialKind, b.materialKind);
    }
    EXPECT_EQ(testing::catalogueFaults(whole, false), "");
    // Ring radius 0.158 plus tube radius 0.012, doubled, gives 0.34, the same width that kx
    // divides by.
    EXPECT_NEAR(extentOf(wheel).size().x, 2 * (0.158 + 0.012), 1e-3);
}

TEST(FurnitureSmallPartModels, SteeringAssemblyPiecesAreTheJeepsMoved)
{
    const MeshBuilder column = buildSteeringAssemblyMesh(1, false);
    const MeshBuilder wheel = buildSteeringAssemblyMesh(2, false);
    EXPECT_EQ(buildSteeringAssemblyMesh(0, false).vertices.size(), column.vertices.size() + wheel.vertices.size());
    // The wheel turned out of the column's tilt faces +z: its rim is flat in z.
    const testing::Extent rim = extentOf(wheel);
    EXPECT_LT(rim.size().z, 0.5 * rim.size().y);
    EXPECT_EQ(testing::catalogueFaults(wheel, false), "");
    const MeshBuilder fitted = buildSteeringAssemblyMesh(1, true);
    ASSERT_EQ(fitted.vertices.size(), column.vertices.size());
    const Vec3 size = partKindDefaultSize(kindValue(PartKind::SteeringAssembly));
    // The fitted piece is scaled per axis. In z it is shifted by 0.09986526 before scaling, so an
    // unfitted vertex at z = -0.09986526 ends up at 0.
    EXPECT_NEAR(fitted.vertices[0].position.x, column.vertices[0].position.x * size.x / 0.499, 1e-6);
    EXPECT_NEAR(fitted.vertices[0].position.z,
                (column.vertices[0].position.z + 0.09986526) * size.z / 0.447113261399, 1e-5);
}

TEST(FurnitureSmallPartModels, KnucklesMirrorBySide)
{
    // The braced list deduces a single element type, so both builders must keep the same
    // signature.
    for (const auto build : {buildPivotKnuckleMesh, buildSmallPivotKnuckleMesh}) {
        const MeshBuilder right = build(1);
        const MeshBuilder left = build(-1);
        ASSERT_EQ(right.vertices.size(), left.vertices.size());
        EXPECT_EQ(testing::catalogueFaults(right), "");
        EXPECT_EQ(testing::catalogueFaults(left), "");
        const testing::Extent r = extentOf(right);
        const testing::Extent l = extentOf(left);
        // Mirroring swaps the ends of the x range: a right knuckle from -0.02 to 0.08 needs a left
        // one from -0.08 to 0.02.
        EXPECT_NEAR(r.max.x, -l.min.x, 1e-6);
        EXPECT_NEAR(r.min.x, -l.max.x, 1e-6);
        EXPECT_GT(r.max.x, 0.07);
    }
}

}  // namespace
}  // namespace korvale
