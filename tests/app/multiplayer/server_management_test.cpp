/*
 * Drives the view that manages one hosted server, by mouse, wheel and Escape, and checks the App's
 * fields after each step. Most cases plant a status file naming the test's own process, so the
 * server looks alive without being started, and fill the dashboard by hand. One case, built only
 * when the server program is available, starts the real server and joins it with a client in this
 * process. Input is handled while the screen is drawn, so a change shows only after a frame has
 * run. Click points are fixed layout coordinates and must follow the view's layout.
 */
#include "app/multiplayer/hosting_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/core/app.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "hosting/server_status.h"
#include "net/client/game_client.h"
#include "tests/app/multiplayer/hosted_servers_fixture.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using hostingtest::createServer;
using hostingtest::plantStatus;
using uitest::moveMouse;
using uitest::setButton;
using uitest::setKey;
using uitest::Shot;
using uitest::UiWindow;

using Clock = std::chrono::steady_clock;

// Polls every 10 ms for up to 60 seconds. The condition runs on the calling thread and is tried
// before the clock is checked, so it runs at least once, and callers can do per-frame work inside
// it.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!predicate()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A file that cannot be opened gives an empty string, so callers waiting for a child process to
// write can simply poll for content.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// PATH for one test, put back afterwards.
class PathOverride {
public:
    explicit PathOverride(const std::string& path)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer hold after the variable changes. The environment belongs to the
        // whole process, so the override should cover only the click that needs it.
        const char* old = std::getenv("PATH");
        saved = old != nullptr ? old : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

void plantScript(const fs::path& file, const std::string& body)
{
    // The file has to exist before its mode is set, and it needs the execute bit to be started as
    // a program.
    test::plant(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms(0700));
}

// A negative ping stands for one not measured yet.
DashboardPlayer player(int32_t id, const std::string& name, bool online, float ping = -1.0f)
{
    DashboardPlayer p;
    p.characterId = id;
    p.name = name;
    p.online = online;
    p.ping = ping;
    return p;
}

// Holds the view's input helpers. Each of them parks the mouse at (2, 2) or leaves it alone, so a
// later frame does not find the pointer over a control.
class ServerManagement : public UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        moveMouse(2.0f, 2.0f);
        app->screen = App::Screen::HostServer;
    }
    // Runs one frame for its effect on the App and throws the picture away; draw() keeps it for
    // pixel checks.
    void step() { const Shot shot(frame([&] { app->drawServerManagementScreen(); })); }
    Shot draw() { return Shot(frame([&] { app->drawServerManagementScreen(); })); }
    void click(float x, float y)
    {
        clickWith(x, y, [this] { return draw(); });
        moveMouse(2.0f, 2.0f);
    }
    void wheel(float x, float y, int notches)
    {
        // The automation event needs screen coordinates, and the mouse must be over the list
        // before the wheel event is played, since the frame that follows decides by position which
        // list scrolls. Positive notches scroll towards the top.
        const Vector2 at = app->ui.toScreen(x, y);
        moveMouse(at.x, at.y);
        PlayAutomationEvent(uitest::inputEvent(INPUT_MOUSE_WHEEL_MOTION, 0, notches));
        step();
        moveMouse(2.0f, 2.0f);
    }
    // Escape through the App's own frame update, as the game loop takes it.
    void escape()
    {
        // The key is down only during update(), so one call closes one layer. The frame afterwards
        // runs with the key up again, ready for the next press.
        setKey(KEY_ESCAPE, true);
        app->update(0.0f, false);
        setKey(KEY_ESCAPE, false);
        step();
    }
    // A profile shown in the management view with a live process in the given state.
    ManagedServer openPlanted(const std::string& state)
    {
        // The status must be on disk before the refresh reads it, and the id must be selected
        // before the view opens. Using the test's own process id makes the process check find a
        // live one. The fixed click points need the view in its final place, so hostingSlideStart
        // is reset last.
        const ManagedServer server = createServer(*app, "Mesa");
        plantStatus(server, ::getpid(), state);
        app->refreshHostedServers();
        app->selectedHostedId = server.id;
        app->openHostedServerManagement();
        app->hostingSlideStart = -1.0;
        return server;
    }
    // The rightmost column in the layout strip with text-bright pixels; -1 when none.
    int rightmostBright(const Shot& shot, float x, float y, float width, float height) const
    {
        // Works in screen pixels and returns a screen column, so the caller has to convert its
        // left edge to screen units before subtracting. Red above 110 counts as text.
        const Vector2 from = app->ui.toScreen(x, y);
        const Vector2 to = app->ui.toScreen(x + width, y + height);
        int right = -1;
        for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
            for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
                if (shot.at(static_cast<float>(px), static_cast<float>(py)).r > 110 && px > right) {
                    right = px;
                }
            }
        }
        return right;
    }
};

