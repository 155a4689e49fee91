// Playing online end to end: the real dedicated server and the real client program
// on a virtual display of the test's own, the client started from a host's join handoff and
// driven by pointer events, the server's roster read through its control files.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hosting/client_address.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/server_config.h"
#include "net/protocol/wire_text.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/app/core/x11_driver.h"
#include "tests/support/own_display.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the test waits for any one thing the programs do. A frame of the software
// rasterizer on a busy machine can take seconds, and a wait ends as soon as its state
// shows, so the guard only bounds a failure.
constexpr auto guard = std::chrono::seconds(120);

// Polls until the condition holds or the time is up; the programs run on their own.
bool within(Clock::duration limit, const std::function<bool()>& done)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The exit code once the child ends within the limit; -1 when it did not end by itself
// (it is then killed) or ended by a signal.
int exitWithin(pid_t child, std::chrono::seconds limit)
{
    int status = 0;
    if (within(limit, [&] { return ::waitpid(child, &status, WNOHANG) == child; })) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

bool gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A button of the client's 1440 x 900 layout.
struct Bounds {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A spot of the Multiplayer screen without a control, where the pointer waits.
constexpr float restX = 720.0f;
constexpr float restY = 20.0f;
// HOST / MANAGE SERVER, never under the pointer: its face shows the unlit look.
constexpr Bounds unlitButton{1060.0f, 57.0f, 320.0f, 43.0f};
constexpr Bounds saveConnectionButton{69.0f, 783.0f, 313.0f, 36.0f};
constexpr Bounds joinSelectedButton{1115.0f, 834.0f, 265.0f, 43.0f};

// The window pixel of a button's face near its right end, clear of the label.
unsigned long facePixel(test::X11Driver& x, Window window, const Bounds& button)
{
    int px = 0;
    int py = 0;
    if (!x.layoutPoint(window, button.x + button.width - 12.0f, button.y + button.height * 0.5f, px, py)) {
        return 0;
    }
    return x.pixel(window, px, py);
}

// A drawn frame shows the button lit, brighter in every channel than an unlit face: the
// pointer is over it and it takes clicks.
bool lit(test::X11Driver& x, Window window, const Bounds& button)
{
    const unsigned long face = facePixel(x, window, button);
    const unsigned long unlit = facePixel(x, window, unlitButton);
    for (const int shift : {0, 8, 16}) {
        if (((face >> shift) & 0xffu) <= ((unlit >> shift) & 0xffu)) {
            return false;
        }
    }
    return true;
}

const DashboardPlayer* rosterEntry(const ServerDashboard& dashboard, const std::string& name)
{
    for (const DashboardPlayer& player : dashboard.players) {
        if (player.name == name) {
            return &player;
        }
    }
    return nullptr;
}

class OnlineJoin : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const pid_t pid : {client, server}) {
            if (pid > 0 && !gone(pid)) {
                ::kill(pid, SIGKILL);
                int status = 0;
                ::waitpid(pid, &status, 0);
            }
        }
    }

    // The real client with only these arguments, its output in the scratch folder.
    pid_t startClient(const std::vector<std::string>& arguments)
    {
        const fs::path output = scratch.path / "client-output.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            ::setenv("DISPLAY", screen.name.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (scratch.path / "client-data").c_str(), 1);
            std::string program = korvale::test::clientProgram();
            std::vector<std::string> words = arguments;
            std::vector<char*> argv{program.data()};
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(121);
        }
        return child;
    }

    // Clicks the button as a player would and holds the press until what the click does
    // shows; false when the guard ran out first. The window library sees a press only
    // as a change from one frame to the next: a press is lost when the frame that takes
    // it also takes the previous release, or when the button is not there or not
    // enabled in that frame. So before each press the pointer rests off the button until
    // a drawn frame shows it unlit (that frame took every earlier event, the last
    // release among them), then comes back until a frame shows it lit: the press is then
    // the one change the next frame sees. A press still without effect after pressHold
    // is let go and made again the same way.
    bool clickUntil(test::X11Driver& x, Window window, const Bounds& button, const std::function<bool()>& done)
    {
        constexpr auto pressHold = std::chrono::seconds(10);
        int restPx = 0;
        int restPy = 0;
        int px = 0;
        int py = 0;
        if (!x.layoutPoint(window, restX, restY, restPx, restPy) ||
            !x.layoutPoint(window, button.x + button.width * 0.5f, button.y + button.height * 0.5f, px, py)) {
            return false;
        }
        const auto end = Clock::now() + guard;
        while (Clock::now() < end) {
            x.movePointer(window, restPx, restPy);
            within(end - Clock::now(), [&] { return done() || !lit(x, window, button); });
            x.movePointer(window, px, py);
            if (!within(end - Clock::now(), [&] { return done() || lit(x, window, button); }) || done()) {
                return done();
            }
            x.button(window, px, py, true);
            const bool shown = within(std::min<Clock::duration>(pressHold, end - Clock::now()), done);
            x.button(window, px, py, false);
            if (shown) {
                return true;
            }
        }
        return done();
    }

    // Large enough for the client's 1440 x 900 layout whatever display the tests run on.
    test::OwnDisplay screen{"1920x1200x24"};
    test::TempDir scratch;
    pid_t server = 0;
    pid_t client = 0;
};

