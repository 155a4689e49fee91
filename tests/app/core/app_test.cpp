/*
 * Drives an App through the calls the client itself makes (screen changes, updates, notices, close
 * requests, the main loop and shutdown) and checks its fields, the window and the files on disk.
 * AppOnDisk gives a test its own temporary data directory, while tests on the AppWindow fixture
 * share one hidden window. Window size, cursor and focus therefore outlast a test, so the fixture
 * drops the focus before the next one starts. Tests plant stale values in the fields first, so
 * that a reset can be told from a default. Results on disk are read back through a fresh store or
 * loader rather than from the App's memory. The shutdown test closes the shared window.
 */
#include "app/core/app.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/core/client_entry.h"
#include "app/core/main_loop.h"
#include "app/core/startup_profile.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "hosting/connection_profiles_file.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A data directory with its save root, and an App on it.
struct AppOnDisk {
    // Members are built in this order and destroyed in reverse: the save root is derived from the
    // directory, and the App is gone before the directory under it is removed.
    TempDir data;
    fs::path saveRoot = data.path / "saves";
    std::unique_ptr<App> app;
    AppOnDisk()
    {
        // The directory has to exist even if the App writes nothing, because fs::is_empty throws
        // on a missing path.
        fs::create_directories(saveRoot);
        // The data directory is passed as a string ending in a slash, unlike the save root, which
        // is a path.
        app = std::make_unique<App>(saveRoot, data.path.string() + "/");
        app->screenTable = gameScreens();
    }
};

TEST(FreshApp, ShowsTheMainMenuOfflineWithTheJoinDefaults)
{
    AppOnDisk disk;
    const App& app = *disk.app;
    EXPECT_EQ(app.screen, App::Screen::MainMenu);
    EXPECT_TRUE(app.running);
    EXPECT_FALSE(app.worldOpen);
    EXPECT_FALSE(app.online);
    EXPECT_EQ(app.joinAddress, "127.0.0.1:27840");
    EXPECT_EQ(app.joinName, "Wanderer");
    EXPECT_EQ(app.connectionName, "Private server");
    EXPECT_EQ(app.focusedFieldId, -1);
    EXPECT_EQ(app.world.seed, 1977u);
    EXPECT_EQ(app.options, Options{});
    EXPECT_EQ(app.directoryUrl, net::defaultDirectoryUrl);
    EXPECT_EQ(app.hostingManager.serversRoot, disk.data.path / "servers");
    EXPECT_EQ(app.serverFormSettings, net::ServerSettings{});
    // Nothing was opened: no audio device, no pad, no connection, nothing loaded.
    EXPECT_FALSE(app.audio.effectStats().ready);
    EXPECT_EQ(app.rumble.activeJoystick(), -1);
    EXPECT_FALSE(app.client.isConnected());
    EXPECT_FALSE(app.client.isConnecting());
    EXPECT_FALSE(app.renderer.loaded());
    // The App is destroyed before the directory is checked, so a file written by its destructor
    // would be caught as well.
    disk.app.reset();
    EXPECT_TRUE(fs::is_empty(disk.saveRoot));
}

TEST(StartupWindowFlags, AntialiasingFourAsksForMultisampling)
{
    struct Case {
        int antialiasing;
        bool hidden;
        unsigned int flags;
    };
    // The two settings are independent: antialiasing 4 adds the multisampling hint, hidden adds
    // the hidden flag, and the window is resizable in each of the four combinations.
    const Case cases[] = {
        {0, false, FLAG_WINDOW_RESIZABLE},
        {4, false, FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT},
        {4, true, FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_WINDOW_HIDDEN},
        {0, true, FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_HIDDEN},
    };
    for (const Case& c : cases) {
        Options options;
        options.antialiasing = c.antialiasing;
        EXPECT_EQ(startupWindowFlags(options, c.hidden), c.flags) << c.antialiasing << " " << c.hidden;
    }
}