// In both passing states every button but one has to ignore clicks. The dashboard is valid and an
// online character is selected, so KICK and its neighbours are held back by the server's state and
// not by a lack of something to act on.
TEST_F(ServerManagement, WhileStartingOrStoppingOnlyServerFilesTakesAClick)
{
    const fs::path bin = data.path / "bin";
    fs::create_directories(bin);
    const fs::path opened = data.path / "opened.txt";
    // This xdg-open writes its first argument to a file, which shows which folder the view asked
    // the desktop to open. It needs only /bin/sh by full path and its printf, so it works with
    // PATH cut down to this one folder.
    plantScript(bin / "xdg-open", "printf '%s' \"$1\" > '" + opened.string() + "'\n");
    const fs::path empty = data.path / "nothing";
    fs::create_directories(empty);

    // A live process reporting "stopped" is still finishing its shutdown.
    for (const auto& [written, shown] : {std::pair{"starting", ManagedServerState::Starting},
                                         {"stopped", ManagedServerState::Stopping}}) {
        SCOPED_TRACE(written);
        const ManagedServer server = openPlanted(written);
        // If the planted status were read differently, the silent clicks below would prove
        // nothing, so the test stops here in that case.
        ASSERT_EQ(app->selectedHostedStatus.state, shown);
        app->hostedDashboard.valid = true;
        app->hostedDashboard.players = {player(4, "Ada", true, 20.0f)};
        app->selectedCharacterId = 4;
        app->notice.clear();
        // START, SAVE & STOP, SETTINGS, JOIN, EXPORT PACKAGE, EXPORT and KICK, BAN, DELETE.
        for (const auto& [x, y] : {std::pair{130.0f, 215.0f}, {317.0f, 215.0f}, {519.0f, 215.0f},
                                   {691.0f, 215.0f}, {903.0f, 215.0f}, {1321.0f, 215.0f},
                                   {466.0f, 567.0f}, {594.0f, 567.0f}, {729.0f, 567.0f}}) {
            click(x, y);
        }
        // Each refused click would leave a trace in one of these: a message, another screen, the
        // join view, an export under way or an armed character.
        EXPECT_EQ(app->notice, "");
        EXPECT_EQ(app->screen, App::Screen::HostServer);
        EXPECT_FALSE(app->joinViewOpen);
        EXPECT_TRUE(app->exportInProgressId.empty());
        EXPECT_EQ(app->pendingActionCharacterId, 0);

        // Removes the first round's file, so the wait below cannot be satisfied by old output.
        fs::remove(opened);
        {
            const PathOverride path(bin.string());
            // The override can end right after the click, because the started program has its own
            // copy of the environment.
            click(1145.0f, 215.0f);
        }
        EXPECT_EQ(app->notice, "");
        // The shell creates the file before printf fills it, so the wait is for content and not
        // just for the file to exist.
        EXPECT_TRUE(eventually([&] { return fs::exists(opened) && !readAll(opened).empty(); }));
        EXPECT_EQ(fs::path(readAll(opened)), server.profileDirectory);

        // No desktop opener at all.
        {
            const PathOverride path(empty.string());
            click(1145.0f, 215.0f);
        }
        // With no opener in PATH the failure is known during the click, so the notice is already
        // there without waiting.
        EXPECT_EQ(app->notice, "Could not open the server folder.");
        // Deletes this round's profile and refreshes, so the next round starts without a second
        // "Mesa" in the list.
        fs::remove_all(server.profileDirectory);
        app->refreshHostedServers();
    }
}

