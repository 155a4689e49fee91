/*
 * Checks the client's side of a multiplayer session, from single decisions up to whole joins. The
 * first tests call plain functions with made-up values: the sound for a command, the ordering of
 * queued snapshots and the clock that chooses the moment to show. The Session tests then join a
 * real App to a loopback server that runs on the same thread, so nothing arrives unless the test
 * steps the server and updates the App in turn. They cover the wait for the first snapshot,
 * reservations, loss of the server, leaving, and the recording of a character's identity for a
 * later return.
 */
#include "app/core/network_session.h"

#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/main_loop.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "hosting/connection_profiles_file.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part_kind.h"
#include "tests/app/core/loopback_join.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

TEST(CommandCue, FollowsTheCommandTypeAndWhatThePlacedSlotHolds)
{
    World world;
    world.hotbar[3] = ItemRecord{};
    world.hotbar[3].kind = 1;  // weathered plank
    world.hotbar[3].count = 2;
    world.hotbar[4] = ItemRecord{};
    world.hotbar[4].kind = 2;  // corrugated metal sheet
    world.hotbar[4].count = 1;
    struct Case {
        int32_t type;
        int32_t slot;
        bool plays;
        SoundEffect effect;
        float volume;
    };
    // For type 2 the sound depends on the item in the slot given by a2: a plank gives wood, a
    // sheet gives metal. A slot past the hotbar, as in the type 26 row, must fall back to metal
    // rather than be looked up. Type 5 stays silent even though its slot 3 holds a plank.
    const Case cases[] = {
        {2, 3, true, SoundEffect::Wood, 0.75f},    // placing a plank
        {2, 4, true, SoundEffect::Metal, 0.75f},   // placing a metal sheet
        {26, 9, true, SoundEffect::Metal, 0.75f},  // no such slot
        {0, 0, true, SoundEffect::Pickup, 0.7f},
        {35, 0, true, SoundEffect::Wood, 1.0f},
        {31, 0, true, SoundEffect::Metal, 0.75f},
        {37, 0, true, SoundEffect::Click, 1.0f},
        {5, 3, false, SoundEffect::Click, 0.0f},
        {62, 0, false, SoundEffect::Click, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ClientCommand command;
        command.type = c.type;
        command.a2 = c.slot;
        const CommandCue cue = commandCue(world, command);
        EXPECT_EQ(cue.plays, c.plays);
        // A silent cue's effect and volume are not compared; the values in those rows are fillers.
        if (c.plays) {
            EXPECT_EQ(cue.effect, c.effect);
            EXPECT_EQ(cue.volume, c.volume);
        }
    }
}

// The sequence number is copied into the World as well, so a test can tell that a queued entry's
// contents were replaced along with its timing.
net::Snapshot snapshotAt(double serverTime, uint64_t sequence)
{
    net::Snapshot s;
    s.timing.serverTime = serverTime;
    s.timing.sequence = sequence;
    s.world.elapsedSeconds = static_cast<float>(sequence);
    return s;
}

TEST(SnapshotQueue, KeepsTimeOrderAndTheNewestEight)
{
    std::deque<net::Snapshot> queue;
    ASSERT_TRUE(queueSnapshot(queue, snapshotAt(1.0, 1), true));
    ASSERT_TRUE(queueSnapshot(queue, snapshotAt(1.05, 2), false));
    // The same time again replaces; an older one is dropped.
    EXPECT_TRUE(queueSnapshot(queue, snapshotAt(1.05, 3), false));
    // 1.02 lies before the newest entry at 1.05, so it is refused and the queue keeps two entries,
    // the second now with sequence 3.
    EXPECT_FALSE(queueSnapshot(queue, snapshotAt(1.02, 4), false));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.back().timing.sequence, 3u);
    EXPECT_EQ(queue.back().world.elapsedSeconds, 3.0f);

    // Nine more, from 2.0 to 2.4 with sequences 10 to 18, make eleven with the two already queued.
    // The limit of eight drops the oldest three, sequences 1, 3 and 10, which leaves 11 at the
    // front.
    for (uint64_t n = 0; n < 9; ++n) {
        queueSnapshot(queue, snapshotAt(2.0 + 0.05 * static_cast<double>(n), 10 + n), false);
    }
    ASSERT_EQ(queue.size(), 8u);
    EXPECT_EQ(queue.front().timing.sequence, 11u);
    EXPECT_EQ(queue.back().timing.sequence, 18u);

    // A break starts over, even from an earlier time.
    EXPECT_TRUE(queueSnapshot(queue, snapshotAt(0.5, 30), true));
    // The break empties the queue before adding, so time 0.5 is accepted although the newest entry
    // was at 2.4.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().timing.sequence, 30u);
}

