/*
 * Tests the periodic hosting work that App::updateHosting does between frames: finishing deletions
 * and exports, polling servers, reading the log and dashboard. HostingTick needs no window and no
 * real server; it feeds fixed frame times or presets hostingTickTimer so that the next call runs
 * the tick. What a tick did is seen by planting stale values and looking at which were replaced.
 * HostedPlay instead starts a server process, joins it and kills it, to check that the whole App
 * notices.
 */
#include "app/multiplayer/hosting_updates.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/app/multiplayer/hosted_servers_fixture.h"
#include "tests/hosting/hosting_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using hostingtest::createServer;
using hostingtest::plantStatus;

constexpr float frameTime = 0.016f;

// Has an App over a temporary directory, with the screen table installed because some tests change
// screens.
class HostingTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(data.path / "saves");
        // The second argument is joined to file names as text, so it carries its own slash at the
        // end.
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
    }
    // Frames of frameTime until the tick has run; how many it took (0 when not in limit).
    template <typename Ran>
    int framesUntil(Ran ran, int limit)
    {
        // The check follows the update, so the number returned includes the frame that ran the
        // tick.
        for (int frame = 1; frame <= limit; ++frame) {
            app->updateHosting(frameTime);
            if (ran()) {
                return frame;
            }
        }
        return 0;
    }

    // Declared before app, so the App is destroyed first, while its directory object still exists.
    test::TempDir data;
    std::unique_ptr<App> app;
};

TEST_F(HostingTick, RunsOnThe47thFrameAt16MsAndAgain47FramesLater)
{
    const ManagedServer doomed = createServer(*app, "Alpha");
    const ManagedServer kept = createServer(*app, "Beta");
    app->refreshHostedServers();
    std::string error;
    // Begun on the manager and not through the dialog, which would make the tick due at once. The
    // timer therefore starts from 0.
    ASSERT_TRUE(app->hostingManager.beginDeletion(doomed.id, error)) << error;
    app->pendingDeletionId = doomed.id;
    app->screen = App::Screen::HostServer;

    // 46 frames add up to 0.736 s and 47 to 0.752 s, so the interval lies between the two. A
    // change of frameTime or of the interval moves this number.
    EXPECT_EQ(framesUntil([&] { return app->pendingDeletionId.empty(); }, 100), 47);
    EXPECT_EQ(app->notice, hostedDeletionDoneNotice);
    ASSERT_EQ(app->hostedServers.size(), 1u);
    EXPECT_EQ(app->hostedServers[0].id, kept.id);

    // The polls of screen 20 come with the next tick only.
    app->hostedStatuses.clear();
    // Counting 47 again shows that the timer started over after the first tick.
    EXPECT_EQ(framesUntil([&] { return !app->hostedStatuses.empty(); }, 100), 47);
}

TEST_F(HostingTick, ATimerOfOneRunsTheTickOnTheNextFrame)
{
    createServer(*app, "Alpha");
    app->refreshHostedServers();
    // The refresh filled the map, so it is emptied to let an entry come from the tick's poll
    // alone.
    app->hostedStatuses.clear();
    app->screen = App::Screen::HostServer;
    app->hostingTickTimer = 1.0f;
    // No time passes in this call; the timer is already past the interval, and that is enough.
    app->updateHosting(0.0f);
    EXPECT_EQ(app->hostedStatuses.size(), 1u);
    // The timer goes back to 0 and the surplus over one interval is dropped, so a long pause does
    // not bring several ticks in a row.
    EXPECT_EQ(app->hostingTickTimer, 0.0f);
}