TEST_F(ServerManagement, ASixCharacterRosterScrollsToOneAndAnUnmeasuredPingReadsWaiting)
{
    openPlanted("starting");
    app->hostedDashboard.valid = true;
    for (int i = 1; i <= 6; ++i) {
        // P1 and P2 are online; P1 has no ping yet and the others have 48 ms.
        app->hostedDashboard.players.push_back(player(i, "P" + std::to_string(i), i <= 2, i == 1 ? -1.0f : 48.0f));
    }
    // Five rows fit, so six characters scroll by 6 - 5 = 1 at most. Four more notches down stay at
    // 1, and one notch up returns to 0.
    wheel(200.0f, 400.0f, -1);
    EXPECT_EQ(app->characterListScroll, 1);
    wheel(200.0f, 400.0f, -4);
    EXPECT_EQ(app->characterListScroll, 1);
    wheel(200.0f, 400.0f, 1);
    EXPECT_EQ(app->characterListScroll, 0);
    click(333.0f, 569.0f);  // ">"
    EXPECT_EQ(app->characterListScroll, 1);
    click(333.0f, 569.0f);
    EXPECT_EQ(app->characterListScroll, 1);
    click(101.0f, 569.0f);  // "<"
    EXPECT_EQ(app->characterListScroll, 0);

    // The ping column of row 0 (no ping yet) and row 1 (48 ms), text right edges.
    const Shot shot = draw();
    // The list is back at the top, so row 0 is P1 and row 1, 47 units lower, is P2. Text starts at
    // x 285, so the last bright column minus that edge is the width of the text. Comparing it with
    // the measured width of the expected words tells "WAITING" from a printed number without
    // reading letters; 3 pixels are allowed for glyph edges.
    const float left = app->ui.toScreen(285.0f, 0.0f).x;
    const int waiting = rightmostBright(shot, 283.0f, 325.0f, 78.0f, 18.0f);
    const int measured = rightmostBright(shot, 283.0f, 372.0f, 78.0f, 18.0f);
    const float scale = app->ui.scale;
    const float waitingWidth = MeasureTextEx(app->ui.font, "WAITING", 13.0f * scale, 0.5f * scale).x;
    const float msWidth = MeasureTextEx(app->ui.font, "48 ms", 13.0f * scale, 0.5f * scale).x;
    EXPECT_NEAR(static_cast<float>(waiting) - left, waitingWidth, 3.0f);
    EXPECT_NEAR(static_cast<float>(measured) - left, msWidth, 3.0f);

    // A row click selects; a tab click then puts the inspection list back at the top.
    click(200.0f, 331.0f);
    EXPECT_EQ(app->selectedCharacterId, 1);
    // The scroll is set by hand, because the planted character gives the list nothing to scroll.
    // Both tabs must reset it, so a place kept from one list is not applied to the other.
    app->characterInspectionScroll = 2;
    click(691.0f, 439.0f);  // CLOTHING
    EXPECT_EQ(app->characterInspectionTab, 1);
    EXPECT_EQ(app->characterInspectionScroll, 0);
    app->characterInspectionScroll = 2;
    click(501.0f, 439.0f);  // INVENTORY
    EXPECT_EQ(app->characterInspectionTab, 0);
    EXPECT_EQ(app->characterInspectionScroll, 0);
}

TEST_F(ServerManagement, InspectionButtonsArmOnlyWhatTheStateAllows)
{
    struct Case {
        const char* state;
        bool online;
        bool banned;
        float x;            // KICK, BAN/UNBAN or DELETE
        int32_t armed;      // the character armed, 0 none
        CharacterAction action;
    };
    // Kicking needs an online character and deleting an offline one. Banning works on an online
    // character, and the same button lifts the ban from a banned one. While the server is
    // starting, none of this arms.
    const Case cases[] = {
        {"running", true, false, 466.0f, 7, CharacterAction::Kick},
        {"running", false, false, 466.0f, 0, CharacterAction::Kick},
        {"running", true, false, 594.0f, 7, CharacterAction::Ban},
        {"running", false, true, 594.0f, 7, CharacterAction::Unban},
        {"running", false, false, 729.0f, 7, CharacterAction::Delete},
        {"running", true, false, 729.0f, 0, CharacterAction::Kick},
        {"starting", false, false, 594.0f, 0, CharacterAction::Kick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.x));
        const ManagedServer server = openPlanted(c.state);
        DashboardPlayer ada = player(7, "Ada", c.online, 30.0f);
        ada.banned = c.banned;
        app->hostedDashboard.valid = true;
        app->hostedDashboard.players = {ada};
        app->selectedCharacterId = 7;
        // Set to Kick beforehand, so a round that arms nothing must find it unchanged, which is
        // why those cases list Kick as their action.
        app->pendingAction = CharacterAction::Kick;
        click(c.x, 567.0f);
        // The second round expects 0 after the first armed character 7, so an armed action must
        // not carry over to the next server.
        EXPECT_EQ(app->pendingActionCharacterId, c.armed);
        EXPECT_EQ(app->pendingAction, c.action);
        if (c.armed != 0) {
            EXPECT_EQ(app->pendingActionName, "Ada");
        }
        fs::remove_all(server.profileDirectory);
        app->refreshHostedServers();
    }
}

