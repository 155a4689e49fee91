/*
 * Pins down how World::stepGardens grows planters and fills dew collectors, and how
 * World::harvestTomato hands over a ripe tomato. Each test starts from a fresh gardenWorld, moves
 * time on or sets a GardenState by hand, then reads back the state kept per part id in
 * world.gardens or the bottles in a part's storage. Steps are given in seconds while growth, water
 * and tomato growth count in days, so stepDays converts. Tests of calls that must do nothing
 * compare the whole World with a copy taken just before.
 */
#include "sim/construction/gardens.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/garden_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace gardenrig;

constexpr float daySeconds = 2880.0f;  // a 48-minute day

void stepDays(World& world, float days)
{
    // Three days go in as one call of 8640 s, so a single step has to cope with water running out
    // partway through.
    world.stepGardens(days * daySeconds);
}

const GardenState& planterState(const World& world)
{
    const GardenState* state = world.findPlanterState(planter);
    EXPECT_NE(state, nullptr);
    return *state;
}

TEST(GardensTest, APlanterGrowsOnlyWhileItHasWater)
{
    World world = gardenWorld();
    stepDays(world, 2.0f);
    EXPECT_EQ(planterState(world).growth, 0.0f);
    EXPECT_EQ(planterState(world).water, 0.0f);

    addWaterBottles(world, planter, 1);
    // One bottle waters 1.25 days, so a single 3-day step grows the plant by 1.25 and the other
    // 1.75 days pass dry.
    stepDays(world, 3.0f);
    EXPECT_FLOAT_EQ(planterState(world).growth, 1.25f);
    EXPECT_EQ(planterState(world).water, 0.0f);
    EXPECT_EQ(bottleCount(world, planter), 1);  // the emptied bottle stays in the reservoir
    // The emptied bottle is still in the reservoir; a further day must not drink it a second time.
    stepDays(world, 1.0f);
    EXPECT_FLOAT_EQ(planterState(world).growth, 1.25f);
}

TEST(GardensTest, TomatoesRipenOneAfterAnotherAfterThreeDays)
{
    World world = gardenWorld();
    // Four bottles at 1.25 days each give 5 days of water, enough for the 4.41 days stepped here.
    addWaterBottles(world, planter, 4);
    stepDays(world, 3.5f);
    EXPECT_NEAR(planterState(world).growth, 3.5f, 1e-5);
    // Slot 0 counts from day 3 and slot 5 from day 3.6, so after 3.5 days they stand at 0.5 and
    // -0.1; below zero means not yet begun.
    EXPECT_NEAR(planterState(world).tomatoGrowth[0], 0.5f, 1e-5);
    EXPECT_NEAR(planterState(world).tomatoGrowth[5], -0.1f, 1e-5);
    EXPECT_FALSE(world.isTomatoRipe(planter, 0));

    stepDays(world, 0.31f);  // 3.81 days
    // Slot 0 is now past 0.8 and ripe, while slot 1, which starts later, is still short of it.
    EXPECT_TRUE(world.isTomatoRipe(planter, 0));
    EXPECT_FALSE(world.isTomatoRipe(planter, 1));
    stepDays(world, 0.58f);  // 4.39 days
    // Slot 5 stands at 4.39 - 3.6 = 0.79 here and at 0.81 after the next step, so the two checks
    // bracket the moment it ripens.
    EXPECT_FALSE(world.isTomatoRipe(planter, 5));
    stepDays(world, 0.02f);  // 4.41 days
    EXPECT_TRUE(world.isTomatoRipe(planter, 5));
    // Counting on from day 3 would give 1.41 by now; a ripe tomato is held at ripeTomatoGrowth
    // instead.
    EXPECT_EQ(planterState(world).tomatoGrowth[0], ripeTomatoGrowth);
    EXPECT_FALSE(world.isTomatoRipe(planter, 6));
    EXPECT_FALSE(world.isTomatoRipe(collector, 0));
}

TEST(GardensTest, GrowthStopsAtAYearWhileTomatoesStillRipen)
{
    World world = gardenWorld();
    GardenState state;
    // A tenth of a day below the cap, with 1.25 days of water so that the 1-day step is not cut
    // short by drought.
    state.growth = 364.9f;
    state.water = waterDaysPerBottle;
    state.tomatoGrowth[0] = 0.1f;
    world.gardens[planter] = state;
    stepDays(world, 1.0f);
    EXPECT_EQ(planterState(world).growth, maxGardenGrowthDays);
    EXPECT_EQ(planterState(world).tomatoGrowth[0], ripeTomatoGrowth);
}

