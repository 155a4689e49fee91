/*
 * Runs whole App frames with scripted keys and checks what they change: screens, notices, the
 * world, autosaves, the chat and storages that open late. FrameUpdate works on an offline world
 * that has come to rest, while OnlineFrameUpdate steps a server before each App frame so that its
 * answers can arrive. Both fixtures release the keys before and after each test, because a played
 * key stays down until it is let go. Most tests set the App's fields directly, run one or more
 * frames and then read the fields back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "app/interaction/commands.h"
#include "net/client/game_client.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/played_frames.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"

namespace korvale {
namespace {

using frametest::frame;
using frametest::playKey;

// An offline App in play on open ground, nothing held.
class FrameUpdate : public interactiontest::InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        // A key left down by an earlier test would otherwise act in the first frame of this one.
        frametest::releaseAll();
        app->world = emptyHandedWorld();
        app->worldOpen = true;
        app->screen = App::Screen::Playing;
        // Settled on the ground, so that a standing frame moves nothing.
        for (int i = 0; i < 30; ++i) {
            // Thirty steps of 0.05 s give the player 1.5 s without input to come to rest.
            app->world.stepSinglePlayer(PlayerInput{}, false, 0.05f);
        }
    }
    void TearDown() override
    {
        frametest::releaseAll();
        InteractionWindow::TearDown();
    }
    // A chest of 0.5 m each way whose centre lies metres east of the player.
    int32_t chestEastOfPlayer(double metres)
    {
        // Raised by half the chest's height, so its underside is level with the player's position.
        // For 6.0 m the box reaches from 5.75 m to 6.25 m east.
        const Vec3 centre = app->world.playerPosition + Vec3{metres, 0.25, 0.0};
        std::string message;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns an id.
        EXPECT_TRUE(app->world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, centre - Vec3{0.25, 0.25, 0.25},
                                          centre + Vec3{0.25, 0.25, 0.25}))
            << message;
        return app->world.storages.back().id;
    }
};

TEST_F(FrameUpdate, AScriptedFrameMovesNothingButAudioAndStatisticsRun)
{
    app->showNotice("A notice");
    playKey(KEY_W, true);
    playKey(KEY_F12, true);
    playKey(KEY_ESCAPE, true);
    // A full copy, so the comparison after the frame covers the whole world and not just the
    // player's position.
    const World before = app->world;
    const uint64_t frames = app->performance.frameRing.count;
    // The second argument marks the frame as scripted: W, F12 and Escape are all down, yet none of
    // them may act.
    app->update(0.05f, true);
    EXPECT_TRUE(app->world == before);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_FALSE(app->screenshotRequested);
    EXPECT_EQ(app->performance.frameRing.count, frames + 1);
    const auto& timings = app->performance.current;
    const double audioMs = timings[static_cast<std::size_t>(PerformanceScope::Audio)];
    EXPECT_GT(audioMs, 0.0);
    // The update's time includes the audio's, so it can't be the smaller of the two.
    EXPECT_GE(timings[static_cast<std::size_t>(PerformanceScope::Update)], audioMs);
    // A notice keeps running out in a scripted frame: 5 s less one step of 0.05 s leaves 4.95 s.
    EXPECT_FLOAT_EQ(app->noticeTime, 4.95f);

    // The same keys in a frame of play: the screenshot is asked for and Escape pauses
    // before the world moves; W alone then walks.
    app->update(0.05f, false);
    EXPECT_TRUE(app->screenshotRequested);
    EXPECT_EQ(app->screen, App::Screen::Pause);
    EXPECT_EQ(app->world.playerPosition, before.playerPosition);
    playKey(KEY_ESCAPE, false);
    playKey(KEY_F12, false);
    // The releases must be polled before the next frames, so that Escape is not taken as pressed
    // again. W is left down on purpose: it drives the walk below.
    PollInputEvents();
    app->setScreen(App::Screen::Playing);
    for (int i = 0; i < 10; ++i) {
        frame(*app, {}, 0.05f);
    }
    // Ten frames of 0.05 s are half a second of walking, and forward is towards negative z here.
    EXPECT_LT(app->world.playerPosition.z, before.playerPosition.z - 0.5);
}

TEST_F(FrameUpdate, EscapeOnEachScreenGoesWhereItLeads)
{
    struct Case {
        const char* name;
        App::Screen from;
        int key;
        bool journeyOpen;
        App::Screen to;
    };
    using S = App::Screen;
    // Where a screen leads can depend on journeyOpen: Escape on the new journey page goes to Pause
    // with a journey open and to the main menu without one.
    const Case cases[] = {
        {"main menu stays", S::MainMenu, KEY_ESCAPE, false, S::MainMenu},
        {"new journey without a journey", S::NewJourney, KEY_ESCAPE, false, S::MainMenu},
        {"new journey with one open", S::NewJourney, KEY_ESCAPE, true, S::Pause},
        {"field guide", S::FieldGuide, KEY_ESCAPE, true, S::Pause},
        {"options", S::OptionsMenu, KEY_ESCAPE, false, S::MainMenu},
        {"pause", S::Pause, KEY_ESCAPE, true, S::Playing},
        {"graphics", S::GraphicsDisplay, KEY_ESCAPE, false, S::OptionsMenu},
        {"audio and comfort", S::AudioComfort, KEY_ESCAPE, true, S::OptionsMenu},
        {"radio by K", S::RadioRadar, KEY_K, true, S::Playing},
        {"workbench by E", S::Workbench, KEY_E, true, S::Playing},
        {"vehicle inspection", S::VehicleInspection, KEY_ESCAPE, true, S::Playing},
        {"character by J", S::Character, KEY_J, true, S::Playing},
        {"character to the pack", S::Character, KEY_I, true, S::Inventory},
        {"crafting by P", S::PersonalCrafting, KEY_P, true, S::Playing},
        {"crafting to the pack", S::PersonalCrafting, KEY_I, true, S::Inventory},
        {"server log", S::ServerLog, KEY_ESCAPE, false, S::HostServer},
        {"forget character", S::ForgetCharacter, KEY_ESCAPE, false, S::Multiplayer},
        {"credits", S::Credits, KEY_ESCAPE, false, S::MainMenu},
        {"inventory", S::Inventory, KEY_ESCAPE, true, S::Playing},
        {"inventory by I", S::Inventory, KEY_I, true, S::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->refreshSuspended = true;
        app->worldOpen = c.journeyOpen;
        // The screen is set directly and not reached through the menus, so the single frame below
        // tests the way out alone.
        app->screen = c.from;
        frame(*app, {c.key});
        EXPECT_EQ(app->screen, c.to);
    }
    // Leaving the display pages writes the options.
    EXPECT_TRUE(std::filesystem::exists(app->saveRoot / "options.cfg"));

    // The vessels screen goes back where it was opened from.
    app->worldOpen = true;
    app->vesselReturnScreen = App::Screen::Inventory;
    app->screen = App::Screen::Vessels;
    frame(*app, {KEY_ESCAPE});
    EXPECT_EQ(app->screen, App::Screen::Inventory);
}

TEST_F(FrameUpdate, LeavingTheDeleteDialogsKeepsTheListAsItWas)
{
    for (App::Screen dialog : {App::Screen::DeleteSnapshot, App::Screen::DeleteWorlds}) {
        SCOPED_TRACE(static_cast<int>(dialog));
        // Journeys the disk does not hold: a rescan would empty the list.
        app->saveList.assign(3, PlaythroughEntry{});
        app->saveList[1].name = "Second";
        app->selectedJourney = 1;
        app->selectedSnapshot = 2;
        app->tickedJourneys = {"a", "b"};
        app->screen = dialog;
        frame(*app, {KEY_ESCAPE});
        EXPECT_EQ(app->screen, App::Screen::LoadJourney);
        // Stops the test on a wrong size, because the next check reads entry 1.
        ASSERT_EQ(app->saveList.size(), 3u);
        EXPECT_EQ(app->saveList[1].name, "Second");
        EXPECT_EQ(app->selectedJourney, 1);
        EXPECT_EQ(app->selectedSnapshot, 2);
        // Only the ticks are dropped on leaving; the chosen journey and snapshot above stay
        // selected.
        EXPECT_TRUE(app->tickedJourneys.empty());
    }
}

TEST_F(FrameUpdate, TheInventoryClosesAStorageOutOfReach)
{
    struct Case {
        const char* name;
        double metres;
        bool removed;
        bool open;
    };
    // The first two rows put the limit between 6.0 and 6.5 m to the chest's centre. The third
    // chest stands well within reach, so only its removal can close it.
    const Case cases[] = {
        {"6.0 m away", 6.0, false, true},
        {"6.5 m away", 6.5, false, false},
        {"gone", 2.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->world.storages.clear();
        const int32_t chest = chestEastOfPlayer(c.metres);
        app->openStorage(chest);
        // A selection and a quantity are set beforehand, to show that closing the storage clears
        // them and that keeping it open leaves the quantity alone.
        app->selectionGrid = InventoryGridKind::Pack;
        app->selectionId = 3;
        app->moveQuantity = 2;
        // Removed after opening, so openStorageId names a storage the world no longer holds.
        if (c.removed) {
            app->world.storages.clear();
        }
        // Cleared after the opening, so any text found later comes from the frame under test.
        app->notice.clear();
        frame(*app);
        // In each row the inventory itself stays open; losing the chest closes only the storage.
        EXPECT_EQ(app->screen, App::Screen::Inventory);
        if (c.open) {
            EXPECT_EQ(app->openStorageId, chest);
            EXPECT_EQ(app->notice, "");
            EXPECT_EQ(app->moveQuantity, 2);
        } else {
            EXPECT_EQ(app->openStorageId, 0);
            EXPECT_EQ(app->notice, "Storage is no longer within reach.");
            EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
            EXPECT_EQ(app->moveQuantity, 0);
        }
    }
}

TEST_F(FrameUpdate, TheInventoryStepsTheWorldAndAutosaves)
{
    app->newWorldName = "Autosaved";
    // An autosave needs a journey to write to, so a real one is started instead of using the
    // fixture's bare world.
    app->startNewJourney();
    ASSERT_EQ(app->screen, App::Screen::Playing) << app->notice;
    app->options.autosaveSeconds = 30;
    // Id 0 stands for no storage, so this shows the inventory alone.
    app->openStorage(0);
    const float hour = app->world.timeOfDay;
    // The first frame brings the timer to 29.95 s, short of the 30 s interval, and nothing is
    // saved. The second brings it to 30.05 s, which saves and sets it back to 0.
    app->autosaveTimer = 29.9f;
    app->notice.clear();
    frame(*app, {}, 0.05f);
    // The hour moves on although the inventory is open, so the world is still being stepped.
    EXPECT_NE(app->world.timeOfDay, hour);
    EXPECT_EQ(app->notice, "");
    frame(*app, {}, 0.1f);
    EXPECT_EQ(app->notice, "Autosaved to this journey");
    EXPECT_EQ(app->autosaveTimer, 0.0f);
    bool autosave = false;
    // Searched at any depth, so the check relies on the file name's prefix and not on the folder
    // layout.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app->saveRoot)) {
        autosave = autosave || entry.path().filename().string().starts_with("auto_");
    }
    EXPECT_TRUE(autosave);
}

// Joined to a real server: the chat line and the storages opened through the server.
class OnlineFrameUpdate : public test::OnlineInteraction {
protected:
    void SetUp() override
    {
        OnlineInteraction::SetUp();
        frametest::releaseAll();
    }
    void TearDown() override { frametest::releaseAll(); }
    // Frames of the App, each after 0.01 s of the server.
    void frames(int count, std::initializer_list<int> tapped = {}, float dt = 0.016f)
    {
        // The tapped keys go into the first frame only, so each counts as one press however many
        // frames follow. dt is the App's clock alone; the server advances 0.01 s per frame
        // whatever dt is.
        for (int i = 0; i < count; ++i) {
            harness.step(0.01f);
            frame(*app, i == 0 ? tapped : std::initializer_list<int>{}, dt);
        }
    }
    bool framesUntil(const std::function<bool()>& done, int count = 200)
    {
        // The condition is tested before each frame, so none runs if it already holds. The default
        // of 200 frames gives the server 2 s; after that the last call to done() reports the
        // failure.
        for (int i = 0; i < count && !done(); ++i) {
            frames(1);
        }
        return done();
    }
    // Height is left out, so settling on the ground does not count as walking.
    double travelled(const Vec3& from) { return std::hypot(player().position.x - from.x, player().position.z - from.z); }
};

TEST_F(OnlineFrameUpdate, TheOpenChatLineTakesTheWholeFrame)
{
    ASSERT_EQ(app->screen, App::Screen::Playing);
    // Hidden first, to show that opening the chat line brings the HUD back.
    app->hudHidden = true;
    frames(1, {KEY_ENTER});
    ASSERT_TRUE(app->chatOpen);
    EXPECT_FALSE(app->hudHidden);
    EXPECT_EQ(app->focusedFieldId, 77);

    const Vec3 start = player().position;
    // W stays down to the end of the test. The same held key moves nothing while the chat is open
    // and walks the player once it is closed.
    playKey(KEY_W, true);
    frames(1, {KEY_F11, KEY_F12});
    frames(40);
    EXPECT_LT(travelled(start), 0.01);
    EXPECT_FALSE(app->screenshotRequested);
    EXPECT_FALSE(app->borderless);
    EXPECT_TRUE(app->chatOpen);

    app->chatDraft = "half a thought";
    // Escape is used up by the chat line: it closes the line and drops the draft, but does not
    // pause the game.
    frames(1, {KEY_ESCAPE});
    EXPECT_FALSE(app->chatOpen);
    EXPECT_EQ(app->chatDraft, "");
    EXPECT_EQ(app->screen, App::Screen::Playing);
    frames(40);
    EXPECT_GT(travelled(start), 0.3);
}

TEST_F(OnlineFrameUpdate, TheChatLogKeepsTheNewest64Lines)
{
    for (int i = 1; i <= 65; ++i) {
        const std::string text = "line " + std::to_string(i);
        ASSERT_TRUE(app->client.sendChat(text));
        // The server takes a few lines a window: its clock moves on between them.
        for (int s = 0; s < 6; ++s) {
            // Six steps of 0.25 s put 1.5 s of server time between two lines.
            harness.step(0.25f);
        }
        // Waiting for each line before sending the next keeps their order certain and shows which
        // one went missing.
        ASSERT_TRUE(framesUntil([&] { return !app->chatLog.empty() && app->chatLog.back().text == text; }))
            << app->notice;
        EXPECT_LE(app->chatLog.size(), 64u);
    }
    ASSERT_EQ(app->chatLog.size(), 64u);
    EXPECT_EQ(app->chatLog.front().text, "line 2");
    EXPECT_EQ(app->chatLog.back().name, app->joinName);
}

TEST_F(OnlineFrameUpdate, APendingStorageOpensOnceItExistsOrIsGivenUp)
{
    World& w = serverWorld();
    const Vec3 beside = player().position + Vec3{1.5, 0.3, 0.0};
    const int32_t crate = w.nextPartId++;
    w.parts.push_back(test::partOf(crate, kindValue(PartKind::WeatheredPlank), 0, beside));
    // The part was pushed straight into the server's list, so the change has to be announced by
    // hand before the client can be expected to receive it.
    notePartListChanged(w);
    ASSERT_TRUE(framesUntil([&] { return app->world.findPart(crate) != nullptr; }));

    // Opened as soon as a snapshot brings its storage.
    app->pendingStoragePart = crate;
    // The part exists but has no storage yet: the App goes on waiting and stays in play.
    frames(5);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    std::string message;
    ASSERT_TRUE(w.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, beside + Vec3{-0.25, 0.1, -0.25},
                             beside + Vec3{0.25, 0.6, 0.25}))
        << message;
    const int32_t storage = w.storages.back().id;
    // The pending request names the part and not the storage, so the storage must be attached to
    // the crate before the App can find it.
    ASSERT_TRUE(w.attachStorage(storage, crate, true, message)) << message;
    ASSERT_TRUE(framesUntil([this] { return app->screen == App::Screen::Inventory; }));
    EXPECT_EQ(app->openStorageId, storage);
    EXPECT_EQ(app->pendingStoragePart, 0);
    frames(1, {KEY_ESCAPE});
    ASSERT_EQ(app->screen, App::Screen::Playing);

    // A part whose storage never comes: a refusal from the server ends the wait.
    const int32_t plank = w.nextPartId++;
    w.parts.push_back(test::partOf(plank, kindValue(PartKind::WeatheredPlank), 0, beside + Vec3{0.0, 0.0, 1.0}));
    notePartListChanged(w);
    ASSERT_TRUE(framesUntil([&] { return app->world.findPart(plank) != nullptr; }));
    // The plank has no storage, so the server refuses. The refusal arrives as a notice, and with
    // it the wait ends.
    ASSERT_TRUE(app->sendCommand(openPartStorageCommand(plank)));
    app->pendingStoragePart = plank;
    app->notice.clear();
    ASSERT_TRUE(framesUntil([this] { return !app->notice.empty(); }));
    EXPECT_EQ(app->pendingStoragePart, 0) << app->notice;

    // Unanswered, it is given up after 5 s.
    app->pendingStoragePart = plank;
    // No command is sent this time, so only the clock can end the wait. After 45 frames of 0.1 s
    // it stands at 4.5 s and the request is still pending; ten more bring it to 5.5 s, past the
    // limit.
    frames(45, {}, 0.1f);
    EXPECT_EQ(app->pendingStoragePart, plank);
    frames(10, {}, 0.1f);
    EXPECT_EQ(app->pendingStoragePart, 0);
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

}  // namespace
}  // namespace korvale