TEST_F(ServerManagement, TheCollapsedLogScrollsFollowsAndExpandsKeepingItsPlace)
{
    openPlanted("starting");
    // Thirty short lines need no wrapping, so each makes one display line. With 11 rows in view
    // the last scroll position is 30 - 11 = 19.
    app->serverLogText.clear();
    for (int i = 1; i <= 30; ++i) {
        app->serverLogText += "line " + std::to_string(i) + "\n";
    }
    // The first frame wraps the text and, while following, moves to the end; the wheel steps below
    // start from that place.
    step();
    EXPECT_TRUE(app->serverLogFollow);
    ASSERT_EQ(app->serverLogLines.size(), 30u);
    // One notch moves three lines, 19 to 16, and leaving the end stops following. One notch back
    // reaches 19 again, and being at the end turns following on.
    wheel(1150.0f, 420.0f, 1);
    EXPECT_FALSE(app->serverLogFollow);
    EXPECT_EQ(app->serverLogScroll, 16);  // lines 17 to 27
    wheel(1150.0f, 420.0f, -1);
    EXPECT_TRUE(app->serverLogFollow);
    EXPECT_EQ(app->serverLogScroll, 19);

    // Two notches give 19 - 6 = 13; FOLLOW then jumps to the end at once.
    wheel(1150.0f, 420.0f, 2);
    EXPECT_EQ(app->serverLogScroll, 13);
    click(1000.0f, 571.0f);  // FOLLOW
    EXPECT_TRUE(app->serverLogFollow);
    EXPECT_EQ(app->serverLogScroll, 19);

    // Moves off the end first, so the expanded log can be seen to keep both the position and the
    // stopped following instead of jumping to the newest line.
    wheel(1150.0f, 420.0f, 1);
    click(1298.0f, 571.0f);  // EXPAND
    EXPECT_EQ(app->screen, App::Screen::ServerLog);
    EXPECT_FALSE(app->serverLogFollow);
    EXPECT_EQ(app->serverLogScroll, 16);
}

TEST_F(ServerManagement, EscapeClosesTheSubViewThenTheActionThenTheView)
{
    // Three layers are open at once and each press closes just the topmost: the join view, the
    // armed action, then the management view. The last press still stays on the hosting screen.
    openPlanted("starting");
    app->joinViewOpen = true;
    app->pendingActionCharacterId = 4;
    app->pendingAction = CharacterAction::Kick;
    escape();
    EXPECT_FALSE(app->joinViewOpen);
    EXPECT_EQ(app->pendingActionCharacterId, 4);
    EXPECT_TRUE(app->managementOpen);
    escape();
    EXPECT_EQ(app->pendingActionCharacterId, 0);
    EXPECT_TRUE(app->managementOpen);
    escape();
    EXPECT_FALSE(app->managementOpen);
    EXPECT_EQ(app->screen, App::Screen::HostServer);
}

