/*
 * Checks which pieces make up a pallet shack and when a point counts as inside a building. A
 * piece's id carries its number in the layout table, which lets damaged or salvaged shacks be
 * matched with the intact one. The shelter tests then probe single points: for a shack the
 * remaining roof sheets decide, for the walled kinds a footprint and a height band.
 */
#include "world/building_layout.h"

#include <gtest/gtest.h>

#include "tests/support/prop_worlds.h"
#include "world/cell_content.h"
#include "world/world.h"

namespace korvale {
namespace {

// Rebuilds the expected id of piece n: bits 12 to 59 come from the site, the top four bits become
// 2 and the low twelve hold 3400 + n. The last piece gives 3440, still below 4096, so the number
// does not spill into the site's bits.
uint64_t pieceId(const PointOfInterest& site, uint64_t n)
{
    return (site.id & 0x0ffffffffffff000ULL) | 0x2000000000000000ULL | (3400 + n);
}

TEST(BuildingLayout, SiteZeroIsVariantOne)
{
    const PointOfInterest site{kindValue(SiteKind::PalletShack), 0.0, 0.0, 0.0, 0};
    EXPECT_EQ(buildingVariant(site), 1);
    const World world;
    const std::vector<WorldProp> pieces = buildingLayout(world, site);
    // Has to stop the test on a wrong size, because front() on an empty vector is undefined.
    ASSERT_EQ(pieces.size(), 41u);
    // A site id of 0 adds no bits, which leaves just the tag and the first piece's number.
    EXPECT_EQ(pieces.front().id, 0x2000000000000000ULL | 3400);
    // Variant 1 leans every piece a little.
    EXPECT_NE(pieces.front().roll, 0.0f);
}

TEST(BuildingLayout, IntactShackHasEveryPieceInTableOrder)
{
    const World world;
    const PointOfInterest site = shackSite(0);
    const std::vector<WorldProp> pieces = buildingLayout(world, site);
    ASSERT_EQ(pieces.size(), 41u);
    int walls = 0, braces = 0, roofs = 0;
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        SCOPED_TRACE(n);
        const WorldProp& p = pieces[n];
        // Index and table number agree only while no piece is missing; after a loss the later
        // indexes shift but the ids do not.
        EXPECT_EQ(p.id, pieceId(site, n));
        EXPECT_EQ(p.roll, 0.0f);
        EXPECT_GE(p.condition, 83.0f);
        EXPECT_LE(p.condition, 95.0f);
        walls += p.kind == shackWallPropKind;
        braces += p.kind == shackBracePropKind;
        roofs += p.kind == shackRoofPropKind;
    }
    // The counts add up to 23 + 9 + 9 = 41, so no piece is of a fourth kind.
    EXPECT_EQ(walls, 23);
    EXPECT_EQ(braces, 9);
    EXPECT_EQ(roofs, 9);

