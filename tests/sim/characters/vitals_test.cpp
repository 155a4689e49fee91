/*
 * Tests the World's vitals: how hunger, thirst and health change over a step, how eating and
 * drinking refill them, and whether something overhead shades the player from the sun. The drain
 * tests run one step from known values and compare with worked rates, while refused meals and
 * drinks must leave the whole world as it was. hasOverheadCover keeps poses and boxes between
 * calls, so the last tests edit, reorder and alternate worlds and compare its answers with
 * overheadCoverAfresh. Scattered scenes come from fixed seeds and repeat from run to run.
 */
#include "sim/characters/vitals.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/player_input.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/part_pose.h"
#include "sim/vehicles/seats.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/seat_worlds.h"
#include "tests/support/vitals_worlds.h"
#include "world/inventory_grid.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

PlayerInput moving(float forward, float right, bool run)
{
    PlayerInput input;
    input.forward = forward;
    input.right = right;
    input.run = run;
    return input;
}

// Returns a pointer into the world's own pack, good only until the entries change. The case that
// adds a twin entry therefore copies the entry before it pushes.
const InventoryEntry* packEntry(const World& world, int32_t id)
{
    for (const InventoryEntry& entry : world.pack.entries) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

LiquidEndpoint endpoint(int32_t kind, int32_t id, int32_t storageId = 0)
{
    LiquidEndpoint vessel;
    vessel.kind = kind;
    vessel.id = id;
    vessel.storageId = storageId;
    return vessel;
}

TEST(DrainVitals, CostsFollowTheDayAndExertion)
{
    // A 48-minute day: 60 s at rest cost 50 x 60 / 2880 hunger and twice that thirst.
    const double restHunger = 50.0 * 60.0 / 2880.0;
    struct Case {
        const char* name;
        PlayerInput input;
        bool driving;
        double factor;
    };
    // Exertion needs movement: run held while standing costs no more than rest, and a NaN axis
    // counts as movement. Driving goes back to the resting rate even with forward and run held.
    const Case cases[] = {
        {"standing", moving(0.0f, 0.0f, false), false, 1.0},
        {"standing with run held", moving(0.0f, 0.0f, true), false, 1.0},
        {"walking", moving(1.0f, 0.0f, false), false, 1.12},
        {"running", moving(1.0f, 0.0f, true), false, 1.4},
        {"running sideways", moving(0.0f, -1.0f, true), false, 1.4},
        {"NaN axis walks", moving(nan, 0.0f, false), false, 1.12},
        {"driving", moving(1.0f, 0.0f, true), true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.inDriverSeat = c.driving;
        world.drainVitals(c.input, 60.0f, 20.0f);
        EXPECT_NEAR(world.hunger, 100.0 - restHunger * c.factor, 1e-4);
        EXPECT_NEAR(world.thirst, 100.0 - 2.0 * restHunger * c.factor, 1e-4);
        EXPECT_FLOAT_EQ(world.health, 100.0f);
    }
}

// Heat raises thirst alone, from above 25 degrees up to a ceiling of 1.5 that is reached by 45: at
// 35 degrees 20 s cost 100 x 20 / 2880 x 1.25 = 0.868. The day length is held between 10 and 96
// minutes, so 200 minutes count as 5760 s. A NaN length falls to the lower limit; let through, it
// would turn hunger and thirst into NaN.
TEST(DrainVitals, HeatAndDayLengthScaleTheDrain)
{
    struct Case {
        const char* name;
        float dayMinutes;
        float temperature;
        double day;         // seconds the drain is measured against
        double heatFactor;  // of thirst only
    };
    const Case cases[] = {
        {"20 degrees", 48.0f, 20.0f, 2880.0, 1.0},
        {"25 degrees", 48.0f, 25.0f, 2880.0, 1.0},
        {"35 degrees", 48.0f, 35.0f, 2880.0, 1.25},
        {"45 degrees", 48.0f, 45.0f, 2880.0, 1.5},
        {"60 degrees", 48.0f, 60.0f, 2880.0, 1.5},
        {"5-minute day acts as 10", 5.0f, 20.0f, 600.0, 1.0},
        {"200-minute day acts as 96", 200.0f, 20.0f, 5760.0, 1.0},
        {"NaN day acts as 10", nan, 20.0f, 600.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.dayMinutes = c.dayMinutes;
        world.drainVitals(PlayerInput{}, 20.0f, c.temperature);
        EXPECT_NEAR(world.hunger, 100.0 - 50.0 * 20.0 / c.day, 1e-4);
        EXPECT_NEAR(world.thirst, 100.0 - 100.0 * 20.0 / c.day * c.heatFactor, 1e-4);
    }
}

// The losses add up: in 10 s hunger at 0 takes 0.8 and thirst at 0 takes 2.2, together 3.0.
// Recovery gives 1.5 in the same time but asks for well-filled needs, low heat stress and some
// health left. Between the two lies a band where health holds, as at hunger 59.9. Hunger or heat
// that is switched off neither harms nor blocks.
TEST(DrainVitals, HealthFallsWhenStarvedAndReturnsOnlyWhenFed)
{
    struct Case {
        const char* name;
        float hunger;
        float thirst;
        float health;
        bool hungerEnabled;
        int32_t heatSeverity;
        float heatStress;
        float expectedHealth;  // after 10 s
    };
    const Case cases[] = {
        {"hunger and thirst at 0", 0.0f, 0.0f, 50.0f, true, 2, 0.0f, 47.0f},
        {"hunger at 0", 0.0f, 100.0f, 50.0f, true, 2, 0.0f, 49.2f},
        {"thirst at 0", 100.0f, 0.0f, 50.0f, true, 2, 0.0f, 47.8f},
        {"never below 0", 0.0f, 0.0f, 1.0f, true, 2, 0.0f, 0.0f},
        {"fed and watered", 100.0f, 100.0f, 50.0f, true, 2, 0.0f, 51.5f},
        {"never above 100", 100.0f, 100.0f, 99.0f, true, 2, 0.0f, 100.0f},
        {"hunger 59.9 holds", 59.9f, 100.0f, 50.0f, true, 2, 0.0f, 50.0f},
        {"health 0 is not regained", 100.0f, 100.0f, 0.0f, true, 2, 0.0f, 0.0f},
        {"heat stress 60 blocks", 100.0f, 100.0f, 50.0f, true, 2, 60.0f, 50.0f},
        {"heat stress ignored when heat is off", 100.0f, 100.0f, 50.0f, true, 0, 90.0f, 51.5f},
        {"disabled hunger at 0 does not block", 0.0f, 100.0f, 50.0f, false, 2, 0.0f, 51.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.hunger = c.hunger;
        world.thirst = c.thirst;
        world.health = c.health;
        world.hungerEnabled = c.hungerEnabled;
        world.heatSeverity = c.heatSeverity;
        world.heatStress = c.heatStress;
        world.drainVitals(PlayerInput{}, 10.0f, 20.0f);
        EXPECT_NEAR(world.health, c.expectedHealth, 1e-4);
    }
}

// Thirst stays at 0 yet does no harm while it is switched off, so 100 s of recovery at 0.15 a
// second bring health from 40 to 55. Running in 45-degree heat would make any leftover drain
// large. The needs are compared exactly, because no arithmetic should touch them.
TEST(DrainVitals, DisabledNeedsNeverDrain)
{
    World world;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.hunger = 30.0f;
    world.thirst = 0.0f;
    world.health = 40.0f;
    world.drainVitals(moving(1.0f, 0.0f, true), 100.0f, 45.0f);
    EXPECT_EQ(world.hunger, 30.0f);
    EXPECT_EQ(world.thirst, 0.0f);
    EXPECT_NEAR(world.health, 55.0f, 1e-4);
}

TEST(DrainVitals, UnusableStepChangesNothing)
{
    for (const float dt : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(dt);
        World world;
        world.hunger = 0.0f;
        const World before = world;
        world.drainVitals(PlayerInput{}, dt, 20.0f);
        world.advanceVitals(PlayerInput{}, dt);
        EXPECT_TRUE(world == before);
    }
}

TEST(AdvanceVitals, DrainsAtTheAmbientTemperature)
{
    World hot = lowRoofWorld();
    hot.playerPosition.x += 6.0;  // out from under the roof
    hot.timeOfDay = 12.0f;
    // Above 25 degrees the temperature changes thirst, so this guards the comparison below: in a
    // cool world a wrong temperature could give the same result.
    ASSERT_GT(hot.ambientTemperature(), 30.0f);
    World expected = hot;
    hot.advanceVitals(PlayerInput{}, 60.0f);
    expected.drainVitals(PlayerInput{}, 60.0f, expected.ambientTemperature());
    EXPECT_TRUE(hot == expected);
    // At rest in the cool 60 s cost 100 x 60 / 2880 = 2.083 thirst, so a loss of more than 2.1
    // shows the heat at work.
    EXPECT_LT(hot.thirst, 100.0f - 2.1f);  // faster than at rest in the cool

    // Without thirst the temperature does not matter: drained as at 0 degrees.
    World noThirst = lowRoofWorld();
    noThirst.timeOfDay = 12.0f;
    noThirst.thirstEnabled = false;
    World cool = noThirst;
    noThirst.advanceVitals(PlayerInput{}, 60.0f);
    cool.drainVitals(PlayerInput{}, 60.0f, 0.0f);
    EXPECT_TRUE(noThirst == cool);
}

TEST(EatCarried, RefusesAndChangesNothing)
{
    using namespace vitals;
    struct Case {
        const char* name;
        std::function<void(World&)> setUp;
        int32_t source;
        int32_t id;
        const char* sentence;
    };
    // Slot 7 is one past the last of the seven, and a can in a tool slot is refused although it is
    // food. Being full starts a little below 100: at 99.99 the can is kept rather than wasted.
    const Case cases[] = {
        {"unknown source", nullptr, 1, cansEntry, "Choose carried food or water."},
        {"missing pack entry", nullptr, eatFromPack, 99, "Choose carried food or water."},
        {"food in a tool slot", [](World& w) { w.hotbar[toolSlot] = w.hotbar[canSlot]; }, eatFromHotbar, toolSlot,
          "Choose carried food or water."},
        {"slot beyond the hotbar", nullptr, eatFromHotbar, 7, "Choose carried food or water."},
        {"not food", nullptr, eatFromPack, hardwareEntry, "Choose carried food or water."},
        {"empty slot", [](World& w) { w.hotbar[canSlot] = ItemRecord{}; }, eatFromHotbar, canSlot,
         "Choose carried food or water."},
        {"invalid record", [](World& w) { w.hotbar[canSlot].condition = 150.0f; }, eatFromHotbar, canSlot,
         "Choose carried food or water."},
        {"already full", [](World& w) { w.hunger = 99.99f; }, eatFromPack, cansEntry, "You are already full."},
        {"pack no longer usable",
         [](World& w) {
             // The can itself is still found and is still food, but the twin on its cell breaks
             // the pack's layout. The refusal has its own sentence, and hunger must not have been
             // raised by then.
             InventoryEntry twin = *packEntry(w, cansEntry);
             twin.id = w.pack.nextEntryId++;
             w.pack.entries.push_back(twin);  // two stacks on one cell
         },
         eatFromPack, cansEntry, "That item is no longer available."},
        {"already hydrated", [](World& w) { w.thirst = 99.99f; }, eatFromHotbar, bottleSlot,
         "You are already fully hydrated."},
        {"empty bottle", nullptr, eatFromHotbar, emptyBottleSlot, "The container is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = pantryWorld();
        if (c.setUp) {
            c.setUp(world);
        }
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.eatCarried(c.source, c.id, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// A can restores 30 and a tomato 12, cut off at 100: from 95 the can adds just 5, yet the whole
// can is used up.
TEST(EatCarried, EatsOneItemUpToFull)
{
    using namespace vitals;
    struct Case {
        const char* name;
        float hunger;
        int32_t source;
        int32_t id;
        float expectedHunger;
    };
    const Case cases[] = {
        {"can from the pack", 50.0f, eatFromPack, cansEntry, 80.0f},
        {"can at 95 stops at 100", 95.0f, eatFromPack, cansEntry, 100.0f},
        {"tomato", 50.0f, eatFromPack, tomatoEntry, 62.0f},
        {"held can", 50.0f, eatFromHotbar, canSlot, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = pantryWorld();
        world.hunger = c.hunger;
        World expected = world;
        std::string message = "stale";
        ASSERT_TRUE(world.eatCarried(c.source, c.id, message));
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(world.hunger, c.expectedHunger);
        // Exactly one item is gone; nothing else changed.
        if (c.source == eatFromHotbar) {
            // A held can leaves a blank record in its slot. In the pack the expected world gives
            // up one item through takeItems, so a stack keeps its remainder.
            expected.hotbar[static_cast<std::size_t>(c.id)] = ItemRecord{};
        } else {
            ItemRecord taken;
            ASSERT_TRUE(expected.pack.takeItems(c.id, 1, taken));
        }
        expected.hunger = c.expectedHunger;
        EXPECT_TRUE(world == expected);
    }
}

TEST(EatCarried, DrinksFromCarriedBottles)
{
    using namespace vitals;
    World held = pantryWorld();
    std::string message;
    ASSERT_TRUE(held.eatCarried(eatFromHotbar, bottleSlot, message)) << message;
    EXPECT_FLOAT_EQ(held.thirst, 85.0f);
    // Drinking empties the bottle but must not use it up: the slot keeps a water bottle with no
    // liquid in it.
    EXPECT_EQ(held.hotbar[bottleSlot].kind, kindValue(ItemKind::WaterBottle));
    EXPECT_EQ(mixtureVolume(itemFluidMixture(held.hotbar[bottleSlot])), 0.0f);

    World packed = pantryWorld();
    ASSERT_TRUE(packed.eatCarried(eatFromPack, bottleEntry, message)) << message;
    EXPECT_FLOAT_EQ(packed.thirst, 85.0f);
    EXPECT_EQ(packed.hunger, 50.0f);
}

TEST(DrinkFrom, ReachesStoragesWithinSixMetres)
{
    const LiquidEndpoint bottle = endpoint(endpointStorageEntry, vitals::chestBottle, vitals::chest);
    World near = chestWorld(5.9);
    std::string message;
    ASSERT_TRUE(near.drinkFrom(message, bottle)) << message;
    EXPECT_FLOAT_EQ(near.thirst, 85.0f);

    struct Case {
        const char* name;
        double distance;
        LiquidEndpoint vessel;
        const char* sentence;
    };
    const Case cases[] = {
        {"beyond 6 m", 6.1, bottle, "Move closer to that storage."},
        {"no such storage", 1.0, endpoint(endpointStorageEntry, vitals::chestBottle, 7),
         "That storage is no longer available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = chestWorld(c.distance);
        const World before = world;
        EXPECT_FALSE(world.drinkFrom(message, c.vessel));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// Reach to a placed part asks for a clear line as well as nearness. An id that names no part and a
// part that is no vessel, such as the wall, get the same sentence.
TEST(DrinkFrom, ReachesPlacedVesselsInClearSight)
{
    const LiquidEndpoint tank = endpoint(endpointPlacedPart, pour::tank);
    World open = wateredTankWorld(false);
    std::string message;
    ASSERT_TRUE(open.drinkFrom(message, tank)) << message;
    EXPECT_FLOAT_EQ(open.thirst, 85.0f);
    EXPECT_FLOAT_EQ(open.findPart(pour::tank)->contents.water, 19.5f);

    struct Case {
        const char* name;
        bool blocked;
        double stepBack;  // metres the player moves away from the tank
        float thirst;
        LiquidEndpoint vessel;
        const char* sentence;
    };
    const Case cases[] = {
        {"line blocked", true, 0.0, 50.0f, tank, "Move closer to the visible side of that vessel."},
        {"beyond 4.5 m", false, 4.0, 50.0f, tank, "Move closer to the visible side of that vessel."},
        {"vessel gone", false, 0.0, 50.0f, endpoint(endpointPlacedPart, 77), "That vessel is no longer available."},
        {"not a vessel", true, 0.0, 50.0f, endpoint(endpointPlacedPart, pour::wall),
         "That vessel is no longer available."},
        {"already hydrated", false, 0.0, 99.99f, tank, "You are already fully hydrated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = wateredTankWorld(c.blocked);
        world.thirst = c.thirst;
        // Moves the player and not the tank, so the step of 4 m takes the tank out of the 4.5 m
        // reach with nothing put in the way.
        world.playerPosition.z += c.stepBack;
        const World before = world;
        EXPECT_FALSE(world.drinkFrom(message, c.vessel));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(DrinkFrom, ReachesVesselsLyingInTheWorld)
{
    LiquidEndpoint can;
    can.kind = endpointWorldItem;
    // A world item is named by one 64-bit number: a tag for dropped items in the bits from
    // identityTagShift up and the item's own id below. The id is widened first so that both halves
    // have the same width.
    can.worldItemId = (droppedItemTag << identityTagShift) | static_cast<uint64_t>(pour::droppedCan);
    World lying = pourWorld();
    lying.thirst = 50.0f;
    // The first number is the water. A drink takes 0.5 of it and adds 35 thirst, so 3.0 becomes
    // 2.5 and 50 becomes 85.
    lying.looseItems.front().item.contents = FluidMixture{3.0f, 0.0f, 0.0f, 0.0f, true};
    std::string message;
    World drinking = lying;
    ASSERT_TRUE(drinking.drinkFrom(message, can)) << message;
    EXPECT_FLOAT_EQ(drinking.thirst, 85.0f);
    EXPECT_FLOAT_EQ(drinking.looseItems.front().item.contents.water, 2.5f);

    World far = lying;
    far.playerPosition.z += 5.0;
    const World before = far;
    EXPECT_FALSE(far.drinkFrom(message, can));
    EXPECT_EQ(message, "Move closer to the visible side of that vessel.");
    EXPECT_TRUE(far == before);
}

TEST(DrinkFrom, RemoteFillerNeedsTheSameReach)
{
    // The tank behind a filler is drunk from at the filler, never from afar.
    LiquidEndpoint filler;
    filler.kind = endpointRemoteFiller;
    filler.id = fuelrig::filler;
    World world = fillerWorld();
    world.thirst = 50.0f;
    world.findPart(fuelrig::tank)->contents = FluidMixture{30.0f, 0.0f, 0.0f, 0.0f, true};
    std::string message;
    World near = world;
    ASSERT_TRUE(near.drinkFrom(message, filler)) << message;
    EXPECT_FLOAT_EQ(near.thirst, 85.0f);

    world.playerPosition.x += 20.0;
    const World before = world;
    EXPECT_FALSE(world.drinkFrom(message, filler));
    EXPECT_EQ(message, "Move closer to the visible side of that vessel.");
    EXPECT_TRUE(world == before);
}

// Without a sun there is nothing to shade from, so the same roof answers false at night. 06:00
// sharp still counts as night. Shade is judged towards the sun, not simply straight above the
// player.
TEST(HasOverheadCover, RoofShadesOnlyWhileTheSunIsUp)
{
    struct Case {
        const char* name;
        float hour;
        double aside;  // metres the player stands off the roof along x
        bool covered;
    };
    const Case cases[] = {
        {"noon under the roof", 12.0f, 0.0, true},
        {"morning under the roof", 9.0f, 0.0, true},
        {"noon beside the roof", 12.0f, 5.0, false},
        {"06:00", 6.0f, 0.0, false},
        {"before dawn", 5.0f, 0.0, false},
        {"after 18:00", 18.5f, 0.0, false},
        {"midnight", 0.0f, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = lowRoofWorld();
        world.timeOfDay = c.hour;
        world.playerPosition.x += c.aside;
        EXPECT_EQ(world.hasOverheadCover(), c.covered);
    }
}

TEST(HasOverheadCover, FollowsThePartsPose)
{
    // The same roof on a build whose frame carries it 5 m aside no longer shades.
    World world = lowRoofWorld();
    world.timeOfDay = 12.0f;
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = {5.0, 0.0, 0.0};
    world.assemblies.push_back(build);
    // The part's position is now read in the build's frame, so the roof moves 5 m although its own
    // position is unchanged. Moving the build back to the origin must bring the shade back, which
    // a pose kept from the first question would miss.
    world.parts.front().assemblyId = build.id;
    EXPECT_FALSE(world.hasOverheadCover());
    world.assemblies.front().position = {0.0, 0.0, 0.0};
    EXPECT_TRUE(world.hasOverheadCover());
}

TEST(HasOverheadCover, LooksFromTheSeatWhileSeated)
{
    World world = seatsWorld();
    world.timeOfDay = 12.0f;
    world.inDriverSeat = true;
    world.seatAssemblyId = seatrig::car;
    world.seatPartId = seatrig::driverSeat;
    world.seatSlot = 0;
    const SeatPose seat = world.seatPose(seatrig::car, seatrig::driverSeat, 0);
    ASSERT_TRUE(seat.valid);
    Part roof;
    roof.id = world.nextPartId++;
    roof.kind = kindValue(PartKind::WeatheredPlank);
    // Centred 1 m above the eye and 2 m wide. The noon ray goes 0.9016 up for 0.4328 across, so at
    // that height it is about 0.48 m aside, still under the roof's half width of 1 m.
    roof.position = seat.eyePoint + Vec3{0.0, 1.0, 0.0};
    roof.size = {2.0, 0.05, 2.0};
    world.parts.push_back(roof);
    world.playerPosition = seat.eyePoint + Vec3{20.0, -1.0, 0.0};  // feet left behind
    EXPECT_TRUE(world.hasOverheadCover());
    // With the flag cleared the look starts from the feet left 20 m away, out of this roof's
    // shade, so the same world answers the other way.
    world.inDriverSeat = false;
    EXPECT_FALSE(world.hasOverheadCover());
}

TEST(HasOverheadCover, ScatteredAnswersStayAsTheyWere)
{
    // Roofs of many sizes and turns, a folded soft top and a part whose turn is not a
    // number, seen from eyes scattered around and under them through the day, with the
    // poses and shapes kept between queries. The digest of the answers was taken from
    // fresh poses and shapes; a failure prints the new one.
    World world = lowRoofWorld();
    const Part roof = world.parts.front();
    uint64_t state = 99;
    const auto next = [&state](double low, double high) {
        // A linear congruential generator on 64 bits, wrapping by unsigned overflow. The top 53
        // bits times 2^-53 give a double in [0, 1), which is then stretched to the range. The
        // draws do not depend on the standard library, whose distributions may differ between
        // implementations.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    for (int i = 0; i < 60; ++i) {
        Part part = roof;
        part.id = world.nextPartId++;
        // Braces make the draws run from left to right; in a call with parentheses the order would
        // be free, and another order means another scene and another digest.
        part.position = roof.position + Vec3{next(-12.0, 12.0), next(-1.0, 6.0), next(-12.0, 12.0)};
        part.size = {next(0.05, 4.0), next(0.02, 1.0), next(0.05, 4.0)};
        part.yaw = static_cast<float>(next(-3.0, 3.0));
        part.pitch = static_cast<float>(next(-0.6, 0.6));
        part.roll = static_cast<float>(next(-0.6, 0.6));
        world.parts.push_back(part);
    }
    Part top = roof;
    top.id = world.nextPartId++;
    top.kind = kindValue(PartKind::RoadsterSoftTop);
    top.size = {};
    top.position = roof.position + Vec3{3.0, 0.5, -2.0};
    top.openAnimation = 0.4f;
    world.parts.push_back(top);
    const Vec3 feet = world.playerPosition;

    uint64_t digest = 0x6a09e667f3bcc909ULL;
    int covered = 0;
    for (int i = 0; i < 3000; ++i) {
        world.timeOfDay = static_cast<float>(next(6.5, 17.5));
        world.playerPosition = feet + Vec3{next(-14.0, 14.0), next(-1.0, 2.0), next(-14.0, 14.0)};
        // Added for the last 100 questions alone, so the first 2900 answers are given without it.
        // It stands far off, and the digest also covers the answers given while its NaN pose is
        // among the others.
        if (i == 2900) {
            // A part whose turn is not a number: its pose is not a number either.
            Part broken = roof;
            broken.id = world.nextPartId++;
            broken.yaw = std::numeric_limits<float>::quiet_NaN();
            broken.position = roof.position + Vec3{-30.0, 0.0, 30.0};
            world.parts.push_back(broken);
        }
        const bool answer = world.hasOverheadCover();
        covered += answer ? 1 : 0;
        // Mixes each answer in according to its place: one of two constants is folded in,
        // multiplied and shifted down. A single flipped answer, or two in swapped order, is thus
        // bound to show in practice.
        digest = (digest ^ (answer ? 0x9e3779b97f4a7c15ULL : 0x632be59bd9b4e019ULL)) * 0xff51afd7ed558ccdULL;
        digest ^= digest >> 31;
    }
    // Both answers have to be common among the 3000, or a digest of nearly equal answers would
    // prove little.
    EXPECT_GT(covered, 300);
    EXPECT_LT(covered, 2700);
    std::printf("shade digest %016llx (%d)\n", static_cast<unsigned long long>(digest), covered);
    EXPECT_EQ(digest, 0x98a52e93bf7bb3edULL);
}

// A shade scene: a plain roof, a turned roof and a soft top on a build, and a panel
// on the jeep, and a block.
World shadeScene()
{
    // Later edits address these parts by index in the order of the pushes: 0 the plain roof, 1 the
    // turned roof, 2 the soft top, 3 the jeep's panel, 4 the block. Inserting a part changes what
    // those edits hit.
    World world = lowRoofWorld();
    const Part roof = world.parts.front();
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = roof.position + Vec3{4.0, 0.0, -3.0};
    build.yaw = 0.6f;
    world.assemblies.push_back(build);
    Part turned = roof;
    turned.id = world.nextPartId++;
    turned.assemblyId = build.id;
    turned.position = {0.0, 0.8, 0.0};
    turned.size = {2.0, 0.08, 1.2};
    turned.pitch = 0.3f;
    world.parts.push_back(turned);
    Part top = roof;
    top.id = world.nextPartId++;
    top.kind = kindValue(PartKind::RoadsterSoftTop);
    top.assemblyId = build.id;
    top.size = {};
    top.position = {-1.5, 0.2, 2.5};
    top.openAnimation = 0.2f;
    world.parts.push_back(top);
    world.jeepPresent = true;
    world.jeepPosition = roof.position + Vec3{-5.0, -1.2, 2.0};
    Part panel = roof;
    panel.id = world.nextPartId++;
    panel.onJeep = true;
    panel.position = {0.0, 1.6, 0.0};
    panel.size = {1.4, 0.05, 2.2};
    world.parts.push_back(panel);
    // A block whose corner the noon ray can graze square to the line from its centre:
    // half extents 0.2 and 0.41667 against the ray's 0.9016 up and 0.4328 across.
    Part block = roof;
    block.id = world.nextPartId++;
    block.position = roof.position + Vec3{-3.0, 1.0, -4.0};
    // 0.2 x 0.9016 and 0.41667 x 0.4328 both come to about 0.1803, so with opposite signs they
    // cancel and the ray is square to the line. It then passes the centre at the corner's own
    // distance, the tightest case for ruling a box out by distance.
    block.size = {2.0, 0.4, 0.83333};
    world.parts.push_back(block);
    return world;
}

struct ShadeProbe {
    float hour;
    Vec3 feet;
};

// Eyes sighting the sun past every corner of every plain part box, exactly and a
// hair to either side, near and far; eyes scattered about; one far off and one not a
// number.
std::vector<ShadeProbe> shadeProbes(const World& world)
{
    const double eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(world.character.posture));
    const std::vector<PartPose> poses = world.computePartPoses();
    std::vector<ShadeProbe> probes;
    for (const float hour : {6.02f, 9.0f, 12.0f, 15.5f, 17.97f}) {
        Vec3 sun;
        if (!overheadSunDirection(hour, sun)) {
            ADD_FAILURE() << "no sun at " << hour;
            continue;
        }
        for (std::size_t i = 0; i < world.parts.size(); ++i) {
            if (world.parts[i].kind == kindValue(PartKind::RoadsterSoftTop)) {
                continue;
            }
            const Vec3 half = partSize(world.parts[i]) * 0.5;
            const PartPose& pose = poses[i];
            // Bits 0, 1 and 2 of the number pick the sign on x, y and z: corner 5 is +x, -y, +z.
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 at = pose.origin + pose.xAxis * (corner & 1 ? half.x : -half.x) +
                                pose.yAxis * (corner & 2 ? half.y : -half.y) +
                                pose.zAxis * (corner & 4 ? half.z : -half.z);
                for (const double along : {0.002, 0.6, 40.0, 120.0}) {
                    for (const double aside : {0.0, 1e-9, -1e-9, 1e-6, -1e-6, 2e-3, -2e-3}) {
                        // Going back along the sun's direction puts the corner on the line from
                        // the eye to the sun. The offset then shifts the eye along one ground
                        // diagonal for half the corners and along the other for the rest, which
                        // makes 4 x 7 = 28 probes a corner.
                        const Vec3 eye = at - sun * along + Vec3{aside, 0.0, corner & 1 ? aside : -aside};
                        probes.push_back({hour, eye - Vec3{0.0, eyeHeight, 0.0}});
                    }
                }
                // At noon the ray is within 1e-6 of parallel to world x, so an
                // unturned box takes it in along its whole length from an eye on its
                // x face while it drifts out past that face: it meets the box up to
                // 1.5e-5 m outside. Eyes on the face far down the ray, just inside
                // the corner on the other two axes.
                if (hour == 12.0f && pose.xAxis == Vec3{1.0, 0.0, 0.0} && pose.yAxis == Vec3{0.0, 1.0, 0.0}) {
                    for (const double inside : {1e-9, 1e-7, 1e-6}) {
                        // Even a tiny drift adds up over 400 m, so x is put back on the face
                        // afterwards. The inside step then goes towards the middle of the box:
                        // down from an upper corner, up from a lower one.
                        Vec3 eye = at - sun * 400.0;
                        eye.x = at.x;
                        eye.y += corner & 2 ? -inside : inside;
                        eye.z += corner & 4 ? -inside : inside;
                        probes.push_back({hour, eye - Vec3{0.0, eyeHeight, 0.0}});
                    }
                }
            }
        }
    }
    uint64_t state = 5;
    const auto next = [&state](double low, double high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    const Vec3 feet = world.playerPosition;
    for (int i = 0; i < 400; ++i) {
        const float hour = static_cast<float>(next(6.0, 18.0));
        probes.push_back({hour, feet + Vec3{next(-9.0, 9.0), next(-2.0, 2.5), next(-9.0, 9.0)}});
    }
    // An eye very far off and a NaN eye: whatever the answer is, the kept and the fresh look must
    // agree on it.
    probes.push_back({12.0f, feet + Vec3{1.0e5, 0.0, -2.0e5}});
    probes.push_back({12.0f, Vec3{std::numeric_limits<double>::quiet_NaN(), feet.y, feet.z}});
    return probes;
}

TEST(HasOverheadCover, KeptShadeBoxesAnswerAsAFreshLook)
{
    // The shade boxes are kept between queries and most are ruled out by distance from
    // the ray; every answer must be that of fresh poses with every box tried, before and
    // after each edit that moves, reshapes, adds or removes a box. Each edit changes
    // some answers, so boxes kept from before it would show.
    World world = shadeScene();
    const std::vector<ShadeProbe> probes = shadeProbes(world);
    int covered = 0;
    // Asks both ways for each probe and stops at the first disagreement, so one stale box does not
    // fill the log. The list it then returns is short and cannot equal a full one.
    const auto answers = [&](World& w, const char* stage) {
        std::vector<bool> out;
        for (const ShadeProbe& probe : probes) {
            w.timeOfDay = probe.hour;
            w.playerPosition = probe.feet;
            const bool kept = w.hasOverheadCover();
            const bool fresh = overheadCoverAfresh(w);
            if (kept != fresh) {
                ADD_FAILURE() << stage << ": hour " << probe.hour << " feet " << probe.feet.x << " "
                              << probe.feet.y << " " << probe.feet.z << " kept " << kept;
                return out;
            }
            covered += kept ? 1 : 0;
            out.push_back(kept);
        }
        return out;
    };
    // Has to run before the edits, since these questions are what leaves boxes behind for the
    // edits to put out of date.
    std::vector<bool> before = answers(world, "as built");
    const int32_t buildId = world.assemblies.front().id;
    const Vec3 roofAt = world.parts[0].position;
    // The edits pile up on one world. By the time the roof becomes a soft top it has been moved
    // and resized, and it joins the build, where its position is read in another frame. pop_back
    // drops the block, the last part pushed, and the next edit adds a copy of the turned roof
    // outside any build.
    const std::pair<const char*, std::function<void(World&)>> edits[] = {
        {"roof moved", [](World& w) { w.parts[0].position.x += 0.5; }},
        {"roof resized", [](World& w) { w.parts[0].size = {2.0, 0.4, 3.5}; }},
        {"build moved", [](World& w) { w.assemblies.front().position.z += 0.7; }},
        {"build turned", [](World& w) { w.assemblies.front().yaw += 0.4f; }},
        {"soft top folded", [](World& w) { w.parts[2].openAnimation = 0.9f; }},
        {"jeep moved", [](World& w) { w.jeepPosition.x += 0.6; }},
        {"roof became a soft top", [&](World& w) {
             w.parts[0].kind = kindValue(PartKind::RoadsterSoftTop);
             w.parts[0].assemblyId = buildId;
             w.parts[0].position = {1.0, 1.0, -1.0};
         }},
        {"panel removed", [](World& w) { w.parts.pop_back(); }},
        {"panel added", [&](World& w) {
             Part panel = w.parts[1];
             panel.id = w.nextPartId++;
             panel.assemblyId = 0;
             panel.position = roofAt + Vec3{0.0, 0.6, 0.0};
             w.parts.push_back(panel);
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit(world);
        const std::vector<bool> after = answers(world, name);
        // An edit that changed no answer could not expose boxes kept from before it.
        EXPECT_NE(after, before);
        before = after;
    }
    // Parts reordered, and another World asked in between: the same answers again.
    std::swap(world.parts[0], world.parts[2]);
    EXPECT_EQ(answers(world, "reordered"), before);
    // Two worlds asked in turn show whether something kept for one leaks into the answers for the
    // other. The first check below makes sure that their answers differ, without which a leak
    // could not be seen.
    World other = shadeScene();
    const std::vector<bool> first = answers(other, "other world");
    EXPECT_NE(first, before);
    EXPECT_EQ(answers(world, "back to the first world"), before);
    EXPECT_EQ(answers(other, "back to the other world"), first);
    EXPECT_GT(covered, 2000);
    std::printf("shade probes: %zu per round, %d covered\n", probes.size(), covered);
}

TEST(HasOverheadCover, KeptAnswersFollowTheSunAndCreepingParts)
{
    // Eyes at the corners of every plain box, asked again and again as the sun drifts a
    // few micro-radians a step while the jeep creeps, a roof is nudged and a part is
    // added: the answers flip as the ray crosses the corners, and each must be that of
    // fresh poses. Eyes go in batches of eight, as players do, so kept answers per eye
    // are reused; one batch of twenty asks more eyes than are kept.
    const World scene = shadeScene();
    const double eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(scene.character.posture));
    const std::vector<PartPose> poses = scene.computePartPoses();
    struct Eye {
        float hour;
        Vec3 feet;
    };
    std::vector<Eye> eyes;
    for (const float hour : {9.0f, 12.0f, 15.5f}) {
        Vec3 sun;
        ASSERT_TRUE(overheadSunDirection(hour, sun));
        for (std::size_t i = 0; i < scene.parts.size(); ++i) {
            if (scene.parts[i].kind == kindValue(PartKind::RoadsterSoftTop)) {
                continue;
            }
            const Vec3 half = partSize(scene.parts[i]) * 0.5;
            const PartPose& pose = poses[i];
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 at = pose.origin + pose.xAxis * (corner & 1 ? half.x : -half.x) +
                                pose.yAxis * (corner & 2 ? half.y : -half.y) +
                                pose.zAxis * (corner & 4 ? half.z : -half.z);
                for (const double along : {0.6, 40.0}) {
                    eyes.push_back({hour, at - sun * along - Vec3{0.0, eyeHeight, 0.0}});
                }
            }
        }
    }
    constexpr int steps = 120;
    constexpr float hourStep = 8e-5f;  // the sun moves about 2e-5 a step
    int flips = 0;
    int covered = 0;
    for (std::size_t first = 0; first < eyes.size();) {
        const std::size_t batch = first == 0 ? 20 : 8;
        const std::size_t last = std::min(eyes.size(), first + batch);
        World world = scene;
        // -1 stands for not asked yet, so an eye's first answer is not counted as a flip.
        std::vector<int> before(last - first, -1);
        for (int step = 0; step < steps; ++step) {
            world.jeepPosition.x += 1e-4;
            // The edits fall at steps 40 and 80, splitting the sweep into thirds: each state is
            // asked for 40 steps, so answers can be kept and reused before the next change.
            if (step == 40) {
                world.parts[0].position.y += 2e-3;
            }
            if (step == 80) {
                Part copy = world.parts[0];
                copy.id = world.nextPartId++;
                copy.position = copy.position + Vec3{0.01, 0.01, 0.01};
                world.parts.push_back(copy);
            }
            for (std::size_t e = first; e < last; ++e) {
                // Centres the sweep on the hour the eyes were aimed at: step 0 is 60 x 8e-5 =
                // 0.0048 hours before it and step 60 falls on it, so the ray crosses the corners
                // around the middle.
                world.timeOfDay = eyes[e].hour + static_cast<float>(step - steps / 2) * hourStep;
                world.playerPosition = eyes[e].feet;
                const bool kept = world.hasOverheadCover();
                const bool fresh = overheadCoverAfresh(world);
                ASSERT_EQ(kept, fresh) << "eye " << e << " step " << step;
                flips += before[e - first] >= 0 && before[e - first] != (kept ? 1 : 0) ? 1 : 0;
                covered += kept ? 1 : 0;
                before[e - first] = kept ? 1 : 0;
            }
        }
        first = last;
    }
    // Eyes scattered about the scene, eight at a time, each asked at hours across the
    // day, the sun jumping far past the drift a kept answer allows, and at each hour
    // again after each of these edits in turn: the jeep's panel carried metres across
    // the eyes' rays, the roof's size cleared (its kind's size holds) and its kind
    // changed to one of another size.
    const std::function<void(World&)> edits[] = {
        [](World&) {},
        [&](World& w) { w.jeepPosition = scene.jeepPosition + Vec3{2.0, 0.0, -1.5}; },
        [&](World& w) { w.jeepPosition = scene.jeepPosition + Vec3{-1.8, 0.3, 2.2}; },
        [](World& w) { w.parts[0].size = {}; },
        [](World& w) { w.parts[0].kind = kindValue(PartKind::CorrugatedMetalSheet); },
    };
    // The last edit must switch to a different kind, or nothing would change. It takes effect
    // because the edit before has cleared the size, so the kind's own size decides the box.
    ASSERT_EQ(scene.parts[0].kind, kindValue(PartKind::WeatheredPlank));
    World world = scene;
    uint64_t state = 11;
    const auto next = [&state](double low, double high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    int scatteredFlips = 0;
    for (int batch = 0; batch < 12; ++batch) {
        std::vector<Vec3> feet;
        for (int e = 0; e < 8; ++e) {
            feet.push_back(scene.playerPosition + Vec3{next(-6.0, 6.0), next(-1.5, 1.0), next(-6.0, 6.0)});
        }
        std::vector<int> before(feet.size(), -1);
        for (int hour = 0; hour < 40; ++hour) {
            // Undoes the edits of the previous hour. Within an hour they add up, so the size is
            // cleared while the jeep is still where the third edit put it. The first edit does
            // nothing and asks after the change of hour alone.
            world = scene;
            // Runs from 6.1 to 6.1 + 39 x 0.29 = 17.41, so the sun is up throughout. One step is
            // over 3600 times the hourStep used above.
            world.timeOfDay = 6.1f + 0.29f * static_cast<float>(hour);
            for (std::size_t edit = 0; edit < std::size(edits); ++edit) {
                edits[edit](world);
                for (std::size_t e = 0; e < feet.size(); ++e) {
                    world.playerPosition = feet[e];
                    const bool kept = world.hasOverheadCover();
                    ASSERT_EQ(kept, overheadCoverAfresh(world))
                        << "batch " << batch << " eye " << e << " hour " << hour << " edit " << edit;
                    scatteredFlips += before[e] >= 0 && before[e] != (kept ? 1 : 0) ? 1 : 0;
                    before[e] = kept ? 1 : 0;
                }
            }
        }
    }
    std::printf("eyes %zu, %d flips, %d covered; scattered %d flips\n", eyes.size(), flips, covered, scatteredFlips);
    // A sweep with few flips would compare mostly steady answers, so these floors make sure that
    // shade edges were really crossed.
    EXPECT_GT(flips, 100);
    EXPECT_GT(covered, 1000);
    EXPECT_GT(scatteredFlips, 20);
}

}  // namespace
}  // namespace korvale
