/*
 * Plays keys, wheel notches and mouse buttons into App::update one frame at a time and reads the
 * outcome from the App and its World. Two wheel functions are first checked alone, by table. The
 * PlayingInput tests then put a world in play through their fixture, while the PlayingKeys and
 * PlayingSaw tests work on the App that cameratest::loadedApp hands out, staged by playFacing or
 * by hand. Held keys belong to the input layer, not to the App or the World, so they outlast both
 * a frame and a change of world until something releases them.
 */
#include "app/core/playing_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/core/app.h"
#include "app/interaction/saw_tool.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/camera_scene.h"
#include "tests/app/core/played_frames.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/support/house_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"

namespace korvale {
namespace {

using frametest::frame;
using frametest::playKey;
using frametest::playWheel;

constexpr int32_t plankItem = 1;
constexpr int32_t handSawItem = 17;
constexpr int32_t cannedFoodItem = 52;

TEST(PlayingWheel, SeatedChaseDistanceSnapsAroundFirstPerson)
{
    struct Case {
        float from;
        float wheel;
        float to;
    };
    const Case cases[] = {
        {0.0f, -1.0f, 2.4f},  // out of first person lands on 2.4 m
        {0.0f, -0.4f, 2.4f},
        {2.4f, -1.0f, 3.2f},
        {4.0f, 1.0f, 3.2f},
        {3.0f, 1.0f, 0.0f},   // in below 2.4 m is first person again
        {2.4f, 0.5f, 0.0f},
        {11.5f, -2.0f, 12.0f},
        {0.0f, 3.0f, 0.0f},
        {5.0f, 0.0f, 5.0f},
        {5.0f, std::nanf(""), 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.wheel);
        EXPECT_FLOAT_EQ(seatedChaseAfterWheel(c.from, c.wheel), c.to);
    }
}

// The step runs against the wheel's sign. Fractions are cut off, not rounded, so 2.6 gives -2, but
// a turn of less than one notch still counts as one: 0.4 gives -1. NaN and infinity have no whole
// number of notches and must give 0.
TEST(PlayingWheel, WholeNotchesMoveTheHotbarAtLeastOneSlot)
{
    struct Case {
        float wheel;
        int32_t step;
    };
    const Case cases[] = {
        {2.6f, -2}, {0.4f, -1}, {1.0f, -1}, {-2.6f, 2}, {-0.4f, 1}, {0.0f, 0}, {std::nanf(""), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wheel);
        EXPECT_EQ(hotbarWheelStep(c.wheel), c.step);
    }
}

// An offline App in play on open ground with a plank in slot 4, settled on its feet.
class PlayingInput : public interactiontest::InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        // Comes before the first world is put in play, so that no key left down by an earlier test
        // walks this one's player.
        frametest::releaseAll();
        play(emptyHandedWorld());
    }
    void TearDown() override
    {
        // Runs even when an ASSERT has cut a test short with a key or button still down.
        frametest::releaseAll();
        InteractionWindow::TearDown();
    }
    // Replaces the whole world, so a test sets fields of app->world only after this call. It does
    // not reset App fields such as the chase distances or build mode, and it releases no keys.
    void play(World world)
    {
        app->world = std::move(world);
        app->world.hotbar[4] = test::itemOf(plankItem, 3);
        app->worldOpen = true;
        app->screen = App::Screen::Playing;
        app->selectedHotbarSlot = 4;
        // 30 steps of 0.05 s make 1.5 s without input, enough to settle the player, so that what a
        // test measures later comes from its own keys. The world is stepped directly, so no App
        // frame runs here.
        for (int i = 0; i < 30; ++i) {
            app->world.stepSinglePlayer(PlayerInput{}, false, 0.05f);
        }
    }
};