    // Piece 12 is the second course's copy of piece 1: same x and z, one metre higher.
    EXPECT_EQ(pieces[12].position.x, pieces[1].position.x);
    EXPECT_EQ(pieces[12].position.z, pieces[1].position.z);
    // Offsets are widened from float because 1.52f is not exactly 1.52, and these checks allow no
    // tolerance.
    EXPECT_EQ(pieces[12].position.y, site.y + static_cast<double>(1.52f));
    // The shack stands square to the world and never turns with its site: the door faces +z.
    EXPECT_EQ(pieces[6].position.x, site.x + static_cast<double>(-1.85f));
    EXPECT_EQ(pieces[6].yaw, 1.5707964f);
    EXPECT_EQ(pieces[40].position, (Vec3{site.x, site.y + static_cast<double>(0.1f), site.z + static_cast<double>(-0.85f)}));
    EXPECT_EQ(pieces[40].size, (Vec3{static_cast<double>(1.2f), static_cast<double>(0.16f), 1.0}));
}

TEST(BuildingLayout, DecayVariantsLoseAndTopplePiecesButKeepIds)
{
    const World world;
    const std::vector<WorldProp> intact = buildingLayout(world, shackSite(0));  // same place
    int fallen = 0;
    struct Case { int variant; float minCondition; float maxCondition; };
    // Each step of decay lowers the intact shack's band of 83 to 95 by 22: 61 to 73, then 39 to
    // 51, then 17 to 29.
    const Case cases[] = {{1, 61.0f, 73.0f}, {2, 39.0f, 51.0f}, {3, 17.0f, 29.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const PointOfInterest site = shackSite(c.variant);
        const std::vector<WorldProp> pieces = buildingLayout(world, site);
        ASSERT_FALSE(pieces.empty());
        for (const WorldProp& p : pieces) {
            // Gets the table number back from the id: low bits of 3412 give 12. The subtraction is
            // unsigned, so a value below 3400 wraps to a huge number and fails the next check,
            // which also keeps intact[n] in range.
            const uint64_t n = (p.id & 0xfff) - 3400;
            ASSERT_LT(n, 41u);
            EXPECT_EQ(p.id, pieceId(site, n));
            EXPECT_GE(p.condition, c.minCondition);
            EXPECT_LE(p.condition, c.maxCondition);
            // The last stage has no roof sheets left; the shelter test below counts on this for
            // its roofless shack.
            if (c.variant == 3) {
                EXPECT_NE(p.kind, shackRoofPropKind);
            }
            // Pitch 0.1f is taken as the mark of a toppled piece. The count after the loops makes
            // sure that these inner checks ran at least once.
            if (c.variant >= 2 && p.pitch == 0.1f) {
                // A fallen pallet: lying low, turned, moved along x.
                ++fallen;
                EXPECT_EQ(p.kind, shackWallPropKind);
                EXPECT_EQ(p.position.y, site.y + static_cast<double>(0.16f));
                EXPECT_EQ(p.yaw, intact[n].yaw + 0.45f);
                // The tolerance leaves room for rounding in double, but not for a shift by 0.55f,
                // which is off by about 1.2e-8.
                EXPECT_NEAR(p.position.x, intact[n].position.x + 0.55, 1e-9);
                EXPECT_EQ(p.position.z, intact[n].position.z);
            }
        }
        if (c.variant >= 2) {
            EXPECT_LT(pieces.size(), 41u);
        }
    }
    EXPECT_GT(fallen, 0);
}

TEST(BuildingLayout, SalvagedPieceIsLeftOutAndOthersKeepTheirIds)
{
    World world;
    const PointOfInterest site = shackSite(0);
    const std::vector<WorldProp> before = buildingLayout(world, site);
    // The earlier layout was taken before this call, so the removed piece is the only difference
    // between the two.
    ASSERT_TRUE(world.markResourceRemoved(pieceId(site, 7)));
    std::vector<WorldProp> expected = before;
    // Index 7 is also table number 7 here, because the shack is intact.
    expected.erase(expected.begin() + 7);
    EXPECT_EQ(buildingLayout(world, site), expected);
}

TEST(BuildingLayout, OtherSiteKindsHaveNoLayout)
{
    const World world;
    for (int32_t kind :
         {kindValue(SiteKind::FuelStation), kindValue(SiteKind::Diner), kindValue(SiteKind::GabledHouse),
          kindValue(SiteKind::GeneralStore), kindValue(SiteKind::Oasis), kindValue(SiteKind::LargeMetalShed),
          kindValue(SiteKind::LongCounterBuilding), kindValue(SiteKind::TimberHouse)}) {
        EXPECT_TRUE(buildingLayout(world, siteOfKind(kind)).empty()) << kind;
    }
}

TEST(IsInsideBuilding, ShackShelterFollowsItsRoofSheets)
{
    World world;
    const PointOfInterest site = shackSite(0);
    // Under the middle roof sheet (piece 35), and under a corner sheet (piece 31).
    EXPECT_TRUE(isInsideBuilding(world, site, site.x, site.y + 1.0, site.z));
    EXPECT_TRUE(isInsideBuilding(world, site, site.x - 1.32, site.y + 1.0, site.z - 1.05));
    EXPECT_FALSE(isInsideBuilding(world, site, site.x + 3.0, site.y + 1.0, site.z));  // beside it
    EXPECT_FALSE(isInsideBuilding(world, site, site.x, site.y + 3.0, site.z));        // above the roof

    // Losing the middle sheet opens only the centre; the point under corner piece 31 stays
    // sheltered.
    ASSERT_TRUE(world.markResourceRemoved(pieceId(site, 35)));
    EXPECT_FALSE(isInsideBuilding(world, site, site.x, site.y + 1.0, site.z));
    EXPECT_TRUE(isInsideBuilding(world, site, site.x - 1.32, site.y + 1.0, site.z - 1.05));

    // A shack without roof sheets shelters nothing.
    const PointOfInterest roofless = shackSite(3);
    EXPECT_FALSE(isInsideBuilding(world, roofless, roofless.x, roofless.y + 1.0, roofless.z));
}

TEST(IsInsideBuilding, WalledKindsUseStrictFootprintsAndAHeightBand)
{
    const World world;
    struct Case { int32_t kind; double dx; double dy; double dz; bool inside; };
    // Several rows come in close pairs around a limit. For the general store, dy 3.1 is in and 3.2
    // out, -0.9 in and -1.0 out, dx 6.9 in and 7.0 out. The last four kinds shelter nothing, so
    // even their centre 1 m up is outside.
    const Case cases[] = {
        {kindValue(SiteKind::GeneralStore), 0.0, 3.1, 0.0, true},
        {kindValue(SiteKind::GeneralStore), 0.0, 3.2, 0.0, false},
        {kindValue(SiteKind::GeneralStore), 0.0, -0.9, 0.0, true},
        {kindValue(SiteKind::GeneralStore), 0.0, -1.0, 0.0, false},
        {kindValue(SiteKind::GeneralStore), 6.9, 1.0, 3.9, true},
        {kindValue(SiteKind::GeneralStore), 7.0, 1.0, 0.0, false},
        {kindValue(SiteKind::LargeMetalShed), 0.0, 4.9, 0.0, true},
        {kindValue(SiteKind::LargeMetalShed), 0.0, 5.0, 0.0, false},
        {kindValue(SiteKind::LargeMetalShed), 11.9, 1.0, -8.9, true},
        {kindValue(SiteKind::GabledHouse), 0.0, 1.0, 4.0, false},  // exactly 4 m along z: outside
        {kindValue(SiteKind::GabledHouse), 4.9, 1.0, 3.9, true},
        {kindValue(SiteKind::GabledHouse), 5.0, 1.0, 0.0, false},
        {kindValue(SiteKind::OpenMetalBuilding), 6.9, 1.0, 4.9, true},
        {kindValue(SiteKind::PorchBuilding), 6.9, 1.0, 5.9, true},
        {kindValue(SiteKind::PorchBuilding), 6.9, 1.0, 6.0, false},
        {kindValue(SiteKind::LongCounterBuilding), 7.9, 1.0, 4.9, true},
        {kindValue(SiteKind::LongCounterBuilding), 8.0, 1.0, 0.0, false},
        {kindValue(SiteKind::Well), 0.0, 1.0, 0.0, false},
        {kindValue(SiteKind::HoopHouse), 0.0, 1.0, 0.0, false},
        {kindValue(SiteKind::Oasis), 0.0, 1.0, 0.0, false},
        {kindValue(SiteKind::TimberHouse), 0.0, 1.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.dx << ", " << c.dy << ", " << c.dz);
        const PointOfInterest site = siteOfKind(c.kind);
        EXPECT_EQ(isInsideBuilding(world, site, site.x + c.dx, site.y + c.dy, site.z + c.dz), c.inside);
        // The opposite point, with x and z mirrored and the height kept, must give the same
        // answer, so footprints have to be symmetric about the site: 11.9, -8.9 is also tried as
        // -11.9, 8.9.
        EXPECT_EQ(isInsideBuilding(world, site, site.x - c.dx, site.y + c.dy, site.z - c.dz), c.inside);
    }
}

}  // namespace
}  // namespace korvale