TEST_F(HostingTick, AnExportFinishesOnTheMainMenuWithoutPolling)
{
    const ManagedServer server = createServer(*app, "Alpha");
    // What a package copies from beside the client.
    fs::create_directories(data.path / "licenses");
    test::plant(data.path / "licenses" / "engine.txt", "engine licence");
    // The export copies the server program without running it here, so a small executable script
    // will do.
    test::plant(data.path / "korvale_server", "#!/bin/sh\nexit 0\n");
    fs::permissions(data.path / "korvale_server", fs::perms(0755));
    std::string error;
    ASSERT_TRUE(app->hostingManager.startExport(server.id, error)) << error;
    // The App has to know the id to ask the manager about it; the test sets it because the export
    // was started on the manager.
    app->exportInProgressId = server.id;
    // A stale entry that a poll would replace.
    app->hostedServers = {server};
    // This server was never started, so a poll would not leave Running here. The value works as a
    // marker.
    app->hostedStatuses[server.id].state = ManagedServerState::Running;
    app->hostingTickTimer = 1.0f;

    app->updateHosting(frameTime);
    EXPECT_EQ(app->notice, hostedExportReadyNotice);
    EXPECT_TRUE(app->exportInProgressId.empty());
    EXPECT_TRUE(fs::is_directory(app->lastExportFolder)) << app->lastExportFolder;
    // The marker survived: finishing an export goes on whatever the screen, while polling belongs
    // to the hosting screens.
    EXPECT_EQ(app->hostedStatuses[server.id].state, ManagedServerState::Running);
}

TEST_F(HostingTick, ARunningServerTurningToErrorGivesOneNoticeAndARefreshedList)
{
    const ManagedServer server = createServer(*app, "Alpha");
    // The status names a process that really lives, so the server can count as running without a
    // server program.
    test::LiveChild process;
    plantStatus(server, process.pid, "running");
    app->screen = App::Screen::HostServer;
    app->refreshHostedServers();
    ASSERT_EQ(app->selectedHostedId, server.id);
    ASSERT_EQ(app->selectedHostedStatus.state, ManagedServerState::Running);

    // The tick does not refresh the list while the state holds.
    createServer(*app, "Beta");
    app->hostingTickTimer = 1.0f;
    app->updateHosting(frameTime);
    EXPECT_EQ(app->hostedServers.size(), 1u);
    EXPECT_TRUE(app->notice.empty());

    plantStatus(server, process.pid, "error", "The world could not be loaded.");
    app->hostingTickTimer = 1.0f;
    app->updateHosting(frameTime);
    EXPECT_EQ(app->selectedHostedStatus.state, ManagedServerState::Error);
    // The notice is the server's own message from its status.
    EXPECT_EQ(app->notice, "The world could not be loaded.");
    EXPECT_EQ(app->hostedServers.size(), 2u);

    // The state is Error before and after this tick. Only the change from one state to another
    // gives a notice, otherwise it would return with each tick.
    app->notice.clear();
    app->hostingTickTimer = 1.0f;
    app->updateHosting(frameTime);
    EXPECT_EQ(app->selectedHostedStatus.state, ManagedServerState::Error);
    EXPECT_TRUE(app->notice.empty());
}

TEST_F(HostingTick, TheLogIsReadOnlyWhileFollowedAndTheDashboardAlways)
{
    createServer(*app, "Alpha");
    app->refreshHostedServers();
    app->screen = App::Screen::HostServer;
    app->managementOpen = true;
    // Following is off, so the log text must stay, while the dashboard marks set below must be
    // replaced by the same tick.
    app->serverLogFollow = false;
    app->serverLogText = "kept";
    app->hostedDashboard.message = "stale";
    app->hostedDashboard.valid = true;
    app->hostingTickTimer = 1.0f;
    app->updateHosting(frameTime);
    EXPECT_EQ(app->serverLogText, "kept");
    // No server is running, so the read leaves an invalid dashboard with a message of its own.
    EXPECT_FALSE(app->hostedDashboard.valid);
    EXPECT_NE(app->hostedDashboard.message, "stale");

    app->serverLogFollow = true;
    app->hostingTickTimer = 1.0f;
    app->updateHosting(frameTime);
    EXPECT_NE(app->serverLogText, "kept");
    // The new text is not empty even though this server was never started.
    EXPECT_FALSE(app->serverLogText.empty());

    // Away from the hosting screens nothing is read.
    app->screen = App::Screen::MainMenu;
    app->serverLogText = "kept";
    app->hostingTickTimer = 1.0f;
    app->updateHosting(frameTime);
    EXPECT_EQ(app->serverLogText, "kept");
}