TEST(CappedFrameTime, LongFramesCountAsOneTwentiethButTheSessionTakesTheWholeFrame)
{
    struct Case { float frame; float capped; float session; };
    // The two functions part ways outside 0 to 0.05 s. A 2 s frame gives a step of 0.05 but a
    // session time of 2. A frame of -1 passes through the cap unchanged but counts as 0 for the
    // session, and an infinite one is capped to 0.05 yet also counts as 0.
    const Case cases[] = {
        {2.0f, 0.05f, 2.0f},
        {0.2f, 0.05f, 0.2f},
        {0.05f, 0.05f, 0.05f},
        {0.016f, 0.016f, 0.016f},
        {0.0f, 0.0f, 0.0f},
        {-1.0f, -1.0f, 0.0f},
        {std::numeric_limits<float>::infinity(), 0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cappedFrameTime(c.frame), c.capped) << c.frame;
        EXPECT_EQ(sessionFrameTime(c.frame), c.session) << c.frame;
    }
    // NaN stands outside the table because it is checked for the session time alone.
    EXPECT_EQ(sessionFrameTime(std::nanf("")), 0.0f);
}

// One hidden window per test program, as the client's automated runs use.
class AppWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window stays open between tests, so it is created by whichever test finds none. The
        // flags must be set before InitWindow, which reads them when it creates the window, and
        // clearing the exit key stops Escape from raising a close request.
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "app test");
            SetExitKey(KEY_NULL);
        }
        ASSERT_TRUE(IsWindowReady());
        // Without focus the mouse is not captured, so a test that needs capture has to ask for
        // focus itself.
        setFocus(false);
    }
    // The focus a window manager would report, fed to the layer's own callback.
    static void setFocus(bool focused)
    {
        // GLFW has no getter for a callback; setting one returns the one before it. So the
        // callback is swapped for null to learn it, put back at once, and then called by hand as
        // if the event had come from the system.
        GLFWwindow* window = glfwGetCurrentContext();
        GLFWwindowfocusfun callback = glfwSetWindowFocusCallback(window, nullptr);
        glfwSetWindowFocusCallback(window, callback);
        callback(window, focused ? GLFW_TRUE : GLFW_FALSE);
    }
    AppOnDisk disk;
    // Bound to the object disk.app owns, so it is declared after disk and must not be used once
    // disk.app has been reset, as the shutdown test does.
    App& app = *disk.app;
};

TEST_F(AppWindow, LoadJourneyRescansAndSelectsNothingEveryTime)
{
    const SaveStore store{disk.saveRoot};
    const std::string first = store.createWorld("Canyon");
    ASSERT_FALSE(first.empty());
    std::string failure;
    ASSERT_TRUE(store.save(first, app.world, false, failure)) << failure;
    // None of these values is what the screen should start with. Index 3 even lies beyond the
    // single journey on disk, so the expected values below can come only from the reset.
    app.selectedJourney = 3;
    app.selectedSnapshot = 2;
    app.snapshotChosen = true;
    app.selectedSnapshotValid = true;
    app.snapshotListScroll = 5;
    app.tickedJourneys = {"world-x"};
    app.journeysToDelete = {PlaythroughEntry{"world-x", "X", {}}};
    app.deleteListScroll = 4;
    app.stockDrag.pressPending = true;
    app.stockDrag.dragged = true;
    app.textField.fieldId = 71;
    app.textField.lastClickFieldId = 71;
    app.textField.dragFieldId = 71;
    app.textField.dragging = true;

    app.setScreen(App::Screen::LoadJourney);
    EXPECT_EQ(app.screen, App::Screen::LoadJourney);
    ASSERT_EQ(app.saveList.size(), 1u);
    EXPECT_EQ(app.saveList[0].name, "Canyon");
    EXPECT_EQ(app.saveList[0].saves.size(), 1u);
    // The first journey is highlighted, but no snapshot of it is chosen: -1 stands for none.
    EXPECT_EQ(app.selectedJourney, 0);
    EXPECT_EQ(app.selectedSnapshot, -1);
    EXPECT_FALSE(app.snapshotChosen);
    EXPECT_FALSE(app.selectedSnapshotValid);
    EXPECT_EQ(app.snapshotListScroll, 0);
    EXPECT_TRUE(app.tickedJourneys.empty());
    EXPECT_TRUE(app.journeysToDelete.empty());
    EXPECT_EQ(app.deleteListScroll, 0);
    EXPECT_FALSE(app.stockDrag.pressPending);
    EXPECT_FALSE(app.stockDrag.dragged);
    // The drag and text field states are cleared too, so a press or focus begun on the screen
    // before cannot carry on here. A field id of -1 means no field.
    EXPECT_EQ(app.textField.fieldId, -1);
    EXPECT_EQ(app.textField.lastClickFieldId, -1);
    EXPECT_EQ(app.textField.dragFieldId, -1);
    EXPECT_FALSE(app.textField.dragging);

    // The screen already shown scans again.
    ASSERT_FALSE(store.createWorld("Mesa").empty());
    // Index 1 is valid in the two-entry list, so getting 0 back shows that the selection is reset
    // and not just clamped to the list.
    app.selectedJourney = 1;
    app.setScreen(App::Screen::LoadJourney);
    EXPECT_EQ(app.saveList.size(), 2u);
    EXPECT_EQ(app.selectedJourney, 0);
}

