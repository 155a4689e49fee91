/*
 * Drives an engine from the start button to a dry tank: the fixed start roll, the fuel rate, the
 * horn, the checks before a start, and the time steps. The pure functions are pinned with known
 * numbers first, and the world tests then lean on them. startEngine is a toggle that begins
 * cranking or stops the engine, while stepEngine counts the crank timer down, settles the state,
 * burns fuel and moves rpm and horn. Both work on the VehicleControls of one vehicle, and
 * stateChanges grows by one with each change of state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/mechanical_link.h"

#include "sim/mechanics/engine.h"
#include "sim/mechanics/vehicle_controls.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace servicerig;

TEST(EngineStartRoll, IsFixedByVehicleAttemptAndSeed)
{
    // Known answers of the roll; any change here changes every world's start outcomes.
    struct Case { int32_t vehicle; uint32_t attempts; uint32_t seed; uint32_t roll; };
    // The first and fourth rows differ in the seed alone, so a roll that ignored the seed would
    // fail one of them. The negative vehicle id pins how the sign enters the mixing.
    const Case cases[] = {
        {0, 1, 1977, 16139627u},
        {1, 1, 1977, 14766152u},
        {2, 5, 1977, 8794341u},
        {0, 1, 42, 10566899u},
        {-1, 3, 7, 11298064u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        EXPECT_EQ(engineStartRoll(c.vehicle, c.attempts, c.seed), c.roll);
    }
    // The roll stays below 16777216, a range in which a float holds every whole number exactly, so
    // turning it into a fraction loses nothing.
    for (uint32_t attempt = 0; attempt < 1000; ++attempt) {
        EXPECT_LT(engineStartRoll(3, attempt, 1977), 1u << 24);
    }
}

TEST(EngineStartRoll, CatchesAsOftenAsTheChanceSays)
{
    // From condition 85 up a start is certain. The curve alone would reach 0.9 + 0.08 = 0.98
    // there, so the certainty needs its own rule. At 50 it gives about 0.9 * 0.428 + 0.08 = 0.465.
    EXPECT_EQ(engineCatchChance(85.0f), 1.0f);
    EXPECT_EQ(engineCatchChance(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(engineCatchChance(0.0f), 0.08f);
    EXPECT_FLOAT_EQ(engineCatchChance(50.0f), 0.9f * std::pow(50.0f / 85.0f, 1.6f) + 0.08f);

    int healthyCatches = 0;
    int wreckCatches = 0;
    for (uint32_t attempt = 1; attempt <= 10000; ++attempt) {
        healthyCatches += engineStartCatches(85.0f, 1, attempt, 1977) ? 1 : 0;
        wreckCatches += engineStartCatches(0.0f, 1, attempt, 1977) ? 1 : 0;
        // The same arguments must give the same answer, so the function may keep no state between
        // calls.
        EXPECT_EQ(engineStartCatches(40.0f, 1, attempt, 1977), engineStartCatches(40.0f, 1, attempt, 1977));
    }
    EXPECT_EQ(healthyCatches, 10000);
    // A wreck catches 8 percent of the time; 830 of these 10,000 fixed attempts.
    EXPECT_EQ(wreckCatches, 830);
}

TEST(EngineFuelRate, BurnsByFuelThrottleSpeedAndWear)
{
    struct Case { const char* name; int32_t fuel; int32_t engines; float throttle; float speed; float health; float rate; };
    // Gasoline burns 1.1 L an hour idling, plus 14 at full throttle, plus 0.25 per unit of speed:
    // 1.1 + 14 + 2.5 = 17.6. Diesel uses 2.2, 32 and 0.65: 2.2 + 16 + 13 = 31.2. At health 50 the
    // rate is 1.3 times as high, 1.1 becoming 1.43.
    const Case cases[] = {
        {"gasoline idle", 1, 1, 0.0f, 0.0f, 100.0f, 1.1f},
        {"diesel idle", 2, 1, 0.0f, 0.0f, 100.0f, 2.2f},
        {"gasoline driving", 1, 1, 1.0f, 10.0f, 100.0f, 17.6f},
        {"diesel driving", 2, 1, 0.5f, 20.0f, 100.0f, 31.2f},
        {"two engines", 1, 2, 0.0f, 0.0f, 100.0f, 2.2f},
        {"no connected engine counts as one", 1, 0, 0.0f, 0.0f, 100.0f, 1.1f},
        {"worn engine burns more", 1, 1, 0.0f, 0.0f, 50.0f, 1.43f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(engineFuelRate(c.fuel, c.engines, c.throttle, c.speed, c.health), c.rate);
    }
}

TEST(SoundHorn, SoundsOnlyWithPowerAndNotTwiceAtOnce)
{
    struct Case { const char* name; int32_t vehicle; float charge; EngineState state; float hornTimer; const char* sentence; };
    // A timer of 0.03 still blocks the horn, while 0.02 in the second list does not, so the limit
    // lies between them and a press in the last moment of the sound counts.
    const Case cases[] = {
        {"missing vehicle", 99, 50.0f, EngineState::Off, 0.0f, "Vehicle no longer exists."},
        {"still sounding", truck, 50.0f, EngineState::Off, 0.03f, "Horn is already sounding."},
        {"flat battery, engine off", truck, 0.0f, EngineState::Off, 0.0f, "Horn needs electrical power."},
        {"no battery", bus, 0.0f, EngineState::Off, 0.0f, "Horn needs electrical power."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.parts[2].batteryCharge = c.charge;
        // Vehicle 99 has no controls, so the setup is skipped for it and the call itself must find
        // the vehicle missing.
        if (VehicleControls* controls = world.vehicleControls(c.vehicle)) {
            controls->engineState = c.state;
            controls->hornTimer = c.hornTimer;
        }
        // Comparing the whole world shows that a refusal leaves no trace, not even in the horn
        // count or the battery.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.soundHorn(c.vehicle, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    struct Sounds { const char* name; float charge; EngineState state; float hornTimer; };
    // Either source of power is enough: a charged battery with the engine off, or a running engine
    // with a flat battery.
    const Sounds sounds[] = {
        {"charged", 50.0f, EngineState::Off, 0.0f},
        {"flat battery, engine running", 0.0f, EngineState::Running, 0.0f},
        {"almost finished", 50.0f, EngineState::Off, 0.02f},
    };
    for (const Sounds& c : sounds) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.parts[2].batteryCharge = c.charge;
        VehicleControls& controls = world.findAssembly(truck)->controls;
        controls.engineState = c.state;
        controls.hornTimer = c.hornTimer;
        controls.hornCount = 7;
        // Old text in the message must be cleared on success, or a caller would show the sentence
        // of an earlier refusal.
        std::string message = "stale";
        EXPECT_TRUE(world.soundHorn(truck, message));
        EXPECT_EQ(message, "");
        EXPECT_EQ(controls.hornTimer, 0.45f);
        EXPECT_EQ(controls.hornCount, 8u);
        // The 0.45 just set is above the limit, so a second press at once is refused.
        EXPECT_FALSE(world.soundHorn(truck, message));
        EXPECT_EQ(message, "Horn is already sounding.");
    }
}

using WorldChange = void (*)(World&);

void addTruckPart(World& world, int32_t id, int32_t kind)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.assemblyId = truck;
    world.parts.push_back(part);
}

// A second engine of the kind on the truck, driving a shaft and fed by no line.
void addDrivingEngine(World& world, int32_t kind)
{
    addTruckPart(world, 41, kind);
    addTruckPart(world, 42, 22);
    // The drive link is what makes the new engine count for the drivetrain, and leaving out a fuel
    // line is what the last check on engines must notice.
    world.mechanicalLinks.push_back(MechanicalLink{41, 42, mechanicalDriveLink});
}

TEST(StartEngine, RefusesEachFailedCheckWithItsSentenceAndChangesNothing)
{
    struct Case { const char* name; int32_t vehicle; WorldChange change; const char* sentence; };
    // Each row breaks one thing in a truck that otherwise starts. The added engine of kind 40 has
    // no fuel line either, yet the sentence is about mixed fuel, so that check must come before
    // the one on lines. The tank with 2.4 L of water and 37.6 L of gasoline is 37.6 / 40 = 94
    // percent pure, just under the 95 asked for.
    const Case cases[] = {
        {"missing vehicle", 99, [](World&) {}, "Vehicle no longer exists."},
        {"no jeep", 0, [](World& w) { w.jeepPresent = false; }, "Vehicle no longer exists."},
        {"broken engine", truck, [](World& w) { w.parts[0].condition = 0.0f; },
         "A working engine is needed to start this vehicle."},
        {"gasoline beside diesel", truck, [](World& w) { addDrivingEngine(w, 40); },
         "Use one fuel type per vehicle. Mixed gasoline/diesel drivetrains are not supported yet."},
        {"94 percent gasoline", truck,
         [](World& w) { w.parts[1].contents = FluidMixture{2.4f, 37.6f, 0.0f, 0.0f, true}; },
         "Needs usable Gasoline in a connected fuel tank (at least 95% pure)."},
        {"gasoline for a diesel", truck, [](World& w) { w.parts[0].kind = kindValue(PartKind::DieselEngine5900); },
         "Needs usable Diesel in a connected fuel tank (at least 95% pure)."},
        {"no fuel line", truck, [](World& w) { w.fuelLines.clear(); },
         "Attach a fuel tank and connect its fuel line to the engine."},
        {"a driving engine without a line", truck, [](World& w) { addDrivingEngine(w, 93); },
         "Every working engine needs a fuel line to a tank with usable fuel."},
        {"low oil", truck, [](World& w) { w.findAssembly(truck)->controls.oilLevel = 0.5f; },
         "Engine oil is critically low. Add oil before starting."},
        {"hot engine", truck, [](World& w) { w.findAssembly(truck)->controls.engineTemperature = 120.5f; },
         "Engine is too hot. Let it cool and check radiator water."},
        {"flat battery", truck, [](World& w) { w.parts[2].batteryCharge = 4.9f; },
         "Starter needs a working, charged vehicle battery."},
        {"no battery", truck, [](World& w) { w.parts.erase(w.parts.begin() + 2); },
         "Starter needs a working, charged vehicle battery."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fueledTruckWorld();
        c.change(world);
        // Taken after the change, so the comparison covers what startEngine did and not the setup.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.startEngine(c.vehicle, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(StartEngine, CranksDrawingTheStarterChargeAndStopsOnTheNextPress)
{
    struct Case { const char* name; float condition; EngineState from; float crank; };
    // Cranking lasts 0.65 s plus 1.6 s times the wear: at condition 50 that is 0.65 + 0.8 = 1.45,
    // at 90 it is 0.65 + 0.16 = 0.81. A failed start is left by the same press as an engine that
    // is off.
    const Case cases[] = {
        {"healthy", 100.0f, EngineState::Off, 0.65f},
        {"half worn", 50.0f, EngineState::Off, 1.45f},
        {"after a failed start", 90.0f, EngineState::FailedStart, 0.81f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fueledTruckWorld();
        world.parts[0].condition = c.condition;
        VehicleControls& controls = world.findAssembly(truck)->controls;
        controls.engineState = c.from;
        controls.startAttempts = 4;
        std::string message = "stale";
        ASSERT_TRUE(world.startEngine(truck, message));
        EXPECT_EQ(message, "");
        EXPECT_EQ(controls.engineState, EngineState::Cranking);
        EXPECT_EQ(controls.startAttempts, 5u);
        EXPECT_EQ(controls.stateChanges, 1u);
        EXPECT_NEAR(controls.crankTimer, c.crank, 1e-6f);
        // The attempt is counted before the roll, so the fifth attempt is rolled with 5 and not
        // with the 4 that stood there before. Whether it catches is settled at the press and kept
        // until the crank timer ends.
        EXPECT_EQ(controls.startWillCatch, engineStartCatches(c.condition, truck, 5, world.seed));
        // 0.09 Ah from 45 Ah: 0.2 percentage points.
        EXPECT_NEAR(world.parts[2].batteryCharge, 49.8f, 1e-4f);

        // A press while cranking is a stop. It takes no starter charge and counts no attempt, but
        // it does count as a change of state.
        const float charge = world.parts[2].batteryCharge;
        ASSERT_TRUE(world.startEngine(truck, message));
        EXPECT_EQ(controls.engineState, EngineState::Off);
        EXPECT_EQ(controls.crankTimer, 0.0f);
        EXPECT_EQ(controls.startAttempts, 5u);
        EXPECT_EQ(controls.stateChanges, 2u);
        EXPECT_EQ(world.parts[2].batteryCharge, charge);
    }

    World running = fueledTruckWorld();
    VehicleControls& controls = running.findAssembly(truck)->controls;
    controls.engineState = EngineState::Running;
    controls.throttle = 0.7f;
    std::string message;
    ASSERT_TRUE(running.startEngine(truck, message));
    EXPECT_EQ(controls.engineState, EngineState::Off);
    // Stopping closes the throttle at once, without waiting for the next step.
    EXPECT_EQ(controls.throttle, 0.0f);
    EXPECT_EQ(controls.stateChanges, 1u);
}

TEST(StartEngine, TheCatchIsFixedBySeedAndAttempt)
{
    int catches = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        World first = fueledTruckWorld();
        // By the curve checked above, condition 20 gives 0.9 * (20 / 85)^1.6 + 0.08, about 0.17,
        // or some 34 catches in 200 seeds. The wide bounds below leave room for chance.
        first.parts[0].condition = 20.0f;
        first.seed = seed;
        // The copy carries the seed and the attempt count, the two things besides vehicle and
        // condition that the roll depends on.
        World second = first;
        std::string message;
        ASSERT_TRUE(first.startEngine(truck, message));
        ASSERT_TRUE(second.startEngine(truck, message));
        EXPECT_TRUE(first == second);
        catches += first.findAssembly(truck)->controls.startWillCatch ? 1 : 0;
    }
    // About a quarter of worn engines catch; never all or none.
    EXPECT_GT(catches, 20);
    EXPECT_LT(catches, 100);
}

// Quarter seconds add up exactly in a float, so 0.5 s is two steps and 60 s is 240. A length that
// is no multiple of 0.25 runs over by part of a step, so callers pass multiples.
void stepFor(World& world, int32_t vehicle, float throttle, float seconds)
{
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.25f) {
        world.stepEngine(vehicle, throttle, 0.25f);
    }
}

TEST(StepEngine, EndsCrankingRunningOrFailed)
{
    for (const bool catches : {true, false}) {
        SCOPED_TRACE(catches);
        World world = fueledTruckWorld();
        std::string message;
        ASSERT_TRUE(world.startEngine(truck, message));
        VehicleControls& controls = world.findAssembly(truck)->controls;
        // Overwrites the outcome chosen at the press, so both endings are reached whatever the
        // roll said.
        controls.startWillCatch = catches;
        stepFor(world, truck, 0.0f, 0.5f);
        EXPECT_EQ(controls.engineState, EngineState::Cranking);
        // A healthy engine cranks for 0.65 s, and two steps of 0.25 leave 0.15. The third step
        // passes the end, and the timer must stop at 0 instead of going negative.
        EXPECT_NEAR(controls.crankTimer, 0.15f, 1e-6f);
        EXPECT_GT(controls.rpm, 100.0f);  // the starter turns it toward 240
        EXPECT_LT(controls.rpm, 240.0f);
        world.stepEngine(truck, 0.0f, 0.25f);
        EXPECT_EQ(controls.engineState, catches ? EngineState::Running : EngineState::FailedStart);
        EXPECT_EQ(controls.crankTimer, 0.0f);
        // One change for entering the crank and one for leaving it.
        EXPECT_EQ(controls.stateChanges, 2u);
    }

    // Losing the fuel line while cranking stops it.
    World world = fueledTruckWorld();
    std::string message;
    ASSERT_TRUE(world.startEngine(truck, message));
    world.fuelLines.clear();
    // A step of 0.1 s is far shorter than the crank time, so the engine can be off only because
    // the fuel line is gone.
    world.stepEngine(truck, 0.0f, 0.1f);
    EXPECT_EQ(world.findAssembly(truck)->controls.engineState, EngineState::Off);
    EXPECT_EQ(world.findAssembly(truck)->controls.stateChanges, 2u);
}

TEST(StepEngine, DoesNothingForBadTimeOrMissingVehicle)
{
    // NaN and infinity would spread into the timers and the fuel for good if a step took them in.
    // The running engine and the sounding horn are there so that any step carried out would show.
    for (const float dt : {0.0f, -0.1f, std::nanf(""), INFINITY}) {
        World world = fueledTruckWorld();
        world.findAssembly(truck)->controls.engineState = EngineState::Running;
        world.findAssembly(truck)->controls.hornTimer = 0.3f;
        const World before = world;
        world.stepEngine(truck, 1.0f, dt);
        world.stepEngine(99, 1.0f, 0.1f);
        EXPECT_TRUE(world == before);
    }
}

// A minute of running: the litres burnt are those taken from the tank plus those still
// owed in the remainder.
TEST(StepEngine, BurnsFuelAtTheRateOfTheFuelThrottleAndSpeed)
{
    struct Case { const char* name; int32_t vehicle; bool driving; float input; float speed; float rate; };
    // The input counts by its size and is capped at 1, so -0.5 in reverse burns 14 * 0.5 = 7 and
    // 3.0 burns 14. Without a driver it counts as 0. Rolling backwards costs the same as forwards:
    // 4 * 0.65 = 2.6 for the bus.
    const Case cases[] = {
        {"gasoline idle", truck, false, 0.0f, 0.0f, 1.1f},
        {"throttle without a driver is ignored", truck, false, 1.0f, 0.0f, 1.1f},
        {"driver at half throttle in reverse", truck, true, -0.5f, 0.0f, 1.1f + 7.0f},
        {"driver beyond full throttle", truck, true, 3.0f, 10.0f, 1.1f + 14.0f + 2.5f},
        {"diesel idle while rolling", bus, false, 0.0f, -4.0f, 2.2f + 2.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fueledTruckWorld();
        // Comes before the references to the build and the tank are taken, since adding a part can
        // move the stored ones.
        world.ensureVehicleFuelTank(bus, true);
        world.inDriverSeat = c.driving;
        world.seatAssemblyId = c.driving ? c.vehicle : 0;
        Assembly& build = *world.findAssembly(c.vehicle);
        build.speed = c.speed;
        build.controls.engineState = EngineState::Running;
        Part& tank = *world.findPart(c.vehicle == truck ? truckTank : 50);
        const float full = mixtureVolume(tank.contents);
        stepFor(world, c.vehicle, c.input, 60.0f);
        // At 1.1 L an hour a minute burns 0.0183 L, of which 0.01 has left the tank and about
        // 0.0083 is still owed. Looking at the tank alone would report too little.
        const double burnt = (full - mixtureVolume(world.findPart(c.vehicle == truck ? truckTank : 50)->contents))
            + build.controls.fuelRemainder;
        EXPECT_NEAR(burnt, c.rate / 60.0f, 2e-4);
        EXPECT_LT(build.controls.fuelRemainder, 0.01);
        EXPECT_EQ(build.controls.engineState, EngineState::Running);
    }
}

TEST(StepEngine, TakesFuelInStepsFromTheConnectedTankOnly)
{
    World world = fueledTruckWorld();
    Part spare = world.parts[1];
    spare.id = 40;
    // A search that took the first tank on the truck would drain this one. The insertion also
    // shifts the indices, so the tanks are looked up by id from here on.
    world.parts.insert(world.parts.begin(), spare);  // first in part order, but fed to nothing
    world.findAssembly(truck)->controls.engineState = EngineState::Running;
    // 1.1 L an hour reaches 0.01 L after 32.7 s.
    stepFor(world, truck, 0.0f, 32.5f);
    // After 32.5 s about 0.00993 L is owed, so the tank must still be exactly full. After 33 s it
    // is 0.01008 L, and one portion has been taken.
    EXPECT_EQ(world.findPart(truckTank)->contents.gasoline, 40.0f);
    stepFor(world, truck, 0.0f, 0.5f);
    EXPECT_NEAR(world.findPart(truckTank)->contents.gasoline, 39.99f, 2e-4f);
    EXPECT_TRUE(world.findPart(truckTank)->contents.stored);
    EXPECT_EQ(world.findPart(40)->contents.gasoline, 40.0f);
}

TEST(StepEngine, StallsWhenTheTankRunsDry)
{
    World world = fueledTruckWorld();
    // At 1.1 L an hour 0.003 L lasts about 9.8 s, so the engine still runs at 9.5 s and is off at
    // 10 s. The amount is smaller than one 0.01 L portion, so the owed fuel must be weighed
    // against what is left before a full portion has built up.
    world.parts[1].contents = FluidMixture{0.0f, 0.003f, 0.0f, 0.0f, true};
    VehicleControls& controls = world.findAssembly(truck)->controls;
    controls.engineState = EngineState::Running;
    controls.stateChanges = 3;
    stepFor(world, truck, 0.0f, 9.5f);
    EXPECT_EQ(controls.engineState, EngineState::Running);
    stepFor(world, truck, 0.0f, 0.5f);
    EXPECT_EQ(controls.engineState, EngineState::Off);
    EXPECT_EQ(controls.stateChanges, 4u);
    // The debt is dropped with the last fuel. If it were kept, the next filling would pay for fuel
    // the tank never held.
    EXPECT_EQ(controls.fuelRemainder, 0.0);
    EXPECT_EQ(mixtureVolume(world.parts[1].contents), 0.0f);
    std::string message;
    EXPECT_FALSE(world.startEngine(truck, message));
    // The line and tank are still there, so the complaint is about the fuel and not about a
    // missing connection.
    EXPECT_EQ(message, "Needs usable Gasoline in a connected fuel tank (at least 95% pure).");
}

TEST(StepEngine, MovesTheTachometerAndTheHorn)
{
    World world = fueledTruckWorld();
    world.inDriverSeat = true;
    world.seatAssemblyId = truck;
    Assembly& build = *world.findAssembly(truck);
    build.controls.engineState = EngineState::Running;
    build.controls.hornTimer = 0.45f;
    stepFor(world, truck, 0.0f, 3.0f);
    EXPECT_NEAR(build.controls.rpm, 750.0f, 0.1f);
    // The horn's 0.45 s end within the three seconds, and the timer must rest at exactly 0.
    EXPECT_EQ(build.controls.hornTimer, 0.0f);
    build.speed = 10.0f;
    // The rpm moves toward its target over time, so three seconds are allowed before comparing
    // with the 2700 expected at full throttle and speed 10.
    stepFor(world, truck, 1.0f, 3.0f);
    EXPECT_NEAR(build.controls.rpm, 1300.0f + 650.0f + 750.0f, 0.5f);
    build.controls.engineState = EngineState::Off;
    // The driver still asks for full throttle, but with the engine off both rpm and throttle must
    // come down to exactly 0.
    stepFor(world, truck, 1.0f, 3.0f);
    EXPECT_EQ(build.controls.rpm, 0.0f);
    EXPECT_EQ(build.controls.throttle, 0.0f);
}

}  // namespace
}  // namespace korvale
