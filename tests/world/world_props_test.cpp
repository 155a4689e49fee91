/*
 * Checks which props a world reports around a point, how they are placed, and how the content
 * revision changes what a place holds. The placement tests build a world from a seed, a generation
 * and a revision, query it with propsNear and compare ids, sizes and positions, order included.
 * Removal marks and the revision live in the World itself, so a test can change one and query
 * again. The later tests cover prop names, the id ranges of authored pickups, and the migration
 * that brings an old world to revision 2 and records the sites it suppresses.
 */
#include "world/world_props.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/support/camp_worlds.h"
#include "tests/support/generated_worlds.h"
#include "tests/support/prop_worlds.h"
#include "world/building_layout.h"
#include "world/cell_content.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// Widens a float so that an expected double carries the float's rounding: f(0.72f) is not the
// double 0.72, and an exact comparison would see the difference.
double f(float v) { return static_cast<double>(v); }

constexpr Vec3 dinerPosition{-115.0, 0.0, -85.0};
constexpr Vec3 junkyardPosition{-145.0, 0.0, 135.0};

// The props of the first layout's landmark standing at the position.
std::vector<WorldProp> landmarkProps(const World& world, const Vec3& site)
{
    std::vector<WorldProp> out;
    for (const WorldProp& prop : world.propsNear(30.0f, site)) {
        // Clearing the low 12 bits removes the prop's own offset (3000 is 0xbb8) and leaves the
        // shared base. The base does not tell one landmark from another, so the 30 m radius has to
        // keep the result to the site asked for.
        if ((prop.id & ~uint64_t{0xfff}) == landmarkPropBase) {
            out.push_back(prop);
        }
    }
    return out;
}