#ifdef KORVALE_HAS_SERVER_PROGRAM
// The real dedicated server started from the view, with a headless client joined.
TEST_F(ServerManagement, StartKickAndJoinAgainstARealServer)
{
    // Both programs are placed in the test folder, where the App looks for them: the real server,
    // and a script in place of the game client that writes its arguments to a file.
    fs::copy_file(korvale::test::serverProgram(), data.path / "korvale_server");
    const fs::path launched = data.path / "client-args.txt";
    plantScript(data.path / "korvale", "printf '%s\\n' \"$@\" > '" + launched.string() + "'\n");
    net::ServerSettings settings;
    settings.name = "Mesa";
    // Port 0 lets the system pick a free port, so runs do not collide; the real number is read
    // from the status once the server runs. The long autosave interval keeps autosaves out of the
    // test.
    settings.config.port = 0;
    settings.config.bindAddress = "127.0.0.1";
    settings.config.autosaveSeconds = 3600;
    ManagedServer server;
    std::string message;
    ASSERT_TRUE(app->hostingManager.createServer(settings, server, message)) << message;
    app->refreshHostedServers();
    app->selectedHostedId = server.id;
    app->openHostedServerManagement();
    app->hostingSlideStart = -1.0;
    ASSERT_EQ(app->selectedHostedStatus.state, ManagedServerState::Stopped);

    click(130.0f, 215.0f);  // START
    EXPECT_EQ(app->notice, "Starting dedicated server. It keeps running when you close the game.");
    EXPECT_EQ(app->selectedHostedStatus.state, ManagedServerState::Starting);
    // Stays 0 when no process file has been written by now, and then the cleanup below does
    // nothing.
    pid_t pid = 0;
    if (fs::exists(server.profileDirectory / "control" / "process.txt")) {
        pid = static_cast<pid_t>(readProcessFile(server.profileDirectory / "control" / "process.txt").pid);
    }
    // Holds a reference, so it sees the final value of pid. A failed ASSERT leaves the test early,
    // and the destructor still ends the server, which would otherwise go on running.
    struct Killer {
        pid_t& pid;
        ~Killer()
        {
            // The check matters because kill() with 0 would signal the test's own process group.
            if (pid > 0) {
                ::kill(pid, SIGKILL);
            }
        }
    } killer{pid};

    // Hands the App 0.8 seconds at a time, so its periodic status reading comes round without real
    // waiting, and then draws a frame.
    auto tick = [&] {
        app->updateHosting(0.8f);
        step();
    };
    ASSERT_TRUE(eventually([&] {
        tick();
        return app->selectedHostedStatus.state == ManagedServerState::Running;
    }));

    net::GameClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", app->selectedHostedStatus.port, "Ada", "", "", message)) << message;
    // The wait ends when the client is connected or has given up, so a refused join is reported at
    // once with its message instead of after the full minute.
    ASSERT_TRUE(eventually([&] {
        client.update(0.01f);
        return client.isConnected() || !client.isConnecting();
    }));
    ASSERT_TRUE(client.isConnected()) << client.popMessage();
    const int32_t id = client.characterId();
    // Reads what the dashboard says, not the client's own state. A character missing from the list
    // counts as offline.
    auto online = [&] {
        for (const DashboardPlayer& p : app->hostedDashboard.players) {
            if (p.characterId == id) {
                return p.online;
            }
        }
        return false;
    };
    // Both ends need driving here: the client keeps its connection going through update(), and
    // tick() brings the server's report into the dashboard.
    ASSERT_TRUE(eventually([&] {
        client.update(0.01f);
        tick();
        return online();
    }));

    click(200.0f, 331.0f);  // the roster's only row
    ASSERT_EQ(app->selectedCharacterId, id);
    // The first click only arms the action for this character; the second, on the confirmation,
    // sends it and clears the armed id.
    click(466.0f, 567.0f);  // KICK
    ASSERT_EQ(app->pendingActionCharacterId, id);
    EXPECT_EQ(app->pendingAction, CharacterAction::Kick);
    app->notice.clear();
    click(490.0f, 589.0f);  // the confirmation's KICK
    EXPECT_EQ(app->notice, "Character action submitted to the server.");
    EXPECT_EQ(app->pendingActionCharacterId, 0);
    // The kick is checked from both sides: first the client loses its connection, then the
    // dashboard shows the character offline.
    EXPECT_TRUE(eventually([&] {
        client.update(0.01f);
        return !client.isConnected();
    }));
    EXPECT_TRUE(eventually([&] {
        tick();
        return !online();
    }));

    click(691.0f, 215.0f);  // JOIN
    ASSERT_TRUE(app->joinViewOpen);
    EXPECT_FALSE(app->showJoinAddress);
    // Starts the script planted as the client program. The join view closes at once, while the
    // arguments file appears a little later.
    click(490.0f, 557.0f);  // OPEN CLIENT
    EXPECT_EQ(app->notice, "Opened a separate client. Choose a character there to connect.");
    EXPECT_FALSE(app->joinViewOpen);
    EXPECT_TRUE(eventually([&] { return fs::exists(launched) && !readAll(launched).empty(); }));

    app->notice.clear();
    click(317.0f, 215.0f);  // SAVE & STOP
    EXPECT_EQ(app->notice, "Saving the world and disconnecting players before stopping.");
    if (eventually([&] {
            tick();
            return app->selectedHostedStatus.state == ManagedServerState::Stopped;
        })) {
        // The server has ended by itself, so its id is cleared; the number could belong to another
        // process by the time Killer runs. On a timeout pid stays set and Killer ends the server.
        pid = 0;
    }
}
#endif

}  // namespace
}  // namespace korvale