TEST_F(HostingTick, AFinishedDeletionClosesTheManagementViewAtOnce)
{
    const ManagedServer server = createServer(*app, "Alpha");
    app->refreshHostedServers();
    app->screen = App::Screen::HostServer;
    app->managementOpen = true;
    // A start left over from a slide. The finished deletion must reset it to -1, or the view would
    // go on sliding for a server that is gone.
    app->hostingSlideStart = 3.0;
    app->serverLogText = "log";
    app->hostedDashboard.valid = true;
    app->openHostedServerDeletionDialog();
    EXPECT_TRUE(app->deletionDialogOpen);
    EXPECT_EQ(app->deletionDialogName, "Alpha");
    // Accepting the deletion closes the dialog and records the id; the files go with the update
    // that follows.
    ASSERT_TRUE(app->beginHostedServerDeletion()) << app->notice;
    EXPECT_EQ(app->pendingDeletionId, server.id);
    EXPECT_FALSE(app->deletionDialogOpen);

    // A single frame of 16 ms is far below the interval, so the deletion must have made the tick
    // due itself.
    app->updateHosting(frameTime);
    EXPECT_TRUE(app->pendingDeletionId.empty());
    EXPECT_FALSE(app->managementOpen);
    EXPECT_EQ(app->hostingSlideStart, -1.0);
    EXPECT_TRUE(app->serverLogText.empty());
    EXPECT_EQ(app->hostedDashboard, ServerDashboard{});
    EXPECT_TRUE(app->hostedServers.empty());
    EXPECT_TRUE(app->selectedHostedId.empty());
    EXPECT_FALSE(fs::exists(server.profileDirectory));
}

TEST_F(HostingTick, ARefusedDeletionKeepsTheDialogWithTheReason)
{
    createServer(*app, "Alpha");
    app->refreshHostedServers();
    app->openHostedServerDeletionDialog();
    // The selection is changed under the open dialog to an id that no server has. The deletion
    // acts on the selection, so the manager refuses it.
    app->selectedHostedId = "missing";
    EXPECT_FALSE(app->beginHostedServerDeletion());
    EXPECT_TRUE(app->deletionDialogOpen);
    EXPECT_TRUE(app->pendingDeletionId.empty());
    EXPECT_FALSE(app->notice.empty());
}

TEST_F(HostingTick, BackUnwindsOneLevelAtATime)
{
    app->screen = App::Screen::HostServer;
    // Everything that BACK can close is open at once, and the id belongs to no deletion, so the
    // test decides when the waiting ends.
    app->pendingDeletionId = "alpha";
    app->deletionDialogOpen = true;
    app->joinViewOpen = true;
    app->pendingActionCharacterId = 7;
    app->managementOpen = true;
    app->hostingFromMultiplayer = true;
    app->refreshSuspended = true;  // the Multiplayer screen's entry must not go online

    // Pressed twice, since a first press that closed something unseen would show at the second.
    for (int i = 0; i < 2; ++i) {
        app->notice.clear();
        app->backFromHostingScreen();
        EXPECT_EQ(app->notice, deletionStillWaitingNotice);
        EXPECT_TRUE(app->deletionDialogOpen);
        EXPECT_EQ(app->screen, App::Screen::HostServer);
    }
    app->pendingDeletionId.clear();

    // From here each call closes one level: the dialog, the join view, the pending character
    // action, the management view, then the screen.
    app->backFromHostingScreen();
    EXPECT_FALSE(app->deletionDialogOpen);
    EXPECT_TRUE(app->joinViewOpen);
    app->backFromHostingScreen();
    EXPECT_FALSE(app->joinViewOpen);
    EXPECT_EQ(app->pendingActionCharacterId, 7);
    app->backFromHostingScreen();
    EXPECT_EQ(app->pendingActionCharacterId, 0);
    EXPECT_TRUE(app->managementOpen);
    app->backFromHostingScreen();
    EXPECT_FALSE(app->managementOpen);
    // Closing the management view starts a slide, so the start time is no longer the -1 that
    // stands for none.
    EXPECT_GE(app->hostingSlideStart, 0.0);
    EXPECT_EQ(app->screen, App::Screen::HostServer);
    app->backFromHostingScreen();
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);

    app->screen = App::Screen::HostServer;
    // With nothing left open, this flag alone decides where BACK leads.
    app->hostingFromMultiplayer = false;
    app->backFromHostingScreen();
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
}