TEST(PropsNear, LandmarkSetsGrowWithTheContentRevision)
{
    struct Case { const char* name; Vec3 site; int revision; std::size_t props; };
    // Each site appears at the revisions on either side of its growth: the fuel station gains 4
    // props at revision 4, the diner 10 and the junkyard 4 at revision 5.
    const Case cases[] = {
        {"fuel station", fuelStationPosition, 3, 8},  {"fuel station", fuelStationPosition, 4, 12},
        {"diner", dinerPosition, 4, 2},               {"diner", dinerPosition, 5, 12},
        {"junkyard", junkyardPosition, 4, 6},         {"junkyard", junkyardPosition, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at revision " << c.revision);
        const World world = generatorWorld(1977, 2, c.revision);
        EXPECT_EQ(landmarkProps(world, c.site).size(), c.props);
    }
}

TEST(PropsNear, FuelStationProps)
{
    const World world = generatorWorld(1977, 2, 4);
    const std::vector<WorldProp> props = landmarkProps(world, fuelStationPosition);
    // Must stop the test on a mismatch, because the loop below indexes the 12 expected rows by
    // props.size().
    ASSERT_EQ(props.size(), 12u);
    // lx and lz are offsets from the site along x and z. Heights are left out of the table because
    // they follow different rules, checked after the loop.
    struct Expected { uint64_t offset; int32_t kind; float lx; float lz; Vec3 size; };
    // The rows are matched by index, so their order is part of the check. The 3000 offsets come
    // before the 2720 ones: the result is not sorted by id.
    const Expected expected[] = {
        {3000, barrelPropKind, 6.3f, -8.6f, {f(0.72f), f(1.04f), f(0.72f)}},
        {3001, barrelPropKind, 6.6f, -2.0f, {f(0.72f), f(1.04f), f(0.72f)}},
        {3002, palletPropKind, -5.0f, -11.0f, {f(1.2f), f(0.16f), 1.0}},
        {3003, registerPropKind, -3.8f, -13.95f, {0.5, 0.375, 0.5}},
        {3004, tablePropKind, -5.4f, -13.9f, {3.5, f(1.02f), 1.0}},
        {3005, tablePropKind, 5.4f, -13.9f, {3.5, f(1.02f), 1.0}},
        {3006, cratePropKind, -6.4f, -7.7f, {f(1.2f), f(0.85f), f(1.05f)}},
        {3007, cratePropKind, -6.4f, -7.7f, {f(0.94f), f(0.53f), f(0.84f)}},
        {2720, shelvingPropKind, -5.2f, -10.7f, {f(1.8f), f(1.85f), f(0.66f)}},
        {2721, shelvingPropKind, -2.6f, -10.7f, {f(1.8f), f(1.85f), f(0.66f)}},
        {2722, shelvingPropKind, 0.0f, -10.7f, {f(1.8f), f(1.85f), f(0.66f)}},
        {2723, palletPropKind, 11.3f, -11.0f, {f(1.2f), f(0.16f), 1.0}},
    };
    for (std::size_t i = 0; i < props.size(); ++i) {
        SCOPED_TRACE(i);
        const WorldProp& p = props[i];
        EXPECT_EQ(p.id, landmarkPropBase | expected[i].offset);
        EXPECT_EQ(p.kind, expected[i].kind);
        // The offset is widened first and added in double; a sum made in float could round
        // differently and fail this exact comparison.
        EXPECT_EQ(p.position.x, fuelStationPosition.x + f(expected[i].lx));
        EXPECT_EQ(p.position.z, fuelStationPosition.z + f(expected[i].lz));
        EXPECT_EQ(p.size, expected[i].size);
        EXPECT_EQ(p.yaw, 0.0f);
        EXPECT_EQ(p.pitch, 0.0f);
        EXPECT_EQ(p.roll, 0.0f);
        EXPECT_GE(p.condition, 30.0f);
        EXPECT_LE(p.condition, 95.0f);
        // A value equal to its own floor is whole, so with the two bounds above the condition is
        // an integer from 30 to 95.
        EXPECT_EQ(p.condition, std::floor(p.condition));
    }
    // The back barrel keeps its height over the site; the front one stands on the terrain.
    EXPECT_EQ(props[0].position.y, f(0.1f) + f(1.04f) / 2.0);
    EXPECT_EQ(props[1].position.y,
              f(terrainHeight(1977, 2, props[1].position.x, props[1].position.z)) + f(1.04f) / 2.0);
    // The stacked crate rests on the lower one.
    EXPECT_EQ(props[7].position.y, f(0.885f) + f(0.53f) / 2.0);
    // The pallet laid on the ground has its centre 0.1 m above the terrain.
    EXPECT_NEAR(props[11].position.y,
                f(terrainHeight(1977, 2, props[11].position.x, props[11].position.z)) + 0.1, 1e-6);
    EXPECT_EQ(landmarkProps(world, fuelStationPosition), props);
}

TEST(PropsNear, SalvagedPropIsLeftOutAndNoOtherChanges)
{
    World world = generatorWorld(1977, 2, 4);
    std::vector<WorldProp> expected = landmarkProps(world, fuelStationPosition);
    ASSERT_TRUE(world.markResourceRemoved(fuelStationPalletId));
    // Index 2 is the pallet of offset 3002 in the order fixed by FuelStationProps. Erasing it
    // keeps the others in sequence, so a reordered or altered neighbour would fail the comparison.
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(landmarkProps(world, fuelStationPosition), expected);
}

TEST(PropsNear, DinerRegisterTakesTheLongTablesPlace)
{
    World world = generatorWorld(1977, 2, 5);
    // Queries the world afresh on each call, so it sees the changes made between the checks. A
    // missing register gives NaN, which equals nothing and fails the comparison.
    const auto registerHeight = [&world]() -> double {
        for (const WorldProp& p : landmarkProps(world, dinerPosition)) {
            if (p.kind == registerPropKind) {
                return p.position.y;
            }
        }
        return NAN;
    };
    const double siteY = f(legacyBase(1977, -115.0f, -85.0f));
    // 0.1875 is half the register's height of 0.375, so its centre is 1.225 + 0.1875 = 1.4125 m
    // above the site.
    EXPECT_EQ(registerHeight(), siteY + f(1.225f) + 0.1875);
    ASSERT_TRUE(world.markResourceRemoved(landmarkPropBase | 2740));
    // With the table gone the base drops from 1.225 to 0.2, which puts the centre at 0.3875 m.
    EXPECT_EQ(registerHeight(), siteY + f(0.2f) + 0.1875);
    // The removal mark is still in the world, so this also shows that the mark alone does not
    // lower the register at revision 4.
    world.contentRevision = 4;  // the long table does not exist before revision 5
    EXPECT_EQ(registerHeight(), siteY + f(1.225f) + 0.1875);
}

TEST(PropsNear, ShackPiecesWithinTheRadius)
{
    PointOfInterest site;
    const World world = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 2, site);
    const Vec3 at{site.x, site.y, site.z};
    std::vector<WorldProp> expected;
    for (const WorldProp& piece : buildingLayout(world, site)) {
        const double dx = piece.position.x - at.x;
        const double dz = piece.position.z - at.z;
        // The distance is horizontal and the edge counts as inside. It is narrowed to float before
        // it is compared with 2.25, so a piece within rounding of the edge is judged in float.
        if (static_cast<float>(dx * dx + dz * dz) <= 1.5f * 1.5f) {
            expected.push_back(piece);
        }
    }
    // Without a piece in range, the final comparison could pass on two empty lists.
    ASSERT_FALSE(expected.empty());
    std::vector<WorldProp> near;
    for (const WorldProp& prop : world.propsNear(1.5f, at)) {
        // Offsets from 3400 up pick out the shack's pieces; other props that propsNear may return
        // here have to be dropped before comparing.
        if ((prop.id & 0xfff) >= 3400) {
            near.push_back(prop);
        }
    }
    EXPECT_EQ(near, expected);
}

