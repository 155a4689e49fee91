/*
 * Holds the pallet and furnishing meshes to the collision boxes they are drawn from, and to their
 * colours, material kinds and facing. expectBoxesMatch walks mesh and box list side by side, which
 * works because a mesh emits its collision boxes first and in list order, with decorative boxes
 * after them. Models without such a list are checked through colour or fixed triangle offsets, so
 * reordering their parts breaks these tests even when the picture stays the same.
 */
#include "render/models/furnishing_models.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"
#include "world/static_boxes.h"

namespace korvale {
namespace {

using testing::extentOf;
using testing::triangleCount;

// Box i of the list (12 triangles each) spans exactly the collision box.
void expectBoxesMatch(const MeshBuilder& mesh, const std::vector<StaticBox>& boxes)
{
    // At least, not exactly, because some meshes carry extra boxes after the collision boxes. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_GE(triangleCount(mesh), 12 * boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const testing::Extent e = extentOf(mesh, 12 * i, 12 * i + 12);
        const StaticBox& b = boxes[i];
        // The list stores centre and full size, so each corner is the centre less or plus half the
        // size.
        EXPECT_TRUE(testing::near(e.min, {b.center.x - b.size.x / 2, b.center.y - b.size.y / 2,
                                          b.center.z - b.size.z / 2}, 1e-6))
            << i << " " << testing::show(e.min);
        EXPECT_TRUE(testing::near(e.max, {b.center.x + b.size.x / 2, b.center.y + b.size.y / 2,
                                          b.center.z + b.size.z / 2}, 1e-6))
            << i << " " << testing::show(e.max);
    }
}

// A box is 12 triangles or 36 vertices, so box 3 starts at vertex 108. Only its first vertex is
// read, and the box must exist in the mesh.
uint32_t colorOfBox(const MeshBuilder& mesh, std::size_t box) { return mesh.vertices[36 * box].color; }

TEST(PalletModel, BoxesAreTheCollisionBoxesWithBoardShadesRepeatingEveryThree)
{
    const MeshBuilder pallet = buildPalletMesh();
    // The sizes are single-precision values widened to double, so they keep the float rounding:
    // 1.2f is slightly more than 1.2.
    const std::vector<StaticBox> boxes = palletCollisionBoxes(double(1.2f), double(0.16f), 1.0);
    ASSERT_EQ(triangleCount(pallet), 12 * boxes.size());
    expectBoxesMatch(pallet, boxes);
    // Boxes 0 to 2 share one darker shade. The ten boards are boxes 3 to 12 and cycle through
    // three others.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(colorOfBox(pallet, i), packColor(108, 82, 48));
    }
    std::set<uint32_t> shades;
    for (std::size_t i = 3; i < 13; ++i) {
        shades.insert(colorOfBox(pallet, i));
        // The guards keep both comparisons within the 13 boxes: the last pair three apart is 9 and
        // 12, the last neighbours are 11 and 12.
        if (i + 3 < 13) {
            EXPECT_EQ(colorOfBox(pallet, i), colorOfBox(pallet, i + 3));
        }
        if (i + 1 < 13) {
            EXPECT_NE(colorOfBox(pallet, i), colorOfBox(pallet, i + 1));
        }
    }
    // Comparing whole sets rejects a missing shade as well as a fourth one.
    EXPECT_EQ(shades, (std::set<uint32_t>{packColor(143, 112, 65), packColor(149, 116, 65), packColor(137, 108, 65)}));
    // The shade follows (i + 1) mod 3: 1, 2, 0 for the first three boards.
    EXPECT_EQ(colorOfBox(pallet, 3), packColor(143, 112, 65));
    EXPECT_EQ(colorOfBox(pallet, 4), packColor(149, 116, 65));
    EXPECT_EQ(colorOfBox(pallet, 5), packColor(137, 108, 65));
    for (const MeshVertex& v : pallet.vertices) {
        ASSERT_EQ(v.materialKind, 2.0f);
    }
}

