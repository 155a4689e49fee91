/*
 * Follows a collision from the velocity change it causes to the harm it does to a seated player.
 * One step runs in a fixed order: old impacts expire, new ones are recorded per vehicle, the crash
 * step turns them into events and damage, and the damage is applied to the player. The impact
 * records, the crash events and the next sequence number all live in the world and carry over from
 * step to step. A crash opens a time window for its vehicle, and later crashes inside it add only
 * the damage beyond the largest so far. Further tests cover removed vehicles, bad input and the
 * checking of stored events.
 */
#include "sim/mechanics/vehicle_impact.h"

#include <cstddef>
#include <limits>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "sim/vehicles/seat.h"
#include "tests/support/jeep_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(RecordVehicleImpact, SumsChangesAndKeepsThePeak)
{
    World world;
    // The call returns the speed of this one impact, here sqrt(9 + 16) = 5. Turning counts at 0.6
    // per rad/s, which gives the 6 on the next line.
    EXPECT_FLOAT_EQ(world.recordVehicleImpact(0, {3.0, 0.0, 4.0}, {}), 5.0f);
    EXPECT_FLOAT_EQ(world.recordVehicleImpact(0, {}, {0.0, 10.0, 0.0}), 6.0f);  // 10 rad/s alone
    EXPECT_FLOAT_EQ(world.recordVehicleImpact(0, {1.0, 0.0, 0.0}, {}), 1.0f);
    ASSERT_EQ(world.vehicleImpacts.size(), 1u);
    const VehicleImpact& jeep = world.vehicleImpacts.at(0);
    EXPECT_EQ(jeep.vehicleId, 0);
    EXPECT_EQ(jeep.linearChange, (Vec3{4.0, 0.0, 4.0}));
    EXPECT_EQ(jeep.angularChange, (Vec3{0.0, 10.0, 0.0}));
    // The peak is the largest single impact, not the latest (1) and not the length of the summed
    // change.
    EXPECT_FLOAT_EQ(jeep.peakSpeed, 6.0f);
    // Recording alone opens no window; that is left to the crash step.
    EXPECT_EQ(jeep.cooldown, 0.0f);

    // Records are kept per vehicle id. Build 7 was not added to this world, so recording does not
    // ask whether the vehicle exists.
    world.recordVehicleImpact(7, {0.0, 2.0, 0.0}, {});
    EXPECT_FLOAT_EQ(world.vehicleImpacts.at(7).peakSpeed, 2.0f);
    EXPECT_EQ(world.vehicleImpacts.at(7).vehicleId, 7);
}

TEST(RecordVehicleImpact, IgnoresNegativeIdsTinyAndNonFiniteChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int32_t vehicle;
        Vec3 dv;
        Vec3 dw;
    };
    const Case cases[] = {
        {"negative id", -1, {5.0, 0.0, 0.0}, {}},
        {"below 1e-7", 0, {5e-8, 0.0, 0.0}, {}},
        {"zero", 0, {}, {}},
        {"not a number", 0, {nan, 0.0, 0.0}, {}},
        {"infinite", 2, {}, {0.0, inf, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const World before = world;
        world.recordVehicleImpact(c.vehicle, c.dv, c.dw);
        // Not even an empty record may be left behind. A stored NaN would fail here as well,
        // because NaN does not equal itself.
        EXPECT_TRUE(world == before);
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

constexpr float substep = 1.0f / 60.0f;

// The jeep parked with the acting player in its driver seat, full health.
World seatedJeepWorld()
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    return world;
}

// One step of the crash pipeline with one impact of the jeep; whether it respawned.
bool crashStep(World& world, float dt, const Vec3& linearChange, const Vec3& angularChange = {})
{
    // Expiring has to come first: it clears the sums of the previous step and would wipe an impact
    // that was already recorded for this one.
    world.expireVehicleImpacts(dt);
    world.recordVehicleImpact(0, linearChange, angularChange);
    world.stepVehicleCrashes();
    return world.applySeatedCrashDamage();
}

TEST(CrashDamageForSpeed, GrowsWithTheSquareBetween10And28)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The damage is 100 * ((speed - 10) / 18) squared: 19 gives 0.5 squared, so 25, and 28 gives
    // the full 100. Faster speeds stay at 100, but infinity counts as bad input, like NaN, and
    // does no damage.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {10.0f, 0.0f}, {19.0f, 25.0f}, {28.0f, 100.0f}, {250.0f, 100.0f}, {nan, 0.0f}, {inf, 0.0f},
    };
    for (const auto& [speed, damage] : cases) {
        SCOPED_TRACE(speed);
        EXPECT_FLOAT_EQ(crashDamageForSpeed(speed), damage);
    }
}