TEST_F(AppWindow, GraphicsScreenShowsTheFrameRateLimit)
{
    app.options.fpsLimit = 144;
    // A stale text, which entering the screen must replace with the option's value, 144.
    app.fpsLimitText = "7";
    app.setScreen(App::Screen::GraphicsDisplay);
    EXPECT_EQ(app.fpsLimitText, "144");
    app.options.fpsLimit = 0;
    app.setScreen(App::Screen::OptionsMenu);
    EXPECT_EQ(app.fpsLimitText, "144");  // only the graphics screen fills it
}

TEST_F(AppWindow, MultiplayerClearsItsFormAndRunsItsLoadersInOrder)
{
    // A loopback address, so the refresh that entering the screen starts stays on this machine.
    const std::string url = "https://127.0.0.1:1/korvale/directory.php";
    // Both files are planted before the screen is entered, because its loaders read them on the
    // way in.
    test::plant(app.serverBrowserConfigPath(), "KORVALE_BROWSER 1 \"" + url + "\"\n");
    ConnectionProfiles saved;
    // An empty key would mean the server was not stored.
    const std::string key = saved.rememberServer("Home base", "127.0.0.1:1", "", "");
    ASSERT_FALSE(key.empty());
    ASSERT_TRUE(saved.addDedicatedServer("127.0.0.1:1"));
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(saved, app.multiplayerProfilesPath(), message)) << message;
    app.addressShown = true;
    app.directoryPanelOpen = true;
    app.scrollbarDragging = true;
    app.connectionFormOpen = true;
    app.joinPending = true;
    app.focusedFieldId = 70;

    app.setScreen(App::Screen::Multiplayer);
    EXPECT_EQ(app.screen, App::Screen::Multiplayer);
    EXPECT_FALSE(app.addressShown);
    EXPECT_FALSE(app.directoryPanelOpen);
    EXPECT_FALSE(app.scrollbarDragging);
    EXPECT_FALSE(app.connectionFormOpen);
    EXPECT_FALSE(app.joinPending);
    EXPECT_EQ(app.focusedFieldId, -1);
    // The setting was read before the refresh took its address, and the profiles are in.
    EXPECT_TRUE(app.directorySettingLoaded);
    EXPECT_EQ(app.directoryUrl, url);
    EXPECT_EQ(app.currentListUrl, url);
    // One entry is expected here, although the same address was passed to both calls above.
    ASSERT_EQ(app.connectionProfiles.servers.size(), 1u);
    EXPECT_EQ(app.connectionProfiles.servers.begin()->second.name, "Home base");
    // No time left means no notice is showing, so no loader reported a failure. If one did, its
    // text is printed with the failed check.
    EXPECT_TRUE(app.noticeTime <= 0.0f) << app.notice;
}