TEST(SnapshotQueue, AnotherSeatOrTheFirstSnapshotIsABreak)
{
    const World presented;
    World seated = presented;
    seated.inDriverSeat = true;
    World otherSlot = presented;
    otherSlot.seatSlot = 1;
    // The same World on both sides is no break; each check below changes one thing, the
    // first-snapshot flag, the driver's seat or the seat slot.
    EXPECT_FALSE(isSnapshotBreak(presented, presented, false));
    EXPECT_TRUE(isSnapshotBreak(presented, presented, true));
    EXPECT_TRUE(isSnapshotBreak(seated, presented, false));
    EXPECT_TRUE(isSnapshotBreak(otherSlot, presented, false));
}

TEST(DisplayClock, BlendsBetweenTheTwoSnapshotsAndRunsPastTheNewerAtMostALittle)
{
    // The blend is the share of the way from the older to the newer time: 0.02 of 0.05 is 0.4, and
    // 0.08 of 0.05 is 1.6, past the newer one. Before the older time it is held at 0. Two equal
    // times leave no span to divide by, so the answer is 1, the newer snapshot.
    EXPECT_NEAR(interpolationBlend(10.02, 10.0, 10.05), 0.4f, 1e-5f);
    EXPECT_NEAR(interpolationBlend(10.08, 10.0, 10.05), 1.6f, 1e-5f);
    EXPECT_EQ(interpolationBlend(9.9, 10.0, 10.05), 0.0f);
    EXPECT_EQ(interpolationBlend(10.5, 10.0, 10.0), 1.0f);

    double display = 0.0;
    bool valid = false;
    // A clock that is not yet valid takes no account of its old value: it starts 0.1 s behind the
    // newest snapshot, 10.0 - 0.1 = 9.9, and becomes valid.
    advanceDisplayClock(display, valid, 10.0, 0.0, 0.016f);
    EXPECT_TRUE(valid);
    EXPECT_DOUBLE_EQ(display, 9.9);
    // Never more than 0.05 s past the newest snapshot.
    advanceDisplayClock(display, valid, 10.0, 0.5, 1.0f);
    EXPECT_DOUBLE_EQ(display, 10.05);
}