// W stays down through all the cases, so a world step in the menu key's frame would move the
// player and the clock. Comparing the whole World with a copy taken just before shows that no step
// ran.
TEST_F(PlayingInput, MenuKeysEndTheFrameBeforeTheWorldMoves)
{
    struct Case {
        const char* name;
        int key;
        App::Screen to;
    };
    const Case cases[] = {
        {"Escape", KEY_ESCAPE, App::Screen::Pause},
        {"I", KEY_I, App::Screen::Inventory},
        {"J", KEY_J, App::Screen::Character},
        {"P", KEY_P, App::Screen::PersonalCrafting},
        {"H on foot", KEY_H, App::Screen::FieldGuide},
        {"F9", KEY_F9, App::Screen::LoadJourney},
    };
    playKey(KEY_W, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left a menu open, and these keys are being tested from the playing
        // screen.
        app->setScreen(App::Screen::Playing);
        const World before = app->world;
        frame(*app, {c.key});
        EXPECT_EQ(app->screen, c.to);
        EXPECT_TRUE(app->world == before);
    }
    // Without them the same frame walks and the day goes on.
    app->setScreen(App::Screen::Playing);
    const World before = app->world;
    // The control for the cases above: W is still down and only the menu key is missing, so the
    // clock must move and z must fall.
    frame(*app, {}, 0.05f);
    EXPECT_NE(app->world.timeOfDay, before.timeOfDay);
    EXPECT_LT(app->world.playerPosition.z, before.playerPosition.z);
}

// Facing -z, W walks ahead, S back, D to the right (+x) and A to the left; Left Shift
// runs.
TEST_F(PlayingInput, MovementKeysWalkTheirWay)
{
    struct Case {
        const char* name;
        int key;
        Vec3 way;
    };
    const Case cases[] = {
        {"W", KEY_W, {0.0, 0.0, -1.0}},
        {"S", KEY_S, {0.0, 0.0, 1.0}},
        {"D", KEY_D, {1.0, 0.0, 0.0}},
        {"A", KEY_A, {-1.0, 0.0, 0.0}},
    };
    // Ends up holding the distance of the last case, A, which is the one the Shift run below
    // repeats. Reordering the cases would break that comparison.
    double walked = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each key, so that neither the speed nor the position of the case
        // before carries over.
        play(emptyHandedWorld());
        const Vec3 start = app->world.playerPosition;
        playKey(c.key, true);
        for (int i = 0; i < 10; ++i) {
            frame(*app, {}, 0.05f);
        }
        playKey(c.key, false);
        const Vec3 moved = app->world.playerPosition - start;
        // The dot product with the unit way is the distance covered in the right direction. The
        // cross product checked below is the sideways drift, which must stay under a tenth of it.
        // For D, along is moved.x and the drift is the size of moved.z.
        const double along = moved.x * c.way.x + moved.z * c.way.z;
        EXPECT_GT(along, 0.5);
        EXPECT_LT(std::fabs(moved.x * c.way.z - moved.z * c.way.x), 0.1 * along);
        walked = along;
    }
    // Shift with A: the same way, farther.
    play(emptyHandedWorld());
    const Vec3 start = app->world.playerPosition;
    playKey(KEY_LEFT_SHIFT, true);
    playKey(KEY_A, true);
    for (int i = 0; i < 10; ++i) {
        frame(*app, {}, 0.05f);
    }
    playKey(KEY_A, false);
    playKey(KEY_LEFT_SHIFT, false);
    // A walks towards -x, hence start minus end. Over the same ten frames the run must cover more
    // than 1.2 times the walk: after a walk of 2 m, more than 2.4 m.
    EXPECT_GT(start.x - app->world.playerPosition.x, walked * 1.2);
}

// On foot the same key opens the field guide and ends the frame. Here the screen must stay on
// Playing and the clock must move, which shows that the frame went on to step the world.
TEST_F(PlayingInput, HDrivingSoundsTheHornAndPlayGoesOn)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    play(world);
    app->world.jeepControls.engineState = EngineState::Off;
    const float time = app->world.timeOfDay;
    frame(*app, {KEY_H}, 0.05f);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_NE(app->world.timeOfDay, time);
}

// On foot F4 switches between 0 (first person) and 4 m. Seated it must leave this distance as it
// was, whether 0 or 4, since the seat has its own seatedChaseDistance.
TEST_F(PlayingInput, F4TogglesTheOnFootViewOnlyOnFoot)
{
    struct Case {
        bool seated;
        float from;
        float to;
    };
    const Case cases[] = {{false, 0.0f, 4.0f}, {false, 4.0f, 0.0f}, {true, 0.0f, 0.0f}, {true, 4.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.seated ? "seated from " : "on foot from ") << c.from);
        World world = parkedJeepWorld();
        if (c.seated) {
            seatJeepDriver(world);
        }
        play(world);
        app->thirdPersonDistance = c.from;
        frame(*app, {KEY_F4});
        EXPECT_EQ(app->thirdPersonDistance, c.to);
    }
}