TEST_F(AppWindow, NoticesHideAddressesAndTheNewestStaysFiveSeconds)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // A host with its port is replaced, be it numeric or a name, while the clock time 12:30 stays
    // although it too has digits around a colon. Text without an address comes through unchanged.
    const Case cases[] = {
        {"Joined 10.0.0.7:27840 at 12:30.", "Joined [address hidden] at 12:30."},
        {"Server localhost:4000 is full.", "Server [address hidden] is full."},
        {"Storage is no longer within reach.", "Storage is no longer within reach."},
    };
    for (const Case& c : cases) {
        app.showNotice(c.text);
        EXPECT_EQ(app.notice, c.shown);
        EXPECT_EQ(app.noticeTime, 5.0f);
    }
    app.showNotice("First.");
    // A direct update takes the step as given, since the cap belongs to the loop: 5.0 - 1.5 leaves
    // 3.5. The second notice then replaces both the text and the remaining time instead of waiting
    // its turn.
    app.update(1.5f, false);
    EXPECT_FLOAT_EQ(app.noticeTime, 3.5f);
    app.showNotice("Second.");
    EXPECT_EQ(app.notice, "Second.");
    EXPECT_EQ(app.noticeTime, 5.0f);
}

TEST_F(AppWindow, PlayingCapturesTheMouseAndMenusReleaseIt)
{
    setFocus(true);
    // Focus alone does not capture: the App is still on the main menu, so the cursor stays
    // visible.
    app.updateCursorMode(true);
    EXPECT_FALSE(IsCursorHidden());
    // The screen change applies the cursor mode itself, with no update in between.
    app.setScreen(App::Screen::Playing);
    EXPECT_TRUE(IsCursorHidden());
    EXPECT_TRUE(app.skipNextMouseDelta);
    EXPECT_TRUE(app.cursorMode.captured);

    // Leaving play leaves the pointer where the release put it: the window centre.
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_POSITION, {5, 6, 0, 0}});
    // The planted (5, 6) lies far from the centre, which is (320, 200) in a 640 by 400 window, so
    // a release that left the pointer where it was would fail here.
    app.setScreen(App::Screen::Pause);
    EXPECT_FALSE(IsCursorHidden());
    EXPECT_FALSE(app.cursorMode.captured);
    EXPECT_NEAR(GetMousePosition().x, GetScreenWidth() / 2.0f, 1.0f);
    EXPECT_NEAR(GetMousePosition().y, GetScreenHeight() / 2.0f, 1.0f);

    // Between two menus the pointer stays put.
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_POSITION, {10, 20, 0, 0}});
    // Nothing was captured on the menu before, so there is no release and no recentring.
    app.setScreen(App::Screen::OptionsMenu);
    EXPECT_EQ(GetMousePosition().x, 10.0f);
    EXPECT_EQ(GetMousePosition().y, 20.0f);

    // An open chat line frees the mouse in play; an unfocused window never captures.
    app.chatOpen = true;
    app.setScreen(App::Screen::Playing);
    EXPECT_FALSE(app.cursorMode.captured);
    app.chatOpen = false;
    setFocus(false);
    // Setting the screen already shown works the cursor mode out again, this time with the chat
    // closed and the focus gone.
    app.setScreen(App::Screen::Playing);
    EXPECT_FALSE(app.cursorMode.captured);
    EXPECT_FALSE(IsCursorHidden());
    app.setScreen(App::Screen::MainMenu);
}

TEST_F(AppWindow, BorderlessOnAndOffRestoresTheWindow)
{
    // A size and place other than the fixture's, so that the restore below cannot pass by falling
    // back to the starting window.
    SetWindowSize(800, 500);
    SetWindowPosition(30, 40);
    // Window changes arrive as events; polling lets the size, position and state getters catch up
    // before they are read. The same goes for the polls after the switches below.
    PollInputEvents();
    const int monitor = GetCurrentMonitor();

    // The second argument decides whether the options are written to disk. It is false here, and
    // the missing options.cfg is checked at the end.
    app.setBorderlessFullscreen(true, false);
    PollInputEvents();
    EXPECT_TRUE(app.borderless);
    EXPECT_TRUE(app.options.fullscreen);
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    EXPECT_EQ(GetScreenWidth(), GetMonitorWidth(monitor));
    EXPECT_EQ(GetScreenHeight(), GetMonitorHeight(monitor));

    app.setBorderlessFullscreen(false, false);
    PollInputEvents();
    EXPECT_FALSE(app.borderless);
    EXPECT_FALSE(app.options.fullscreen);
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    // The size and position from before the switch have to be remembered by the App, as the window
    // itself has covered the monitor since.
    EXPECT_EQ(GetScreenWidth(), 800);
    EXPECT_EQ(GetScreenHeight(), 500);
    EXPECT_EQ(static_cast<int>(GetWindowPosition().x), 30);
    EXPECT_EQ(static_cast<int>(GetWindowPosition().y), 40);
    // Nothing was asked to be saved.
    EXPECT_FALSE(fs::exists(disk.saveRoot / "options.cfg"));
}

