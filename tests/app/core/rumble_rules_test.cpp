/*
 * Checks how RumbleRules turns a vehicle's engine speed and its crash events into strong and weak
 * motor levels, and how App::updateRumble hands those levels to a pad. The rules carry state from
 * frame to frame: the key, the newest impact sequence and a fading jolt. Impacts listed in the
 * first update under a new key count as old, so tests that need a fresh jolt start from settled().
 * The last test drives a whole App with a recording backend, breaks one condition at a time and
 * expects the pad to be released and the rules to be back at their defaults.
 */
#include "app/core/rumble_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/app.h"
#include "sim/mechanics/vehicle_controls.h"
#include "tests/app/interaction/interaction_app.h"
#include "tests/support/jeep_worlds.h"

namespace korvale {
namespace {

constexpr float tolerance = 1e-5f;

RumbleKey driverKey()
{
    // Pad 0 and vehicle 0 are valid values here; the tests use -1 for "none". The crashes meant to
    // be felt therefore carry vehicle 0.
    return RumbleKey{true, 0, 0, 0, 0, 1977};
}

VehicleControls runningAt(float rpm)
{
    VehicleControls controls;
    controls.engineState = EngineState::Running;
    controls.rpm = rpm;
    return controls;
}

CrashEvent crash(uint64_t sequence, int32_t vehicle, float age, float speed)
{
    return CrashEvent{sequence, vehicle, age, speed};
}

// Rules that already rumble for driverKey, so the next frame feels new impacts.
RumbleRules settled()
{
    RumbleRules rules;
    // The empty list matters: this call makes driverKey the known key without marking an impact as
    // seen, so even sequence 1 is new afterwards.
    rules.update(driverKey(), nullptr, {}, 0.0f);
    return rules;
}

TEST(RumbleRules, EngineBedFollowsEngineSpeed)
{
    struct Case {
        const char* name;
        EngineState state;
        float rpm;
        float strong;
    };
    // The level rises in a straight line from 0.02 at 750 rpm to 0.10 at 4550 rpm and is clamped
    // at both ends. 2650 rpm is halfway, so it gives 0.02 + 0.5 * 0.08 = 0.06. An engine that is
    // not running, or a speed that is not finite, gives zero instead of the idle level.
    const Case cases[] = {
        {"idle", EngineState::Running, 750.0f, 0.02f},
        {"middle", EngineState::Running, 2650.0f, 0.06f},
        {"top", EngineState::Running, 4550.0f, 0.10f},
        {"beyond the top", EngineState::Running, 6000.0f, 0.10f},
        {"below idle", EngineState::Running, 300.0f, 0.02f},
        {"stopped", EngineState::Off, 2650.0f, 0.0f},
        {"cranking", EngineState::Cranking, 2650.0f, 0.0f},
        {"speed not finite", EngineState::Running, std::nanf(""), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleControls controls = runningAt(c.rpm);
        controls.engineState = c.state;
        // New rules for each case show that the engine bed is there in the very first update,
        // unlike a jolt.
        RumbleRules rules;
        const RumbleLevels levels = rules.update(driverKey(), &controls, {}, 0.016f);
        EXPECT_NEAR(levels.strong, c.strong, tolerance);
        // The engine drives the strong motor alone, so later tests can read the jolt from the weak
        // motor even while an engine runs.
        EXPECT_EQ(levels.weak, 0.0f);
    }
}

TEST(RumbleRules, ImpactStrengthFollowsSpeedAndAge)
{
    struct Case {
        const char* name;
        float age;
        float speed;
        float level;
    };
    // Speed counts from 1.5 up to 28, a range of 26.5, and is clamped at 1: 1.5 + 13.25 gives
    // 13.25 / 26.5 = 0.5. Age then takes off a share of 0.45 s, so a full-strength impact first
    // seen at 0.3 s starts at 1 - 0.3 / 0.45 = 0.333.
    const Case cases[] = {
        {"hard crash", 0.0f, 28.0f, 1.0f},
        {"harder still", 0.0f, 60.0f, 1.0f},
        {"a bump", 0.0f, 1.5f, 0.0f},
        {"half strength", 0.0f, 1.5f + 13.25f, 0.5f},
        {"seen late", 0.3f, 28.0f, 1.0f - 0.3f / 0.45f},
        {"too old", 0.45f, 28.0f, 0.0f},
        {"age not finite", std::nanf(""), 28.0f, 0.0f},
        {"speed not finite", 0.0f, std::nanf(""), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RumbleRules rules = settled();
        // A time step of zero keeps the fade between frames out of the result, so just the event's
        // own age and speed count.
        const RumbleLevels levels = rules.update(driverKey(), nullptr, {crash(1, 0, c.age, c.speed)}, 0.0f);
        EXPECT_NEAR(levels.strong, c.level, tolerance);
        EXPECT_NEAR(levels.weak, c.level, tolerance);
    }
}

TEST(RumbleRules, JoltFadesAndIsFeltOnce)
{
    RumbleRules rules = settled();
    const std::vector<CrashEvent> impacts{crash(4, 0, 0.0f, 28.0f)};
    ASSERT_EQ(rules.update(driverKey(), nullptr, impacts, 0.0f), (RumbleLevels{1.0f, 1.0f}));

    // The same impact is still listed (younger than the World's 0.75 s) but not felt again.
    RumbleLevels levels = rules.update(driverKey(), nullptr, impacts, 0.1f);
    // The listed event still has age 0, so feeling it a second time would give 1.0 here. The
    // expected value comes from the time step alone: 0.1 s of a 0.45 s fade leaves 0.778.
    EXPECT_NEAR(levels.weak, 1.0f - 0.1f / 0.45f, tolerance);
    EXPECT_NEAR(levels.weak, 0.778f, 0.001f);

    // Over the engine bed the jolt wins while it is stronger.
    const VehicleControls idle = runningAt(750.0f);
    // One second is longer than the rest of the fade, so the jolt is gone and the strong motor
    // drops to the idle bed of 0.02.
    levels = rules.update(driverKey(), &idle, impacts, 1.0f);
    EXPECT_EQ(levels.weak, 0.0f);
    EXPECT_NEAR(levels.strong, 0.02f, tolerance);

    RumbleRules full = settled();
    full.update(driverKey(), nullptr, impacts, 0.0f);
    // Five seconds is far more than the fade needs; the level must stop at zero and not go
    // negative.
    EXPECT_EQ(full.update(driverKey(), nullptr, {}, 5.0f), RumbleLevels{});
    // Sequence 5 follows the 4 already seen, so this impact starts a full jolt again.
    full.update(driverKey(), nullptr, {crash(5, 0, 0.0f, 28.0f)}, 0.0f);
    EXPECT_EQ(full.update(driverKey(), nullptr, {}, std::nanf("")).weak, 1.0f) << "no decay for a bad dt";
}

TEST(RumbleRules, OnlyNewImpactsOfTheKeysVehicleAreFelt)
{
    RumbleRules rules = settled();
    // Another vehicle's crash is never felt, but counts as seen.
    EXPECT_EQ(rules.update(driverKey(), nullptr, {crash(7, 3, 0.0f, 40.0f)}, 0.0f), RumbleLevels{});
    // One sequence number covers the crashes of all vehicles, which is why the next event, number
    // 6, is dropped although it belongs to vehicle 0.
    EXPECT_EQ(rules.newestImpactSequence, 7u);
    // An older sequence of the right vehicle arriving late is not new any more.
    EXPECT_EQ(rules.update(driverKey(), nullptr, {crash(6, 0, 0.0f, 40.0f)}, 0.0f), RumbleLevels{});
    EXPECT_EQ(rules.update(driverKey(), nullptr, {crash(8, 0, 0.0f, 40.0f)}, 0.0f).weak, 1.0f);
}

TEST(RumbleRules, AKeyChangeForgetsEarlierCrashes)
{
    const VehicleControls engine = runningAt(2650.0f);
    // The driver's crash is in the list when the same player moves to the passenger seat.
    RumbleRules rules = settled();
    const std::vector<CrashEvent> impacts{crash(2, 0, 0.05f, 30.0f)};
    // At age 0.05 s the jolt starts at 1 - 0.05 / 0.45 = 0.889, so there is clearly something to
    // forget when the key changes.
    ASSERT_GT(rules.update(driverKey(), &engine, impacts, 0.0f).weak, 0.8f);
    RumbleKey passenger = driverKey();
    // Only the seat changes. The crash still matches vehicle 0, so the key comparison is what must
    // silence it.
    passenger.seatSlot = 1;
    RumbleLevels levels = rules.update(passenger, &engine, impacts, 0.016f);
    EXPECT_EQ(levels.weak, 0.0f);
    EXPECT_NEAR(levels.strong, 0.06f, tolerance);

    // A passenger sitting down after a crash feels none of it, from the first frame on.
    RumbleRules fresh;
    levels = fresh.update(passenger, &engine, {crash(9, 0, 0.0f, 30.0f)}, 0.0f);
    EXPECT_EQ(levels.weak, 0.0f);
    // The same crash is listed again under a key that is now known. It stays silent only if the
    // first update recorded sequence 9 as seen while ignoring it.
    EXPECT_EQ(fresh.update(passenger, &engine, {crash(9, 0, 0.02f, 30.0f)}, 0.016f).weak, 0.0f);

    // Another pad: the engine bed at once.
    RumbleKey otherPad = passenger;
    otherPad.pad = 2;
    EXPECT_NEAR(fresh.update(otherPad, &engine, {}, 0.016f).strong, 0.06f, tolerance);
    EXPECT_EQ(fresh.key, otherPad);
}

TEST(RumbleRules, InactiveKeysResetEverything)
{
    const VehicleControls engine = runningAt(4000.0f);
    RumbleKey inactive = driverKey();
    inactive.active = false;
    RumbleKey noPad = driverKey();
    noPad.pad = -1;
    RumbleKey noVehicle = driverKey();
    noVehicle.vehicle = -1;
    for (const RumbleKey& key : {inactive, noPad, noVehicle}) {
        RumbleRules rules = settled();
        // Leaves a jolt, a known key and a seen sequence behind, so the reset below has something
        // to clear.
        rules.update(driverKey(), &engine, {crash(3, 0, 0.0f, 20.0f)}, 0.0f);
        EXPECT_EQ(rules.update(key, &engine, {crash(3, 0, 0.0f, 20.0f)}, 0.016f), RumbleLevels{});
        // Compares the whole state, not just the output: a leftover key would let the next active
        // frame pass for a continuation.
        EXPECT_EQ(rules, RumbleRules{});
    }
}

// A rumble backend that records what reached the pad.
struct PadLog {
    int plays = 0;
    int releases = 0;
    // The levels start at -1, which no expected output uses, so a pad that was never played cannot
    // be mistaken for one played at zero.
    float strong = -1.0f;
    float weak = -1.0f;
};

uint64_t acquirePad(void*, int)
{
    return 1;
}

bool playPad(void* user, int, uint64_t, float strong, float weak)
{
    auto* log = static_cast<PadLog*>(user);
    ++log->plays;
    log->strong = strong;
    log->weak = weak;
    return true;
}

void releasePad(void* user)
{
    ++static_cast<PadLog*>(user)->releases;
}

TEST(AppUpdateRumble, RumblesOnlyWhileSeatedInPlay)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    world.jeepControls.rpm = 2650.0f;
    test::InteractionApp fixture(std::move(world));
    App& app = *fixture.app;
    PadLog log;
    app.rumble.replaceBackend(&log, acquirePad, playPad, releasePad);
    app.activePad = 0;

    // This update also makes the key known. Without it the crash pushed below would be in the
    // first list under a new key and would not be felt.
    ASSERT_TRUE(app.updateRumble(true, 0.016f));
    EXPECT_NEAR(log.strong, 0.06f, tolerance);
    EXPECT_EQ(log.weak, 0.0f);

    // A crash of the jeep is felt on both motors, and the World stays as it was.
    app.world.crashEvents.push_back(crash(app.world.nextCrashSequence++, 0, 0.0f, 28.0f));
    // Copied after the crash was added, so the later comparison shows that the updates neither
    // consume nor age the event.
    const World withCrash = app.world;
    ASSERT_TRUE(app.updateRumble(true, 0.0f));
    EXPECT_EQ(log.strong, 1.0f);
    EXPECT_EQ(log.weak, 1.0f);
    EXPECT_TRUE(app.updateRumble(true, 0.1f));
    EXPECT_NEAR(log.weak, 0.778f, 0.001f);
    EXPECT_TRUE(app.world == withCrash);
    app.world.crashEvents.clear();

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and must reach
        // everything through the App they are given.
        void (*change)(App&);
        bool focused;
    };
    const Case silencing[] = {
        {"focus lost", [](App&) {}, false},
        {"paused", [](App& a) { a.screen = App::Screen::Pause; }, true},
        {"inventory", [](App& a) { a.screen = App::Screen::Inventory; }, true},
        {"chat", [](App& a) { a.chatOpen = true; }, true},
        {"building", [](App& a) { a.buildMode = true; }, true},
        {"wiring", [](App& a) { a.connectionMode = true; }, true},
        {"holding a build", [](App& a) { a.heldAssembly = 3; }, true},
        {"dead", [](App& a) { a.world.health = 0.0f; }, true},
        {"standing", [](App& a) { a.world.inDriverSeat = false; }, true},
        {"no journey", [](App& a) { a.worldOpen = false; }, true},
        {"quitting", [](App& a) { a.running = false; }, true},
        {"no pad", [](App& a) { a.activePad = -1; }, true},
        {"vehicle gone", [](App& a) { a.world.jeepPresent = false; }, true},
    };
    for (const Case& c : silencing) {
        SCOPED_TRACE(c.name);
        // Each case has to begin from a running rumble, otherwise there would be nothing to
        // release. This also proves that the previous case was undone completely.
        ASSERT_TRUE(app.updateRumble(true, 0.016f));
        const int releases = log.releases;
        const App::Screen screen = app.screen;
        const World before = app.world;
        c.change(app);
        EXPECT_FALSE(app.updateRumble(c.focused, 0.016f));
        // Asks for at least one more release than before, not for an exact number.
        EXPECT_GT(log.releases, releases);
        EXPECT_EQ(app.rumbleRules, RumbleRules{});
        // Undoes whatever the case changed. A new case that touches another field of App needs its
        // own line here, or it would silence the cases after it.
        app.screen = screen;
        app.world = before;
        app.chatOpen = false;
        app.buildMode = false;
        app.connectionMode = false;
        app.heldAssembly = 0;
        app.worldOpen = true;
        app.running = true;
        app.activePad = 0;
    }
}

}  // namespace
}  // namespace korvale
