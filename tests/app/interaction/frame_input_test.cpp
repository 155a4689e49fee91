/*
 * Covers the way from input devices to the App: the stick's dead zone, the choice of pad, the
 * merging of pad and keyboard driving, and the handlers for hotbar, ignition, brake, horn and
 * radar. The first two tests call free functions on made-up pad states. PlayedPad plays raylib
 * automation events and lets the App poll them, so presses arise from a change between frames. The
 * rest call App methods on a world built for the case; loadedApp hands out the App by reference,
 * so a test sets the state it relies on first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/core/app.h"
#include "app/interaction/frame_input.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;

GamepadState padAt(float x, float y)
{
    GamepadState pad;
    pad.available = true;
    pad.stickX = x;
    pad.stickY = y;
    return pad;
}

TEST(GamepadStick, DeadZoneIsRescaledToTheFullRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y;
        float throttle, steer;
    };
    // Deflections from 0.15 to 1 are stretched to 0 to 1: 0.575 gives (0.575 - 0.15) / 0.85 = 0.5.
    // Forward is a negative y, hence the flipped throttle. One unusable axis stops both, as the
    // NaN case shows with y at full deflection.
    const Case cases[] = {
        {"at the dead zone's edge", 0.15f, 0.0f, 0.0f, 0.0f},
        {"inside it, diagonally", 0.1f, -0.1f, 0.0f, 0.0f},
        {"halfway forward", 0.0f, -0.575f, 0.5f, 0.0f},
        {"halfway right", 0.575f, 0.0f, 0.0f, 0.5f},
        {"pulled back fully", 0.0f, 1.0f, -1.0f, 0.0f},
        {"beyond the axis range", -3.0f, 0.0f, 0.0f, -1.0f},
        {"a corner", 1.0f, 1.0f, -std::sqrt(0.5f), std::sqrt(0.5f)},
        {"not a number", nan, -1.0f, 0.0f, 0.0f},
        {"infinite", 0.5f, -std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StickVector v = gamepadStickVector(padAt(c.x, c.y));
        EXPECT_NEAR(v.throttle, c.throttle, 1e-5f);
        EXPECT_NEAR(v.steer, c.steer, 1e-5f);
    }
    const StickVector corner = gamepadStickVector(padAt(1.0f, 1.0f));
    // The length is capped rather than each axis, so a diagonal push is no stronger than a
    // straight one: (1, 1) has length 1.41 and comes out as 0.71 each.
    EXPECT_NEAR(std::hypot(corner.throttle, corner.steer), 1.0f, 1e-5f);
}

TEST(ChooseActiveGamepad, FreshInputTakesOverAndRestingPadsDoNot)
{
    const GamepadState off{};
    const GamepadState resting = padAt(0.0f, 0.0f);
    GamepadState pressedX = resting;
    pressedX.xPressed = true;
    GamepadState pressedY = resting;
    pressedY.yPressed = true;
    GamepadState braking = resting;
    // bHeld tells a state and not a press, so it counts as fresh only by comparison with the pad's
    // earlier state.
    braking.bHeld = true;
    struct Case {
        const char* name;
        GamepadStates before;
        GamepadStates now;
        int32_t previous;
        int32_t expected;
    };
    // Pads not listed stay default, that is disconnected. A stick is fresh when it is outside the
    // dead zone and has moved by more than 0.01: from -0.6 to -0.609 is 0.009 and keeps pad 0. A
    // newly connected pad is compared with a centred stick, so 0.7 counts.
    const Case cases[] = {
        {"no pad", {}, {}, 2, -1},
        {"the lowest connected pad when none was active", {}, {off, resting, resting, off}, -1, 1},
        {"a resting pad keeps the active one", {resting, resting}, {resting, resting}, 1, 1},
        {"a stick pushed takes over", {resting, resting}, {resting, padAt(0.0f, -0.6f)}, 0, 1},
        {"a stick held still does not", {resting, padAt(0.0f, -0.6f)}, {resting, padAt(0.0f, -0.6f)}, 0, 0},
        {"a stick moved by 0.01 or less does not", {resting, padAt(0.0f, -0.6f)}, {resting, padAt(0.0f, -0.609f)},
         0, 0},
        {"a stick moved in the dead zone does not", {resting, resting}, {resting, padAt(0.1f, 0.0f)}, 0, 0},
        {"X takes over", {resting, resting}, {resting, pressedX}, 0, 1},
        {"Y takes over", {resting, resting}, {resting, pressedY}, 0, 1},
        {"B newly held takes over", {resting, resting}, {resting, braking}, 0, 1},
        {"B still held does not", {resting, braking}, {resting, braking}, 0, 0},
        {"a new pad's deflected stick takes over", {resting, off}, {resting, padAt(0.7f, 0.0f)}, 0, 1},
        {"the first pad with fresh input wins", {resting, resting, resting}, {resting, pressedX, pressedY}, 0, 1},
        {"a disconnected active pad hands over", {resting, resting, resting}, {off, off, resting}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new states go in first, the reverse of the table's order.
        EXPECT_EQ(chooseActiveGamepad(c.now, c.before, c.previous), c.expected);
    }
}

AutomationEvent padEvent(unsigned int type, int pad, int p1 = 0, int p2 = 0)
{
    // The frame field stays 0 because the tests play each event at once. The parameters are the
    // pad, then the button or axis, then the axis value.
    return AutomationEvent{0, type, {pad, p1, p2, 0}};
}

// The loaded App offline, driving the parked jeep with its engine off.
App& jeepDriver()
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.notice.clear();
    // The world is replaced before the seat and the engine state are set, as both live in it.
    app.world = parkedJeepWorld();
    app.world.ensureVehicleServiceParts(0);
    seatJeepDriver(app.world);
    app.world.jeepControls.engineState = EngineState::Off;
    // Forgets pads seen by an earlier test, which would otherwise pass for the previous frame's
    // state.
    app.padStates = GamepadStates{};
    app.activePad = -1;
    app.chatOpen = false;
    return app;
}

class PlayedPad : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &jeepDriver();
        if (IsGamepadAvailable(pad)) {
            GTEST_SKIP() << "a real pad sits on this index";
        }
    }
    void TearDown() override
    {
        // raylib keeps pad state globally, so a pad left connected would reach the next test.
        PlayAutomationEvent(padEvent(INPUT_GAMEPAD_DISCONNECT, pad));
        PollInputEvents();
    }
    // One frame: the played events are seen, then the App reads the pads.
    GamepadState frame()
    {
        // The App has to read before PollInputEvents, which copies the current button states over
        // the previous ones. A press is the difference between the two, so polling first would
        // erase it.
        GamepadState state = app->pollGamepads();
        PollInputEvents();
        return state;
    }
    static constexpr int pad = 2;
    App* app = nullptr;
};

TEST_F(PlayedPad, ButtonsDriveOnlyOnceThePadWasThere)
{
    // Plugged in with X already held: no start.
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_CONNECT, pad));
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_BUTTON_DOWN, pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    // Connect and press fall into one frame, which looks like a fresh press; the App drops it
    // because the pad was absent at its previous poll. The pad itself becomes active at once.
    GamepadState state = frame();
    EXPECT_EQ(app->activePad, pad);
    EXPECT_FALSE(state.xPressed);
    app->applyGamepadDriving(DrivingValues{}, state, app->activePad >= 0);
    EXPECT_EQ(app->world.jeepControls.engineState, EngineState::Off);

    // Released and pressed again: the engine starts.
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_BUTTON_UP, pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    // A frame between release and press is needed: with both in one frame the button would be down
    // before and after, and no press would be seen.
    frame();
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_BUTTON_DOWN, pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    state = frame();
    EXPECT_TRUE(state.xPressed);
    app->applyGamepadDriving(DrivingValues{}, state, true);
    EXPECT_NE(app->world.jeepControls.engineState, EngineState::Off) << app->notice;

    // Y sets the parking brake.
    const bool braked = app->world.isParkingBrakeSet(0);
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_BUTTON_DOWN, pad, GAMEPAD_BUTTON_RIGHT_FACE_UP));
    app->applyGamepadDriving(DrivingValues{}, frame(), true);
    EXPECT_NE(app->world.isParkingBrakeSet(0), braked);
}

TEST_F(PlayedPad, KeysOverrideTheStickAndHandItBackAtOnce)
{
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_CONNECT, pad));
    frame();
    // raylib divides the raw axis value by 32768: -18842 gives about -0.575, which the dead zone
    // turns into 0.5 forward.
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_AXIS_MOTION, pad, GAMEPAD_AXIS_LEFT_Y, -18842));
    PlayAutomationEvent(padEvent(INPUT_GAMEPAD_BUTTON_DOWN, pad, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT));
    const GamepadState state = frame();

    DrivingValues keys;
    keys.sideways = 0.25f;
    keys.run = true;
    keys.steer = -0.0f;  // either zero lets the stick steer
    DrivingValues merged = app->applyGamepadDriving(keys, state, true);
    EXPECT_NEAR(merged.forward, 0.5f, 1e-3f);
    EXPECT_EQ(merged.steer, 0.0f);
    EXPECT_TRUE(merged.brake);
    EXPECT_EQ(merged.sideways, 0.25f);
    EXPECT_TRUE(merged.run);

    // A key value other than zero replaces the stick's instead of adding to it: forward becomes
    // -1, not -0.5.
    keys.forward = -1.0f;  // S held
    keys.steer = 0.5f;
    merged = app->applyGamepadDriving(keys, state, true);
    EXPECT_EQ(merged.forward, -1.0f);
    EXPECT_EQ(merged.steer, 0.5f);

    // Walking, a passenger, or with the chat open: the keyboard alone.
    app->world.inDriverSeat = false;
    app->world.inPassengerSeat = true;
    // B is still held in state, yet not even its brake gets through.
    EXPECT_EQ(app->applyGamepadDriving(DrivingValues{}, state, true), DrivingValues{});
    app->world.inPassengerSeat = false;
    app->world.inDriverSeat = true;
    app->chatOpen = true;
    EXPECT_EQ(app->applyGamepadDriving(DrivingValues{}, state, true), DrivingValues{});
    app->chatOpen = false;
    EXPECT_EQ(app->applyGamepadDriving(DrivingValues{}, state, false), DrivingValues{});
}

TEST(SelectHotbarSlot, WrapsAndLetsBuildModeFollowTheItem)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.world = aimtest::openGroundAt(cameratest::openX, cameratest::openZ);
    struct Slot {
        int32_t asked;
        int32_t selected;
    };
    // Seven slots, 0 to 6, wrap both ways. C++ keeps the sign of a remainder, so -8 % 7 is -1 and
    // needs another 7 to reach 6.
    for (const Slot s : {Slot{-1, 6}, Slot{7, 0}, Slot{-8, 6}, Slot{15, 1}, Slot{3, 3}}) {
        app.selectHotbarSlot(s.asked);
        EXPECT_EQ(app.selectedHotbarSlot, s.selected) << s.asked;
    }

    struct Case {
        const char* name;
        int32_t itemKind;
        bool buildMode;
    };
    const Case cases[] = {
        {"plank", 1, true},       {"chest hardware", 3, true}, {"camp radio", 16, true},
        {"wrench", 4, false},     {"machete", 75, false},      {"canned food", 52, false},
        {"water bottle", 51, false}, {"hanging lamp", 46, false}, {"jerry can", 80, false},
        {"empty slot", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.world.hotbar[4] = c.itemKind == kindValue(ItemKind::Empty) ? ItemRecord{} : test::itemOf(c.itemKind);
        // Starts from the opposite of the expected mode, so a call that leaves it alone fails in
        // either direction. The fields below get leftover values for the same reason.
        app.buildMode = !c.buildMode;
        app.connectionMode = true;
        app.jeepAttachment = true;
        app.sawOffset = 0.5f;
        app.placementYaw = 1.0f;
        app.distanceOffset = 0.3f;
        app.heightOffset = 0.4f;
        app.selectHotbarSlot(4);
        EXPECT_EQ(app.buildMode, c.buildMode);
        EXPECT_FALSE(app.connectionMode);
        EXPECT_FALSE(app.jeepAttachment);
        EXPECT_EQ(app.sawOffset, 0.0f);
        EXPECT_EQ(app.placementYaw, 0.0f);
        EXPECT_EQ(app.distanceOffset, 0.0f);
        EXPECT_EQ(app.heightOffset, 0.0f);
    }
    // Seated, nothing opens build mode.
    app.world.hotbar[4] = test::itemOf(kindValue(ItemKind::WeatheredPlank));
    // The slot holds a plank, which opens build mode on foot, so the seat is what keeps it shut.
    app.world.inPassengerSeat = true;
    app.selectHotbarSlot(4);
    EXPECT_FALSE(app.buildMode);
    app.world.inPassengerSeat = false;
}

TEST(SeatedControls, OfflineRefusalsShowAndWalkersAreIgnored)
{
    // The truck's tank feeds its engine; a second engine's line leads to an empty tank.
    App& truck = jeepDriver();
    truck.world = fueledTruckWorld();
    // Copied by value: a pointer into parts could dangle once push_back grows the list. Fresh ids
    // keep the copies apart from their originals.
    Part engine = *truck.world.findPart(servicerig::truckEngine);
    engine.id = truck.world.nextPartId++;
    engine.position = engine.position + Vec3{0.0, 0.0, -1.0};
    Part tank = *truck.world.findPart(servicerig::truckTank);
    tank.id = truck.world.nextPartId++;
    tank.position = tank.position + Vec3{0.0, 0.0, 1.0};
    tank.contents = FluidMixture{};
    truck.world.parts.push_back(engine);
    truck.world.parts.push_back(tank);
    truck.world.fuelLines.push_back(FuelLine{tank.id, engine.id, {}});
    // Parts were pushed straight into the list, so the change is announced before the ignition
    // looks at it.
    notePartListChanged(truck.world);
    truck.world.inDriverSeat = true;
    truck.world.seatAssemblyId = servicerig::truck;
    truck.useIgnition();
    // One starved engine refuses the start for the whole truck; the first engine, although fed,
    // must not run alone.
    EXPECT_EQ(truck.notice, "Every working engine needs a fuel line to a tank with usable fuel.");
    EXPECT_FALSE(truck.world.isEngineRunning(servicerig::truck));

    App& app = jeepDriver();

    // The horn sounds once; pressed again while sounding it says why nothing more comes.
    app.notice.clear();
    app.soundHorn();
    EXPECT_EQ(app.notice, "");
    // hornCount counts soundings, not key presses: no game time passes between the calls, so the
    // second is refused and the count stays 1.
    EXPECT_EQ(app.world.jeepControls.hornCount, 1u);
    app.soundHorn();
    EXPECT_EQ(app.notice, "Horn is already sounding.");
    EXPECT_EQ(app.world.jeepControls.hornCount, 1u);

    // On foot the driver's keys do nothing.
    app.world.inDriverSeat = false;
    app.notice.clear();
    // The whole world is kept for comparison, so a change to any compared field is caught, not
    // just one to the horn or brake.
    const World before = app.world;
    app.useIgnition();
    app.toggleParkingBrake();
    app.soundHorn();
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.notice, "");
}

TEST(RadarChannel, CyclesFromEightBackToOne)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.world = aimtest::openGroundAt(cameratest::openX, cameratest::openZ);
    const int32_t id = app.world.nextPartId++;
    app.world.parts.push_back(test::partOf(id, kindValue(PartKind::RadarScreen), 0,
                                           app.world.playerPosition + Vec3{0.0, targetHeight, -2.0}));
    // The channel is stored in flags as a plain number, so 8 here is channel 8, the last one
    // before the wrap.
    app.world.parts.back().flags = 8u;
    notePartListChanged(app.world);
    lookAt(app, app.world.partWorldPosition(app.world.parts.back()));
    ASSERT_EQ(app.aimedRadarScreen(), id);
    EXPECT_EQ(app.radarPromptText(), "Radar Channel (CH: 8)");
    // Returns the new channel: 8 goes on to 1 and not to 0, because 0 is the answer when no screen
    // is aimed at.
    EXPECT_EQ(app.cycleRadarChannel(), 1);
    EXPECT_EQ(app.world.findPart(id)->flags, 1u);
    EXPECT_EQ(app.cycleRadarChannel(), 2);
    EXPECT_EQ(app.radarPromptText(), "Radar Channel (CH: 2)");

    // Looking away: nothing is aimed and nothing changes.
    lookAt(app, app.world.playerPosition + Vec3{0.0, targetHeight, 4.0});
    EXPECT_EQ(app.cycleRadarChannel(), 0);
    EXPECT_EQ(app.radarPromptText(), "");
    EXPECT_EQ(app.world.findPart(id)->flags, 2u);
}

}  // namespace
}  // namespace korvale