TEST_F(AppWindow, BorderlessLeavesExclusiveFullscreenFirstAndSavesWhenAsked)
{
    SetWindowSize(800, 500);
    // Exclusive fullscreen is set behind the App's back, so the App has to notice it from the
    // window's state and leave it before going borderless.
    ToggleFullscreen();
    PollInputEvents();
    ASSERT_TRUE(IsWindowFullscreen());
    app.setBorderlessFullscreen(true, true);
    EXPECT_FALSE(IsWindowFullscreen());
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    // Loaded from disk again, so this checks the written file and not the option in memory.
    EXPECT_TRUE(Options::load(disk.saveRoot).fullscreen);

    // In borderless fullscreen a focused menu hides the system cursor for the drawn one.
    setFocus(true);
    app.updateCursorMode(false);
    EXPECT_TRUE(app.cursorMode.drawnPointer);
    EXPECT_TRUE(IsCursorHidden());

    // The state already in force only rewrites the option.
    app.options.fullscreen = false;
    app.setBorderlessFullscreen(true, false);
    EXPECT_TRUE(app.options.fullscreen);
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNDECORATED));

    app.setBorderlessFullscreen(false, true);
    EXPECT_FALSE(Options::load(disk.saveRoot).fullscreen);
    // Leaving borderless ends the drawn pointer as well, and the system cursor comes back without
    // a further cursor update.
    EXPECT_FALSE(app.cursorMode.drawnPointer);
    EXPECT_FALSE(IsCursorHidden());
    // The window is shared, so its focus and size are put back for the tests that follow.
    setFocus(false);
    SetWindowSize(640, 400);
}

TEST_F(AppWindow, TheLoopCapsTheFrameTimeAndAMenuCloseQuitsUnsaved)
{
    // The toast's timer runs on the capped step. The notice's runs on whole frames from
    // the first that shows it, so these two frames, which end with its first showing, do
    // not count.
    std::vector<float> toastAtClose;
    std::vector<float> noticeAtClose;
    // The index wraps round, so a loop that asked for one frame too many would fail on the count
    // below rather than read past the end.
    const std::vector<float> frameTimes{0.2f, 0.016f};
    std::size_t frame = 0;
    FrameSource source;
    source.frameTime = [&] { return frameTimes[frame++ % frameTimes.size()]; };
    // Asked at the start of a pass, so entry n holds the timers after n frames. The third answer
    // is true, which lets two frames run.
    source.closeRequested = [&] {
        toastAtClose.push_back(app.screenshotToastTime);
        noticeAtClose.push_back(app.noticeTime);
        return noticeAtClose.size() == 3;
    };
    source.focused = [] { return false; };
    app.showNotice("Hello.");
    app.screenshotToastTime = 3.0f;
    runMainLoop(app, source, nullptr);
    EXPECT_FALSE(app.running);
    ASSERT_EQ(noticeAtClose.size(), 3u);
    // The 0.2 s frame counts as 0.05, leaving 2.95; the 0.016 s frame is under the cap and counts
    // whole, leaving 2.934.
    EXPECT_FLOAT_EQ(toastAtClose[1], 3.0f - 0.05f);
    EXPECT_FLOAT_EQ(toastAtClose[2], 3.0f - 0.05f - 0.016f);
    EXPECT_FLOAT_EQ(noticeAtClose[1], 5.0f);
    EXPECT_FLOAT_EQ(noticeAtClose[2], 5.0f);
    EXPECT_EQ(frame, 2u);  // the closing pass neither updates nor draws
    // No journey is open, so the close has nothing to save and leaves the directory empty.
    EXPECT_TRUE(fs::is_empty(disk.saveRoot));
    EXPECT_EQ(app.notice, "Hello.");
}