TEST_F(OnlineJoin, AHostedServerIsJoinedFromTheHandoffAndLeftByClosingTheWindow)
{
    ASSERT_FALSE(screen.name.empty()) << "needs Xvfb";
    test::X11Driver x(screen.name.c_str());
    ASSERT_TRUE(x.connected());

    // A hosted server on a free port with a join password, started as the host starts it.
    const fs::path data = scratch.path / "host";
    const fs::path programs = scratch.path / "programs";
    fs::create_directories(data);
    fs::create_directories(programs);
    std::error_code linkError;
    fs::create_hard_link(korvale::test::serverProgram(), programs / "korvale_server", linkError);
    if (linkError) {
        fs::copy_file(korvale::test::serverProgram(), programs / "korvale_server");
    }
    HostingManager manager(data, programs.string() + "/");
    net::ServerSettings settings;
    settings.name = "Mesa";
    settings.config.port = 0;
    settings.config.bindAddress = "127.0.0.1";
    settings.config.password = "sandstorm";
    ManagedServer hosted;
    std::string message;
    ASSERT_TRUE(manager.createServer(settings, hosted, message)) << message;
    ASSERT_TRUE(manager.startServer(hosted.id, message)) << message;
    server = static_cast<pid_t>(std::stol(test::readFile(hosted.profileDirectory / "control" / "process.txt")));
    ManagedServerStatus status;
    ASSERT_TRUE(within(guard, [&] {
        status = manager.pollServerStatus(hosted.id);
        return status.state == ManagedServerState::Running && status.port != 0;
    })) << test::readFile(hosted.profileDirectory / "server.log");

    // The handoff names the address and the profile's server.cfg, as the host writes it.
    const fs::path launch = hosted.profileDirectory / "client-launch";
    fs::create_directories(launch);
    const fs::path handoff = launch / "host-join-e2e.cfg";
    writeClientFile(handoff, "KORVALE_JOIN 1 " + std::to_string(::time(nullptr) + 600) + " " +
                                 net::quotedText("127.0.0.1:" + std::to_string(status.port)) + " " +
                                 net::quotedText(hosted.configPath.string()) + "\n");

    client = startClient({"--join-prefill", handoff.string(), "--save-root", (scratch.path / "saves").string()});
    Window window = 0;
    ASSERT_TRUE(within(guard, [&] { return (window = x.windowOf(client)) != 0; }))
        << test::readFile(scratch.path / "client-output.txt");
    // Taken at start-up: the Multiplayer screen opens with the connection form filled in.
    ASSERT_TRUE(within(guard, [&] { return !fs::exists(handoff); }));
    // The pointer is left alone until a frame is on screen: the client places it while
    // it starts.
    int sx = 0;
    int sy = 0;
    ASSERT_TRUE(x.layoutPoint(window, 225.0f, 801.0f, sx, sy));
    ASSERT_TRUE(within(guard, [&] { return x.pixel(window, sx, sy) != 0; }));

    // SAVE CONNECTION stores the filled-in form, then JOIN SELECTED joins as the new
    // character "Wanderer".
    const fs::path profiles = scratch.path / "multiplayer-profiles.cfg";
    EXPECT_TRUE(clickUntil(x, window, saveConnectionButton, [&] {
        return fs::exists(profiles) && test::readFile(profiles).find("Hosted server") != std::string::npos;
    })) << test::readFile(scratch.path / "client-output.txt");
    const DashboardPlayer* joined = nullptr;
    ServerDashboard roster;
    // A player sees the roster entry within 20 s; a two-core machine drawing in software
    // takes seconds a frame, so the test allows it the guard and reports what it took.
    const auto joinStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(clickUntil(x, window, joinSelectedButton, [&] {
        roster = manager.readDashboard(hosted.id);
        joined = rosterEntry(roster, "Wanderer");
        return joined != nullptr && joined->online;
    })) << roster.message << "\n"
        << test::readFile(scratch.path / "client-output.txt");
    std::cout << "joined the roster in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - joinStart).count() << " s\n";

    // Closing the window leaves the server; the roster keeps the character, offline.
    x.requestClose(window);
    EXPECT_EQ(exitWithin(client, guard), 0) << test::readFile(scratch.path / "client-output.txt");
    EXPECT_TRUE(within(guard, [&] {
        roster = manager.readDashboard(hosted.id);
        joined = rosterEntry(roster, "Wanderer");
        return joined != nullptr && !joined->online;
    })) << roster.message;

    ASSERT_EQ(::kill(server, SIGTERM), 0);
    EXPECT_EQ(exitWithin(server, guard), 0) << test::readFile(hosted.profileDirectory / "server.log");
    EXPECT_TRUE(gone(client));
    EXPECT_TRUE(gone(server));
}

}  // namespace
}  // namespace korvale
