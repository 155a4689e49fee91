/*
 * Checks the collision boxes built for pallets, site buildings and camp furniture: how many there
 * are, in which order they come, where they sit and how they are turned. The tests pick boxes by
 * index, so the order of the returned lists is part of what they fix. Pallet boxes turn up again
 * in the shack, whose list shrinks as markResourceRemoved takes its pieces out of the world.
 */
#include "world/static_boxes.h"

#include <gtest/gtest.h>

#include "tests/support/prop_worlds.h"
#include "world/building_layout.h"
#include "world/world.h"

namespace korvale {
namespace {

// 0.16f widened to double is not the double 0.16, so values that began as floats need this for an
// exact comparison.
double f(float v) { return static_cast<double>(v); }

TEST(PalletCollisionBoxes, AuthoredPalletAndItsScaling)
{
    const std::vector<StaticBox> boxes = palletCollisionBoxes(f(1.2f), f(0.16f), 1.0);
    ASSERT_EQ(boxes.size(), palletBoxCount);
    // Boxes 0 to 2 are the bearers, 3 to 7 the lower boards and 8 to 12 the upper ones. The board
    // height of 0.0675 is half the bearer's 0.11 plus half the board's 0.025.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].size, (Vec3{f(0.13f), f(0.11f), f(0.9f)}));
    }
    EXPECT_EQ(boxes[0].center.x, f(-0.46f));
    EXPECT_EQ(boxes[1].center.x, 0.0);
    EXPECT_EQ(boxes[2].center.x, f(0.46f));
    for (std::size_t i = 3; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i].size, (Vec3{f(1.2f), f(0.025f), f(0.16f)}));
        EXPECT_EQ(boxes[i].center.y, i < 8 ? f(-0.0675f) : f(0.0675f));
        EXPECT_EQ(boxes[i].yaw, 0.0f);
    }
    EXPECT_EQ(boxes[3].center.z, f(-0.42f));
    EXPECT_EQ(boxes[12].center.z, f(0.42f));

    // Doubling is exact in binary floating point, so the scaled boxes can be compared without a
    // tolerance.
    const std::vector<StaticBox> doubled = palletCollisionBoxes(2.0 * f(1.2f), 2.0 * f(0.16f), 2.0);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doubled[i].center, boxes[i].center * 2.0);
        EXPECT_EQ(doubled[i].size, boxes[i].size * 2.0);
    }
}

TEST(BuildingCollisionBoxes, BoxCountsByKind)
{
    const World world;
    struct Case { int32_t kind; std::size_t boxes; };
    // The 137 boxes of the hoop house are one slab, 8 arches of 16 pieces and 8 more. A kind
    // without boxes, or one that does not exist, gives an empty list.
    const Case cases[] = {
        {kindValue(SiteKind::Well), 21},
        {kindValue(SiteKind::GabledHouse), 9},
        {kindValue(SiteKind::GeneralStore), 12},
        {kindValue(SiteKind::HoopHouse), 137},
        {kindValue(SiteKind::OpenMetalBuilding), 9},
        {kindValue(SiteKind::LargeMetalShed), 8},
        {kindValue(SiteKind::PorchBuilding), 12},
        {kindValue(SiteKind::LongCounterBuilding), 12},
        {kindValue(SiteKind::FuelStation), 0},
        {kindValue(SiteKind::Diner), 0},
        {kindValue(SiteKind::Junkyard), 0},
        {kindValue(SiteKind::Oasis), 0},
        {kindValue(SiteKind::TimberHouse), 0},
        {15, 0},  // no such kind
        {-1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildingCollisionBoxes(world, siteOfKind(c.kind)).size(), c.boxes) << c.kind;
    }
}

TEST(BuildingCollisionBoxes, BoxesMoveWithTheSiteOnly)
{
    const World world;
    for (int32_t kind : {kindValue(SiteKind::Well), kindValue(SiteKind::GeneralStore), kindValue(SiteKind::HoopHouse),
                         kindValue(SiteKind::LargeMetalShed)}) {
        SCOPED_TRACE(kind);
        PointOfInterest a = siteOfKind(kind);
        PointOfInterest b = a;
        b.x += 512.0;
        // Fails if box heights are read from the terrain instead of from the site.
        b.y -= 2.0;
        b.z -= 1024.0;
        const std::vector<StaticBox> boxesA = buildingCollisionBoxes(world, a);
        const std::vector<StaticBox> boxesB = buildingCollisionBoxes(world, b);
        ASSERT_EQ(boxesA.size(), boxesB.size());
        for (std::size_t i = 0; i < boxesA.size(); ++i) {
            EXPECT_NEAR(boxesB[i].center.x - boxesA[i].center.x, 512.0, 1e-9);
            EXPECT_NEAR(boxesB[i].center.y - boxesA[i].center.y, -2.0, 1e-9);
            EXPECT_NEAR(boxesB[i].center.z - boxesA[i].center.z, -1024.0, 1e-9);
            EXPECT_EQ(boxesA[i].size, boxesB[i].size);
            EXPECT_EQ(boxesA[i].roll, boxesB[i].roll);
        }
    }
}

