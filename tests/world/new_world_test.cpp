/*
 * Pins down how a new world is set up and how generated sites give way to what the player has. A
 * start site is the lowest-scoring candidate that no footprint blocks, and setUpNewWorld places
 * the camp, player and jeep around it. The suppression tests start from a world beside a known
 * site and look at suppressedSites, the set that records which sites are gone. Positions and
 * scores are compared exactly, so a change in terrain, scoring or set-up shows here at once.
 */
#include "world/new_world.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/support/camp_worlds.h"
#include "tests/support/prop_worlds.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// Widens a float literal so that it can be compared exactly with a double position. The plain
// double -0.45620891 is a slightly different number from the float of the same digits and would
// fail EXPECT_EQ.
double f(float v) { return static_cast<double>(v); }

TEST(StartSite, Seed1977PicksTheLowestFlatCandidate)
{
    // The seed stays at the World's default; only the generation and content revision are set, to
    // the same 4 and 8 that setUpNewWorld is expected to leave.
    World world;
    world.generation = 4;
    world.contentRevision = 8;
    const StartSite site = chooseStartSite(world);
    EXPECT_EQ(site.candidate, 173);
    // Both coordinates are exact binary fractions, so no tolerance is needed.
    EXPECT_EQ(site.x, 2738.72998046875);
    EXPECT_EQ(site.z, 710.45849609375);
    EXPECT_EQ(site.score, 0.14803705f);
    // Blocked candidates are in this list too, so for this seed no better score was passed over
    // because of a footprint.
    for (const StartCandidate& c : startSiteCandidates(world.seed)) {
        EXPECT_GE(c.score, site.score);
    }
}

TEST(StartSite, PickKeepsTheFirstOfEqualScoresAndSkipsBlockedOnes)
{
    // Index 3 has the lowest score and indices 0 and 1 tie at 0.5. Each x is the index plus one,
    // which lets the predicate below block a single candidate by its x.
    const std::vector<StartCandidate> candidates{{1.0, 1.0, 0.5f}, {2.0, 2.0, 0.5f}, {3.0, 3.0, 0.7f},
                                                 {4.0, 4.0, 0.25f}};
    struct Case { const char* name; double blockedX; int32_t candidate; };
    // An x of 0.0 matches no candidate. Blocking 4.0 removes index 3, and of the pair at 0.5 the
    // earlier index 0 must win.
    const Case cases[] = {
        {"nothing blocked, lowest wins", 0.0, 3},
        {"lowest blocked, first of the equal pair", 4.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartSite site = pickStartSite(candidates, [&](double x, double) { return x == c.blockedX; });
        EXPECT_EQ(site.candidate, c.candidate);
        EXPECT_EQ(site.x, candidates[site.candidate].x);
    }
    int asked = 0;
    // Candidate 0 is asked about and becomes the best. Candidate 1 does not score lower, so it is
    // dropped before the blocked test is called, which keeps the count at 1.
    const StartSite tie = pickStartSite({{1.0, 1.0, 0.5f}, {2.0, 2.0, 0.5f}}, [&](double, double) {
        ++asked;
        return false;
    });
    EXPECT_EQ(tie.candidate, 0);
    EXPECT_EQ(asked, 1);  // the tie is never even tested

    // With everything blocked the result is index -1 and zero coordinates, so the index must be
    // checked before it is used to look up a candidate.
    const StartSite none = pickStartSite(startSiteCandidates(1977), [](double, double) { return true; });
    EXPECT_EQ(none.candidate, -1);
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.z, 0.0);
}

TEST(StartSite, FootprintsBlockByKind)
{
    // dx and dz run from the site to the point asked about. The limits are exclusive, as 31.9
    // blocks and 32.0 does not, and the fuel station reaches 38 towards negative z but 36 towards
    // positive z. The timber house at 20.2, 20.2 shows a box and not a circle, since that corner
    // is about 28.6 away.
    struct Case { int32_t kind; double dx; double dz; bool blocked; };
    const Case cases[] = {
        {kindValue(SiteKind::FuelStation), 31.9, 0.0, true},   {kindValue(SiteKind::FuelStation), 32.0, 0.0, false},
        {kindValue(SiteKind::FuelStation), 0.0, -37.9, true},  {kindValue(SiteKind::FuelStation), 0.0, -38.0, false},
        {kindValue(SiteKind::FuelStation), 0.0, 35.9, true},   {kindValue(SiteKind::FuelStation), 0.0, 36.0, false},
        {kindValue(SiteKind::TimberHouse), 20.2, 20.2, true},  {kindValue(SiteKind::TimberHouse), 20.4, 0.0, false},
        {kindValue(SiteKind::TimberHouse), 0.0, -20.4, false}, {kindValue(SiteKind::GabledHouse), 30.9, 28.9, true},
        {kindValue(SiteKind::GabledHouse), 31.0, 0.0, false},  {kindValue(SiteKind::GabledHouse), 0.0, -29.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.dx << ", " << c.dz);
        // The site stands away from the origin, so the offset has to be what decides: the first
        // row asks about x 131.9 against a site at x 100.
        PointOfInterest site;
        site.kind = c.kind;
        site.x = 100.0;
        site.z = -40.0;
        site.id = 1000;
        EXPECT_EQ(startSiteBlocked(100.0 + c.dx, -40.0 + c.dz, {site}), c.blocked);
    }
}