TEST(PropsNear, UnusableQueriesGiveNothing)
{
    const World world;
    const Vec3 p = fuelStationPosition;
    // The same point with a usable radius does find props, so the empty results below come from
    // the bad argument.
    EXPECT_FALSE(world.propsNear(30.0f, p).empty());
    EXPECT_TRUE(world.propsNear(-1.0f, p).empty());
    EXPECT_TRUE(world.propsNear(NAN, p).empty());
    EXPECT_TRUE(world.propsNear(INFINITY, p).empty());
    EXPECT_TRUE(world.propsNear(30.0f, {NAN, 0.0, -65.0}).empty());
    EXPECT_TRUE(world.propsNear(30.0f, {1.0e6 + 1.0, 0.0, 0.0}).empty());
    EXPECT_TRUE(world.propsNear(30.0f, {0.0, 0.0, -1.0e6 - 1.0}).empty());
    EXPECT_EQ(world.propsNear(30.0f, {p.x, 500.0, p.z}), world.propsNear(30.0f, p));  // y is ignored
}

TEST(PropsNear, RadiusAboveTheCapActsAsTheCap)
{
    const World world;
    const std::vector<WorldProp> capped = world.propsNear(1200.0f, {3000.0, 0.0, 3000.0});
    EXPECT_FALSE(capped.empty());
    EXPECT_EQ(world.propsNear(5000.0f, {3000.0, 0.0, 3000.0}), capped);
    // Shows that props still lie between 1100 m and the cap. Otherwise the equality above could
    // hold merely because nothing was left to find.
    EXPECT_NE(world.propsNear(1100.0f, {3000.0, 0.0, 3000.0}).size(), capped.size());
}

TEST(PropKindName, NamesAndFallback)
{
    const char* names[] = {"Empty steel barrel", "Wooden pallet", "Metal shelving",
                           "Shack pallet wall", "Shack brace board", "Corrugated shack roof",
                           "Battered cash register", "Salvaged table", "Wooden storage crate"};
    // The kind is also the index into names, so a kind added before or after cratePropKind needs
    // its name at the matching place here.
    for (int32_t kind = 0; kind <= cratePropKind; ++kind) {
        EXPECT_STREQ(propKindName(kind), names[kind]);
    }
    EXPECT_STREQ(propKindName(9), "Salvage");
    EXPECT_STREQ(propKindName(-1), "Salvage");
}

