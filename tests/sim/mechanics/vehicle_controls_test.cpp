/*
 * Checks how a world answers questions about its vehicles' controls, engines, speed and fuel, and
 * how it repairs fuel tanks and the driven engine after loading. Vehicle id 0 is the jeep and
 * positive ids name builds; an id without a vehicle gives null, an empty list or zero. The answers
 * build on each other: fuel lines and mechanical links decide which engines are connected, and
 * those engines decide the kind, the usable fuel and whether the vehicle runs. Most tests start
 * from a ready-made world and change copies of it, so one variant cannot affect the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/construction/part.h"

#include "sim/mechanics/vehicle_controls.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace servicerig;

TEST(VehicleControlsLookup, FindsTheRecordOfEveryExistingVehicleOnly)
{
    World world = serviceRigWorld();
    world.findAssembly(truck)->controls.rpm = 750.0f;
    world.jeepControls.rpm = 900.0f;

    struct Case { const char* name; bool jeepPresent; int32_t vehicle; float rpm; bool found; };
    // The speeds given for missing vehicles are placeholders that are not compared, because found
    // is checked first.
    const Case cases[] = {
        {"jeep", true, 0, 900.0f, true},
        {"jeep gone", false, 0, 0.0f, false},
        {"build", true, truck, 750.0f, true},
        {"unknown build", true, 99, 0.0f, false},
        {"negative id", true, -1, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The jeep's control record keeps its 900 rpm even when the flag is cleared, so the null
        // result must come from the flag and not from an empty record.
        world.jeepPresent = c.jeepPresent;
        VehicleControls* controls = world.vehicleControls(c.vehicle);
        const VehicleControls* constControls = static_cast<const World&>(world).constVehicleControls(c.vehicle);
        EXPECT_EQ(controls, constControls);
        // Fatal, so that a wrong null stops the test before the pointer is used.
        ASSERT_EQ(controls != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(controls->rpm, c.rpm);
        }
    }
}

TEST(VehicleEngineIds, ListsIntactEnginesOfTheVehicleInPartOrder)
{
    World world = serviceRigWorld();
    Part second;
    second.id = 40;
    second.kind = kindValue(PartKind::RoadsterEngine1275);
    second.assemblyId = truck;
    world.parts.push_back(second);
    // Each part from here on is a copy of the one before with one property changed, so a wrong
    // entry in a list points at the rule that failed.
    Part broken = second;
    broken.id = 41;
    broken.condition = 0.0f;
    world.parts.push_back(broken);
    Part onJeep = second;
    onJeep.id = 42;
    onJeep.assemblyId = 0;
    onJeep.onJeep = true;
    world.parts.push_back(onJeep);
    // Build id 0 without the jeep flag means the part belongs to no vehicle, although 0 is also
    // the jeep's id. Engine 43 must therefore appear in none of the lists.
    Part onGround = onJeep;
    onGround.id = 43;
    onGround.onJeep = false;
    world.parts.push_back(onGround);

    EXPECT_EQ(world.vehicleEngineIds(truck), (std::vector<int32_t>{truckEngine, 40}));
    EXPECT_EQ(world.vehicleEngineIds(bus), (std::vector<int32_t>{busEngine}));
    EXPECT_EQ(world.vehicleEngineIds(bare), std::vector<int32_t>{});
    // The jeep's own engine is a component and not a part; it is reported as id 0, ahead of the
    // engine parts mounted on the jeep.
    EXPECT_EQ(world.vehicleEngineIds(0), (std::vector<int32_t>{0, 42}));
    EXPECT_EQ(world.vehicleEngineIds(99), std::vector<int32_t>{});
    EXPECT_EQ(world.vehicleEngineIds(-1), std::vector<int32_t>{});

    World wornOut = world;
    // Component 4 is the jeep's engine. Wearing it out and removing its mask bit must have the
    // same effect: id 0 drops out and the mounted engine 42 stays.
    wornOut.jeepComponentCondition[4] = 0.0f;
    EXPECT_EQ(wornOut.vehicleEngineIds(0), (std::vector<int32_t>{42}));
    World removed = world;
    removed.jeepComponentMask &= ~(1u << 4);
    EXPECT_EQ(removed.vehicleEngineIds(0), (std::vector<int32_t>{42}));
    World noJeep = world;
    // Without the jeep even the mounted engine 42 is left out, though the part itself still
    // exists.
    noJeep.jeepPresent = false;
    EXPECT_EQ(noJeep.vehicleEngineIds(0), std::vector<int32_t>{});
}

TEST(VehicleSpeed, UsesTheVelocityWhileSimulatedElseTheStoredSpeed)
{
    struct Case { const char* name; bool simulated; Vec3 velocity; float speed; float expected; };
    // While simulated, the speed is the horizontal length, sqrt(9 + 16) = 5, so neither the fall
    // of 100 nor the stored 20 shows. At rest the stored speed counts without its sign, so -7.5
    // gives 7.5.
    const Case cases[] = {
        {"simulated ignores height", true, Vec3{3.0, -100.0, 4.0}, 20.0f, 5.0f},
        {"resting uses the stored speed", false, Vec3{3.0, 0.0, 4.0}, -7.5f, 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        Assembly* build = world.findAssembly(truck);
        build->simulated = c.simulated;
        build->velocity = c.velocity;
        build->speed = c.speed;
        // The jeep's counterpart of the build's simulated flag. Both vehicles get the same values,
        // so one expected number serves for both.
        world.jeepMotionValid = c.simulated;
        world.jeepVelocity = c.velocity;
        world.jeepSpeed = c.speed;
        EXPECT_FLOAT_EQ(world.vehicleSpeed(truck), c.expected);
        EXPECT_FLOAT_EQ(world.vehicleSpeed(0), c.expected);
        world.jeepPresent = false;
        EXPECT_EQ(world.vehicleSpeed(0), 0.0f);
        EXPECT_EQ(world.vehicleSpeed(99), 0.0f);
        EXPECT_EQ(world.vehicleSpeed(-3), 0.0f);
    }
}

TEST(AutoConnectFuelLines, FeedsEachUnservedEngineFromItsOwnVehicle)
{
    World world = serviceRigWorld();
    // Vehicle 0 means a tank on the jeep, which needs the flag as well as the zero build id.
    auto tankOf = [](int32_t id, int32_t vehicle, const FluidMixture& contents) {
        Part tank;
        tank.id = id;
        tank.kind = kindValue(PartKind::FuelTank);
        tank.assemblyId = vehicle;
        tank.onJeep = vehicle == 0;
        tank.contents = contents;
        return tank;
    };
    // Water first in part order: skipped while a usable tank exists, taken when none does.
    world.parts.insert(world.parts.begin(), tankOf(44, truck, FluidMixture{10.0f, 0.0f, 0.0f, 0.0f, true}));
    // The right fuel for engine 47, but in a broken tank. It must be passed over, which leaves 47
    // with the water tank 44.
    Part brokenDiesel = tankOf(48, truck, FluidMixture{0.0f, 0.0f, 30.0f, 0.0f, true});
    brokenDiesel.condition = 0.0f;
    world.parts.push_back(brokenDiesel);
    world.parts.push_back(tankOf(46, 0, FluidMixture{0.0f, 20.0f, 0.0f, 0.0f, true}));
    // This engine already has a line from tank 999, which does not exist. It must not get a second
    // one.
    Part served;
    served.id = 45;
    served.kind = kindValue(PartKind::DieselEngine5900);
    served.assemblyId = truck;
    world.parts.push_back(served);
    Part unfed = served;
    unfed.id = 47;
    world.parts.push_back(unfed);
    // Any line on an engine inlet counts as serving it, valid or not.
    world.fuelLines.push_back(FuelLine{999, 45, {}});

    world.autoConnectFuelLines();
    // New lines go behind the existing one, the jeep's first and then those of the engine parts in
    // list order. The truck's gasoline engine skips the water in 44 and takes the truck's own
    // tank. The bus has no tank, so its engine gets no line.
    const std::vector<FuelLine> expected{
        FuelLine{999, 45, {}},
        FuelLine{46, 0, {}},
        FuelLine{truckTank, truckEngine, {}},
        FuelLine{44, 47, {}},
    };
    EXPECT_EQ(world.fuelLines, expected);

    // By now each engine that can be served has a line, so a second run must add nothing.
    world.autoConnectFuelLines();
    EXPECT_EQ(world.fuelLines, expected);
}

Part truckPart(int32_t id, int32_t kind, float condition = 100.0f)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.assemblyId = truck;
    part.condition = condition;
    return part;
}

// A second engine of the kind on the truck (id 41) driving a shaft (id 42), so that it
// takes part in driving without any fuel line.
World truckWithDrivingEngine(int32_t kind)
{
    World world = fueledTruckWorld();
    world.parts.push_back(truckPart(41, kind));
    world.parts.push_back(truckPart(42, 22));
    std::string message;
    // The link to the shaft is what makes engine 41 count as driving; without it the engine would
    // be loose and left out.
    EXPECT_TRUE(world.connectMechanical(41, 42, mechanicalDriveLink, message));
    return world;
}

TEST(VehicleConnectedEngineIds, KeepsFedAndDrivingEnginesOnly)
{
    World world = serviceRigWorld();
    // A loose engine alone: nothing is connected, so kind and output fall back to it.
    EXPECT_EQ(world.vehicleConnectedEngineIds(truck), std::vector<int32_t>{});
    EXPECT_EQ(world.vehicleEngineKind(truck), 13);
    EXPECT_FLOAT_EQ(world.vehicleEngineOutput(truck), 100.0f);
    // The jeep's own engine counts as connected although no fuel line leads to it.
    EXPECT_EQ(world.vehicleConnectedEngineIds(0), (std::vector<int32_t>{0}));

    // A line from a broken tank feeds nothing.
    world.fuelLines.push_back(FuelLine{truckTank, truckEngine, {}});
    // In these worlds parts[0] is the truck's engine and parts[1] its tank; later tests rely on
    // that order too.
    world.parts[1].condition = 0.0f;
    EXPECT_EQ(world.vehicleConnectedEngineIds(truck), std::vector<int32_t>{});

    World driving = truckWithDrivingEngine(40);
    EXPECT_EQ(driving.vehicleConnectedEngineIds(truck), (std::vector<int32_t>{truckEngine, 41}));
    // A third engine merely placed on the build drops out.
    driving.parts.push_back(truckPart(43, 93));
    EXPECT_EQ(driving.vehicleConnectedEngineIds(truck), (std::vector<int32_t>{truckEngine, 41}));
    // The loose engine 43 is not considered once others are connected. Of the two that are, the
    // diesel decides the kind.
    EXPECT_EQ(driving.vehicleEngineKind(truck), 40);
}

TEST(VehicleEngineOutput, WeighsConditionByDriveForce)
{
    World world = serviceRigWorld();
    world.parts.push_back(truckPart(41, 40, 50.0f));
    // Both loose, so both count: 1100 N at 100 and 7200 N at 50.
    EXPECT_NEAR(world.vehicleEngineOutput(truck), (1100.0f * 100.0f + 7200.0f * 50.0f) / 8300.0f, 1e-3f);
    EXPECT_FLOAT_EQ(world.vehicleEngineOutput(0), 100.0f);
    world.jeepComponentCondition[4] = 0.0f;
    EXPECT_EQ(world.vehicleEngineOutput(0), 0.0f);
    EXPECT_EQ(world.vehicleEngineOutput(bare), 0.0f);
    EXPECT_EQ(world.vehicleEngineOutput(99), 0.0f);
    EXPECT_EQ(world.vehicleEngineOutput(-1), 0.0f);
    world.jeepPresent = false;
    // The engine is repaired again, so the zero can only come from the missing jeep.
    world.jeepComponentCondition[4] = 100.0f;
    EXPECT_EQ(world.vehicleEngineOutput(0), 0.0f);
}

TEST(VehicleEngineKind, PrefersDieselThenTheSmallReferenceEngine)
{
    struct Case { const char* name; std::vector<int32_t> kinds; int32_t kind; };
    // No engine here has a line or link, so all of them count. Without any engine part the answer
    // is still 13, not an invalid kind.
    const Case cases[] = {
        {"diesel beside a 1275 cc", {93, 40}, 40},
        {"7.6 L", {13, 80}, 80},
        {"only a 1275 cc", {93}, 93},
        {"no engine parts", {}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        // Removing the engine that came with the world leaves the kinds listed in the case as the
        // truck's only engines.
        world.parts.erase(world.parts.begin());  // the truck's own engine
        int32_t id = 40;
        for (const int32_t kind : c.kinds) {
            world.parts.push_back(truckPart(id++, kind));
        }
        EXPECT_EQ(world.vehicleEngineKind(truck), c.kind);
    }
    EXPECT_EQ(serviceRigWorld().vehicleEngineKind(0), 13);
}

TEST(UsableFuel, NeedsNinetyFivePercentOfTheEnginesFuel)
{
    struct Case { const char* name; FluidMixture contents; bool usable; };
    // The limit itself is accepted: 9.5 of 10 litres is 95 percent, while 9.49 of 10 is not
    // enough. The trace is pure gasoline and still refused, so there is a minimum amount besides
    // the purity rule.
    const Case cases[] = {
        {"pure", FluidMixture{0.0f, 40.0f, 0.0f, 0.0f, true}, true},
        {"exactly 95 percent", FluidMixture{0.5f, 9.5f, 0.0f, 0.0f, true}, true},
        {"94.9 percent", FluidMixture{0.51f, 9.49f, 0.0f, 0.0f, true}, false},
        {"wrong fuel", FluidMixture{0.0f, 0.0f, 40.0f, 0.0f, true}, false},
        {"a trace", FluidMixture{0.0f, 1e-5f, 0.0f, 0.0f, true}, false},
        {"empty", FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fueledTruckWorld();
        world.parts[1].contents = c.contents;
        EXPECT_EQ(world.enginesHaveUsableFuel(truck), c.usable);
        const FuelSummary summary = world.vehicleFuelSummary(truck);
        EXPECT_EQ(summary.tankCount, 1);
        // The fuel type follows the engine and not the tank, so it stays 1 even when the tank
        // holds the wrong fuel or none.
        EXPECT_EQ(summary.fuelType, 1);
        EXPECT_FLOAT_EQ(summary.liquidLitres, mixtureVolume(c.contents));
        // Usable fuel is all or nothing per tank: at exactly 95 percent the whole 10 litres count,
        // not just the 9.5 of gasoline.
        EXPECT_FLOAT_EQ(summary.usableLitres, c.usable ? mixtureVolume(c.contents) : 0.0f);
        EXPECT_FLOAT_EQ(summary.capacityLitres, partLiquidCapacity(world.parts[1]));
    }
    // Without connected engines there is nothing to feed.
    EXPECT_FALSE(serviceRigWorld().enginesHaveUsableFuel(truck));
    // A second driving engine without a line of its own leaves the vehicle unfed.
    EXPECT_FALSE(truckWithDrivingEngine(13).enginesHaveUsableFuel(truck));
}

TEST(VehicleFuelSummary, CountsOnlyTanksFeedingAnEngine)
{
    World world = fueledTruckWorld();
    // The copy holds the same 40 litres but has no line of its own, so both the tank count and the
    // litres must stay as they were.
    Part spare = world.parts[1];
    spare.id = 40;
    world.parts.push_back(spare);
    EXPECT_EQ(world.vehicleFuelSummary(truck).tankCount, 1);
    EXPECT_FLOAT_EQ(world.vehicleFuelSummary(truck).liquidLitres, 40.0f);
    // The bus has an engine but no tank: all amounts are zero, while the fuel type is still known
    // from the engine.
    EXPECT_EQ(world.vehicleFuelSummary(bus), (FuelSummary{0.0f, 0.0f, 0.0f, 0, 2}));
    EXPECT_EQ(world.vehicleFuelSummary(99), FuelSummary{});
}

TEST(HasMixedFuelEngines, SeesGasolineBesideDieselAmongConnectedEngines)
{
    // The truck's own engine burns gasoline. Kind 40 beside it is a diesel, whereas kind 93 burns
    // gasoline too.
    EXPECT_TRUE(truckWithDrivingEngine(40).hasMixedFuelEngines(truck));
    EXPECT_FALSE(truckWithDrivingEngine(93).hasMixedFuelEngines(truck));
    World loose = fueledTruckWorld();
    loose.parts.push_back(truckPart(41, 80));  // loose, so not connected
    EXPECT_FALSE(loose.hasMixedFuelEngines(truck));
}

TEST(IsEngineRunning, NeedsTheRunningStateAndAnEngineThatCanRun)
{
    World world = fueledTruckWorld();
    // Fuel and engine are in order here, but the state has not been set, so the vehicle does not
    // run.
    EXPECT_FALSE(world.isEngineRunning(truck));
    world.findAssembly(truck)->controls.engineState = EngineState::Running;
    EXPECT_TRUE(world.isEngineRunning(truck));
    // The copy keeps the running state, so emptying the tank is the only difference. The state
    // alone is not enough.
    World dry = world;
    dry.parts[1].contents = FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true};
    EXPECT_FALSE(dry.isEngineRunning(truck));
    World mixed = truckWithDrivingEngine(40);
    mixed.findAssembly(truck)->controls.engineState = EngineState::Running;
    EXPECT_FALSE(mixed.isEngineRunning(truck));
    EXPECT_FALSE(world.isEngineRunning(99));
}

TEST(EnsureVehicleFuelTank, FitsOneTankWithLinesToEveryEngine)
{
    World world = serviceRigWorld();
    world.ensureVehicleFuelTank(bus, true);
    // The second call finds the tank from the first and must add nothing, as the part count below
    // confirms.
    world.ensureVehicleFuelTank(bus, true);
    ASSERT_EQ(world.parts.size(), serviceRigWorld().parts.size() + 1);
    // This reference holds until the next tank is added, since growing the list may move its
    // parts. That is why the jeep's tank is fetched anew further down.
    const Part& tank = world.parts.back();
    EXPECT_EQ(tank.id, 50);
    EXPECT_EQ(world.nextPartId, 51);
    EXPECT_EQ(tank.kind, kindValue(PartKind::FuelTank));
    EXPECT_EQ(tank.assemblyId, bus);
    EXPECT_FALSE(tank.onJeep);
    EXPECT_EQ(tank.position, (Vec3{0.0, 1.35, 3.1}));
    EXPECT_EQ(tank.attachPoint, tank.position);
    EXPECT_EQ(tank.size, (Vec3{1.2, 0.5, 0.6}));
    EXPECT_EQ(tank.yaw, std::numbers::pi_v<float>);
    EXPECT_EQ(tank.parentPartId, busFrame);
    EXPECT_FALSE(tank.onRotatingFace);
    EXPECT_TRUE(tank.contents.stored);
    EXPECT_GT(tank.contents.diesel, 0.0f);
    // The true flag asks for a full tank. The bus engine burns diesel, so the diesel amount equals
    // the capacity worked out from the tank itself.
    EXPECT_EQ(tank.contents.diesel, partLiquidCapacity(tank));
    EXPECT_EQ(tank.contents.gasoline, 0.0f);
    EXPECT_EQ(world.fuelLines, (std::vector<FuelLine>{FuelLine{50, busEngine, {}}}));

    world.ensureVehicleFuelTank(0, false);
    const Part& jeepTank = world.parts.back();
    EXPECT_TRUE(jeepTank.onJeep);
    EXPECT_EQ(jeepTank.assemblyId, 0);
    EXPECT_EQ(jeepTank.position, (Vec3{0.0, 0.54, 1.08}));
    EXPECT_EQ(jeepTank.size, (Vec3{0.8, 0.4, 0.5}));
    EXPECT_EQ(jeepTank.parentPartId, 0);
    // With the flag false the tank starts empty, yet its contents are still marked as stored.
    EXPECT_EQ(jeepTank.contents, (FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true}));
    // The line ends at engine id 0, the jeep's own engine, and starts at the next free part id,
    // 51.
    EXPECT_EQ(world.fuelLines.back(), (FuelLine{51, 0, {}}));
}

TEST(EnsureVehicleFuelTank, AddsNothingWithoutVehicleOrRoom)
{
    struct Case { const char* name; int32_t vehicle; float tankCondition; std::size_t parts; int32_t nextId; bool jeep; };
    // A zero in the parts column adds no filler. The last two rows cover both ends of the id
    // counter: one past the largest id and zero are refused alike.
    const Case cases[] = {
        {"truck has a tank", truck, 100.0f, 0, 50, true},
        {"a broken tank still counts", truck, 0.0f, 0, 50, true},
        {"missing build", 99, 100.0f, 0, 50, true},
        {"no jeep", 0, 100.0f, 0, 50, false},
        {"part list full", bus, 100.0f, maxParts, 50, true},
        {"id counter spent", bus, 100.0f, 0, maxRecordId + 1, true},
        {"id counter broken", bus, 100.0f, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.parts[1].condition = c.tankCondition;
        world.jeepPresent = c.jeep;
        // A default part belongs to no vehicle, so the fillers use up room without giving anyone a
        // tank. Their ids start at 100, clear of the next free id 50.
        Part filler;
        for (int32_t id = 100; world.parts.size() < c.parts; ++id) {
            filler.id = id;
            world.parts.push_back(filler);
        }
        world.nextPartId = c.nextId;
        const World before = world;
        world.ensureVehicleFuelTank(c.vehicle, true);
        // Comparing whole worlds also catches a line added, or an id used up, without a tank to
        // show for it.
        EXPECT_TRUE(world == before);
    }
    // One below the limit there is room for the tank.
    World roomForOne = serviceRigWorld();
    Part filler;
    for (int32_t id = 100; roomForOne.parts.size() < maxParts - 1; ++id) {
        filler.id = id;
        roomForOne.parts.push_back(filler);
    }
    roomForOne.ensureVehicleFuelTank(bus, true);
    EXPECT_EQ(roomForOne.parts.size(), maxParts);
    EXPECT_EQ(roomForOne.parts.back().kind, kindValue(PartKind::FuelTank));
}

TEST(LoadFixUps, FillTanksAndKeepTheDrivenEngineRunning)
{
    World world = serviceRigWorld();
    world.ensureFuelTanksAfterLoad();
    // The jeep and the bus get full tanks; the truck keeps its own, the bare build has no engine.
    ASSERT_EQ(world.parts.size(), serviceRigWorld().parts.size() + 2);
    // The jeep's tank is added before the bus's, so it sits second from the end.
    EXPECT_TRUE(world.parts[world.parts.size() - 2].onJeep);
    EXPECT_GT(world.parts[world.parts.size() - 2].contents.gasoline, 0.0f);
    EXPECT_EQ(world.parts.back().assemblyId, bus);
    EXPECT_GT(world.parts.back().contents.diesel, 0.0f);

    struct Case { const char* name; bool driver; bool passenger; float engineCondition; bool running; };
    // The passenger flag rules out a restart even when the driver flag is set as well.
    const Case cases[] = {
        {"driver", true, false, 100.0f, true},
        {"passenger", false, true, 100.0f, false},
        {"both flags", true, true, 100.0f, false},
        {"engine broken", true, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World loaded = serviceRigWorld();
        loaded.inDriverSeat = c.driver;
        loaded.inPassengerSeat = c.passenger;
        loaded.seatAssemblyId = truck;
        loaded.parts[0].condition = c.engineCondition;
        // This world has no fuel lines, so the restart depends on the seat and the engine's
        // condition and not on fuel.
        loaded.restoreDrivenEngineAfterLoad();
        const VehicleControls& controls = loaded.findAssembly(truck)->controls;
        EXPECT_EQ(controls.engineState == EngineState::Running, c.running);
        EXPECT_EQ(controls.rpm, c.running ? 750.0f : 0.0f);
        // Restoring the engine is not counted as a change of state.
        EXPECT_EQ(controls.stateChanges, 0u);
    }
}

}  // namespace
}  // namespace korvale