TEST(DisplayClock, ClosesASmallGapGentlyAndJumpsALargeOne)
{
    struct Case {
        const char* name;
        double gap;  // seconds the target lies ahead
        float dt;
        double moved;
    };
    // The step is a tenth of the gap, limited to a tenth of the frame. A gap of 0.2 asks for 0.02:
    // a 0.5 s frame allows 0.05, so it moves 0.02, but a 0.05 s frame allows just 0.005. For -0.04
    // the wish is -0.004 and the limit 0.001, so it moves back by 0.001. At 0.26 the gap is over
    // 0.25 and is closed at once.
    const Case cases[] = {
        {"a tenth of the gap", 0.2, 0.5f, 0.02},
        {"at most a tenth of the frame", 0.2, 0.05f, 0.005},
        {"behind, the same way back", -0.04, 0.01f, -0.001},
        {"over 0.25 s jumps", 0.26, 0.05f, 0.26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double newest = 100.0;
        // The clock aims 0.1 s behind the newest snapshot; display then starts the case's gap away
        // from that, and the check measures how far it moved.
        const double target = newest - 0.1;
        double display = target - c.gap;
        bool valid = true;
        advanceDisplayClock(display, valid, newest, 0.0, c.dt);
        EXPECT_NEAR(display - (target - c.gap), c.moved, 1e-9);
    }
}

// A real server on loopback with a hand-moved clock, and an App joined to it under a
// hidden window.
class Session : public ::testing::Test, protected test::LoopbackServer {
protected:
    // Makes the App but does not join, unlike JoinedApp, so tests can act before and during the
    // connection.
    void SetUp() override
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "session test");
            SetExitKey(KEY_NULL);
        }
        ASSERT_TRUE(IsWindowReady());
        fs::create_directories(saveRoot);
        app = std::make_unique<App>(saveRoot, data.path.string() + "/");
        app->screenTable = gameScreens();
        app->refreshSuspended = true;  // no directory requests from the Multiplayer screen
    }

    // What the join of the Multiplayer screen does, and the server key and the identity
    // it starts from.
    void connect()
    {
        // Forgets what an earlier join in the same test recorded, so that a later join is recorded
        // anew.
        app->joinIdentity.clear();
        app->recordedName.clear();
        LoopbackServer::connect(*app);
        // Must follow the base class's connect, which sets joinEndpoint. The key is what the
        // stored characters are later looked up by.
        app->joinedServerKey = normalizeEndpoint(app->joinEndpoint);
    }

    // Hides the base class's join, which would call the base connect and so skip the identity and
    // server key set above.
    void join()
    {
        connect();
        ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    }

    // The server gets a loose part 57 beside the player and is asked to reserve it (it
    // becomes build 12) while the App waits for the part requested; returns once the
    // server's answer and the build are both in.
    void reserveLoosePart(int32_t requested)
    {
        // Needs a joined App, as the player is looked up in the server's roster by the client's
        // character id.
        net::PlayerState& me = player();
        me.hotbar[0].kind = 18;  // the assembly tool
        me.hotbar[0].count = 1;
        World& w = harness.server.world();
        // Fixing the next ids makes the new part 57 and its build 12, numbers the tests can then
        // name directly.
        w.nextPartId = 57;
        w.nextAssemblyId = 12;
        const Vec3 at = me.position + Vec3{1.0, 0.3, 0.0};
        ASSERT_EQ(addPartAt(w, kindValue(PartKind::CorrugatedMetalSheet), 0, at), 57);
        notePartListChanged(w);
        grabPoint = at + Vec3{0.0, 0.0, 0.5};

        ClientCommand grab;
        grab.type = 33;
        grab.a0 = 57;
        ASSERT_TRUE(app->sendCommand(grab));
        // The command above always names part 57, while the App is told to wait for the requested
        // one. With 57 the server's answer fits the wait; with another number it does not, though
        // the server has reserved the part all the same.
        app->buildReservation = BuildReservation{requested, false, 0.0f, grabPoint, 2.0f};
        app->buildMode = true;
        app->notice.clear();
        // The notice and the build can arrive in different frames, so both are awaited. Clearing
        // the notice beforehand ensures the text found here is the server's answer.
        ASSERT_TRUE(pumpUntil([this] {
            const Part* part = app->world.findPart(57);
            return app->notice == "Build reserved: 57" && part != nullptr && part->assemblyId == 12;
        })) << app->notice;
    }

    // Declared first because saveRoot is built from it; the App, declared later, is destroyed
    // before it.
    test::TempDir data;
    fs::path saveRoot = data.path / "saves";
    std::unique_ptr<App> app;
    Vec3 grabPoint;
};

TEST_F(Session, ACommandWaitsForTheJoinThenGoesOut)
{
    connect();
    EXPECT_TRUE(app->client.isConnecting());
    ClientCommand lamp;
    lamp.type = 37;
    // Being connected at the socket is not the point: until the join is complete the command is
    // refused with a notice, not kept for later.
    EXPECT_FALSE(app->sendCommand(lamp));
    EXPECT_EQ(app->notice, "Waiting for the server connection.");
    ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; }));
    app->notice.clear();
    ClientCommand idle;
    idle.type = 5;
    EXPECT_TRUE(app->sendCommand(idle));
    EXPECT_EQ(app->notice, "");
}

