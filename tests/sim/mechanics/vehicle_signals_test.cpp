/*
 * Pins down how driver input becomes brake and reverse lamps, how a lamp state is worked out for a
 * vehicle or a trailer behind it, and how the records survive saving. The lamp tests mostly clear
 * the signals, set them from input and then read vehicleLampState, which weighs recorded signals,
 * switches, battery, engine and tow links at the moment of the call. Vehicle id 0 stands for the
 * jeep, whose lamps are fields of World; other ids name assemblies with lamps of their own. The
 * section tests compare whole worlds to catch stray changes.
 */
#include "sim/mechanics/vehicle_signals.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "save/number_text.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_signals_section.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t bonnetId = 40;

// Negative throttle asks for reverse, and the brake is carried by the jump input. Other inputs
// keep their defaults.
PlayerInput driverInput(float throttle, bool brake)
{
    PlayerInput input;
    input.forward = throttle;
    input.jumpHeld = brake;
    return input;
}

// The fuelled truck (battery at 50 percent) with a bus bonnet carrying its headlight
// switch, switched on, and a utility trailer hitched behind it; the jeep with its
// engine running has a utility trailer of its own. Returns the truck's trailer id in
// truckTrailer and the jeep's in jeepTrailer.
World towingWorld(int32_t& truckTrailer, int32_t& jeepTrailer)
{
    World world = fueledTruckWorld();
    seatJeepDriver(world);
    world.parts.push_back(test::partOf(world.nextPartId++, kindValue(PartKind::FuelTank), 0, {0.0, 1.0, 1.5}));
    world.parts.back().onJeep = true;
    world.parts.back().contents = FluidMixture{0.0f, 20.0f, 0.0f, 0.0f, true};
    // The line takes its id from the last part in the list, so it has to be added before the
    // bonnet is pushed.
    world.fuelLines.push_back(FuelLine{world.parts.back().id, 0, {}});
    Part bonnet = test::partOf(bonnetId, kindValue(PartKind::BusBonnet), servicerig::truck, {0.0, 1.0, -3.0});
    // This bit is what gives the truck its headlights: with no signals set, vehicleLampState
    // returns just headlightLampBit.
    bonnet.flags = 1u;
    world.parts.push_back(bonnet);
    truckTrailer = world.spawnUtilityTrailer(0.0f, 100.0f, {10.0, 0.0, 8.0});
    world.findAssembly(truckTrailer)->hitched = true;
    world.findAssembly(truckTrailer)->towParentId = servicerig::truck;
    jeepTrailer = world.spawnUtilityTrailer(0.0f, 100.0f, {8.0, 0.0, 4.0});
    world.findAssembly(jeepTrailer)->hitched = true;
    // A tow parent of 0 hitches this trailer to the jeep, not to a build.
    world.findAssembly(jeepTrailer)->towParentId = 0;
    return world;
}

std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    writeVehicleSignalsSection(out, world);
    return out.str();
}

bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    // The reader expects the stream to stand just after the keyword, so the keyword is taken off
    // here first. A wrong one is reported, yet reading goes on.
    std::string keyword;
    in >> keyword;
    EXPECT_EQ(keyword, "vehicle_signals");
    return readVehicleSignalsSection(in, world, message);
}

TEST(VehicleSignals, BrakeLampsLastUntilTheNextReset)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    world.clearVehicleSignals();
    world.setVehicleSignals(0, driverInput(0.0f, true));
    EXPECT_TRUE(world.jeepBrakeLamp);
    EXPECT_EQ(world.vehicleLampState(0, 100.0f), brakeLampBit);
    world.clearVehicleSignals();
    EXPECT_FALSE(world.jeepBrakeLamp);
    EXPECT_EQ(world.vehicleLampState(0, 100.0f), 0u);
}

