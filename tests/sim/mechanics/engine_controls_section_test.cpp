/*
 * Checks the save text of the engine controls in both directions, then the same limits on a world
 * in memory. writeSection turns a world into text; readSection takes the keyword off the stream
 * first and hands the rest to the reader, which fills an existing world whose builds must already
 * be there. The first record, with id 0, is the jeep's, and one record per build follows. A record
 * of revision 2 runs id, state, crank timer, rpm, throttle, horn timer, three counters, catch flag
 * and fuel remainder. Each refusal is tied to an exact sentence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "save/number_text.h"
#include "sim/mechanics/engine_controls_section.h"
#include "sim/mechanics/vehicle_controls.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace servicerig;

std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    // Seventeen significant digits bring any double back unchanged, so the comparison after a
    // round trip can be exact rather than approximate.
    out.precision(17);
    writeEngineControlsSection(out, world);
    return out.str();
}

// Reads the keyword, as the save reader does, then the section.
bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns bool.
    EXPECT_EQ(keyword, "engine_controls");
    return readEngineControlsSection(in, world, message);
}

// With the jeep and build 5 a valid section announces two records, which is why the texts below
// carry the count 2.
World oneBuildWorld()
{
    World world;
    Assembly build;
    build.id = 5;
    world.assemblies.push_back(build);
    world.nextAssemblyId = 6;
    return world;
}

TEST(EngineControlsSection, RoundTripsEveryIgnitionRecord)
{
    World world = serviceRigWorld();
    world.jeepPresent = false;  // the jeep's record is kept all the same
    world.jeepControls.engineState = EngineState::FailedStart;
    // Above 2147483647, so a reader going through a signed 32-bit number would lose it.
    world.jeepControls.startAttempts = 4000000000u;
    world.jeepControls.rpm = 1.0f / 3.0f;
    VehicleControls& truckControls = world.findAssembly(truck)->controls;
    truckControls.engineState = EngineState::Cranking;
    truckControls.crankTimer = 1.45f;
    truckControls.rpm = 240.1f;
    truckControls.throttle = 0.7f;
    truckControls.hornTimer = 0.45f;
    truckControls.stateChanges = 9;
    truckControls.hornCount = 3;
    truckControls.startWillCatch = true;
    truckControls.fuelRemainder = 0.0123456789;
    world.findAssembly(bus)->controls.engineState = EngineState::Running;

    // The copy keeps the builds, which the reader needs to find by id, while their controls are
    // wiped so that equality can come only from the text.
    World loaded = world;
    for (Assembly& build : loaded.assemblies) {
        build.controls = VehicleControls{};
        build.controls.oilTemperature = 80.0f;  // instruments return to defaults on reading
    }
    loaded.jeepControls = VehicleControls{};
    std::string message;
    ASSERT_TRUE(readSection(writeSection(world), loaded, message)) << message;
    EXPECT_TRUE(loaded == world);
}

TEST(EngineControlsSection, ReadsRevisionOneWithoutRemainder)
{
    World world = oneBuildWorld();
    std::string message;
    // Ten numbers per record instead of eleven: the catch flag is the last one, and the missing
    // remainder becomes 0.
    ASSERT_TRUE(readSection("engine_controls 1 2\n0 2 0 750 0 0 1 1 0 1\n5 0 0 0 0 0 0 0 0 0\n", world, message))
        << message;
    EXPECT_EQ(world.jeepControls.engineState, EngineState::Running);
    EXPECT_EQ(world.jeepControls.rpm, 750.0f);
    EXPECT_TRUE(world.jeepControls.startWillCatch);
    EXPECT_EQ(world.jeepControls.fuelRemainder, 0.0);
}

TEST(EngineControlsSection, RefusesMalformedRecords)
{
    const std::string jeep = "0 0 0 0 0 0 0 0 0 0 0\n";
    struct Case { const char* name; std::string text; const char* sentence; };
    // The sentence tells at which stage reading failed: a bad revision or count, a record that
    // does not parse or has an unusable id or flag, a value outside its range, or a well-formed id
    // with no build. Hence -5 is malformed, while 7 is a missing assembly.
    const Case cases[] = {
        {"unknown revision", "engine_controls 3 2\n" + jeep + "5 0 0 0 0 0 0 0 0 0 0\n",
         "Vehicle ignition records are incomplete."},
        {"count short of the builds", "engine_controls 2 1\n" + jeep, "Vehicle ignition records are incomplete."},
        {"no count", "engine_controls 2", "Vehicle ignition records are incomplete."},
        {"catch flag 2", "engine_controls 2 2\n" + jeep + "5 0 0 0 0 0 0 0 0 2 0\n",
         "Vehicle ignition record is malformed."},
        {"negative id", "engine_controls 2 2\n" + jeep + "-5 0 0 0 0 0 0 0 0 0 0\n",
         "Vehicle ignition record is malformed."},
        {"repeated id", "engine_controls 2 2\n" + jeep + jeep, "Vehicle ignition record is malformed."},
        {"cut short", "engine_controls 2 2\n" + jeep + "5 0 0 0\n", "Vehicle ignition record is malformed."},
        {"remainder missing", "engine_controls 2 2\n" + jeep + "5 0 0 0 0 0 0 0 0 0\n",
         "Fuel consumption remainder is missing."},
        {"rpm above 6000", "engine_controls 2 2\n" + jeep + "5 2 0 6000.5 0 0 0 0 0 0 0\n",
         "Vehicle ignition state is out of range."},
        {"state 4", "engine_controls 2 2\n" + jeep + "5 4 0 0 0 0 0 0 0 0 0\n",
         "Vehicle ignition state is out of range."},
        {"negative state", "engine_controls 2 2\n" + jeep + "5 -1 0 0 0 0 0 0 0 0 0\n",
         "Vehicle ignition state is out of range."},
        {"negative crank timer", "engine_controls 2 2\n" + jeep + "5 1 -0.5 0 0 0 0 0 0 0 0\n",
         "Vehicle ignition state is out of range."},
        {"remainder of 0.02", "engine_controls 2 2\n" + jeep + "5 0 0 0 0 0 0 0 0 0 0.02\n",
         "Vehicle ignition state is out of range."},
        {"unknown build", "engine_controls 2 2\n" + jeep + "7 0 0 0 0 0 0 0 0 0 0\n",
         "Vehicle ignition assembly is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so nothing read by one case can reach the next.
        World world = oneBuildWorld();
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(EngineControlsSection, EveryFieldMayStandAtItsMaximum)
{
    // A throttle held fully open is saved as exactly 1: such saves must load.
    const std::string jeep = "0 0 0 0 0 0 0 0 0 0 0\n";
    World world = oneBuildWorld();
    std::string message;
    // The limits 3, 6000, 1 and 0.5 are themselves allowed. The remainder's limit is not:
    // 0.019999999 loads here, while 0.02 is refused above.
    ASSERT_TRUE(readSection("engine_controls 2 2\n" + jeep + "5 3 3 6000 1 0.5 7 8 9 1 0.019999999\n", world, message))
        << message;
    const VehicleControls& controls = world.findAssembly(5)->controls;
    EXPECT_EQ(controls.engineState, EngineState::FailedStart);
    EXPECT_EQ(controls.crankTimer, 3.0f);
    EXPECT_EQ(controls.rpm, 6000.0f);
    EXPECT_EQ(controls.throttle, 1.0f);
    EXPECT_EQ(controls.hornTimer, 0.5f);
    EXPECT_EQ(controls.fuelRemainder, 0.019999999);
    EXPECT_TRUE(validateEngineControls(world, message)) << message;

    // One step above a maximum is refused.
    const char* const above[] = {
        "5 0 3.0000003 0 0 0 0 0 0 0 0\n",
        "5 0 0 6000.0005 0 0 0 0 0 0 0\n",
        "5 0 0 0 1.0000001 0 0 0 0 0 0\n",
        "5 0 0 0 0 0.50000006 0 0 0 0 0\n",
    };
    // Each text rounds to the next float above its limit. Floats near 6000 lie about 0.00049
    // apart, so 6000.0005 is read as roughly 6000.00049 and not as 6000.
    for (const char* record : above) {
        SCOPED_TRACE(record);
        World spoilt = oneBuildWorld();
        EXPECT_FALSE(readSection("engine_controls 2 2\n" + jeep + record, spoilt, message));
        EXPECT_EQ(message, "Vehicle ignition state is out of range.");
    }
}

TEST(ValidateEngineControls, NamesTheJeepOrTheBuild)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A plain function pointer takes only lambdas without captures, so the NaN row spells out the
    // limit again instead of using the local above.
    struct Case { const char* name; void (*spoil)(VehicleControls&); };
    const Case cases[] = {
        {"rpm not a number", [](VehicleControls& c) { c.rpm = std::numeric_limits<float>::quiet_NaN(); }},
        {"horn too long", [](VehicleControls& c) { c.hornTimer = 0.6f; }},
        {"negative throttle", [](VehicleControls& c) { c.throttle = -0.1f; }},
        {"state 4", [](VehicleControls& c) { c.engineState = static_cast<EngineState>(4); }},
        {"remainder too large", [](VehicleControls& c) { c.fuelRemainder = 0.02; }},
        {"crank too long", [](VehicleControls& c) { c.crankTimer = 3.5f; }},
    };
    World world = serviceRigWorld();
    std::string message;
    EXPECT_TRUE(validateEngineControls(world, message));
    world.jeepControls.rpm = nan;
    world.jeepPresent = false;  // checked whether or not the jeep is there
    EXPECT_FALSE(validateEngineControls(world, message));
    EXPECT_EQ(message, "Invalid jeep ignition state.");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World spoilt = serviceRigWorld();
        // One field of one build is spoilt in a world that passed unspoilt, so the sentence must
        // come from that field and must name a vehicle, not the jeep.
        c.spoil(spoilt.findAssembly(bus)->controls);
        EXPECT_FALSE(validateEngineControls(spoilt, message));
        EXPECT_EQ(message, "Invalid vehicle ignition state.");
    }
}

}  // namespace
}  // namespace korvale