#ifdef KORVALE_HAS_SERVER_PROGRAM
// A real hosted server this App started, and the App joined to it, under a hidden window.
class HostedPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is opened once and kept for later tests in the same process.
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "hosted play test");
            // Otherwise Escape would ask the window to close.
            SetExitKey(KEY_NULL);
        }
        ASSERT_TRUE(IsWindowReady());
        fs::create_directories(data.path / "saves");
        fs::copy_file(korvale::test::serverProgram(), data.path / "korvale_server");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->refreshSuspended = true;
    }
    void TearDown() override
    {
        // Signal 0 sends nothing and only asks whether the process exists. The test for pid > 0
        // must come first, because kill with 0 would address the test's own process group.
        if (pid > 0 && ::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
            // The killed child is waited for, or it would stay behind as a zombie.
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    // Frames of the App, as the main loop runs them, until done holds or a minute passed.
    bool framesUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is asked before the clock, so one that already holds succeeds without a
        // frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) {
                return false;
            }
            // The App is told 16 ms while about 10 ms of sleep pass, so its timers run a little
            // ahead of the wall clock.
            app->update(frameTime, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    test::TempDir data;
    std::unique_ptr<App> app;
    // 0 means there is no process for TearDown to end.
    pid_t pid = 0;
};

TEST_F(HostedPlay, ACrashedHostedServerIsReapedAtOnceAndItsPlayerToldWhy)
{
    net::ServerSettings settings;
    settings.name = "Mesa";
    settings.config.port = 0;
    settings.config.bindAddress = "127.0.0.1";
    settings.config.autosaveSeconds = 3600;
    ManagedServer server;
    std::string message;
    ASSERT_TRUE(app->hostingManager.createServer(settings, server, message)) << message;
    ASSERT_TRUE(app->hostingManager.startServer(server.id, message)) << message;
    pid = static_cast<pid_t>(readProcessFile(server.profileDirectory / "control" / "process.txt").pid);
    ManagedServerStatus status;
    ASSERT_TRUE(framesUntil([&] {
        status = app->hostingManager.pollServerStatus(server.id);
        // The config asked for port 0, so the real port is known only once the running server
        // reports it.
        return status.state == ManagedServerState::Running && status.port != 0;
    }));

    // The host plays on it from the Multiplayer screen, never opening the hosting screen.
    app->joinAddress = "127.0.0.1:" + std::to_string(status.port);
    app->connectToServer(true);
    // Being online is not enough: the first snapshot must have arrived, so the crash hits a game
    // in progress.
    ASSERT_TRUE(framesUntil([&] { return app->online && !app->awaitingFirstSnapshot; })) << app->notice;

    // SIGKILL cannot be caught, so the server has no chance to write a last status or say goodbye.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(framesUntil([&] { return !app->online; }));
    EXPECT_TRUE(framesUntil([&] { return app->notice == "The hosted server stopped unexpectedly. See its log."; }))
        << app->notice;
    EXPECT_NE(app->screen, App::Screen::HostServer);
    // Reaped without the hosting screen: no zombie is left.
    EXPECT_TRUE(framesUntil([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
    int reaped = 0;
    // -1 says that this process has no such child any more: the App has already taken its exit
    // status.
    EXPECT_EQ(::waitpid(pid, &reaped, WNOHANG), -1);
    // The system may give the number to another process, so TearDown must not use it again.
    pid = 0;
}
#endif

}  // namespace
}  // namespace korvale