TEST(VehicleSignals, ReversingNeedsThrottleBelowTheDeadZoneAndARunningEngine)
{
    struct Case {
        const char* name;
        float throttle;
        bool running;
        bool lit;
    };
    // The limit itself stays dark, so the comparison is strict: -0.05 is unlit and -0.06 lit. NaN
    // compares false with every number, so a below-the-limit check leaves the lamp off.
    const Case cases[] = {
        {"-0.05 exactly", -0.05f, true, false},
        {"-0.06", -0.06f, true, true},
        {"full reverse, engine stopped", -1.0f, false, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), true, false},
        {"forward", 0.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t truckTrailer = 0;
        int32_t jeepTrailer = 0;
        World world = towingWorld(truckTrailer, jeepTrailer);
        const EngineState state = c.running ? EngineState::Running : EngineState::Off;
        world.jeepControls.engineState = state;
        world.findAssembly(servicerig::truck)->controls.engineState = state;
        // Both checks guard the setup. If an engine set to Running did not count as running, lit
        // rows would fail for a reason unrelated to the throttle.
        ASSERT_EQ(world.isEngineRunning(0), c.running);
        ASSERT_EQ(world.isEngineRunning(servicerig::truck), c.running);
        world.clearVehicleSignals();
        world.setVehicleSignals(0, driverInput(c.throttle, false));
        world.setVehicleSignals(servicerig::truck, driverInput(c.throttle, false));
        EXPECT_EQ(world.jeepReverseLamp, c.lit);
        EXPECT_EQ(world.findAssembly(servicerig::truck)->reverseLamp, c.lit);
        EXPECT_FALSE(world.jeepBrakeLamp);
    }
}

TEST(VehicleSignals, MissingVehiclesChangeNothing)
{
    int32_t truckTrailer = 0;
    int32_t jeepTrailer = 0;
    World world = towingWorld(truckTrailer, jeepTrailer);
    // With the jeep gone, id 0 names nothing, just as -1 and 99 name no build. Full reverse with
    // the brake held would leave a trace on a vehicle that was wrongly matched.
    world.jeepPresent = false;
    const World before = world;
    for (const int32_t vehicle : {0, -1, 99}) {
        world.setVehicleSignals(vehicle, driverInput(-1.0f, true));
    }
    EXPECT_TRUE(world == before);
}

TEST(VehicleLampState, TrailersShowTheirHeadVehiclesLamps)
{
    int32_t truckTrailer = 0;
    int32_t jeepTrailer = 0;
    World world = towingWorld(truckTrailer, jeepTrailer);
    world.findAssembly(servicerig::truck)->controls.engineState = EngineState::Running;
    world.clearVehicleSignals();
    world.setVehicleSignals(servicerig::truck, driverInput(-1.0f, true));
    world.jeepHeadlights = true;
    // No throttle here, so the jeep shows no reverse bit. The two masks differ, and a trailer that
    // read the wrong tower would be noticed.
    world.setVehicleSignals(0, driverInput(0.0f, true));

    const uint32_t truckLamps = headlightLampBit | brakeLampBit | reverseLampBit;
    EXPECT_EQ(world.vehicleLampState(servicerig::truck, 100.0f), truckLamps);
    EXPECT_EQ(world.vehicleLampState(truckTrailer, 100.0f), truckLamps);
    EXPECT_EQ(world.vehicleLampState(0, 100.0f), headlightLampBit | brakeLampBit);
    EXPECT_EQ(world.vehicleLampState(jeepTrailer, 100.0f), headlightLampBit | brakeLampBit);

    // The trailer's own flags and an unhitched trailer's lamps count for nothing.
    world.findAssembly(truckTrailer)->hitched = false;
    EXPECT_EQ(world.vehicleLampState(truckTrailer, 100.0f), 0u);
    EXPECT_EQ(world.vehicleLampState(99, 100.0f), 0u);
}

TEST(VehicleLampState, AFlatBatteryDarkensTheVehicleAndItsTrailer)
{
    int32_t truckTrailer = 0;
    int32_t jeepTrailer = 0;
    World world = towingWorld(truckTrailer, jeepTrailer);
    world.clearVehicleSignals();
    world.setVehicleSignals(servicerig::truck, driverInput(0.0f, true));
    ASSERT_NE(world.vehicleLampState(truckTrailer, 100.0f), 0u);
    world.findPart(servicerig::truckBattery)->batteryCharge = 0.0f;
    EXPECT_EQ(world.vehicleLampState(servicerig::truck, 100.0f), 0u);
    EXPECT_EQ(world.vehicleLampState(truckTrailer, 100.0f), 0u);
    // A running engine powers the lamps without a battery.
    world.findAssembly(servicerig::truck)->controls.engineState = EngineState::Running;
    // The brake bit returns without another setVehicleSignals call: a flat battery hides the
    // recorded signal but does not erase it.
    EXPECT_EQ(world.vehicleLampState(truckTrailer, 100.0f), headlightLampBit | brakeLampBit);
}