TEST(BuildingCollisionBoxes, GeneralStoreAndArchShapes)
{
    const World world;
    const PointOfInterest store = siteOfKind(kindValue(SiteKind::GeneralStore));
    const std::vector<StaticBox> boxes = buildingCollisionBoxes(world, store);
    // Slab, left, right and back walls, the two front walls and the lintel of the doorway.
    EXPECT_EQ(boxes[0].size, (Vec3{14.5, f(0.8f), 8.5}));
    EXPECT_EQ(boxes[1].center, (Vec3{store.x - 7.0, store.y + 1.8f, store.z}));
    // Centre -4.25 and width 5.5 put this front wall between -7.0 and -1.5, where the doorway
    // under the 3.0 m lintel begins.
    EXPECT_EQ(boxes[4].center.x, store.x - 4.25);
    EXPECT_EQ(boxes[4].size.x, 5.5);
    // The lintel is centred at 3.15 m and 0.9 m high, so it reaches from 2.7 m to 3.6 m. The
    // subtraction is done in float before widening, since in double it could round differently.
    EXPECT_EQ(boxes[6].center.y, store.y + f(3.6f - 0.45f));
    EXPECT_EQ(boxes[6].size, (Vec3{3.0, f(0.9f), f(0.18f)}));
    EXPECT_EQ(boxes[11].center.y, store.y + f(3.6f));  // the roof comes last

    // The arches: every rib runs from one side of the slab over to the other.
    const PointOfInterest arch = siteOfKind(kindValue(SiteKind::HoopHouse));
    const std::vector<StaticBox> ribs = buildingCollisionBoxes(world, arch);
    ASSERT_EQ(ribs.size(), 137u);
    for (int g = 0; g < 8; ++g) {
        SCOPED_TRACE(g);
        // Index 0 is the slab and each arch takes the next 16 boxes: g = 2 has 33 to 48, at z = -3
        // from the site.
        const StaticBox& first = ribs[1 + 16 * g];
        const StaticBox& last = ribs[16 + 16 * g];
        EXPECT_EQ(first.center.z, arch.z + (2 * g - 7));
        EXPECT_LT(first.center.x, arch.x - 4.5);
        EXPECT_GT(last.center.x, arch.x + 4.5);
        EXPECT_GT(first.roll, -3.2f);
        EXPECT_LT(first.roll, 0.0f);  // leaning into the arch
        EXPECT_NEAR(ribs[8 + 16 * g].center.y, arch.y + 3.2, 0.1);
    }
}

TEST(BuildingCollisionBoxes, ShackBoxesFollowItsRemainingPieces)
{
    World world;
    const PointOfInterest site = shackSite(0);
    const std::vector<StaticBox> intact = buildingCollisionBoxes(world, site);
    // 23 pallets of 13 boxes and 18 pieces of one box each make 317.
    EXPECT_EQ(intact.size(), 23u * 13u + 18u);

    // Clears the id's top 4 and low 12 bits and sets the top digit to 2. The low bits are then
    // free for the piece number, which may go up to 4095.
    const uint64_t base = (site.id & 0x0ffffffffffff000ULL) | 0x2000000000000000ULL;
    ASSERT_TRUE(world.markResourceRemoved(base | 3400));  // a pallet wall
    EXPECT_EQ(buildingCollisionBoxes(world, site).size(), intact.size() - 13);
    ASSERT_TRUE(world.markResourceRemoved(base | 3422));  // a corner post
    EXPECT_EQ(buildingCollisionBoxes(world, site).size(), intact.size() - 14);

    // A standing wall's boards turn with the pallet: its bottom board lies along the wall's outside.
    const WorldProp wall = buildingLayout(World{}, site)[0];
    EXPECT_NEAR(intact[3].center.z, wall.position.z - 0.0675, 1e-6);
    EXPECT_EQ(intact[3].pitch, wall.pitch);
}

TEST(CampFurnitureCollisionBoxes, DefaultsAndScaling)
{
    EXPECT_FALSE(isCampFurniturePartKind(kindValue(PartKind::WoodenPallet)));
    EXPECT_FALSE(isCampFurniturePartKind(kindValue(PartKind::FlatMetalSheet)));
    EXPECT_TRUE(campFurnitureCollisionBoxes(63, 1.0, 1.0, 1.0).empty());
    EXPECT_TRUE(campFurnitureCollisionBoxes(68, 1.0, 1.0, 1.0).empty());

    struct Case { int32_t kind; std::size_t boxes; };
    for (const Case& c : {Case{kindValue(PartKind::CampCot), 8}, Case{kindValue(PartKind::SalvagedTable), 5},
                          Case{kindValue(PartKind::MetalShelving), 16}, Case{kindValue(PartKind::StorageCrate), 5}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(isCampFurniturePartKind(c.kind));
        const std::vector<StaticBox> defaults = campFurnitureCollisionBoxes(c.kind, 0.0, 0.0, 0.0);
        EXPECT_EQ(defaults.size(), c.boxes);
        // One dimension that is not positive brings back the defaults for all three, so the 3.0
        // and 2.0 are ignored.
        EXPECT_EQ(campFurnitureCollisionBoxes(c.kind, 3.0, -1.0, 2.0), defaults);
    }

    const std::vector<StaticBox> table = campFurnitureCollisionBoxes(65, 4.25, 1.0, 0.875);
    EXPECT_NEAR(table[0].size.x, 4.25, 1e-9);
    EXPECT_NEAR(table[1].center.x, -1.9, 1e-6);
    EXPECT_NEAR(table[3].center.x, 1.9, 1e-6);
    EXPECT_NEAR(table[1].center.z, -0.325, 1e-6);  // other axes keep their size
    EXPECT_NEAR(table[1].size.y, 0.9575, 1e-6);
}

}  // namespace
}  // namespace korvale