TEST(FurnishingModel, CampFurnitureIsDrawnFromItsCollisionBoxes)
{
    struct Case { int32_t kind; std::size_t extras; };
    // The extras are boxes drawn beyond the collision list. For kind 64 they are the four seams
    // checked below.
    const Case cases[] = {{64, 4}, {65, 0}, {66, 0}, {67, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildFurnishingMesh(c.kind);
        const std::vector<StaticBox> boxes = campFurnitureCollisionBoxes(c.kind, 0, 0, 0);
        // With an empty list the comparison below would have nothing to compare and would pass.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(triangleCount(mesh), 12 * (boxes.size() + c.extras));
        expectBoxesMatch(mesh, boxes);
    }
    // The cot: canvas bed first, steel frame, cream pillow last, then cream seams.
    const MeshBuilder cot = buildFurnishingMesh(64);
    const std::size_t cotBoxes = campFurnitureCollisionBoxes(64, 0, 0, 0).size();
    EXPECT_EQ(colorOfBox(cot, 0), packColor(111, 125, 85));
    EXPECT_EQ(cot.vertices[0].materialKind, 5.0f);
    // Writing i + 1 < cotBoxes leaves out the last collision box, the pillow, which has its own
    // colour.
    for (std::size_t i = 1; i + 1 < cotBoxes; ++i) {
        EXPECT_EQ(colorOfBox(cot, i), packColor(91, 106, 98));
        EXPECT_EQ(cot.vertices[36 * i].materialKind, 3.0f);
    }
    // Covers five boxes: the pillow at cotBoxes - 1 and the four seams after it.
    for (std::size_t i = cotBoxes - 1; i < cotBoxes + 4; ++i) {
        EXPECT_EQ(colorOfBox(cot, i), packColor(188, 179, 143));
    }
}

TEST(FurnishingModel, OtherKindsGiveNothing)
{
    // 44, 51, 63 and 68 border the two accepted runs, 45 to 50 and 64 to 67.
    for (const int32_t kind : {-1, 0, 29, 30, 44, 51, 63, 68, 99}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(buildFurnishingMesh(kind).vertices.empty());
    }
}

TEST(FurnishingModel, EveryModelIsSoundOpaqueAndRepeatable)
{
    for (const int32_t kind : {45, 46, 47, 48, 49, 50, 64, 65, 66, 67}) {
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = buildFurnishingMesh(kind);
        EXPECT_GT(triangleCount(mesh), 0u);
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
        EXPECT_TRUE(testing::sameBytes(mesh, buildFurnishingMesh(kind)));
    }
    EXPECT_EQ(testing::catalogueFaults(buildPalletMesh()), "");
    EXPECT_TRUE(testing::sameBytes(buildPalletMesh(), buildPalletMesh()));
}

TEST(FurnishingModel, DewFunnelFacesUpIntoTheBowl)
{
    const MeshBuilder mesh = buildFurnishingMesh(46);
    int funnelTriangles = 0;
    for (std::size_t k = 0; k < mesh.vertices.size(); k += 3) {
        if (mesh.vertices[k].color == packColor(182, 189, 177)) {
            ++funnelTriangles;
            const MeshVertex& v = mesh.vertices[k];
            // The sum is the horizontal dot product of normal and position, negative when the
            // normal points back to the y axis. At x = 0.1, z = 0 a normal with x = -0.5 gives
            // -0.05.
            EXPECT_GT(v.normal.y, 0.5f);
            // and inward, toward the axis
            EXPECT_LT(v.normal.x * v.position.x + v.normal.z * v.position.z, 0.0f);
        }
    }
    EXPECT_EQ(funnelTriangles, 48);
}

TEST(FurnishingModel, CashRegisterKeysStepUpRowByRow)
{
    const MeshBuilder mesh = buildFurnishingMesh(48);
    // Base and body prisms, display and handle come before the 24 keys.
    const std::size_t keys = 2 * 32 + 2 * 12;
    int cream = 0;
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 6; ++l) {
            // The keys start at triangle 2 * 32 + 2 * 12 = 88 and run row by row, six to a row.
            // Key k = 1, l = 2 is number 8 and starts at 88 + 256 = 344.
            const std::size_t first = keys + 32 * (6 * k + l);
            const testing::Extent e = extentOf(mesh, first, first + 32);
            // Each row sits 0.016 higher and 0.045 further towards -z: row 3 has its underside at
            // 0.0505 and its centre at z = 0.05.
            EXPECT_NEAR(e.min.y, 0.0025 + 0.016 * k, 1e-6);
            EXPECT_NEAR(e.centre().x, 0.061 * l - 0.155, 1e-6);
            EXPECT_NEAR(e.centre().z, 0.185 - 0.045 * k, 1e-6);
            cream += mesh.vertices[3 * first].color == packColor(188, 179, 143);
        }
    }
    EXPECT_EQ(cream, 3);  // (k + l) mod 7 = 0 at (0, 0), (2, 5) and (3, 4)
}

}  // namespace
}  // namespace korvale