TEST(SetUpNewWorld, WithoutCampThePlayerStandsOnTheStartSite)
{
    World world;
    // The night share, day length and heat severity must survive set-up, while the two need
    // switches must come back on and the part must be gone.
    world.nightShare = 0.3f;
    world.dayMinutes = 20.0f;
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.parts.push_back(Part{});
    world.setUpNewWorld(false);

    // Camp and player share x and z here but not their height, so the two y values are pinned
    // separately.
    EXPECT_EQ(world.campPosition.x, 2738.72998046875);
    EXPECT_EQ(world.campPosition.y, f(-0.45620891f));
    EXPECT_EQ(world.campPosition.z, 710.45849609375);
    EXPECT_EQ(world.playerPosition.x, 2738.72998046875);
    EXPECT_EQ(world.playerPosition.y, f(-0.50410956f));
    EXPECT_EQ(world.playerPosition.z, 710.45849609375);
    EXPECT_EQ(world.jeepPosition, World{}.jeepPosition);
    EXPECT_EQ(world.nightShare, 0.3f);
    EXPECT_EQ(world.dayMinutes, 20.0f);
    EXPECT_EQ(world.heatSeverity, 0);
    EXPECT_TRUE(world.hungerEnabled);
    EXPECT_TRUE(world.thirstEnabled);
    // A default World is generation 2, so it is set-up itself that moves it to 4.
    EXPECT_EQ(world.generation, 4);
    EXPECT_EQ(world.contentRevision, 8);
    EXPECT_FALSE(world.campEnabled);
    EXPECT_FALSE(world.jeepPresent);
    EXPECT_FALSE(world.jeepParkingBrake.applied);
    for (const ItemRecord& slot : world.hotbar) {
        EXPECT_EQ(slot, ItemRecord{});
    }
    EXPECT_EQ(world.pack, InventoryGrid{});
    EXPECT_TRUE(world.parts.empty());
    EXPECT_TRUE(world.storages.empty());
    EXPECT_TRUE(world.assemblies.empty());
    // The three flags are joined with "or", so a single one left set fails the check.
    EXPECT_FALSE(world.outfitChestAdded || world.campLampAdded || world.weaponsCratePlaced);
}

TEST(SetUpNewWorld, CampWorldHasItsContentAndRepeats)
{
    const World world = newCampWorld();
    const double x = 2738.72998046875;
    const double z = 710.45849609375;
    // With a camp the player is moved 8 along z from the start site and the jeep 8 along x and 4
    // back along z. Each takes the terrain height at its own spot, not the height at the camp.
    EXPECT_EQ(world.playerPosition, (Vec3{x, f(terrainHeight(1977, 4, x, z + 8.0)), z + 8.0}));
    EXPECT_EQ(world.jeepPosition, (Vec3{x + 8.0, f(terrainHeight(1977, 4, x + 8.0, z - 4.0)), z - 4.0}));
    EXPECT_TRUE(world.jeepPresent);
    EXPECT_TRUE(world.jeepParkingBrake.applied);
    EXPECT_EQ(world.hotbar[0].kind, kindValue(ItemKind::Wrench));
    EXPECT_EQ(world.hotbar[0].count, 1);
    EXPECT_FALSE(world.jeepBodyFinish == Finish{});
    EXPECT_FALSE(world.jeepComponentFinish[7] == Finish{});
    EXPECT_TRUE(world.outfitChestAdded);
    EXPECT_TRUE(world.campLampAdded);
    EXPECT_TRUE(world.weaponsCratePlaced);
    EXPECT_EQ(campOrigin(world), world.campPosition + campOffset());
    EXPECT_EQ(campOffset(), (Vec3{-5.0, 0.0, -3.0}));
    std::string message;
    EXPECT_TRUE(validateWorldContainers(world, message)) << message;
    std::vector<std::string> names;
    for (const Storage& storage : world.storages) {
        names.push_back(storage.name);
    }
    // The outfit chest, the service crate of the vehicles, the starter crate, the weapons
    // crate, then the two furniture crates.
    const std::vector<std::string> labels{"Clothing & protection", "Cooling, batteries & gauges",
                                          "Bodywork & bus spares", "Weapons & ammunition", "Workshop stock A",
                                          "Workshop stock B"};
    // The order of the storages is compared as well as their names, so adding a crate earlier in
    // the set-up breaks this.
    EXPECT_EQ(names, labels);

    // Whatever the World held before, the same seed and options give the same world.
    World other = bareCampWorld();
    // The seed is an input and has to match. The hunger, storages and part counter are disturbed
    // on purpose, so that anything carried through set-up would show.
    other.seed = 1977;
    other.hunger = 12.0f;
    other.storages.clear();
    other.nextPartId = 500;
    other.setUpNewWorld(true);
    EXPECT_TRUE(other == world);

    World otherSeed;
    otherSeed.seed = 4242;
    otherSeed.setUpNewWorld(true);
    EXPECT_FALSE(otherSeed.jeepBodyFinish == world.jeepBodyFinish);
}