TEST(GardensTest, DayLengthSettingIsClampedForGrowth)
{
    struct Case {
        float dayMinutes;
        float seconds;  // one day
    };
    // A 5-minute day is treated as 10 minutes (600 s) and a 120-minute one as 96 (5760 s); 48 is
    // in range and used as it is.
    for (const Case& c : {Case{5.0f, 600.0f}, Case{120.0f, 5760.0f}, Case{48.0f, 2880.0f}}) {
        World world = gardenWorld();
        world.dayMinutes = c.dayMinutes;
        addWaterBottles(world, planter, 1);
        world.stepGardens(c.seconds);
        EXPECT_FLOAT_EQ(planterState(world).growth, 1.0f) << c.dayMinutes;
    }
}

TEST(GardensTest, UnusableTimesChangeNothing)
{
    World world = gardenWorld();
    addWaterBottles(world, planter, 1);
    const World before = world;
    // NAN makes every ordered comparison false and INFINITY counts as positive, so a plain t <= 0
    // test would let both through.
    for (const float t : {0.0f, -10.0f, NAN, INFINITY}) {
        world.stepGardens(t);
    }
    EXPECT_TRUE(world == before);
}

// Bottles an open collector fills over one night, stepped as the clock runs.
int32_t bottlesAfterOneNight(World& world)
{
    // From 20 o'clock, 1320 s at 120 s an hour ends at 7 the next morning. Going through
    // advanceClock moves the time of day along with the gardens.
    world.timeOfDay = 20.0f;
    for (int i = 0; i < 132; ++i) {  // 11 hours of a 48-minute day in 10 s steps
        world.advanceClock(10.0f);
    }
    return bottleCount(world, collector);
}

TEST(GardensTest, AnOpenCollectorFillsAboutFourBottlesANight)
{
    World world = gardenWorld();
    const int32_t bottles = bottlesAfterOneNight(world);
    EXPECT_GE(bottles, 3);
    EXPECT_LE(bottles, 4);
    EXPECT_EQ(bottleCount(world, planter), 0);

    World day = gardenWorld();
    day.timeOfDay = 12.0f;
    // Six hours from noon. The dew is checked besides the bottles, because part of a bottle would
    // not show in the count.
    day.stepGardens(daySeconds / 4.0f);
    EXPECT_EQ(bottleCount(day, collector), 0);
    EXPECT_EQ(day.findPlanterState(collector)->dew, 0.0f);
}

TEST(GardensTest, ARoofedOrTiltedCollectorCollectsNothing)
{
    struct Case {
        const char* name;
        bool roof;
        float pitch;
    };
    for (const Case& c : {Case{"roof 3 m above", true, 0.0f}, Case{"tilted", false, 0.8f}}) {
        SCOPED_TRACE(c.name);
        World world = gardenWorld();
        Part& part = *world.findPart(collector);
        part.pitch = c.pitch;
        // Each case spoils one condition only: the roofed collector stays level and the tilted one
        // stays open to the sky.
        if (c.roof) {
            addLoosePart(world, 3, kindValue(PartKind::WeatheredPlank), part.position + Vec3{0.0, 3.0, 0.0},
                         {2.0, 0.05, 2.0});
        }
        bottlesAfterOneNight(world);
        EXPECT_EQ(bottleCount(world, collector), 0);
        EXPECT_EQ(world.findPlanterState(collector)->dew, 0.0f);
    }
}

TEST(GardensTest, AFullCollectorHoldsItsDewUntilThereIsRoom)
{
    World world = gardenWorld();
    InventoryGrid& grid = partStorage(world, collector).contents;
    // Adds bottles until the grid refuses one; the bound of 10000 only keeps the loop finite.
    for (int i = 0; i < 10000 && grid.addItems(test::itemOf(kindValue(ItemKind::WaterBottle))); ++i) {
    }
    const int32_t full = bottleCount(world, collector);
    stepDays(world, 0.5f);
    // With no room for another bottle the dew waits at exactly 1, one bottle's worth, and neither
    // runs on nor is lost.
    EXPECT_EQ(world.findPlanterState(collector)->dew, 1.0f);
    EXPECT_EQ(bottleCount(world, collector), full);

    ItemRecord taken;
    ASSERT_TRUE(grid.takeItems(grid.entries.front().id, 1, taken));
    // One second is enough: the waiting dew becomes a bottle in the freed room and the dew drops
    // below 1.
    world.stepGardens(1.0f);
    EXPECT_EQ(bottleCount(world, collector), full);
    EXPECT_LT(world.findPlanterState(collector)->dew, 1.0f);
}

TEST(GardensTest, GardenEntriesGoWithTheirParts)
{
    World world = gardenWorld();
    stepDays(world, 0.1f);
    ASSERT_EQ(world.gardens.size(), 2u);
    // The part and its id stay and only the kind changes, so the entry has to be dropped by what
    // the part is now.
    world.findPart(collector)->kind = kindValue(PartKind::WeatheredPlank);
    stepDays(world, 0.1f);
    EXPECT_EQ(world.gardens.size(), 1u);
    EXPECT_EQ(world.gardens.count(planter), 1u);
}