TEST(StepVehicleCrashes, SingleImpactsOfTheSeatedJeep)
{
    struct Case {
        const char* name;
        Vec3 dv;
        Vec3 dw;
        std::size_t events;
        float eventSpeed;
        float health;
        bool respawned;
    };
    // The rows step through the limits. 1.4 m/s is too weak for an event, 9 m/s makes an event
    // without damage, and 19 m/s costs 25 health. 300 m/s is reported as 250 and kills, after
    // which the player respawns with full health.
    const Case cases[] = {
        {"1.4 m/s", {1.4, 0.0, 0.0}, {}, 0, 0.0f, 100.0f, false},
        {"9 m/s", {0.0, 0.0, 9.0}, {}, 1, 9.0f, 100.0f, false},
        {"19 m/s", {0.0, 19.0, 0.0}, {}, 1, 19.0f, 75.0f, false},
        {"angular 10 rad/s alone", {}, {10.0, 0.0, 0.0}, 1, 6.0f, 100.0f, false},
        {"300 m/s", {-300.0, 0.0, 0.0}, {}, 1, 250.0f, 100.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatedJeepWorld();
        EXPECT_EQ(crashStep(world, substep, c.dv, c.dw), c.respawned);
        ASSERT_EQ(world.crashEvents.size(), c.events);
        if (c.events == 1) {
            EXPECT_EQ(world.crashEvents[0].sequence, 1u);
            EXPECT_EQ(world.crashEvents[0].vehicleId, 0);
            EXPECT_EQ(world.crashEvents[0].age, 0.0f);
            EXPECT_FLOAT_EQ(world.crashEvents[0].speed, c.eventSpeed);
        }
        // Sequence numbers start at 1 and advance by one per event, so a weak impact uses none.
        EXPECT_EQ(world.nextCrashSequence, 1u + c.events);
        EXPECT_FLOAT_EQ(world.health, c.health);
        EXPECT_EQ(world.isPlayerSeated(), !c.respawned);
    }
}

TEST(StepVehicleCrashes, AWindowDealsTheDamageOfItsLargestCrashOnce)
{
    struct Case {
        const char* name;
        float gap;  // seconds from the first crash to the second
        float secondDamage;
    };
    // The window lasts 0.75 s. One step after the first crash it is still open, so the second
    // deals 100 - 25 = 75. After a full second it has closed and the second crash deals its whole
    // 100. Both are enough to kill at 75 health.
    const Case cases[] = {{"one step apart", substep, 75.0f}, {"one second apart", 1.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatedJeepWorld();
        EXPECT_FALSE(crashStep(world, substep, {19.0, 0.0, 0.0}));
        EXPECT_FLOAT_EQ(world.vehicleImpacts.at(0).tickDamage, 25.0f);
        EXPECT_FLOAT_EQ(world.health, 75.0f);
        EXPECT_TRUE(crashStep(world, c.gap, {28.0, 0.0, 0.0}));
        EXPECT_FLOAT_EQ(world.vehicleImpacts.at(0).tickDamage, c.secondDamage);
        EXPECT_FLOAT_EQ(world.vehicleImpacts.at(0).windowPeakSpeed, 28.0f);
        EXPECT_FLOAT_EQ(world.health, 100.0f);  // respawned
        EXPECT_FALSE(world.isPlayerSeated());
        // Unseated now: a further crash of the jeep does not reach the player.
        EXPECT_FALSE(crashStep(world, substep, {40.0, 0.0, 0.0}));
        EXPECT_FLOAT_EQ(world.health, 100.0f);
    }
}

TEST(StepVehicleCrashes, WindowClosesAfterItsTimeAndPeakRestarts)
{
    World world = seatedJeepWorld();
    crashStep(world, substep, {12.0, 0.0, 0.0});
    // The window is still at its full length because the expiry in this step ran before the crash
    // opened it.
    EXPECT_FLOAT_EQ(world.vehicleImpacts.at(0).cooldown, crashWindowSeconds);
    world.expireVehicleImpacts(0.5f);
    EXPECT_FLOAT_EQ(world.vehicleImpacts.at(0).cooldown, 0.25f);
    // Half a second later the window has 0.25 s left and keeps its peak, while the peak and the
    // sums of the single step are already cleared.
    EXPECT_FLOAT_EQ(world.vehicleImpacts.at(0).windowPeakSpeed, 12.0f);
    EXPECT_EQ(world.vehicleImpacts.at(0).peakSpeed, 0.0f);
    EXPECT_EQ(world.vehicleImpacts.at(0).linearChange, Vec3{});
    ASSERT_EQ(world.crashEvents.size(), 1u);
    EXPECT_FLOAT_EQ(world.crashEvents[0].age, 0.5f);
    // The remaining time reaches exactly zero, which must close the window and not leave it open
    // for another step.
    world.expireVehicleImpacts(0.25f);
    EXPECT_EQ(world.vehicleImpacts.at(0).cooldown, 0.0f);
    EXPECT_EQ(world.vehicleImpacts.at(0).windowPeakSpeed, 0.0f);
    EXPECT_TRUE(world.crashEvents.empty());  // aged 0.75 s
}

TEST(StepVehicleCrashes, SeveralImpactsOfOneStepAddUp)
{
    World world = seatedJeepWorld();
    world.expireVehicleImpacts(substep);
    world.recordVehicleImpact(0, {6.0, 0.0, 0.0}, {});
    world.recordVehicleImpact(0, {0.0, 0.0, 8.0}, {});  // together 10 m/s, each at most 8
    world.stepVehicleCrashes();
    ASSERT_EQ(world.crashEvents.size(), 1u);
    // The changes are added as vectors, sqrt(36 + 64) = 10. Taking the largest single impact would
    // give 8.
    EXPECT_FLOAT_EQ(world.crashEvents[0].speed, 10.0f);
}

TEST(StepVehicleCrashes, The65thEventDropsTheOldest)
{
    World world = seatedJeepWorld();
    for (int i = 0; i < 65; ++i) {
        // 65 steps of 1 ms take 0.065 s, far below the 0.75 s after which events expire, so just
        // the size limit can remove one. At 5 m/s there is no damage, so the player stays seated
        // and each step makes an event.
        crashStep(world, 0.001f, {5.0, 0.0, 0.0});
    }
    ASSERT_EQ(world.crashEvents.size(), maxCrashEvents);
    EXPECT_EQ(world.crashEvents.front().sequence, 2u);
    EXPECT_EQ(world.crashEvents.back().sequence, 65u);
    EXPECT_EQ(world.nextCrashSequence, 66u);
    EXPECT_TRUE(validateCrashEvents(world));
}

TEST(StepVehicleCrashes, AnEmptyVehicleOpensAWindowWithoutEvents)
{
    World world = parkedJeepWorld();
    EXPECT_FALSE(crashStep(world, substep, {19.0, 0.0, 0.0}));
    EXPECT_TRUE(world.crashEvents.empty());
    EXPECT_EQ(world.nextCrashSequence, 1u);
    // The window, its peak and the damage are worked out even with nobody aboard; only the event
    // and the loss of health need an occupant.
    const VehicleImpact& jeep = world.vehicleImpacts.at(0);
    EXPECT_FLOAT_EQ(jeep.cooldown, crashWindowSeconds);
    EXPECT_FLOAT_EQ(jeep.windowPeakSpeed, 19.0f);
    EXPECT_FLOAT_EQ(jeep.tickDamage, 25.0f);
    EXPECT_FLOAT_EQ(world.health, 100.0f);
}

TEST(StepVehicleCrashes, AnotherPlayersSeatMakesEventsToo)
{
    World world = parkedJeepWorld();
    Assembly build;
    build.id = 4;
    world.assemblies.push_back(build);
    // The second field is the vehicle, so build 4 is occupied and the jeep is empty. Both get the
    // same impact below, and build 4 alone makes an event.
    world.seatOccupants.push_back(SeatOccupancy{12, 4, 30, true});
    world.expireVehicleImpacts(substep);
    world.recordVehicleImpact(4, {0.0, 3.0, 0.0}, {});
    world.recordVehicleImpact(0, {0.0, 3.0, 0.0}, {});
    world.stepVehicleCrashes();
    ASSERT_EQ(world.crashEvents.size(), 1u);
    EXPECT_EQ(world.crashEvents[0].vehicleId, 4);
}

TEST(ApplySeatedCrashDamage, DeadOrUnhurtPlayersAreLeftAlone)
{
    World dead = seatedJeepWorld();
    // A dead player must not be respawned by a crash, so health stays at zero and the seat is
    // kept.
    dead.health = 0.0f;
    EXPECT_FALSE(crashStep(dead, substep, {40.0, 0.0, 0.0}));
    EXPECT_EQ(dead.health, 0.0f);
    EXPECT_TRUE(dead.isPlayerSeated());

    World other = seatedJeepWorld();
    other.expireVehicleImpacts(substep);
    // The player sits in the jeep, so a crash of vehicle 3 must not cost any health, however hard
    // it is.
    other.recordVehicleImpact(3, {40.0, 0.0, 0.0}, {});  // some other vehicle
    other.stepVehicleCrashes();
    EXPECT_FALSE(other.applySeatedCrashDamage());
    EXPECT_FLOAT_EQ(other.health, 100.0f);
}

TEST(ExpireVehicleImpacts, VanishedVehiclesLoseTheirRecords)
{
    World world = parkedJeepWorld();
    for (const int32_t id : {2, 3}) {
        Assembly build;
        build.id = id;
        world.assemblies.push_back(build);
        // Each build gets an occupant, and so does the jeep below, because without one the crash
        // would leave no event to lose.
        world.seatOccupants.push_back(SeatOccupancy{id, id, 40 + id, true});
    }
    world.seatOccupants.push_back(SeatOccupancy{9, 0, 0, true});
    world.expireVehicleImpacts(substep);
    for (const int32_t id : {0, 2, 3}) {
        world.recordVehicleImpact(id, {5.0, 0.0, 0.0}, {});
    }
    world.stepVehicleCrashes();
    ASSERT_EQ(world.crashEvents.size(), 3u);

    world.assemblies.erase(world.assemblies.begin());  // build 2
    world.jeepPresent = false;
    // A single short step expires nothing by age, so the records of build 2 and the jeep disappear
    // because their vehicles are gone. Build 3 keeps both its event and its open window.
    world.expireVehicleImpacts(substep);
    ASSERT_EQ(world.crashEvents.size(), 1u);
    EXPECT_EQ(world.crashEvents[0].vehicleId, 3);
    ASSERT_EQ(world.vehicleImpacts.size(), 1u);
    EXPECT_EQ(world.vehicleImpacts.begin()->first, 3);

    const World before = world;
    // A time step that is zero, negative or not a number must change nothing at all, neither ages
    // nor windows.
    for (const float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        world.expireVehicleImpacts(dt);
        EXPECT_TRUE(world == before);
    }
}

TEST(VehiclePositions, TheJeepAndTheFirstBuildOfEachId)
{
    World world = parkedJeepWorld();
    // Id 5 occurs twice, at x 1 and x 3; the earlier build in the list wins.
    for (const auto& [id, x] : {std::pair{5, 1.0}, std::pair{2, 2.0}, std::pair{5, 3.0}}) {
        Assembly build;
        build.id = id;
        build.position = {x, 0.0, 0.0};
        world.assemblies.push_back(build);
    }
    const std::map<int32_t, Vec3> expected{{0, world.jeepPosition}, {2, {2.0, 0.0, 0.0}}, {5, {1.0, 0.0, 0.0}}};
    EXPECT_EQ(world.vehiclePositions(), expected);
    world.jeepPresent = false;
    EXPECT_EQ(world.vehiclePositions().count(0), 0u);
}

TEST(ValidateCrashEvents, RefusesDamagedLists)
{
    auto valid = [] {
        World world;
        // A list at the edge of what is allowed: speeds of 1.5 and 250 are the limits themselves,
        // the sequence numbers may leave gaps, and the next one, 8, is just above the last.
        world.crashEvents = {{3, 0, 0.2f, 1.5f}, {7, 4, 0.0f, 250.0f}};
        world.nextCrashSequence = 8;
        return world;
    };
    EXPECT_TRUE(validateCrashEvents(valid()));
    EXPECT_TRUE(validateCrashEvents(World{}));
    struct Case {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, so each row can carry its
        // own change.
        void (*change)(World&);
    };
    const Case cases[] = {
        {"age 0.75", [](World& w) { w.crashEvents[0].age = 0.75f; }},
        {"negative age", [](World& w) { w.crashEvents[0].age = -0.01f; }},
        {"age not a number", [](World& w) { w.crashEvents[0].age = std::numeric_limits<float>::quiet_NaN(); }},
        {"speed 1.4", [](World& w) { w.crashEvents[0].speed = 1.4f; }},
        {"speed above 250", [](World& w) { w.crashEvents[1].speed = 250.1f; }},
        {"sequence equal to the next", [](World& w) { w.crashEvents[1].sequence = 8; }},
        {"sequences not rising", [](World& w) { w.crashEvents[1].sequence = 3; }},
        {"sequence 0", [](World& w) { w.crashEvents[0].sequence = 0; }},
        {"next sequence 0", [](World& w) { w.nextCrashSequence = 0; }},
        {"negative vehicle", [](World& w) { w.crashEvents[1].vehicleId = -1; }},
        {"65 events",
         [](World& w) {
             w.crashEvents.clear();
             for (uint64_t s = 1; s <= 65; ++s) {
                 w.crashEvents.push_back({s, 0, 0.0f, 2.0f});
             }
             // The next number is raised as well, so the list is valid in every respect but its
             // length.
             w.nextCrashSequence = 66;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh valid world, so a refusal comes from that one change.
        World world = valid();
        c.change(world);
        EXPECT_FALSE(validateCrashEvents(world));
    }
}

}  // namespace
}  // namespace korvale