TEST(SuppressSites, FootprintReachDependsOnKindAndRadius)
{
    PointOfInterest site;
    const World base = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 8, site);
    // The reach is the footprint's half size plus the radius. Along x that is 13 + 3 = 16, so 15.9
    // is suppressed and 16.1 is not, and with radius 8 the limit moves to 21. Along z the half
    // size is 11, which gives 14.
    struct Case { double dx; double dz; float radius; bool suppressed; };
    const Case cases[] = {
        {15.9, 0.0, 3.0f, true}, {16.1, 0.0, 3.0f, false}, {0.0, -13.9, 3.0f, true},
        {0.0, 14.1, 3.0f, false}, {20.9, 0.0, 8.0f, true}, {21.1, 0.0, 8.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz << " radius " << c.radius);
        // Each case works on its own copy, because suppression adds to the world's set and would
        // leak into the next case.
        World world = base;
        world.suppressSitesAround(c.radius, Vec3{site.x - c.dx, 0.0, site.z - c.dz});
        EXPECT_EQ(world.suppressedSites.count(site.id), c.suppressed ? 1u : 0u);
    }
}

TEST(SuppressSites, LandmarksStayAndGenerationTwoIsLeftAlone)
{
    World world;  // generation 2: the first layout's landmarks are listed
    const Vec3 landmark{-115.0, 0.0, -85.0};
    bool listed = false;
    for (const PointOfInterest& site : world.pointsOfInterestNear(5.0f, landmark)) {
        listed = listed || site.id < 64;
    }
    // Without a landmark in reach the loop below would prove nothing. Ids under 64 mark the
    // landmarks.
    ASSERT_TRUE(listed);
    world.suppressSitesAround(40.0f, landmark);
    for (uint64_t id : world.suppressedSites) {
        EXPECT_GE(id, 64u);
    }

    World current;
    Part plank;
    plank.id = current.nextPartId++;
    plank.position = landmark;
    current.parts.push_back(plank);
    // The plank gives the call something to work from, yet the whole World must compare equal
    // afterwards: at generation 2 the pass does nothing.
    const World before = current;
    current.suppressSitesNearObjects();
    EXPECT_TRUE(current == before);
}

TEST(SuppressSites, OldWorldsLoseSitesUnderTheirParts)
{
    PointOfInterest site;
    World world = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 8, site);
    // Player and jeep are moved 900 away, so only the plank can account for the suppressed site.
    world.playerPosition = {site.x + 900.0, 0.0, site.z};
    world.jeepPosition = world.playerPosition;
    world.generation = 1;
    Part plank;
    plank.id = world.nextPartId++;
    plank.position = {site.x + 14.0, site.y, site.z};  // reach 13 + 3 m
    world.parts.push_back(plank);
    world.suppressSitesNearObjects();
    EXPECT_EQ(world.generation, 2);
    EXPECT_EQ(world.suppressedSites.count(site.id), 1u);
    // The first call raised the generation to 2, so a second one must change nothing.
    const World once = world;
    world.suppressSitesNearObjects();
    EXPECT_TRUE(world == once);
}

TEST(SuppressSites, StopsAtTheHistoryLimit)
{
    PointOfInterest site;
    const World base = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 8, site);
    const Vec3 at{site.x, 0.0, site.z};
    World open = base;
    open.suppressSitesAround(400.0f, at);
    // At least two sites must be in reach, or the single free place in the next world would not
    // put the limit to the test.
    ASSERT_GE(open.suppressedSites.size(), 2u);

    // One place is free and two or more sites want it, so the set must stop exactly at its
    // maximum.
    World nearlyFull = base;
    fillSuppressedSites(nearlyFull, maxSuppressedSites - 1);
    nearlyFull.suppressSitesAround(400.0f, at);
    EXPECT_EQ(nearlyFull.suppressedSites.size(), maxSuppressedSites);

    World full = base;
    fillSuppressedSites(full, maxSuppressedSites);
    const World before = full;
    full.suppressSitesAround(400.0f, at);
    EXPECT_TRUE(full == before);
}

}  // namespace
}  // namespace korvale