TEST(GardensTest, TomatoPositionScalesAboutThePivot)
{
    World world = gardenWorld();
    const Part& part = *world.findPart(planter);
    // A planter without any state yet is drawn at the seedling scale.
    EXPECT_EQ(plantGrowthScale(nullptr), 0.18f);
    const Vec3 seedling = world.tomatoPosition(part, 0) - world.partWorldPosition(part);
    EXPECT_NEAR(seedling.x, -0.17 * 0.18, 1e-6);
    // Heights scale about a pivot 0.19 above the part: (0.61 - 0.19) * 0.18 + 0.19 = 0.2656.
    // Sideways the pivot is at 0, so x is just -0.17 * 0.18.
    EXPECT_NEAR(seedling.y, (0.61 - 0.19) * 0.18 + 0.19, 1e-6);
    GardenState grown;
    grown.growth = 5.0f;
    world.gardens[planter] = grown;
    const Vec3 full = world.tomatoPosition(part, 9) - world.partWorldPosition(part);  // clamped to slot 5
    EXPECT_NEAR(full.x, 0.13, 1e-6);
    EXPECT_NEAR(full.y, 1.33, 1e-6);
}

World ripeGardenWorld()
{
    World world = gardenWorld();
    GardenState state;
    state.growth = 4.0f;
    // Slot 2 alone is left unripe, for the refusal case; the others can be picked.
    state.tomatoGrowth = {0.8f, 0.8f, 0.5f, 0.8f, 0.8f, 0.8f};
    world.gardens[planter] = state;
    return world;
}

TEST(GardensTest, HarvestRefusalsChangeNothing)
{
    struct Case {
        const char* name;
        int32_t partId;
        int32_t slot;
        void (*arrange)(World&);
        const char* sentence;
    };
    const Case cases[] = {
        {"unripe", planter, 2, [](World&) {}, "Growing"},
        {"slot out of range", planter, 6, [](World&) {}, "Growing"},
        {"collector", collector, 0, [](World&) {}, "Growing"},
        {"no such part", 9, 0, [](World&) {}, "That plant is out of reach."},
        {"too far", planter, 0, [](World& w) { w.playerPosition.z += 6.0; }, "That plant is out of reach."},
        {"seated", planter, 0, [](World& w) { w.inDriverSeat = true; }, "That plant is out of reach."},
        {"no room anywhere", planter, 0,
         [](World& w) {
             // A one-cell pack holding jerky, and jerky in each held slot from 4 up, leave no
             // tomato stack to join and no empty slot. Slots 0 to 3 are left as they were, and the
             // harvest must not turn to them.
             w.pack = gridShapeForCells(1);
             ASSERT_TRUE(w.pack.addItems(test::itemOf(kindValue(ItemKind::Jerky))));
             for (std::size_t s = 4; s < hotbarSlotCount; ++s) {
                 w.hotbar[s] = test::itemOf(kindValue(ItemKind::Jerky));
             }
         },
         "Make room for the tomato."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = ripeGardenWorld();
        c.arrange(world);
        // Copied after arrange, so only what the refused harvest itself changes would show.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.harvestTomato(c.partId, c.slot, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(GardensTest, HarvestFillsThePackThenHeldStacksThenEmptyHeldSlots)
{
    World world = ripeGardenWorld();
    std::string message;
    ASSERT_TRUE(world.harvestTomato(planter, 0, message)) << message;
    // Picking sets the slot back to 0, so each harvest below needs another ripe slot: 1, then 3,
    // as 2 is unripe.
    EXPECT_EQ(planterState(world).tomatoGrowth[0], 0.0f);
    ASSERT_EQ(world.pack.entries.size(), 1u);
    EXPECT_EQ(world.pack.entries[0].item.kind, kindValue(ItemKind::Tomato));

    // Pack full: a held tomato stack in slot 5 takes it before the empty slot 4.
    world.pack = gridShapeForCells(1);
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::Jerky))));
    world.hotbar[5] = test::itemOf(kindValue(ItemKind::Tomato), 2);
    ASSERT_TRUE(world.harvestTomato(planter, 1, message)) << message;
    EXPECT_EQ(world.hotbar[5].count, 3);
    EXPECT_EQ(world.hotbar[4].kind, kindValue(ItemKind::Empty));

    // A full stack is passed over for the first empty held slot.
    world.hotbar[5].count = 8;
    ASSERT_TRUE(world.harvestTomato(planter, 3, message)) << message;
    EXPECT_EQ(world.hotbar[4], test::itemOf(kindValue(ItemKind::Tomato)));
    EXPECT_EQ(world.hotbar[5].count, 8);
}

}  // namespace
}  // namespace korvale