// At one frame a second a notice still goes five seconds after it first showed, and
// does not stay for a hundred frames of the capped 0.05 s step. The frame that ended
// before it showed does not count, however long: here the first, which in the program
// spans the start-up.
TEST_F(AppWindow, ANoticeLastsFiveSecondsHoweverSlowTheFrames)
{
    const std::vector<float> frameTimes{0.0f, 30.0f, 1.0f};
    std::size_t frame = 0;
    std::vector<float> noticeAtClose;
    FrameSource source;
    // The last entry repeats, so frames from the third on take 1 s each.
    source.frameTime = [&] { return frameTimes[std::min(frame++, frameTimes.size() - 1)]; };
    source.closeRequested = [&] {
        noticeAtClose.push_back(app.noticeTime);
        // The ninth answer ends the loop after eight frames.
        return noticeAtClose.size() == 9;
    };
    source.focused = [] { return false; };
    app.showNotice("Component connected to the jeep");
    runMainLoop(app, source, nullptr);
    ASSERT_EQ(noticeAtClose.size(), 9u);
    // noticeAtClose[n]: after n frames; the notice first shows at the end of the first.
    EXPECT_FLOAT_EQ(noticeAtClose[2], 5.0f);
    // The 30 s is read in the second pass as the length of the first frame, so it does not count.
    // Frames three to six take 1 s each: 5 - 4 = 1. The seventh brings the time to 0, and the
    // eighth may leave it below.
    EXPECT_FLOAT_EQ(noticeAtClose[6], 1.0f);
    EXPECT_LE(noticeAtClose[7], 0.0f);
    EXPECT_LE(noticeAtClose[8], 0.0f);
}

TEST_F(AppWindow, CloseWithAJourneySavesOrStaysOnUnsavedChanges)
{
    app.worldOpen = true;
    // No journey has this id on disk, so the save fails. The close must then be called off and the
    // player asked, with the cause in the notice.
    app.journeyId = "world-missing";
    app.requestClose();
    EXPECT_TRUE(app.running);
    EXPECT_EQ(app.screen, App::Screen::UnsavedChanges);
    EXPECT_EQ(app.notice.rfind("Save failed: ", 0), 0u) << app.notice;

    // A held assembly goes back before the save.
    app.journeyId = SaveStore{disk.saveRoot}.createWorld("Camp");
    ASSERT_FALSE(app.journeyId.empty());
    World grabbed = app.world;
    // Stands for an assembly in hand: the copy is the World from before the grab, and the changes
    // below are what holding it did to the live one.
    app.heldRestoreWorld = grabbed;
    app.world.parts.clear();
    app.world.nextAssemblyId += 3;
    app.heldAssembly = 9;
    // The App is still on the unsaved changes screen from the first close, which does not stop
    // this one. The copy has to be put back before the World is written, or the save would lack
    // the held parts.
    app.requestClose();
    EXPECT_FALSE(app.running);
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_TRUE(app.world.parts == grabbed.parts);
    EXPECT_EQ(app.world.nextAssemblyId, grabbed.nextAssemblyId);
    EXPECT_EQ(app.notice, "Manual save created");
    const std::vector<PlaythroughEntry> journeys = SaveStore{disk.saveRoot}.listPlaythroughs();
    // Asserted, not just expected, because the next lines index into the lists.
    ASSERT_EQ(journeys.size(), 1u);
    ASSERT_EQ(journeys[0].saves.size(), 1u);
    EXPECT_FALSE(journeys[0].saves[0].isAutosave);
}

TEST_F(AppWindow, ACloseAfterSaveAndReturnWritesNoSecondIdenticalSave)
{
    // Counts the saves on disk, not in memory. EXPECT is used because ASSERT returns without a
    // value and cannot stand in a lambda that yields one; an empty list gives 0 instead of an
    // index past the end.
    const auto manualSaves = [&] {
        const std::vector<PlaythroughEntry> journeys = SaveStore{disk.saveRoot}.listPlaythroughs();
        EXPECT_EQ(journeys.size(), 1u);
        return journeys.empty() ? std::size_t{0} : journeys[0].saves.size();
    };
    app.journeyId = SaveStore{disk.saveRoot}.createWorld("Camp");
    ASSERT_FALSE(app.journeyId.empty());
    app.worldOpen = true;
    app.setScreen(App::Screen::Pause);
    // What SAVE & RETURN TO MENU does, then a few frames on the menu.
    ASSERT_TRUE(app.saveJourney(false));
    app.setScreen(App::Screen::MainMenu);
    // These updates must not change the World in a way that makes it differ from its save, or the
    // close would write again.
    for (int i = 0; i < 3; ++i) {
        app.update(0.016f, true);
    }
    app.requestClose();
    EXPECT_FALSE(app.running);
    EXPECT_EQ(manualSaves(), 1u);

    // A World changed since that save is saved on closing.
    app.running = true;
    app.world.timeOfDay += 1.0f;
    app.requestClose();
    EXPECT_FALSE(app.running);
    EXPECT_EQ(manualSaves(), 2u);
    EXPECT_EQ(app.notice, "Manual save created");
}