TEST(VehicleLampState, ABrokenLampShowsNothing)
{
    int32_t truckTrailer = 0;
    int32_t jeepTrailer = 0;
    World world = towingWorld(truckTrailer, jeepTrailer);
    ASSERT_EQ(world.vehicleLampState(servicerig::truck, 100.0f), headlightLampBit);
    // A condition has to be finite and above zero to light a lamp. A plain test for zero or less
    // would miss two of these values, since NaN <= 0 is false and infinity is above zero.
    for (const float condition : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(condition);
        EXPECT_EQ(world.vehicleLampState(servicerig::truck, condition), 0u);
    }
}

TEST(VehicleLampState, ATowLoopEndsAfterEveryLink)
{
    int32_t truckTrailer = 0;
    int32_t jeepTrailer = 0;
    World world = towingWorld(truckTrailer, jeepTrailer);
    Assembly& truck = *world.findAssembly(servicerig::truck);
    truck.hitched = true;
    // Truck and trailer now tow each other, so following the links has no natural end and needs a
    // limit.
    truck.towParentId = truckTrailer;
    // Six links for five builds lead from the trailer back to the trailer, which has
    // neither battery nor engine.
    EXPECT_EQ(world.vehicleLampState(truckTrailer, 100.0f), 0u);
    // The loop has two members, so six links also bring the walk from the truck back to the truck,
    // whose battery still feeds the switched-on bonnet.
    EXPECT_EQ(world.vehicleLampState(servicerig::truck, 100.0f), headlightLampBit);
}

TEST(VehicleSignalsSection, RoundTripKeepsTheJeepRecordWithoutTheJeep)
{
    World world = serviceRigWorld();
    world.jeepPresent = false;
    world.jeepReverseLamp = true;
    world.assemblies[1].brakeLamp = true;
    world.assemblies[2].brakeLamp = true;
    world.assemblies[2].reverseLamp = true;
    const std::string text = writeSection(world);
    // After the version and the record count come lines of id, brake and reverse. The jeep's line,
    // id 0, is written even though the jeep is absent, and the jeep plus three builds gives the
    // count of 4.
    EXPECT_EQ(text, "vehicle_signals 1 4\n0 0 1\n1 0 0\n2 1 0\n3 1 1\n");

    World read = serviceRigWorld();
    read.jeepPresent = false;
    // A lamp already lit in the target must be put out by the record 1 0 0, so reading overwrites
    // and does not merge.
    read.assemblies[0].reverseLamp = true;
    std::string message = "stale";
    ASSERT_TRUE(readSection(text, read, message)) << message;
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(read == world);

    World shuffled = serviceRigWorld();
    ASSERT_TRUE(readSection("vehicle_signals 1 4\n3 1 1\n0 0 1\n2 1 0\n1 0 0\n", shuffled, message)) << message;
    shuffled.jeepPresent = false;
    EXPECT_TRUE(shuffled == world);
}

TEST(VehicleSignalsSection, RefusesDamagedTextAndChangesNothing)
{
    constexpr const char* malformed = "Vehicle signal records are malformed.";
    constexpr const char* invalid = "Vehicle signal state is invalid or repeated.";
    struct Case {
        const char* name;
        const char* text;
        const char* sentence;
    };
    // The count must equal the jeep plus three builds. Header faults give the malformed sentence,
    // bad or unfinished records the invalid one. The cut-short text has a sound header, so it
    // counts as invalid. Where build 2 is named twice the count is still 4, so a check for repeats
    // has to find it.
    const Case cases[] = {
        {"count too large", "vehicle_signals 1 5\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n3 0 0\n", malformed},
        {"version 2", "vehicle_signals 2 4\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n", malformed},
        {"no count", "vehicle_signals 1\n", malformed},
        {"build named twice", "vehicle_signals 1 4\n0 0 0\n2 0 0\n2 1 0\n3 0 0\n", invalid},
        {"jeep brake 2", "vehicle_signals 1 4\n0 2 0\n1 0 0\n2 0 0\n3 0 0\n", invalid},
        {"negative reverse", "vehicle_signals 1 4\n0 0 -1\n1 0 0\n2 0 0\n3 0 0\n", invalid},
        {"cut short", "vehicle_signals 1 4\n0 0 0\n1 0", invalid},
        {"missing build", "vehicle_signals 1 4\n0 0 0\n1 0 0\n2 0 0\n8 1 0\n", "Vehicle signal refers to missing body."},
        {"negative id", "vehicle_signals 1 4\n0 0 0\n-3 0 0\n2 0 0\n3 0 0\n", "Vehicle signal refers to missing body."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = serviceRigWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

}  // namespace
}  // namespace korvale
