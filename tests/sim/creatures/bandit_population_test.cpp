/*
 * Checks when a site raises its bandits, how many it raises, and that the result belongs to the
 * site and not to the visitor. Targets are placed at a chosen distance from a site and the bandit
 * clock is set just short of a second, so that one call to stepBandits rolls the sites. Results
 * are read from two places that must agree: banditSpawnRecord, which holds the sites already used,
 * and world.bandits, filtered by homeSiteId. A used site is not rolled again, even if it gave
 * nobody.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <vector>

#include "sim/creatures/bandit.h"
#include "tests/support/bandit_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// A target on the ground `distance` metres from the site along the direction (dx, dz).
BanditTarget approaching(const World& world, const Vec3& site, double dx, double dz, double distance)
{
    // The direction has to be of unit length for distance to be in metres; the callers here pass
    // one axis of 1.
    BanditTarget target = playerAt(world, site.x + dx * distance, site.z + dz * distance);
    return target;
}

// Runs the one step in which the clock reaches a whole second, so the sites are rolled.
void spawnStep(World& world, std::vector<BanditTarget>& targets)
{
    // 0.99 plus 1/60 is about 1.007, which crosses the whole second. Setting the clock each time
    // lets the helper be called again on the same world.
    world.banditClock = 0.99f;
    world.stepBandits(targets, 1.0f / 60.0f);
}

// Returns copies in the order of world.bandits, so the result stays usable after later steps add
// or remove bandits.
std::vector<Bandit> banditsOf(const World& world, uint64_t site)
{
    std::vector<Bandit> found;
    for (const Bandit& bandit : world.bandits) {
        if (bandit.homeSiteId == site) {
            found.push_back(bandit);
        }
    }
    return found;
}

TEST(BanditSpawning, SameSiteGivesTheSameBanditsWhoeverComesFirst)
{
    World fromSouth;
    std::vector<BanditTarget> south{approaching(fromSouth, twoBanditSitePosition, 0.0, -1.0, 100.0)};
    spawnStep(fromSouth, south);

    // Another world where a player first raised the bandits of a different site, then
    // came to the diner from the north, with a second player far away.
    World fromNorth;
    std::vector<BanditTarget> elsewhere{approaching(fromNorth, oneBanditSitePosition, 1.0, 0.0, 100.0)};
    spawnStep(fromNorth, elsewhere);
    // Makes sure the other site was raised first, so the second world really has a different
    // history when it reaches the shared site.
    ASSERT_EQ(banditsOf(fromNorth, oneBanditSite).size(), 1u);
    std::vector<BanditTarget> north{approaching(fromNorth, twoBanditSitePosition, 0.0, 1.0, 100.0),
                                    approaching(fromNorth, oneBanditSitePosition, 1.0, 0.0, 100.0)};
    spawnStep(fromNorth, north);

    const std::vector<Bandit> first = banditsOf(fromSouth, twoBanditSite);
    const std::vector<Bandit> second = banditsOf(fromNorth, twoBanditSite);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Bandits are compared by index, so the order in which a site raises them must also be the
    // same. Floats are compared exactly: nothing about the player or earlier spawns may enter the
    // values.
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].id, second[i].id);
        EXPECT_EQ(first[i].outfitVariant, second[i].outfitVariant);
        EXPECT_EQ(first[i].heading, second[i].heading);
        EXPECT_EQ(first[i].actionTimer, second[i].actionTimer);
        EXPECT_EQ(first[i].home, second[i].home);
        EXPECT_EQ(first[i].position, second[i].position);
        EXPECT_EQ(first[i].state, BanditState::Idle);
        EXPECT_EQ(first[i].health, banditFullHealth);
        const double radius = std::hypot(first[i].home.x - twoBanditSitePosition.x,
                                         first[i].home.z - twoBanditSitePosition.z);
        // Homes lie in a ring from 17 to 30 m around the site, not on the site itself.
        EXPECT_GE(radius, 17.0);
        EXPECT_LE(radius, 30.0);
    }
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_EQ(fromSouth.banditSpawnRecord.count(twoBanditSite), 1u);

    // The site never spawns twice.
    spawnStep(fromSouth, south);
    // The same target and another whole second change nothing, because the site is already in the
    // record.
    EXPECT_EQ(banditsOf(fromSouth, twoBanditSite).size(), 2u);
}

TEST(BanditSpawning, RollSizesAndSitesThatNeverSpawn)
{
    struct Case {
        const char* name;
        uint64_t site;
        Vec3 position;
        bool campEnabled;
        bool used;
        std::size_t bandits;
    };
    // Used and populated are separate results. A roll of three marks the site as used with 0
    // bandits, while a kind that never spawns is not recorded at all. The landmark has site id 0
    // and is skipped while the camp is enabled; without the camp it gives three.
    const Case cases[] = {
        {"one bandit", oneBanditSite, oneBanditSitePosition, true, true, 1},
        {"two bandits", twoBanditSite, twoBanditSitePosition, true, true, 2},
        {"roll of three uses the site", emptyRollSite, emptyRollSitePosition, true, true, 0},
        {"kind 9", oasisSite, oasisSitePosition, true, false, 0},
        {"kind 4", kindFourSite, kindFourSitePosition, true, false, 0},
        {"kind 2", kindTwoSite, kindTwoSitePosition, true, false, 0},
        {"landmark near the camp", 0, landmarkFuelStation, true, false, 0},
        {"landmark without a camp", 0, landmarkFuelStation, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.campEnabled = c.campEnabled;
        std::vector<BanditTarget> targets{approaching(world, c.position, 0.0, -1.0, 100.0)};
        spawnStep(world, targets);
        EXPECT_EQ(world.banditSpawnRecord.count(c.site), c.used ? 1u : 0u);
        // Counts this site's bandits only, so other sites within reach of the same target cannot
        // disturb the result.
        EXPECT_EQ(banditsOf(world, c.site).size(), c.bandits);
    }
}

TEST(BanditSpawning, SiteNearAPlayerWaitsUnused)
{
    World world;
    std::vector<BanditTarget> targets{approaching(world, twoBanditSitePosition, 0.0, -1.0, 50.0)};
    spawnStep(world, targets);
    // Too near means postponed, not spent: the site must stay out of the record, or it would never
    // raise its bandits later. The limit lies between 60 m, which still blocks, and 100 m, which
    // does not.
    EXPECT_EQ(world.banditSpawnRecord.count(twoBanditSite), 0u);
    EXPECT_TRUE(banditsOf(world, twoBanditSite).empty());

    // A second player near the site keeps it waiting even when the first walks off.
    targets = {approaching(world, twoBanditSitePosition, 0.0, -1.0, 100.0),
               approaching(world, twoBanditSitePosition, 1.0, 0.0, 60.0)};
    spawnStep(world, targets);
    EXPECT_EQ(world.banditSpawnRecord.count(twoBanditSite), 0u);

    // Once nobody is near, the site that was held back twice still gives its full two bandits.
    targets = {approaching(world, twoBanditSitePosition, 0.0, -1.0, 100.0)};
    spawnStep(world, targets);
    EXPECT_EQ(world.banditSpawnRecord.count(twoBanditSite), 1u);
    EXPECT_EQ(banditsOf(world, twoBanditSite).size(), 2u);
}

TEST(BanditSpawning, NothingIsRolledOnceTheWorldHoldsEnoughBandits)
{
    struct Case {
        std::size_t crowd;
        bool used;
    };
    // A site can give three bandits, as the landmark above does. 509 + 3 = 512 still fits, while
    // 510 + 3 = 513 is a count the save section refuses. The limit applies before the roll, so at
    // 510 even a site of one bandit is left unused.
    for (const Case c : {Case{509, true}, Case{510, false}}) {
        SCOPED_TRACE(c.crowd);
        World world = crowdedBanditWorld(c.crowd);
        std::vector<BanditTarget> targets{approaching(world, oneBanditSitePosition, 0.0, -1.0, 100.0)};
        spawnStep(world, targets);
        EXPECT_EQ(world.banditSpawnRecord.count(oneBanditSite), c.used ? 1u : 0u);
        EXPECT_EQ(world.bandits.size(), c.crowd + (c.used ? 1u : 0u));
    }
}

TEST(BanditSpawning, OnlyWhenTheClockReachesASecondAndDtIsUsable)
{
    World world;
    std::vector<BanditTarget> targets{approaching(world, oneBanditSitePosition, 0.0, -1.0, 100.0)};
    world.stepBandits(targets, 0.25f);
    world.stepBandits(targets, 0.25f);
    EXPECT_FLOAT_EQ(world.banditClock, 0.5f);
    EXPECT_TRUE(world.banditSpawnRecord.empty());
    // An unusable step leaves the whole world alone, clock included.
    for (float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        const World before = world;
        world.stepBandits(targets, bad);
        EXPECT_TRUE(world == before);
    }
    // Unclamped, 0.5 + 0.75 would pass a second and roll the sites; with the clamp the clock stops
    // at 0.75.
    world.stepBandits(targets, 0.75f);  // clamped to 0.25
    EXPECT_FLOAT_EQ(world.banditClock, 0.75f);
    world.stepBandits(targets, 0.25f);
    // Reaching exactly 1.0 counts as a whole second: the clock drops to 0 and the site is rolled
    // in that same step.
    EXPECT_FLOAT_EQ(world.banditClock, 0.0f);
    EXPECT_EQ(world.banditSpawnRecord.count(oneBanditSite), 1u);
}

}  // namespace
}  // namespace korvale