// With Alt held the three turns build on each other: 0 goes out to 2.4, two more notches of 0.8 m
// make 4.0, and three back in would leave 1.6, which is below 2.4 and so becomes first person.
TEST_F(PlayingInput, TheWheelZoomsASeatOrWalksTheHotbar)
{
    // Seated with Alt: out of first person onto 2.4 m, and back in.
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    play(world);
    playKey(KEY_LEFT_ALT, true);
    playWheel(-1);
    frame(*app);
    EXPECT_FLOAT_EQ(app->seatedChaseDistance, 2.4f);
    playWheel(-2);
    frame(*app);
    EXPECT_FLOAT_EQ(app->seatedChaseDistance, 4.0f);
    playWheel(3);
    frame(*app);
    EXPECT_FLOAT_EQ(app->seatedChaseDistance, 0.0f);
    // The player is still in the driver's seat, so letting go of Alt is all that hands the wheel
    // over to the hotbar.
    playKey(KEY_LEFT_ALT, false);

    // Without Alt the wheel walks the hotbar, wrapping past either end.
    struct Case {
        int32_t from;
        int notches;
        int32_t to;
    };
    // There are seven slots, 0 to 6. From 0 one notch up would be -1 and wraps to 6; from 6 one
    // notch down would be 7 and wraps to 0.
    const Case cases[] = {{4, 2, 2}, {4, -1, 5}, {0, 1, 6}, {6, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.notches);
        app->selectedHotbarSlot = c.from;
        playWheel(c.notches);
        frame(*app);
        EXPECT_EQ(app->selectedHotbarSlot, c.to);
    }
}

