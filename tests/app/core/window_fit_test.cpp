// The client's window on a screen smaller than the window it asks for.

#include "app/core/window_fit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "save/options.h"
#include "tests/app/core/x11_driver.h"
#include "tests/support/build_paths.h"
#include "tests/support/own_display.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;

TEST(FittedWindowSize, ShrinksToTheAreaKeepingTheAspectAndLeavesAFittingWindowAlone)
{
    struct Case {
        const char* name;
        int width, height, areaWidth, areaHeight;
        WindowSize fitted;
    };
    const Case cases[] = {
        {"fits", 1440, 900, 2560, 1440, {1440, 900}},
        {"fits exactly", 1440, 900, 1440, 900, {1440, 900}},
        {"too tall", 1440, 900, 1280, 720, {1152, 720}},
        {"too wide", 1440, 900, 1024, 1400, {1024, 640}},
        {"a panel takes 27 rows", 1440, 900, 1366, 741, {1185, 741}},
        {"no area known", 1440, 900, 0, 0, {1440, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedWindowSize(c.width, c.height, c.areaWidth, c.areaHeight), c.fitted);
    }
}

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

void stop(pid_t& pid)
{
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = 0;
    }
}

// The real client on a virtual screen of its own, 1280 by 720 pixels.
class SmallScreen : public ::testing::Test {
protected:
    void TearDown() override
    {
        stop(client);
    }

    pid_t startClient(const std::string& displayName)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const int log = ::open((scratch.path / "client-output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::setenv("DISPLAY", displayName.c_str(), 1);
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            ::setenv("XDG_DATA_HOME", (scratch.path / "data").c_str(), 1);
            ::execl(korvale::test::clientProgram(), korvale::test::clientProgram(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
        return child;
    }

    // Starts the client and waits for its window: 0, with a failure, when none came.
    Window startedWindow(test::X11Driver& x)
    {
        client = startClient(screen.name);
        Window window = 0;
        if (!within(guard, [&] { return (window = x.windowOf(client)) != 0; })) {
            ADD_FAILURE() << "no client window: " << output();
        }
        return window;
    }
    // Waits until the window shows something at the layout point (lx, ly).
    static bool drawnWithin(test::X11Driver& x, Window window, float lx, float ly)
    {
        int px = 0;
        int py = 0;
        return within(guard, [&] { return x.layoutPoint(window, lx, ly, px, py) && x.pixel(window, px, py) != 0; });
    }
    std::string output() const { return test::readFile(scratch.path / "client-output.txt"); }

    static constexpr auto guard = std::chrono::seconds(120);
    test::TempDir scratch;
    test::OwnDisplay screen{"1280x720x24"};
    pid_t client = 0;
};

TEST_F(SmallScreen, TheWindowFitsTheScreenWithTheMainMenusLastButtonInside)
{
    const std::string& displayName = screen.name;
    if (displayName.empty()) {
        GTEST_SKIP() << "Xvfb could not start";
    }
    test::X11Driver x(displayName.c_str());
    ASSERT_TRUE(x.connected());
    const Window window = startedWindow(x);
    ASSERT_NE(window, 0u);

    // Drawn: the middle of the layout's top edge shows the menu.
    ASSERT_TRUE(drawnWithin(x, window, 720.0f, 20.0f)) << output();
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(x.geometry(window, left, top, width, height));
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(left + width, 1280);
    EXPECT_LE(top + height, 720);

    // QUIT, the main menu's last button, at (78, 804) of the layout, 420 by 42: the point
    // near its lower right corner lies on the screen and is drawn.
    int qx = 0;
    int qy = 0;
    ASSERT_TRUE(x.layoutPoint(window, 78.0f + 420.0f - 4.0f, 804.0f + 42.0f - 4.0f, qx, qy));
    ASSERT_LT(qx, width);
    ASSERT_LT(qy, height);
    ASSERT_LE(left + qx, 1280);
    ASSERT_LE(top + qy, 720);
    EXPECT_TRUE(within(guard, [&] { return x.pixel(window, qx, qy) != 0; }));
}

// A player whose machine draws about one frame a second sees the first frame for a
// second or more: it is already drawn for the fitted window, the layout's top edge at
// the window's top, not pushed down by the height the window lost.
TEST_F(SmallScreen, TheFirstFrameIsDrawnForTheFittedWindow)
{
    const std::string& displayName = screen.name;
    if (displayName.empty()) {
        GTEST_SKIP() << "Xvfb could not start";
    }
    Options slow;
    slow.fpsLimit = 1;
    std::string failure;
    ASSERT_TRUE(Options::save(scratch.path / "data" / "Korvale" / "saves", slow, failure)) << failure;
    test::X11Driver x(displayName.c_str());
    ASSERT_TRUE(x.connected());
    const Window window = startedWindow(x);
    ASSERT_NE(window, 0u);

    // The first frame that shows anything in the middle of the window.
    ASSERT_TRUE(drawnWithin(x, window, 720.0f, 450.0f)) << output();
    int tx = 0;
    int ty = 0;
    ASSERT_TRUE(x.layoutPoint(window, 720.0f, 20.0f, tx, ty));
    EXPECT_NE(x.pixel(window, tx, ty), 0u);
}

}  // namespace
}  // namespace korvale