TEST(IsAuthoredPickup, RangesOpenWithTheContentRevision)
{
    // The tag sits in the top bits and the low 12 bits are left clear, so that item | n places n
    // there unchanged.
    const uint64_t item = itemTag << identityTagShift | (uint64_t{0x12345} << 12);
    struct Case { uint64_t n; bool rev3; bool rev4; bool rev5; };
    // The rows probe the ends of three ranges: 2300 to 2341 opens at revision 4, 2350 to 2399 and
    // 2500 to 2559 at revision 5. Numbers such as 2299, 2342 and 2560 sit just outside.
    const Case cases[] = {
        {2299, false, false, false}, {2300, false, true, true},  {2341, false, true, true},
        {2342, false, false, false}, {2350, false, false, true}, {2399, false, false, true},
        {2400, false, false, false}, {2500, false, false, true}, {2559, false, false, true},
        {2560, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(generatorWorld(1977, 2, 3).isAuthoredPickup(item | c.n), c.rev3);
        EXPECT_EQ(generatorWorld(1977, 2, 4).isAuthoredPickup(item | c.n), c.rev4);
        EXPECT_EQ(generatorWorld(1977, 2, 5).isAuthoredPickup(item | c.n), c.rev5);
        // Revision 8 is later than those in the table, so a refusal here must come from the tag:
        // first a tree's, then none at all.
        EXPECT_FALSE(generatorWorld(1977, 2, 8).isAuthoredPickup((treeTag << identityTagShift) | c.n));
        EXPECT_FALSE(generatorWorld(1977, 2, 8).isAuthoredPickup(c.n));
    }
}

TEST(MigrateContentRevision, OnlyOldWorldsLoseSitesNearWhatThePlayerHad)
{
    struct Case { int32_t kind; int revision; bool suppressed; };
    const Case cases[] = {
        {kindValue(SiteKind::PalletShack), 1, true},
        {kindValue(SiteKind::PalletShack), 0, true},
        {kindValue(SiteKind::GeneralStore), 1, false},  // revision 1 only loses shacks
        {kindValue(SiteKind::GeneralStore), 0, true},
        {kindValue(SiteKind::PalletShack), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at revision " << c.revision);
        PointOfInterest site;
        World world = standingOnCellSiteWorld(c.kind, c.revision, site);
        const World before = world;
        world.migrateContentRevision();
        EXPECT_EQ(world.suppressedSites.count(site.id) == 1, c.suppressed);
        if (c.revision >= 2) {
            // A world already at revision 2 must stay equal as a whole, even with the player
            // standing on a shack's site.
            EXPECT_TRUE(world == before);
            continue;
        }
        EXPECT_EQ(world.contentRevision, 2);
        EXPECT_TRUE(world.migratedOnLoad);
        // The first call left the revision at 2, so a second one must change nothing.
        const World once = world;
        world.migrateContentRevision();
        EXPECT_TRUE(world == once);
    }
}

TEST(MigrateContentRevision, PartsProtectTheirSurroundings)
{
    PointOfInterest site;
    World world = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 1, site);
    // Takes the player out of play, so that only the plank can cause the suppression.
    world.playerPosition = {site.x + 500.0, site.y, site.z};  // the player is far away
    Part plank;
    plank.id = world.nextPartId++;
    plank.kind = kindValue(PartKind::WeatheredPlank);
    // At 19 m the plank is beyond 18 m but within 20 m, so the site goes only if the extra 2 m
    // counts.
    plank.position = {site.x + 19.0, site.y, site.z};  // reach 18 + 2 m
    world.parts.push_back(plank);
    world.migrateContentRevision();
    EXPECT_EQ(world.suppressedSites.count(site.id), 1u);
}

TEST(MigrateContentRevision, StopsAtTheHistoryLimit)
{
    PointOfInterest site;
    World base = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 0, site);
    // A plank on each of a few more cell sites, so that several sites go.
    const std::vector<PointOfInterest> others = cellPointsOfInterestNear(base, 1000.0f, base.playerPosition);
    for (std::size_t i = 0; i < others.size() && i < 4; ++i) {
        Part plank;
        plank.id = base.nextPartId++;
        plank.position = {others[i].x, others[i].y, others[i].z};
        base.parts.push_back(plank);
    }
    World open = base;
    open.migrateContentRevision();
    // Without a limit at least two sites go, so in the nearly full world below it is the limit
    // that stops the second.
    ASSERT_GE(open.suppressedSites.size(), 2u);

    World nearlyFull = base;
    // Leaves room for exactly one more site.
    fillSuppressedSites(nearlyFull, maxSuppressedSites - 1);
    nearlyFull.migrateContentRevision();
    EXPECT_EQ(nearlyFull.suppressedSites.size(), maxSuppressedSites);
    // The revision moves on even though some sites found no room, so the migration is not tried
    // again on the next call.
    EXPECT_EQ(nearlyFull.contentRevision, 2);
}

}  // namespace
}  // namespace korvale