TEST_F(AppWindow, JoinHandoffFillsTheDedicatedJoinOrShowsWhyNot)
{
    app.refreshSuspended = true;  // no directory traffic from this test
    // A failed handoff shows its message as the notice and leaves the screen and the join address
    // as they were.
    applyJoinHandoff(app, false, "", "", "Client launch handoff expired. Join again from the host screen.");
    EXPECT_EQ(app.screen, App::Screen::MainMenu);
    EXPECT_EQ(app.notice, "Client launch handoff expired. Join again from the host screen.");
    EXPECT_EQ(app.joinAddress, "127.0.0.1:27840");

    // Leftovers of an earlier choice. If they survived, the join could go out with another
    // server's selection or character.
    app.selectedIdentity = "abc";
    app.selectedServerKey = "k";
    app.selectedRowKey = "row";
    app.joinName = "Old name";
    app.newCharacterMode = false;
    app.browserTab = 1;
    app.listScroll = 7;
    applyJoinHandoff(app, true, "192.168.1.20:27841", "secret", "");
    EXPECT_EQ(app.screen, App::Screen::Multiplayer);
    EXPECT_EQ(app.joinAddress, "192.168.1.20:27841");
    EXPECT_EQ(app.joinPassword, "secret");
    EXPECT_EQ(app.browserTab, 3);
    EXPECT_EQ(app.listScroll, 0);
    EXPECT_EQ(app.focusedFieldId, -1);
    EXPECT_TRUE(app.selectedIdentity.empty());
    EXPECT_TRUE(app.selectedServerKey.empty());
    EXPECT_TRUE(app.selectedRowKey.empty());
    EXPECT_TRUE(app.newCharacterMode);
    // The old name gives way to the default one, since the form now asks for a new character.
    EXPECT_EQ(app.joinName, "Wanderer");
    EXPECT_TRUE(app.connectionFormOpen);
    EXPECT_EQ(app.connectionName, "Hosted server");
    EXPECT_EQ(app.notice, "Server details filled in. Choose your character before joining.");
}

TEST_F(AppWindow, ShutdownReleasesInOrderAndReturnsTheExitCode)
{
    const Image red = GenImageColor(4, 4, RED);
    app.hud.atlas = LoadTextureFromImage(red);
    UnloadImage(red);
    app.hud.itemIcons[5] = LoadRenderTexture(8, 8);
    // Both handles name the same GPU texture, so it must be released once and not through each of
    // them. GPU objects also need the window's context, so they have to go before the window
    // closes.
    app.ui.skin = app.hud.atlas;
    ASSERT_NE(app.hud.atlas.id, 0u);
    StartupProfile profile;
    TempDir profileDir;
    profile.stream.open(profileDir.path / "startup.txt");
    // Takes the owning pointer by reference and empties it, closes the window and hands back the
    // code it was given. The fixture's app reference dangles from here on.
    EXPECT_EQ(shutDownClient(disk.app, profile, 3), 3);
    EXPECT_EQ(disk.app, nullptr);
    EXPECT_FALSE(IsWindowReady());
    // Closing flushes the buffered text, so that the file is complete when it is read.
    profile.stream.close();
    // Only the start of the text is compared, as the measured time after it varies.
    EXPECT_EQ(test::readFile(profileDir.path / "startup.txt").rfind("closed stage_ms=", 0), 0u);
}

}  // namespace
}  // namespace korvale
