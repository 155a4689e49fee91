/*
 * Checks how vehicle batteries hold, gain and give up charge, and how that decides whether an
 * engine may be started. Cases build a fresh world from a shared fixture, set condition, charge or
 * engine state by hand, then compare the result with numbers worked out from amperes, ampere-hours
 * and battery size. Charge is a percentage, and a battery's usable capacity shrinks with its
 * condition, so the same percentage can mean different amounts of energy. The first tests cover
 * the summary, the starter power and the net current; later ones apply that current over time,
 * first directly and finally through the engine step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/mechanics/vehicle_controls.h"
#include "sim/mechanics/vehicle_service.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace servicerig;

// Starts every part on the truck with its remaining fields at their defaults, so callers add
// charge or contents themselves and overwrite assemblyId for a part on another vehicle.
Part truckPart(int32_t id, int32_t kind, float condition)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.assemblyId = truck;
    part.condition = condition;
    return part;
}

TEST(VehicleBatteryState, WeighsWorkingBatteriesAndSumsRadiators)
{
    World world = serviceRigWorld();
    Part big = truckPart(40, 72, 50.0f);  // 50 Ah left of 100
    big.batteryCharge = 100.0f;
    world.parts.push_back(big);
    Part dead = truckPart(41, 71, 0.0f);  // a broken battery supplies nothing
    dead.batteryCharge = 100.0f;
    world.parts.push_back(dead);
    Part heavy = truckPart(42, 70, 50.0f);
    heavy.contents = FluidMixture{7.0f, 0.0f, 0.0f, 0.0f, true};
    world.parts.push_back(heavy);
    Part wrecked = truckPart(43, 69, 0.0f);  // counts, cools nothing
    wrecked.contents = FluidMixture{5.0f, 0.0f, 0.0f, 0.0f, true};
    world.parts.push_back(wrecked);
    // A sound battery on the bus: if the vehicle filter failed, the truck would count 3 batteries
    // and 140 Ah.
    Part elsewhere = truckPart(44, 71, 100.0f);
    elsewhere.assemblyId = bus;
    world.parts.push_back(elsewhere);

    const BatteryState state = world.vehicleBatteryState(truck);
    EXPECT_EQ(state.batteryCount, 2);
    EXPECT_FLOAT_EQ(state.capacityAh, 95.0f);
    // The mean is weighted by usable capacity, not by battery: 45 Ah at 50 and 50 Ah at 100 give
    // about 76.3, where a plain mean would give 75.
    EXPECT_FLOAT_EQ(state.averageCharge, (45.0f * 50.0f + 50.0f * 100.0f) / 95.0f);
    // Unlike batteries, radiators at condition 0 stay in the count, the water and the capacity,
    // and drop out of the cooling rating alone.
    EXPECT_EQ(state.radiatorCount, 3);
    EXPECT_FLOAT_EQ(state.radiatorWater, 17.0f);
    EXPECT_FLOAT_EQ(state.radiatorCapacity, 24.0f);
    // Full compact at 1.0, half-full heavy-duty at half condition 0.5 * 0.5 * 2.8.
    EXPECT_FLOAT_EQ(state.coolingRating, 1.7f);

    // A vehicle with nothing to sum and an id that matches no vehicle both give the default state.
    EXPECT_EQ(world.vehicleBatteryState(bare), BatteryState{});
    EXPECT_EQ(world.vehicleBatteryState(-1), BatteryState{});
}

TEST(StarterPower, NeedsChargeOrARunningEngine)
{
    // The cutoff lies between 0.01 and 0.02 percent. Only a running engine replaces the battery;
    // one that is still cranking depends on it.
    struct Case { const char* name; float charge; EngineState state; bool power; };
    const Case cases[] = {
        {"charged", 50.0f, EngineState::Off, true},
        {"just enough", 0.02f, EngineState::Off, true},
        {"flat", 0.01f, EngineState::Off, false},
        {"flat but running", 0.0f, EngineState::Running, true},
        {"flat while cranking", 0.0f, EngineState::Cranking, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.parts[2].batteryCharge = c.charge;
        world.findAssembly(truck)->controls.engineState = c.state;
        EXPECT_EQ(world.hasStarterPower(truck), c.power);
    }
    World world = serviceRigWorld();
    EXPECT_FALSE(world.hasStarterPower(bus));  // no battery at all
    EXPECT_FALSE(world.hasStarterPower(99));
}

TEST(BatteryCurrent, ChargesWhileRunningAndDrainsForLampsAndHorn)
{
    // Positive amps charge the batteries and negative amps drain them. The jeep, vehicle 0, nets
    // 35 - 10 = 25 A with its headlights on.
    struct Case { const char* name; int32_t vehicle; EngineState state; bool headlights; bool bonnetLamp; float horn; float amps; };
    const Case cases[] = {
        {"off", truck, EngineState::Off, false, false, 0.0f, 0.0f},
        {"running", truck, EngineState::Running, false, false, 0.0f, 35.0f},
        {"cranking", truck, EngineState::Cranking, false, false, 0.0f, 0.0f},
        {"jeep headlights while running", 0, EngineState::Running, true, false, 0.0f, 25.0f},
        {"jeep headlights do not light a build", truck, EngineState::Off, true, false, 0.0f, 0.0f},
        {"bus bonnet lamps and horn", bus, EngineState::Off, false, true, 0.3f, -18.0f},
        {"missing vehicle", 99, EngineState::Running, true, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.jeepHeadlights = c.headlights;
        Part bonnet;
        bonnet.id = 40;
        bonnet.kind = kindValue(PartKind::BusBonnet);
        bonnet.assemblyId = bus;
        bonnet.flags = c.bonnetLamp ? 1u : 2u;  // bit 1 is the bonnet's open bit, not its lamps
        world.parts.push_back(bonnet);
        // The pointer check lets the case with the missing vehicle go on to the call below.
        if (VehicleControls* controls = world.vehicleControls(c.vehicle)) {
            controls->engineState = c.state;
            controls->hornTimer = c.horn;
        }
        EXPECT_FLOAT_EQ(vehicleBatteryCurrent(world, c.vehicle), c.amps);
    }
}

TEST(BatteryCharge, FollowsTheCurrentOverSimulatedMinutes)
{
    World world = serviceRigWorld();
    Part spare = truckPart(40, 71, 100.0f);
    spare.batteryCharge = 90.0f;
    world.parts.push_back(spare);
    // Two 45 Ah batteries: 25 A for 30 minutes puts 12.5 Ah into 90 Ah of capacity.
    for (int second = 0; second < 30 * 60; ++second) {
        // The amount passed is in ampere-hours: one second at 25 A is 25 / 3600, about 0.0069 Ah.
        chargeVehicleBatteries(world, truck, 25.0f * 1.0f / 3600.0f);
    }
    // Charge is shared by capacity, so both batteries rise by the same 13.89 points, here from 50
    // to 63.89. The tolerance leaves room for rounding over 1800 float additions.
    EXPECT_NEAR(world.parts[2].batteryCharge, 50.0f + 12.5f / 90.0f * 100.0f, 0.01f);
    // From 90 this one would reach 103.89. What it cannot take is not handed to the other battery,
    // which gains just its own share.
    EXPECT_FLOAT_EQ(world.parts.back().batteryCharge, 100.0f);  // clamped at full

    // Lamps alone drain 10 A: 10 minutes take 1.667 Ah from 90 Ah.
    const float before = world.parts[2].batteryCharge;
    for (int second = 0; second < 10 * 60; ++second) {
        chargeVehicleBatteries(world, truck, -10.0f / 3600.0f);
    }
    // 1.667 Ah out of 90 Ah is 1.85 points from each battery.
    EXPECT_NEAR(world.parts[2].batteryCharge, before - 10.0f / 6.0f / 90.0f * 100.0f, 0.01f);
    EXPECT_NEAR(world.parts.back().batteryCharge, 100.0f - 10.0f / 6.0f / 90.0f * 100.0f, 0.01f);

    // Drained far beyond empty, charges stop at 0; other vehicles keep theirs.
    chargeVehicleBatteries(world, truck, -1000.0f);
    EXPECT_EQ(world.parts[2].batteryCharge, 0.0f);
    EXPECT_EQ(world.parts.back().batteryCharge, 0.0f);

    // The bus has no battery, so there is no capacity to divide the charge by, and the call must
    // leave the whole world as it was.
    World noCapacity = serviceRigWorld();
    const World untouched = noCapacity;
    chargeVehicleBatteries(noCapacity, bus, 10.0f);
    EXPECT_TRUE(noCapacity == untouched);
}

TEST(CheckStarter, NeedsFivePercentAndTheStartingChargeOfTheFuel)
{
    struct Case { const char* name; int32_t engineKind; float condition; float charge; bool ok; float after; };
    // Two conditions must both hold: at least 5 percent charge, and enough ampere-hours for the
    // engine, 0.09 for gasoline and 0.22 for diesel. At 4.9 percent a sound battery still holds
    // 2.2 Ah, so the percentage alone refuses it. A successful start takes its cost: 0.09 of 45 Ah
    // is 0.2 points, from 50 to 49.8.
    const Case cases[] = {
        {"half charged", kindValue(PartKind::GasolineEngine1600), 100.0f, 50.0f, true, 49.8f},
        {"below five percent", kindValue(PartKind::GasolineEngine1600), 100.0f, 4.9f, false, 4.9f},
        // A 45 Ah battery at condition 10 holds 4.5 Ah: 0.225 Ah at 5 percent.
        {"diesel on a worn battery", kindValue(PartKind::DieselEngine5900), 10.0f, 5.0f, true,
         5.0f - 0.22f / 4.5f * 100.0f},
        // At condition 9, 0.2025 Ah: enough for gasoline, not for diesel.
        {"gasoline on a worse battery", kindValue(PartKind::GasolineEngine1600), 9.0f, 5.0f, true,
         5.0f - 0.09f / 4.05f * 100.0f},
        {"diesel on a worse battery", kindValue(PartKind::DieselEngine5900), 9.0f, 5.0f, false, 5.0f},
        {"broken battery", kindValue(PartKind::GasolineEngine1600), 0.0f, 100.0f, false, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.parts[0].kind = c.engineKind;
        world.parts[2].condition = c.condition;
        world.parts[2].batteryCharge = c.charge;
        const World before = world;
        // Starting from a non-empty text shows that success clears the message instead of leaving
        // it alone.
        std::string message = "stale";
        EXPECT_EQ(world.checkStarter(truck, message), c.ok);
        EXPECT_EQ(message, c.ok ? "" : "Starter needs a working, charged vehicle battery.");
        EXPECT_NEAR(world.parts[2].batteryCharge, c.after, 1e-4f);
        // A refused start must cost nothing anywhere in the world, not just in the battery.
        if (!c.ok) {
            EXPECT_TRUE(world == before);
        }
    }
    World world = serviceRigWorld();
    std::string message;
    EXPECT_FALSE(world.checkStarter(99, message));
    EXPECT_EQ(message, "Starter needs a working, charged vehicle battery.");
}

TEST(BatteryCharge, ChargesWhileRunningAndDrainsForLampsThroughTheEngineStep)
{
    World world = serviceRigWorld();
    world.ensureVehicleServiceParts(0);
    world.ensureVehicleFuelTank(0, true);
    // Counting from the end relies on what the two calls above append and in which order, hence
    // the kind check below. The later checks index the list again, since this reference would
    // dangle if the list were reallocated.
    Part& battery = world.parts[world.parts.size() - 3];
    ASSERT_EQ(battery.kind, kindValue(PartKind::Battery45Ah));
    battery.batteryCharge = 40.0f;
    world.jeepHeadlights = true;
    world.jeepControls.engineState = EngineState::Running;
    // 35 A less 10 A for the lamps into 45 Ah: 55.6 points an hour, 5.56 in 6 minutes.
    for (int step = 0; step < 6 * 60 * 4; ++step) {
        world.stepEngine(0, 0.0f, 0.25f);
    }
    // Had the engine stopped on the way, the lamps would have drained the battery and the charge
    // below would say nothing about charging.
    ASSERT_EQ(world.jeepControls.engineState, EngineState::Running);
    // Six minutes are 0.1 h, so 2.5 Ah go into 45 Ah; the factor 10 is 0.1 h times 100 percent.
    EXPECT_NEAR(world.parts[world.parts.size() - 3].batteryCharge, 40.0f + 25.0f / 45.0f * 10.0f, 0.01f);

    // Engine off, lamps on: 10 A out, 2.22 points in 6 minutes.
    world.jeepControls.engineState = EngineState::Off;
    // Taken after the charging run, so that the last check measures the drain alone.
    const float before = world.parts[world.parts.size() - 3].batteryCharge;
    for (int step = 0; step < 6 * 60 * 4; ++step) {
        world.stepEngine(0, 0.0f, 0.25f);
    }
    EXPECT_NEAR(world.parts[world.parts.size() - 3].batteryCharge, before - 10.0f / 45.0f * 10.0f, 0.01f);
}

}  // namespace
}  // namespace korvale
