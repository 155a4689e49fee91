/*
 * Checks vehicle upkeep on a small prepared world: fitting batteries and radiators, stocking a
 * spare crate, wheel wear, the trip meter, oil filling and the timed service step. Most tests
 * build a fresh world per table row, change one thing, make the call and compare fields or the
 * whole world. Whole-world comparison is how they show that a refused or repeated call changed
 * nothing. The service step ties the pieces together, since it moves temperatures, burns oil,
 * stalls the engine, counts distance and wears bus wheels as marks are passed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "sim/mechanics/vehicle_controls.h"
#include "tests/support/engine_worlds.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace servicerig;

// Finds a part by id, since positions in the list shift when parts are added or erased. Gives null
// for an unknown id. Treat the pointer as good only until the list next grows or shrinks.
const Part* partById(const World& world, int32_t id)
{
    for (const Part& part : world.parts) {
        if (part.id == id) {
            return &part;
        }
    }
    return nullptr;
}

TEST(EnsureVehicleServiceParts, FitsABatteryAndAFullRadiatorWhereTheVehicleLacksThem)
{
    struct Case {
        const char* name;
        int32_t vehicle;
        int32_t batteryKind;
        Vec3 batteryAt;
        int32_t radiatorKind;
        Vec3 radiatorAt;
        float water;
        int32_t parent;
    };
    // The jeep is vehicle 0 and its new parts have parent 0, while the bus parts hang on its
    // frame. Each vehicle has its own kinds, places and radiator volume: 5 litres for the jeep and
    // 14 for the bus.
    const Case cases[] = {
        {"jeep", 0, 71, Vec3{-0.65, 0.83, -0.5}, 69, Vec3{0.0, 0.95, -1.33}, 5.0f, 0},
        {"bus", bus, 72, Vec3{0.73, 0.98, -3.85}, 70, Vec3{0.0, 1.32, -5.02}, 14.0f, busFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        const std::size_t partsBefore = world.parts.size();
        world.ensureVehicleServiceParts(c.vehicle);
        ASSERT_EQ(world.parts.size(), partsBefore + 2);
        // Two ids are used, 50 for the battery and 51 for the radiator, so the battery has to be
        // fitted first.
        EXPECT_EQ(world.nextPartId, 52);

        const Part* battery = partById(world, 50);
        ASSERT_NE(battery, nullptr);
        EXPECT_EQ(battery->kind, c.batteryKind);
        EXPECT_EQ(battery->position, c.batteryAt);
        EXPECT_EQ(battery->attachPoint, c.batteryAt);
        EXPECT_EQ(battery->batteryCharge, 100.0f);
        const Part* radiator = partById(world, 51);
        ASSERT_NE(radiator, nullptr);
        EXPECT_EQ(radiator->kind, c.radiatorKind);
        EXPECT_EQ(radiator->position, c.radiatorAt);
        EXPECT_EQ(radiator->contents, (FluidMixture{c.water, 0.0f, 0.0f, 0.0f, true}));
        for (const Part* part : {battery, radiator}) {
            EXPECT_EQ(part->assemblyId, c.vehicle);
            EXPECT_EQ(part->onJeep, c.vehicle == 0);
            EXPECT_EQ(part->parentPartId, c.parent);
            EXPECT_FALSE(part->onRotatingFace);
        }

        // A second call must find both parts and add nothing. Without that, repeating the service
        // would pile up batteries and use up ids.
        const World fitted = world;
        world.ensureVehicleServiceParts(c.vehicle);
        EXPECT_TRUE(world == fitted);
    }
}

TEST(EnsureVehicleServiceParts, HangsThemOnTheFirstEngineOfAnOrdinaryBuild)
{
    World world = serviceRigWorld();
    // The end of the range is not included, so this removes indices 2 and 3. Later parts move down
    // two places, which is why the checks below look parts up by id.
    world.parts.erase(world.parts.begin() + 2, world.parts.begin() + 4);  // the truck's battery and radiator
    world.ensureVehicleServiceParts(truck);
    const Part* battery = partById(world, 50);
    const Part* radiator = partById(world, 51);
    ASSERT_NE(battery, nullptr);
    ASSERT_NE(radiator, nullptr);
    EXPECT_EQ(battery->kind, kindValue(PartKind::Battery45Ah));
    EXPECT_EQ(battery->position, (Vec3{0.8, 1.0, -2.0}));
    EXPECT_EQ(radiator->kind, kindValue(PartKind::CompactRadiator));
    EXPECT_EQ(radiator->position, (Vec3{0.8, 1.0, -2.7}));
    EXPECT_EQ(battery->parentPartId, truckEngine);
    EXPECT_EQ(radiator->parentPartId, truckEngine);
}

TEST(EnsureVehicleServiceParts, AddsNothingWithoutEngineOrRoom)
{
    // Despite its name, extraParts is the total the list is filled up to, not a number added on
    // top. With 0 the fillers are skipped and the world keeps its own parts.
    struct Case { const char* name; int32_t vehicle; std::size_t extraParts; int32_t nextPartId; std::size_t added; };
    // Room and ids are checked for each part separately. With one place free, or with only
    // maxRecordId left to give out, the battery is fitted and the radiator is not.
    const Case cases[] = {
        {"build without engine", bare, 0, 50, 0},
        {"missing build", 99, 0, 50, 0},
        {"part list full", bus, maxParts, 50, 0},
        {"room for one part", bus, maxParts - 1, 50, 1},
        {"id counter spent", bus, 0, maxRecordId + 1, 0},
        {"last id left", bus, 0, maxRecordId, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        while (world.parts.size() < c.extraParts) {
            Part filler;
            // Filler ids start at 1000 or above, clear of the ids from 50 that the service hands
            // out.
            filler.id = static_cast<int32_t>(1000 + world.parts.size());
            world.parts.push_back(filler);
        }
        world.nextPartId = c.nextPartId;
        const std::size_t before = world.parts.size();
        world.ensureVehicleServiceParts(c.vehicle);
        ASSERT_EQ(world.parts.size(), before + c.added);
        if (c.added == 1) {
            EXPECT_EQ(world.parts.back().kind, kindValue(PartKind::Battery100Ah));  // the battery comes first
            EXPECT_LE(world.parts.back().id, maxRecordId);
        }
    }

    World world = serviceRigWorld();
    // With bit 4 of this mask cleared the jeep gets neither part. Comparing the whole world also
    // proves that no id was spent.
    world.jeepComponentMask &= ~(1u << 4);
    const World before = world;
    world.ensureVehicleServiceParts(0);
    EXPECT_TRUE(world == before);
}

TEST(EnsureAllVehicleServiceParts, ServesEveryVehicleThenStocksASpareCrateAtCamp)
{
    World world = serviceRigWorld();
    world.campPosition = Vec3{100.0, 3.0, -50.0};
    // Starting at 7 in a world without storages shows that the crate's storage takes its id from
    // the counter, not from the list's size.
    world.nextStorageId = 7;
    world.ensureAllVehicleServiceParts();

    // The jeep is served first, then the bus; the truck and the bare build need nothing.
    struct Expected { int32_t id; int32_t kind; int32_t vehicle; };
    // Ids record the order of fitting: jeep battery, jeep radiator, bus battery, bus radiator. The
    // crate follows with 54.
    const Expected fitted[] = {{50, 71, 0}, {51, 69, 0}, {52, 72, bus}, {53, 70, bus}};
    for (const Expected& e : fitted) {
        SCOPED_TRACE(e.id);
        const Part* part = partById(world, e.id);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->kind, e.kind);
        EXPECT_EQ(part->assemblyId, e.vehicle);
    }

    const Part* crate = partById(world, 54);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(world.nextPartId, 55);
    EXPECT_EQ(crate->kind, kindValue(PartKind::StorageCrate));
    // The offset from camp is (6, 0.5, 5): 100 + 6, 3 + 0.5 and -50 + 5. The 0.5 is half the
    // crate's height of 1.
    EXPECT_EQ(crate->position, (Vec3{106.0, 3.5, -45.0}));
    EXPECT_EQ(crate->size, (Vec3{2.0, 1.0, 1.0}));
    EXPECT_EQ(crate->assemblyId, 0);
    // Assembly 0 is also what the jeep's own parts carry, so this flag is what keeps the crate
    // from counting as part of the jeep.
    EXPECT_FALSE(crate->onJeep);
    EXPECT_EQ(crate->condition, 100.0f);

    ASSERT_EQ(world.storages.size(), 1u);
    const Storage& spares = world.storages[0];
    EXPECT_EQ(spares.id, 7);
    EXPECT_EQ(world.nextStorageId, 8);
    EXPECT_EQ(spares.parentPartId, 54);
    EXPECT_TRUE(world.isBuiltInStorage(spares));
    ASSERT_EQ(spares.contents.entries.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const ItemRecord& item = spares.contents.entries[i].item;
        // The ten spares have consecutive kinds, 87 to 96, one of each, in that order.
        EXPECT_EQ(item.kind, static_cast<int32_t>(87 + i));
        EXPECT_EQ(item.count, 1);
        EXPECT_EQ(item.condition, 100.0f);
        EXPECT_EQ(item.charge, 100.0f);
    }
    EXPECT_TRUE(spares.contents.isValid());
}

TEST(EnsureAllVehicleServiceParts, AddsNoCrateWithoutCampOrRoom)
{
    // Fillers count before the four service parts are added.
    struct Case {
        const char* name;
        bool camp;
        std::size_t partsBefore;
        std::size_t storages;
        int32_t nextStorageId;
        bool crate;
    };
    // The part limit applies after the vehicles are served: 2032 + 4 = 2036 still leaves room for
    // a crate, 2033 + 4 = 2037 does not. For storages the last free place may be used, so 2047
    // becomes 2048. The 5000 lies above the filler storage ids, which start at 1.
    const Case cases[] = {
        {"no camp", false, 0, 0, 1, false},
        {"2036 parts after service", true, 2032, 0, 1, true},
        {"2037 parts after service", true, 2033, 0, 1, false},
        {"2047 storages", true, 0, maxStorages - 1, 5000, true},
        {"2048 storages", true, 0, maxStorages, 5000, false},
        {"storage ids spent", true, 0, 0, maxRecordId + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        world.campEnabled = c.camp;
        while (world.parts.size() < c.partsBefore) {
            Part filler;
            filler.id = static_cast<int32_t>(1000 + world.parts.size());
            world.parts.push_back(filler);
        }
        while (world.storages.size() < c.storages) {
            Storage filler;
            filler.id = static_cast<int32_t>(1 + world.storages.size());
            world.storages.push_back(filler);
        }
        world.nextStorageId = c.nextStorageId;

        // Does the vehicle half of the work on a copy, in the same order, jeep then bus, so the
        // ids agree. Whatever differs from world afterwards is due to the crate.
        World serviced = world;
        serviced.ensureVehicleServiceParts(0);
        serviced.ensureVehicleServiceParts(bus);
        world.ensureAllVehicleServiceParts();
        if (c.crate) {
            ASSERT_EQ(world.parts.size(), serviced.parts.size() + 1);
            EXPECT_EQ(world.parts.back().kind, kindValue(PartKind::StorageCrate));
            EXPECT_EQ(world.storages.size(), c.storages + 1);
        } else {
            // The service parts are fitted all the same; the trial crate leaves no trace.
            EXPECT_EQ(world.parts, serviced.parts);
            EXPECT_EQ(world.storages, serviced.storages);
            // The counters must match too. A refused crate that kept its part or storage id would
            // waste one on every call.
            EXPECT_EQ(world.nextPartId, serviced.nextPartId);
            EXPECT_EQ(world.nextStorageId, serviced.nextStorageId);
        }
    }
}

TEST(ReferenceBusWheels, WearForEvery100MetreMarkPassed)
{
    struct Case { const char* name; int32_t build; double from; double to; float roughness; float mass; float wear; };
    // A mark counts when the odometer goes past or onto a multiple of 100, and the starting point
    // is not counted again: 100 to 200 is one mark, 0 to 399 is three. The rows fit 0.0033333 per
    // mark, three times that at full roughness, and double for double the 13154 mass. The heavy
    // bus thus loses 0.0033333 * 3 * 2 = 0.02. A mass below 13154 does not lower the wear.
    const Case cases[] = {
        {"light bus on a smooth road", bus, 99.0, 101.0, 0.0f, 13154.0f, 0.0033333f},
        {"heavy bus on the roughest road", bus, 250.0, 310.0, 1.0f, 26308.0f, 0.02f},
        {"roughness is clamped", bus, 100.0, 200.0, 7.0f, 100.0f, 0.01f},
        {"three marks", bus, 0.0, 399.0, 0.0f, 0.0f, 0.01f},
        {"no mark passed", bus, 101.0, 199.0, 1.0f, 13154.0f, 0.0f},
        {"backwards", bus, 300.0, 100.0, 0.0f, 13154.0f, 0.0f},
        {"not a bus", truck, 0.0, 1000.0, 0.0f, 13154.0f, 0.0f},
        {"non-finite odometer", bus, 0.0, std::numeric_limits<double>::infinity(), 0.0f, 13154.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        // A wheel on another vehicle shows that wear is limited to the given build, just as the
        // bus engine shows that it is limited to wheels.
        Part truckWheel;
        truckWheel.id = 40;
        truckWheel.kind = kindValue(PartKind::Wheel);
        truckWheel.assemblyId = truck;
        world.parts.push_back(truckWheel);
        world.wearReferenceBusWheels(c.build, c.from, c.to, c.roughness, c.mass);
        // Floats near 80 are about 0.0000076 apart, so this tolerance is little more than one step
        // and still far below the smallest wear in the table.
        EXPECT_NEAR(partById(world, busWheel)->condition, 80.0f - c.wear, 1e-5f);
        EXPECT_NEAR(partById(world, busRoadWheel)->condition, 80.0f - c.wear, 1e-5f);
        EXPECT_EQ(partById(world, busEngine)->condition, 100.0f);
        EXPECT_EQ(partById(world, 40)->condition, 100.0f);
    }

    World world = serviceRigWorld();
    // This passes 1e10 marks, more than a 32-bit counter can hold. The condition has to stop at 0
    // and not go negative.
    world.wearReferenceBusWheels(bus, 0.0, 1e12, 1.0f, 1e6f);
    EXPECT_EQ(partById(world, busWheel)->condition, 0.0f);
}

TEST(ResetTripMeter, ZeroesTheTripAndKeepsTheOdometer)
{
    World world = serviceRigWorld();
    VehicleControls& controls = world.findAssembly(truck)->controls;
    controls.odometer = 5000.0;
    controls.tripDistance = 1200.0;
    // Text left from an earlier call must be cleared on success, or the player would see an old
    // refusal.
    std::string message = "stale";
    EXPECT_TRUE(world.resetTripMeter(truck, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(controls.tripDistance, 0.0);
    EXPECT_EQ(controls.odometer, 5000.0);

    // Vehicle 0 stands for the jeep, which exists only while this flag is set. Without it, 0 is
    // refused like the unknown id 99.
    world.jeepPresent = false;
    const World before = world;
    EXPECT_FALSE(world.resetTripMeter(0, message));
    EXPECT_EQ(message, "Vehicle no longer exists.");
    EXPECT_FALSE(world.resetTripMeter(99, message));
    EXPECT_EQ(message, "Vehicle no longer exists.");
    EXPECT_TRUE(world == before);
}

TEST(OilLevelFraction, ReadsTheSumpAgainstTheEnginesCapacity)
{
    struct Case { const char* name; int32_t vehicle; float level; float fraction; };
    // A negative level is a marker for full, not a quantity, so it must be handled before dividing
    // by the capacity. Otherwise -1 / 3.5 would read as below empty. A vehicle that does not exist
    // gives 0, not full.
    const Case cases[] = {
        {"negative means full", truck, -1.0f, 1.0f},
        {"half of 3.5 L", truck, 1.75f, 0.5f},
        {"dry", truck, 0.0f, 0.0f},
        {"overfull is clamped", truck, 5.0f, 1.0f},
        {"half of the bus's 26.5 L", bus, 13.25f, 0.5f},
        {"missing vehicle", 99, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        // Vehicle 99 has no controls, so its level is never set and the row tests the lookup
        // itself.
        if (VehicleControls* controls = world.vehicleControls(c.vehicle)) {
            controls->oilLevel = c.level;
        }
        EXPECT_FLOAT_EQ(world.oilLevelFraction(c.vehicle), c.fraction);
    }
}

// The oil amount is per vessel, not for the whole stack: two bottles made with 0.5 hold 0.5 each.
ItemRecord oilVessel(int32_t kind, int32_t count, float oil)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.contents = FluidMixture{0.0f, 0.0f, 0.0f, oil, true};
    return item;
}

TEST(AddEngineOil, RefusesWhatCannotBePouredAndChangesNothing)
{
    struct Case { const char* name; int32_t vehicle; int32_t slot; ItemRecord held; float level; const char* sentence; };
    const ItemRecord can = oilVessel(kindValue(ItemKind::JerryCan), 1, 20.0f);
    // One litre of gasoline in 20 of oil is enough to make the can unusable for the sump.
    ItemRecord mixed = can;
    mixed.contents.gasoline = 1.0f;
    ItemRecord factoryBottle;
    factoryBottle.kind = kindValue(ItemKind::WaterBottle);
    factoryBottle.count = 1;
    // Rows with level 0 leave room for 3.5 litres, so their refusal cannot come from a full sump.
    // The lowest slot is written as a subtraction because 2147483648 does not fit an int. The last
    // row lacks only about 0.000005 litres, which counts as full, so a pour too small to matter is
    // not made.
    const Case cases[] = {
        {"slot above the hotbar", truck, 7, can, 0.0f, "Select a vessel of oil on the hotbar."},
        {"negative slot", truck, -1, can, 0.0f, "Select a vessel of oil on the hotbar."},
        {"far negative slot", truck, -2147483647 - 1, can, 0.0f, "Select a vessel of oil on the hotbar."},
        {"missing vehicle", 99, 4, can, 0.0f, "Select a vessel of oil on the hotbar."},
        {"oil with gasoline", truck, 4, mixed, 0.0f, "The held vessel must contain unmixed oil."},
        {"empty can", truck, 4, oilVessel(kindValue(ItemKind::JerryCan), 1, 0.0f), 0.0f,
         "The held vessel must contain unmixed oil."},
        {"factory water bottle", truck, 4, factoryBottle, 0.0f, "The held vessel must contain unmixed oil."},
        {"empty slot", truck, 5, can, 0.0f, "The held vessel must contain unmixed oil."},
        {"full sump", truck, 4, can, -1.0f, "Oil sump is full."},
        {"all but full", truck, 4, can, 3.499995f, "Oil sump is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        // The vessel goes in slot 4 for every row, so the row that selects slot 5 meets an empty
        // slot.
        world.hotbar[4] = c.held;
        world.findAssembly(truck)->controls.oilLevel = c.level;
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.addEngineOil(c.vehicle, c.slot, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(AddEngineOil, FillsTheSumpFromTheHeldVessel)
{
    World world = serviceRigWorld();
    world.hotbar[4] = oilVessel(kindValue(ItemKind::JerryCan), 1, 20.0f);
    world.findAssembly(truck)->controls.oilLevel = 0.0f;
    std::string message = "stale";
    ASSERT_TRUE(world.addEngineOil(truck, 4, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.findAssembly(truck)->controls.oilLevel, 3.5f);
    // The sump takes only what it lacks: 20 - 3.5 leaves 16.5 litres in the can, which stays in
    // its slot.
    EXPECT_EQ(world.hotbar[4], oilVessel(kindValue(ItemKind::JerryCan), 1, 16.5f));

    // From a stack, one vessel is split off into the pack.
    World stack = serviceRigWorld();
    stack.hotbar[6] = oilVessel(kindValue(ItemKind::WaterBottle), 2, 0.5f);
    // The sump lacks 0.3 litres, so one bottle goes from 0.5 to 0.2. It can no longer stack with
    // its full neighbour and needs a place of its own in the pack.
    stack.findAssembly(truck)->controls.oilLevel = 3.2f;
    ASSERT_TRUE(stack.addEngineOil(truck, 6, message));
    EXPECT_FLOAT_EQ(stack.findAssembly(truck)->controls.oilLevel, 3.5f);
    EXPECT_EQ(stack.hotbar[6], oilVessel(kindValue(ItemKind::WaterBottle), 1, 0.5f));
    ASSERT_EQ(stack.pack.entries.size(), 1u);
    EXPECT_EQ(stack.pack.entries[0].item.count, 1);
    EXPECT_NEAR(stack.pack.entries[0].item.contents.oil, 0.2f, 1e-6f);

    // With no room for it, nothing happens.
    World cramped = serviceRigWorld();
    // Shrinks the pack to a single cell, too small for the split-off bottle. The refusal must
    // leave the sump and the stack as they were, or oil would be lost or doubled.
    cramped.pack = InventoryGrid{};
    cramped.pack.width = 1;
    cramped.pack.height = 1;
    cramped.pack.cellCount = 1;
    cramped.hotbar[6] = oilVessel(kindValue(ItemKind::WaterBottle), 2, 0.5f);
    cramped.findAssembly(truck)->controls.oilLevel = 3.2f;
    const World before = cramped;
    EXPECT_FALSE(cramped.addEngineOil(truck, 6, message));
    EXPECT_EQ(message, "Make room for the partially emptied oil vessel.");
    EXPECT_TRUE(cramped == before);
}

// Runs the service step for the given time in 10 s steps.
void serviceFor(World& world, int32_t vehicle, float seconds)
{
    for (float t = 0.0f; t < seconds; t += 10.0f) {
        world.stepVehicleService(vehicle, 10.0f);
    }
}

TEST(StepVehicleService, SettlesTheEngineTemperatureByTheRadiator)
{
    World world = serviceRigWorld();
    VehicleControls& controls = world.findAssembly(truck)->controls;
    controls.engineState = EngineState::Running;
    controls.throttle = 1.0f;
    // At 6000 s the temperature has had time to settle, so the test checks the end point and not
    // the speed of approach.
    serviceFor(world, truck, 6000.0f);
    // (25 + 62) / 1 + 22 with a full compact radiator.
    EXPECT_NEAR(controls.engineTemperature, 109.0f, 0.01f);
    // The oil settles 8 degrees above the engine while it runs, and both return to the same 22
    // once it is off.
    EXPECT_NEAR(controls.oilTemperature, 117.0f, 0.01f);
    EXPECT_EQ(controls.oilLevel, 3.5f);  // a full sump in litres from the first step
    EXPECT_EQ(controls.engineState, EngineState::Running);
    // A settled 109 degrees costs no water. Loss by boiling is tested separately below with a
    // radiator that is nearly empty.
    EXPECT_EQ(world.parts[3].contents.water, 5.0f);

    controls.engineState = EngineState::Off;
    serviceFor(world, truck, 6000.0f);
    EXPECT_NEAR(controls.engineTemperature, 22.0f, 0.01f);
    EXPECT_NEAR(controls.oilTemperature, 22.0f, 0.01f);
}

TEST(StepVehicleService, StallsAnOverheatedEngineBoilingItsRadiator)
{
    World world = serviceRigWorld();
    world.parts[3].contents.water = 0.5f;  // a tenth full: the engine heads for 180
    VehicleControls& controls = world.findAssembly(truck)->controls;
    controls.engineState = EngineState::Running;
    float hottest = 0.0f;
    // Steps of one second keep the overshoot past the stall point under a degree. The bound of
    // 2000 ends the loop if the engine never stalls, and the check after it then fails.
    for (int step = 0; step < 2000 && controls.engineState == EngineState::Running; ++step) {
        world.stepVehicleService(truck, 1.0f);
        // Read after the step, so the last value kept is the temperature at which the engine
        // stalled.
        hottest = controls.engineTemperature;
    }
    EXPECT_EQ(controls.engineState, EngineState::Off);
    // Stalling must count as one change of state, the same as any other switch of the engine.
    EXPECT_EQ(controls.stateChanges, 1u);
    EXPECT_GT(hottest, 135.0f);
    EXPECT_LT(hottest, 136.0f);
    EXPECT_LT(world.parts[3].contents.water, 0.5f);
    EXPECT_TRUE(world.parts[3].contents.stored);
}

TEST(StepVehicleService, AWornEngineBurnsOilUntilItStalls)
{
    World world = serviceRigWorld();
    // Part 0 is the truck's engine. Oil burning starts below a condition of 25, so 20 gives a
    // small rate: 0.0001 litres a second, or 0.001 over this step.
    world.parts[0].condition = 20.0f;
    VehicleControls& controls = world.findAssembly(truck)->controls;
    controls.engineState = EngineState::Running;
    world.stepVehicleService(truck, 10.0f);
    // (25 - 20) * 0.00002 L a second.
    EXPECT_FLOAT_EQ(controls.oilLevel, 3.5f - 0.001f);

    controls.oilLevel = 0.6f;  // 0.171 of the sump; stalls below 0.15, at 0.525 L
    world.parts[0].condition = 5.0f;
    // At condition 5 the rate is (25 - 5) * 0.00002 = 0.0004 litres a second, so the 0.075 litres
    // above the stall level last 187.5 s. After 180 s there are 0.528 litres and the engine runs;
    // the next step brings 0.524 and stalls it.
    serviceFor(world, truck, 180.0f);
    EXPECT_EQ(controls.engineState, EngineState::Running);
    serviceFor(world, truck, 20.0f);
    EXPECT_EQ(controls.engineState, EngineState::Off);
}

TEST(StepVehicleService, CountsDistanceAndWearsBusWheelsAtEachMark)
{
    World world = serviceRigWorld();
    Assembly& truckBuild = *world.findAssembly(truck);
    // Reversing counts as distance too: 10 m/s for 2 s adds 20 to both meters, and the trip goes
    // from 5 to 25.
    truckBuild.speed = -10.0f;
    truckBuild.controls.tripDistance = 5.0;
    world.stepVehicleService(truck, 2.0f);
    EXPECT_EQ(truckBuild.controls.odometer, 20.0);
    EXPECT_EQ(truckBuild.controls.tripDistance, 25.0);
    truckBuild.speed = 100.0f;  // beyond belief: not counted
    world.stepVehicleService(truck, 2.0f);
    EXPECT_EQ(truckBuild.controls.odometer, 20.0);
    // A believable speed is set again so that the next step adds nothing because its time is zero,
    // not because the speed is refused.
    truckBuild.speed = 10.0f;
    const World before = world;
    world.stepVehicleService(truck, 0.0f);
    world.stepVehicleService(99, 1.0f);
    EXPECT_TRUE(world == before);

    struct Case { const char* name; uint32_t grounded; double odometer; bool wears; };
    // Every row drives 20 * 0.5 = 10 metres. From 95 that passes the mark at 100; from 100 it does
    // not, as the starting mark was already counted. One grounded wheel, a single bit in 4u, is
    // enough for wear.
    const Case cases[] = {
        {"crossing a mark", 4u, 95.0, true},
        {"airborne", 0u, 95.0, false},
        {"between marks", 4u, 100.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World busWorld = serviceRigWorld();
        Assembly& busBuild = *busWorld.findAssembly(bus);
        busBuild.speed = 20.0f;
        busBuild.groundedWheels = c.grounded;
        busBuild.controls.odometer = c.odometer;
        busWorld.stepVehicleService(bus, 0.5f);
        // The odometer moves on even with no wheel on the ground; only the wear depends on
        // contact.
        EXPECT_EQ(busBuild.controls.odometer, c.odometer + 10.0);
        const float wheel = partById(busWorld, busWheel)->condition;
        if (c.wears) {
            // A light bus loses 0.00333 points a mark on smooth ground, three times that at most.
            EXPECT_LT(wheel, 80.0f - 0.0033f);
            EXPECT_GT(wheel, 80.0f - 0.0101f);
        } else {
            EXPECT_EQ(wheel, 80.0f);
        }
    }
}

}  // namespace
}  // namespace korvale
