/*
 * Checks the prop meshes by kind number, without a window. Several kinds must match the pallet or
 * a furnishing mesh vertex for vertex, so a change to one of those shapes has to reach the prop
 * too. The remaining tests measure the barrel, the brace board and the roof by their extents.
 */
#include <gtest/gtest.h>

#include "render/models/furnishing_models.h"
#include "render/models/prop_models.h"
#include "sim/construction/part_kind.h"
#include "tests/render/models/catalogue_checks.h"
#include "world/building_layout.h"

namespace korvale {
namespace {

using testing::extentOf;

TEST(PropModels, EveryKindHasAModelAndTheCatalogueOnesAreTheFurnishings)
{
    // The bound is inclusive, so the crate kind itself is checked as well.
    for (uint32_t kind = 0; kind <= static_cast<uint32_t>(cratePropKind); ++kind) {
        SCOPED_TRACE(kind);
        const MeshBuilder prop = buildPropMesh(kind);
        EXPECT_FALSE(prop.vertices.empty());
        EXPECT_EQ(testing::catalogueFaults(prop), "");
    }
    EXPECT_EQ(buildPropMesh(1).vertices, buildPalletMesh().vertices);
    // Kinds 1 and 3 share the pallet shape.
    EXPECT_EQ(buildPropMesh(3).vertices, buildPropMesh(1).vertices);
    EXPECT_EQ(buildPropMesh(2).vertices, buildFurnishingMesh(kindValue(PartKind::MetalShelving)).vertices);
    EXPECT_EQ(buildPropMesh(6).vertices, buildFurnishingMesh(kindValue(PartKind::CashRegister)).vertices);
    EXPECT_EQ(buildPropMesh(7).vertices, buildFurnishingMesh(kindValue(PartKind::SalvagedTable)).vertices);
    EXPECT_EQ(buildPropMesh(8).vertices, buildFurnishingMesh(kindValue(PartKind::StorageCrate)).vertices);
    // The first number past the known kinds gives an empty list.
    EXPECT_TRUE(buildPropMesh(9).vertices.empty());
}

TEST(PropModels, BarrelSpansItsHoopsAndBungs)
{
    const testing::Extent barrel = extentOf(buildPropMesh(0));
    EXPECT_NEAR(barrel.size().x, 0.726, 1e-5);
    EXPECT_NEAR(barrel.size().z, 0.726, 1e-3);
    // Checking both ends, and not just the height of 1.04, also fixes the barrel's origin at its
    // middle.
    EXPECT_NEAR(barrel.min.y, -0.52, 1e-6);
    EXPECT_NEAR(barrel.max.y, 0.52, 1e-6);
}

TEST(PropModels, BraceBoardAndRoofFillTheUnitCube)
{
    for (const uint32_t kind : {4u, 5u}) {
        SCOPED_TRACE(kind);
        const testing::Extent e = extentOf(buildPropMesh(kind));
        // Both corners are compared because a mesh of size 1 could still sit off centre.
        EXPECT_TRUE(testing::near(e.min, {-0.5, -0.5, -0.5}, 1e-6)) << testing::show(e.min);
        EXPECT_TRUE(testing::near(e.max, {0.5, 0.5, 0.5}, 1e-6)) << testing::show(e.max);
    }
    // Twelve teeth of four triangles and two end triangles each.
    EXPECT_EQ(buildPropMesh(5).vertices.size(), 12u * 6 * 3);
}

}  // namespace
}  // namespace korvale