TEST_F(Session, ARecorderTakesTheCommandsInPlaceOfTheConnection)
{
    std::vector<ClientCommand> recorded;
    bool answer = true;
    // The recorder's answer becomes sendCommand's own result. A command it turns down has still
    // been recorded, and no notice appears, although the App is not connected here.
    app->commandRecorder = [&](const ClientCommand& command) {
        recorded.push_back(command);
        return answer;
    };
    ClientCommand lamp;
    lamp.type = 37;
    lamp.a0 = 12;
    EXPECT_TRUE(app->sendCommand(lamp));
    answer = false;
    EXPECT_FALSE(app->sendCommand(lamp));
    EXPECT_EQ(recorded, (std::vector<ClientCommand>{lamp, lamp}));
    EXPECT_EQ(app->notice, "");
    app->commandRecorder = nullptr;
    // With the recorder gone the normal path is back and refuses for lack of a connection; the
    // recorded list stays at two.
    EXPECT_FALSE(app->sendCommand(lamp));
    EXPECT_EQ(app->notice, "Waiting for the server connection.");
    EXPECT_EQ(recorded.size(), 2u);
}

TEST_F(Session, ProfilesThatCannotBeReadOrWrittenAreNamedToThePlayer)
{
    const fs::path profiles = app->multiplayerProfilesPath();
    const std::string lost =
        "This new character's identity could not be saved; you cannot return to it after leaving this server.";
    // A directory in the file's place: read (the Multiplayer screen) and write (a join).
    fs::create_directories(profiles);
    app->notice.clear();
    app->loadMultiplayerProfiles();
    EXPECT_EQ(app->notice, "Could not read connection profiles.");

    join();
    // The server did issue an identity; the empty joinIdentity below shows that it was not
    // recorded on this side.
    ASSERT_FALSE(app->client.identityToken().empty());
    EXPECT_EQ(app->notice, lost);
    EXPECT_TRUE(app->joinIdentity.empty());

    // A file that cannot be written: the lock held elsewhere stands in for it.
    app->leaveServer();
    // remove also takes an empty directory, so nothing is left at the profiles path and the lock
    // alone causes the second failure.
    fs::remove(profiles);
    // flock locks belong to the open file, not the process, so this one also shuts out the App's
    // own attempt within the same process.
    const int lock = ::open((profiles.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // Resets the shown-once flag and makes the next write due at once; otherwise the second
    // failure could stay silent or wait for the retry pause.
    app->profilesFailureShown = false;
    app->profilesRetryTime = 0.0;
    join();
    EXPECT_EQ(app->notice, lost);
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

TEST_F(Session, LeavingGivesTheMenuItsOwnBackdropWorldAgain)
{
    const World backdrop = app->world;
    join();
    // Makes sure the join really replaced the backdrop, or the comparison after leaving would
    // prove nothing.
    ASSERT_FALSE(app->world == backdrop);
    app->leaveServer();
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    EXPECT_FALSE(app->worldOpen);
    EXPECT_TRUE(app->world == backdrop);
}

// DISCONNECT on the pause screen: the main menu no longer says the server saves this
// world, however much of the welcome's time was left.
TEST_F(Session, LeavingEndsTheSessionsNotice)
{
    join();
    ASSERT_EQ(app->notice, "Connected. The server saves this shared world.");
    // The notice must still have time left here, so that its absence after leaving comes from
    // leaving and not from running out.
    ASSERT_GT(app->noticeTime, 0.0f);
    app->setScreen(App::Screen::Pause);
    app->leaveServer();
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    EXPECT_FALSE(app->noticeTime > 0.0f) << app->notice;
    EXPECT_EQ(app->notice, "");
}

TEST_F(Session, DroppingTheFuelHoseToolReleasesThePortOnTheServer)
{
    // Puts the tool back into a half-finished state with a source, a route and the armed flag, and
    // clears the notice so that the next one belongs to the cancel.
    const auto select = [this] {
        app->fuelHoseTool.sourcePart = 4;
        app->fuelHoseTool.armed = true;
        app->fuelHoseTool.route.resize(2);
        app->notice.clear();
    };
    select();
    app->cancelFuelHoseTool();  // offline: nothing to tell
    EXPECT_EQ(app->notice, "");
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
    EXPECT_FALSE(app->fuelHoseTool.armed);
    EXPECT_TRUE(app->fuelHoseTool.route.empty());

    connect();
    select();
    // The refusal notice is the visible sign that a command was attempted. The tool is reset
    // locally even though that command did not go out.
    app->cancelFuelHoseTool();  // the release is tried, refused while connecting
    EXPECT_EQ(app->notice, "Waiting for the server connection.");
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
    EXPECT_TRUE(app->fuelHoseTool.route.empty());
}

TEST_F(Session, TheFirstSnapshotOpensPlayAndThePresentedWorldFollowsTheServer)
{
    // State left from before the join, which the first snapshot must clear: build mode and the
    // selected item.
    app->buildMode = true;
    app->selectionGrid = InventoryGridKind::Pack;
    app->selectionId = 3;
    app->setScreen(App::Screen::Multiplayer);
    join();
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_EQ(app->notice, "Connected. The server saves this shared world.");
    EXPECT_TRUE(app->worldOpen);
    EXPECT_FALSE(app->buildMode);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    ASSERT_TRUE(app->newestWorld.has_value());
    ASSERT_EQ(app->snapshotQueue.size(), 1u);
    // One snapshot alone is shown as it came, but for the player's own look.
    World expected = app->snapshotQueue.front().world;
    expected.looseItemClockRunning = false;
    EXPECT_TRUE(app->world == expected);

    // Later snapshots queue up and the display settles 0.1 s behind the newest.
    ASSERT_TRUE(pumpUntil([this] { return app->snapshotQueue.size() >= 2; }));
    // Both sides advance 0.01 s per turn, 0.6 s in all. pumpUntil's defaults run the App's clock
    // faster than the server's, 0.016 against 0.01, so they would not show a settled delay. The
    // bounds leave room around the intended 100 ms.
    for (int i = 0; i < 60; ++i) {
        harness.step(0.01f);
        app->updateMultiplayer(0.01f);
    }
    EXPECT_TRUE(app->displayTimeValid);
    EXPECT_GT(app->displayDelayMs, 50.0f);
    EXPECT_LT(app->displayDelayMs, 160.0f);
    EXPECT_LE(app->snapshotQueue.size(), net::maxQueuedSnapshots);
}

TEST_F(Session, AConfirmedReservationIsHeldInTheFrameItsBuildArrives)
{
    join();
    reserveLoosePart(57);
    EXPECT_EQ(app->heldAssembly, 12);
    EXPECT_EQ(app->hold.partId, 57);
    EXPECT_EQ(app->buildReservation.partId, 0);
    EXPECT_FLOAT_EQ(app->hold.distance, 2.0f);
    EXPECT_FALSE(app->buildMode);
    // The grab point, 1 m beside the part's centre, in the build's frame.
    const Vec3 back = app->world.assemblyPointToWorld(false, 12, app->hold.point);
    EXPECT_NEAR(back.x, grabPoint.x, 1e-5);
    EXPECT_NEAR(back.z, grabPoint.z, 1e-5);
}

TEST_F(Session, AReservationOfAnotherPartIsNotConfirmedAndGivenUpAfterFiveSeconds)
{
    join();
    reserveLoosePart(5);
    EXPECT_EQ(app->heldAssembly, 0);
    EXPECT_EQ(app->buildReservation.partId, 5);
    EXPECT_FALSE(app->buildReservation.confirmed);
    ASSERT_EQ(harness.state().reservations.size(), 1u);
    // Four seconds stay under the limit of five; the 1.1 s that follow pass it. The server is not
    // stepped meanwhile, so it learns of the give-up only in the pump at the end.
    for (int i = 0; i < 4; ++i) {
        app->updateMultiplayer(1.0f);
    }
    EXPECT_EQ(app->buildReservation.partId, 5);
    app->updateMultiplayer(1.1f);
    EXPECT_EQ(app->buildReservation.partId, 0);
    EXPECT_EQ(app->notice, "Build could not be reserved. It may be in use.");
    // The give-up (type 34, restore) reached the server.
    ASSERT_TRUE(pumpUntil([this] { return harness.state().reservations.empty(); }));
}

TEST_F(Session, LosingTheServerBeforeTheFirstSnapshotGoesBackToTheMultiplayerScreen)
{
    connect();
    harness.server.stop();
    ASSERT_TRUE(pumpUntil([this] { return !app->online; }));
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);
    EXPECT_EQ(app->notice, "Connection refused or unreachable.");
}

TEST_F(Session, LosingTheServerLaterGoesToTheMainMenuAndLeavingKeepsNothing)
{
    // The journey is written after the App was made, so its list is still empty while online. The
    // one entry found at the end shows that losing the server read the save folder again.
    const SaveStore store{saveRoot};
    const std::string journey = store.createWorld("Canyon");
    std::string failure;
    ASSERT_TRUE(store.save(journey, World{}, false, failure)) << failure;
    join();
    ASSERT_TRUE(app->saveList.empty());
    // Planted by hand, so that the checks after the loss have something that must be cleared.
    app->remoteCharacters.push_back(RemoteCharacterView{});
    app->combatPresentation.effects.push_back(CombatEffect{});
    app->heldAssembly = 3;
    harness.server.stop();
    ASSERT_TRUE(pumpUntil([this] { return !app->online; }));
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    // The client's own account of the loss.
    EXPECT_EQ(app->notice, "Disconnected from server.");
    EXPECT_TRUE(app->snapshotQueue.empty());
    EXPECT_TRUE(app->remoteCharacters.empty());
    EXPECT_TRUE(app->receivedRemotes.empty());
    EXPECT_TRUE(app->combatPresentation.effects.empty());
    EXPECT_FALSE(app->newestWorld.has_value());
    EXPECT_FALSE(app->worldOpen);
    EXPECT_EQ(app->heldAssembly, 0);
    // Back to waiting, as a new join expects; left false, the next session would not treat its
    // first snapshot as the first.
    EXPECT_TRUE(app->awaitingFirstSnapshot);
    EXPECT_EQ(app->saveList.size(), 1u);
}

TEST_F(Session, AJoinIsRecordedAndALockedProfilesFileSaysSoOnce)
{
    const fs::path profiles = app->multiplayerProfilesPath();
    const fs::path lockPath = profiles.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    join();
    ASSERT_FALSE(app->client.identityToken().empty());
    EXPECT_TRUE(app->profilesFailureShown);
    EXPECT_TRUE(app->joinIdentity.empty());
    // Tried again after the pause, still locked: no second notice.
    app->notice.clear();
    // Setting the retry time to 0 makes each update try again at once. The notice stays empty
    // because profilesFailureShown is already set.
    for (int i = 0; i < 3; ++i) {
        app->profilesRetryTime = 0.0;
        app->updateMultiplayer(0.016f);
    }
    EXPECT_EQ(app->notice, "");

    ::flock(lock, LOCK_UN);
    ::close(lock);
    app->profilesRetryTime = 0.0;
    app->updateMultiplayer(0.016f);
    const std::string token = app->client.identityToken();
    EXPECT_EQ(app->joinIdentity, token);
    EXPECT_EQ(app->selectedIdentity, token);
    EXPECT_EQ(app->recordedName, app->joinName);
    EXPECT_FALSE(app->profilesFailureShown);
    // Reads the file back separately from the App, to show that the identity reached the disk and
    // not just the App's fields.
    ConnectionProfiles stored;
    std::string message;
    ASSERT_TRUE(readConnectionProfiles(stored, profiles, message)) << message;
    const std::vector<SavedCharacter> characters = stored.charactersFor(app->joinedServerKey);
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0].identity, token);
    EXPECT_EQ(characters[0].name, "Wanderer");
    // Owner read and write and nothing more, since the file holds the token that lets a player
    // return as this character.
    EXPECT_EQ(fs::status(profiles).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The token never shows in a notice.
    EXPECT_EQ(app->notice.find(token), std::string::npos);
}

TEST_F(Session, AfterARecordedJoinTheMultiplayerScreenRejoinsAsTheSameCharacter)
{
    // The Multiplayer screen's join of a new character named Bob.
    app->joinAddress = "127.0.0.1:" + std::to_string(harness.server.port());
    app->newCharacterMode = true;
    app->selectedIdentity.clear();
    app->joinName = "Bob";
    join();
    const std::string token = app->client.identityToken();
    ASSERT_FALSE(token.empty());
    const int32_t character = app->client.characterId();
    // The rest depends on this record: without it there is no character for the Multiplayer screen
    // to select.
    ASSERT_EQ(app->joinIdentity, token) << "the welcome was not recorded: " << app->notice;

    app->leaveServer();
    app->setScreen(App::Screen::Multiplayer);
    EXPECT_FALSE(app->newCharacterMode);
    EXPECT_EQ(app->selectedIdentity, token);
    EXPECT_EQ(app->joinName, "Bob");

    // JOIN SELECTED asks for the recorded character, and the server gives Bob back.
    app->requestBrowserJoin();
    ASSERT_TRUE(app->joinPending);
    EXPECT_EQ(app->pendingJoin.identity, token);
    // The check finishes in the background but the server answers only when stepped on this
    // thread, so short waits alternate with steps. 1000 rounds of 2 ms bound the waiting to about
    // two seconds.
    for (int i = 0; i < 1000 && app->browserJoinCheck.valid()
                    && app->browserJoinCheck.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready;
         ++i) {
        harness.step(0.01f);
    }
    app->pollBrowserJoinCheck();
    ASSERT_TRUE(app->online) << app->notice;
    // The App joined through its own screen this time, yet the pump still updates it because the
    // first join put it in the fixture's list.
    ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    EXPECT_EQ(app->client.characterId(), character);
    // One entry for two joins: the server found the old character again instead of adding a
    // second.
    EXPECT_EQ(harness.state().roster.size(), 1u);
}

TEST_F(Session, HoweverSlowTheFramesThePresentedServerMomentKeepsUp)
{
    // The client keeps the server's scripted clock; the server sends 20 snapshots a
    // second of it. Each run opens with a long frame (a load) in which the server runs
    // 10 s, then a minute of frames of one length.
    app->client = net::GameClient(harness.clock.function());
    // The client has to be replaced before joining, as a new one starts without a connection.
    join();
    for (const float frame : {0.2f, 0.5f, 2.0f}) {
        SCOPED_TRACE(frame);
        std::vector<float> frames{10.0f};
        // One opening frame of 10 s plus 60 s of equal ones: 300 frames of 0.2 s, 120 of 0.5 s or
        // 30 of 2 s.
        frames.resize(1 + static_cast<std::size_t>(60.0f / frame), frame);
        double worstAge = 0.0;
        int32_t worstPending = 0;
        std::size_t worstQueue = 0;
        float worstRtt = 0.0f;
        for (const float seconds : frames) {
            // A server step of 0.05 s matches the snapshot interval, so the 10 s frame is 200
            // steps and leaves about as many snapshots for a single update. Rounding keeps a
            // quotient just under a whole number from losing a step.
            for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05f)); ++i) {
                harness.step(0.05f);
            }
            app->updateMultiplayer(sessionFrameTime(seconds));
            // How far the presented moment lies behind the server's, beyond what a frame
            // and the interpolation delay account for.
            worstAge = std::max(worstAge, harness.state().uptime - app->displayTime - seconds);
            worstPending = std::max(worstPending, app->client.networkStats().pendingSnapshotFrames);
            worstQueue = std::max(worstQueue, app->snapshotQueue.size());
            // An answer is read only at the next update, so the frame's own length is taken off
            // the measured latency before comparing.
            worstRtt = std::max(worstRtt, app->client.networkStats().latencyMs - seconds * 1000.0f);
        }
        ASSERT_TRUE(app->online) << app->notice;
        EXPECT_LE(worstAge, displayLag + 1e-3);
        // No frames may be left over after an update: a backlog would grow with each slow frame
        // and push the presented moment further behind.
        EXPECT_EQ(worstPending, 0);
        EXPECT_LE(worstQueue, 3u);
        EXPECT_LE(worstRtt, 60.0f);  // an echo waits at most for the server's next step
    }
}

}  // namespace
}  // namespace korvale