// Each row taps one key from one starting posture. C and Z return to standing when pressed again,
// while N goes through sitting, lying on the back and lying on the side before it stands. Space
// gets a crouched player up without a jump, unless sleepingBed names a bed; -1 means none.
TEST_F(PlayingInput, PostureKeysAndSpace)
{
    struct Case {
        const char* name;
        Posture from;
        bool ctrl;
        int key;
        int32_t sleepingBed;
        Posture to;
        bool jumps;
    };
    const Case cases[] = {
        {"C crouches", Posture::Standing, false, KEY_C, -1, Posture::Crouching, false},
        {"C again stands", Posture::Crouching, false, KEY_C, -1, Posture::Standing, false},
        {"Z lies prone", Posture::Standing, false, KEY_Z, -1, Posture::Prone, false},
        {"Ctrl Z crawls", Posture::Standing, true, KEY_Z, -1, Posture::Crawling, false},
        {"Z again stands", Posture::Prone, false, KEY_Z, -1, Posture::Standing, false},
        {"N sits", Posture::Standing, false, KEY_N, -1, Posture::Sitting, false},
        {"N lies back", Posture::Sitting, false, KEY_N, -1, Posture::LyingOnBack, false},
        {"N turns aside", Posture::LyingOnBack, false, KEY_N, -1, Posture::LyingOnSide, false},
        {"N stands", Posture::LyingOnSide, false, KEY_N, -1, Posture::Standing, false},
        {"Space jumps", Posture::Standing, false, KEY_SPACE, -1, Posture::Standing, true},
        {"Space stands a crouch", Posture::Crouching, false, KEY_SPACE, -1, Posture::Standing, false},
        {"Space in a bed also jumps", Posture::Crouching, false, KEY_SPACE, 0, Posture::Standing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(emptyHandedWorld());
        // Selects a slot other than the one play filled with planks.
        app->selectedHotbarSlot = 0;
        // changePosture is called only for a posture other than standing, which is how play leaves
        // the player. If the change is refused the test stops, as the row would start from the
        // wrong posture.
        ASSERT_TRUE(c.from == Posture::Standing || app->world.changePosture(c.from));
        app->world.sleepingBed = c.sleepingBed;
        playKey(KEY_LEFT_CONTROL, c.ctrl);
        frame(*app, {c.key});
        playKey(KEY_LEFT_CONTROL, false);
        EXPECT_EQ(app->world.character.posture, c.to) << app->notice;
        // Compares two truth values, so a row without a jump fails on an upward speed above 1 just
        // as a jump row fails without one.
        EXPECT_EQ(app->world.verticalSpeed > 1.0f, c.jumps) << app->world.verticalSpeed;
    }
}

// The App looks for houses to build when the player enters a new 64 m cell, and not on every
// frame. The world is assigned directly instead of through play, so the first frame below is the
// one that finds the new cell.
TEST_F(PlayingInput, ANewCellRefreshesTheHousesOnce)
{
    const HouseSite fixture = houseSiteOfVariant(0);
    const PointOfInterest& site = fixture.site;
    World world = fixture.world;
    const double x = site.x + 20.0;
    world.playerPosition = Vec3{x, world.groundHeight(x, site.z), site.z};
    app->world = world;
    app->worldOpen = true;
    app->screen = App::Screen::Playing;
    frame(*app);
    EXPECT_TRUE(app->world.isTimberHouseBuilt(site));

    // Still in that cell, an unbuilt house stays unbuilt.
    app->world = world;
    // The world has been put back to its unbuilt copy, but the App still remembers the cell, so
    // two more frames there must build nothing.
    frame(*app);
    frame(*app);
    EXPECT_FALSE(app->world.isTimberHouseBuilt(site));

    // The next cell over looks again.
    const double next = x + (app->world.playerPosition.x - std::floor(x / 64.0) * 64.0 < 32.0 ? -64.0 : 64.0);
    // The move is exactly 64 m, so it lands in a neighbouring cell, on the side of the nearer
    // border. At x = 70 the offset in the cell is 6 and the player goes to 6; at x = 104 it is 40
    // and the player goes to 168. The height is taken anew because the ground differs there.
    app->world.playerPosition = Vec3{next, world.groundHeight(next, site.z), site.z};
    frame(*app);
    EXPECT_TRUE(app->world.isTimberHouseBuilt(site));
}

TEST_F(PlayingInput, AClickInBuildModePlacesThePreview)
{
    frame(*app, {KEY_B});
    ASSERT_TRUE(app->buildMode);
    const std::size_t parts = app->world.parts.size();  // with the roadside wrecks of the first cell
    const Vec3& p = app->world.playerPosition;
    // Pinning the drag to a target fixes the spot at 3 m ahead on the ground, so the placement
    // does not hang on where the camera happens to look.
    app->stockDrag.pinned = true;
    app->stockDrag.dragStartTarget =
        PlacementTarget{Vec3{p.x, app->world.groundHeight(p.x, p.z - 3.0), p.z - 3.0}, Vec3{0.0, 1.0, 0.0}, 0, true,
                        false};
    // The press lasts for one frame and the next frame sees the release; the results are read
    // after both.
    interactiontest::InteractionWindow::button(MOUSE_BUTTON_LEFT, true);
    frame(*app);
    interactiontest::InteractionWindow::button(MOUSE_BUTTON_LEFT, false);
    frame(*app);
    EXPECT_EQ(app->notice, "Part placed as a loose build.");
    EXPECT_EQ(app->world.parts.size(), parts + 1);
    // One of the three planks that play put in the slot has been used up.
    EXPECT_EQ(app->world.hotbar[4].count, 2);

    // A right click leaves build mode.
    interactiontest::InteractionWindow::button(MOUSE_BUTTON_RIGHT, true);
    frame(*app);
    EXPECT_FALSE(app->buildMode);
}

// The loaded App in play on open ground, nothing held but three planks in slot 4,
// with a part of the kind (none for -1) standing 2 m ahead and looked at; its id.
int32_t playFacing(App& app, int32_t kind, World world = cameratest::openGroundWorld())
{
    // The App is shared between tests, so keys, connection state, notice, world and selection are
    // all set here. Build mode, the overlay and a running recording are left alone, and callers
    // clear those themselves.
    frametest::releaseAll();
    app.online = false;
    app.notice.clear();
    app.world = std::move(world);
    app.world.hotbar[4] = test::itemOf(plankItem, 3);
    app.selectedHotbarSlot = 4;
    // With no part to aim at, the view is left as it is and 0 stands for no id.
    if (kind < 0) {
        return 0;
    }
    const int32_t id = app.world.nextPartId++;
    app.world.parts.push_back(
        test::partOf(id, kind, 0, app.world.playerPosition + Vec3{0.0, aimtest::targetHeight, -2.0}));
    // The part went straight into the vector, so the change has to be announced by hand before
    // anything looks the part up or aims at it.
    notePartListChanged(app.world);
    cameratest::lookAt(app, app.world.partWorldPosition(app.world.parts.back()));
    return id;
}

// Each action of the playing screen answers the key a player presses for it, and
// that key alone among the action keys.
TEST(PlayingKeys, EachActionAnswersItsKey)
{
    App& app = cameratest::loadedApp();
    struct Case {
        const char* name;
        int key;
        // Sets up a complete fresh scene each time it is called, because the loop below stages
        // every case twice.
        std::function<int32_t(App&)> stage;  // the aimed part's id, 0 for none
        std::function<bool(App&, int32_t)> done;
    };
    const auto facing = [](int32_t kind) { return [kind](App& a) { return playFacing(a, kind); }; };
    const Case cases[] = {
        {"E opens the aimed door", KEY_E, facing(kindValue(PartKind::BusEntryDoor)),
         [](App& a, int32_t id) {
             // The notice can only come from this scene's frames, since playFacing cleared the old
             // one.
             const Part* door = a.world.findPart(id);
             return door != nullptr && door->isOpen() && a.notice == "Opening.";
         }},
        {"X recovers the aimed plank", KEY_X, facing(kindValue(PartKind::WeatheredPlank)),
         [](App& a, int32_t id) { return a.world.findPart(id) == nullptr; }},
        {"Q drops one of the selected stack", KEY_Q, facing(-1),
         [](App& a, int32_t) { return a.world.hotbar[4].count == 2; }},
        {"F eats the held food",
         KEY_F,
         [](App& a) {
             // playFacing has to come first, as it replaces the world and would overwrite the food
             // and the hunger set after it.
             playFacing(a, -1);
             a.world.hotbar[4] = test::itemOf(cannedFoodItem, 2);
             a.world.hunger = 40.0f;
             return 0;
         },
         [](App& a, int32_t) { return a.world.hunger > 45.0f; }},
        {"K turns the aimed radar to its next channel", KEY_K, facing(kindValue(PartKind::RadarScreen)),
         [](App& a, int32_t id) {
             const Part* radar = a.world.findPart(id);
             return radar != nullptr && a.world.radarChannel(radar) == 2;
         }},
        {"L switches the nearby jeep's headlights",
         KEY_L,
         [](App& a) {
             // The player is put 3 m beside the jeep before the world is handed over. The
             // headlights are switched off in the App's copy afterwards, so that only a key press
             // can turn them on.
             World world = parkedJeepWorld();
             world.playerPosition = world.jeepPosition + Vec3{3.0, 0.0, 0.0};
             playFacing(a, -1, world);
             a.world.jeepHeadlights = false;
             return 0;
         },
         [](App& a, int32_t) { return a.world.jeepHeadlights; }},
        {"B enters build mode", KEY_B, facing(-1), [](App& a, int32_t) { return a.buildMode; }},
        {"F3 shows the performance overlay", KEY_F3, facing(-1),
         [](App& a, int32_t) { return a.performanceOverlayVisible; }},
        {"F6 starts a recording", KEY_F6, facing(-1),
         [](App& a, int32_t) { return a.performanceRecording.is_open(); }},
    };
    const int actionKeys[] = {KEY_E, KEY_X, KEY_Q, KEY_F, KEY_K, KEY_L, KEY_B, KEY_F3, KEY_F6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every other action key leaves it undone; then its own key does it.
        int32_t id = c.stage(app);
        // The eight other keys are tapped in eight separate frames on one scene, so their effects
        // pile up: planks are dropped, build mode, the overlay and a recording come on.
        for (int other : actionKeys) {
            if (other != c.key) {
                frame(app, {other});
            }
        }
        EXPECT_FALSE(c.done(app, id)) << app.notice;
        // A second staging clears what those keys did to the world and gives a new id. The three
        // App states below are not covered by it, and build mode left on would change what keys
        // such as E and F do.
        id = c.stage(app);
        app.buildMode = false;
        app.performanceOverlayVisible = false;
        // The call is a toggle, so without this check it would start a recording where none is
        // running.
        if (app.performanceRecording.is_open()) {
            app.togglePerformanceRecording();
        }
        frame(app, {c.key});
        EXPECT_TRUE(c.done(app, id)) << app.notice;
        // Cleared again after the case's own key, so that the next case's check for nothing done
        // does not find a state left on by this one.
        app.buildMode = false;
        app.performanceOverlayVisible = false;
        if (app.performanceRecording.is_open()) {
            app.togglePerformanceRecording();
        }
    }
    frametest::releaseAll();
}

TEST(PlayingKeys, NumberKeysSelectTheirHotbarSlot)
{
    App& app = cameratest::loadedApp();
    playFacing(app, -1);
    const int keys[] = {KEY_ONE, KEY_TWO, KEY_THREE, KEY_FOUR, KEY_FIVE, KEY_SIX, KEY_SEVEN};
    // Counting down from 6 makes every press a real change: playFacing selected slot 4, and each
    // later key differs from the slot chosen just before it.
    for (int32_t slot = 6; slot >= 0; --slot) {
        SCOPED_TRACE(slot);
        frame(app, {keys[slot]});
        EXPECT_EQ(app.selectedHotbarSlot, slot);
    }
    frametest::releaseAll();
}

// In build mode the keys change the placement settings; E leaves it and uses what is
// aimed at.
TEST(PlayingKeys, BuildModeKeysChangeThePlacement)
{
    App& app = cameratest::loadedApp();
    struct Case {
        const char* name;
        int key;
        std::function<bool(const App&)> changed;
    };
    const Case cases[] = {
        {"G turns the grid on", KEY_G, [](const App& a) { return a.gridSnap; }},
        {"Tab turns the face snap on", KEY_TAB, [](const App& a) { return a.surfaceSnap; }},
        {"F steps the face mode", KEY_F, [](const App& a) { return a.rotationAxisMode == 1; }},
        {"Z steps the anchor face", KEY_Z, [](const App& a) { return a.attachFaceIndex == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playFacing(app, -1);
        frame(app, {KEY_B});
        ASSERT_TRUE(app.buildMode);
        // Every setting starts from off or 0, whatever an earlier test left behind, and the frame
        // without keys below shows that build mode alone changes none of them.
        app.gridSnap = false;
        app.surfaceSnap = false;
        app.rotationAxisMode = 0;
        app.attachFaceIndex = 0;
        frame(app);
        EXPECT_FALSE(c.changed(app));
        frame(app, {c.key});
        EXPECT_TRUE(c.changed(app));
        // Left by hand, so that the next case and the door scene below enter build mode through B
        // again.
        app.buildMode = false;
    }

    const int32_t door = playFacing(app, kindValue(PartKind::BusEntryDoor));
    frame(app, {KEY_B});
    ASSERT_TRUE(app.buildMode);
    // One tap must do both in the same frame: leave build mode and open the door in view.
    frame(app, {KEY_E});
    EXPECT_FALSE(app.buildMode);
    EXPECT_TRUE(app.world.findPart(door)->isOpen());
    frametest::releaseAll();
}

TEST(PlayingSaw, RCyclesTheCutAndASheetSkipsTheFilet)
{
    App& app = cameratest::loadedApp();
    frametest::releaseAll();
    app.online = false;
    app.world = cameratest::openGroundWorld();
    app.world.hotbar[4] = test::itemOf(handSawItem, 1);
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    const int32_t board = cameratest::addBoard(app.world, eye + Vec3{0.0, 0.0, -2.0}, 1.0, 1.0, 0.125);
    // The aim point is 0.0625 m towards the player from the board's centre, half its 0.125 m
    // thickness, so it lies on the near face, and 0.19 m left of the middle.
    cameratest::lookAt(app, app.world.partWorldPosition(*app.world.findPart(board)) + Vec3{-0.19, 0.0, 0.0625});
    struct Case {
        const char* name;
        int32_t kind;
        std::vector<int32_t> modes;  // after each R
    };
    // Starting at the rip cut, R goes to filet, crosscut and back to rip on plywood. On either
    // metal sheet the filet is left out, so two presses come round to rip.
    const Case cases[] = {
        {"plywood", kindValue(PartKind::PlywoodPanel), {sawFilet, sawCrosscut, sawRip}},
        {"flat metal sheet", kindValue(PartKind::FlatMetalSheet), {sawCrosscut, sawRip}},
        {"corrugated sheet", kindValue(PartKind::CorrugatedMetalSheet), {sawCrosscut, sawRip}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the kind changes. The same board keeps its place and size, so the aim set above
        // holds for every case.
        app.world.findPart(board)->kind = c.kind;
        app.sawMode = sawRip;
        // Any value but 0 would do; it lets the first R show that changing the cut also resets the
        // offset.
        app.sawOffset = 0.5f;
        frame(app);
        // The frame without keys works out the preview. If the saw has no board in view, the
        // presses below would prove nothing, so the test stops here.
        ASSERT_TRUE(app.placement.sawPreview);
        for (int32_t mode : c.modes) {
            frame(app, {KEY_R});
            EXPECT_EQ(app.sawMode, mode);
            EXPECT_EQ(app.sawOffset, 0.0f);
        }
    }
    frametest::releaseAll();
}

}  // namespace
}  // namespace korvale
