// The window's frame query under a window manager that advertises frame requests but
// never answers them (some do not): asked about a hidden window with another event
// queued, the window library would wait for that answer for ever. The test runs on a
// virtual X server of its own, since the pretend manager's root-window properties would
// change every other test program on a shared display, and in a child process, since
// the window library reads them once when it starts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/gfx.h"
#include "tests/gfx/silent_window_manager.h"
#include "tests/support/child_run.h"
#include "tests/support/own_display.h"

namespace {

constexpr const char* childVariable = "KORVALE_FRAME_QUERY_CHILD";

TEST(GfxWindowFrame, AHiddenWindowsFrameIsAnsweredAtOnceUnderASilentWindowManager)
{
    if (std::getenv(childVariable) == nullptr) {
        const korvale::test::OwnDisplay screen("640x480x24");
        if (screen.name.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        EXPECT_EQ(korvale::test::runTestInChild("GfxWindowFrame.AHiddenWindowsFrameIsAnsweredAtOnceUnderASilentWindowManager",
                                                {"DISPLAY=" + screen.name, std::string(childVariable) + "=1"},
                                                "DISPLAY="),
                  0)
            << "the child hung (ended by its alarm) or failed";
        return;
    }
    void* manager = korvale::gfxtest::startSilentWindowManager();
    ASSERT_NE(manager, nullptr);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(320, 240, "frame");
    ASSERT_TRUE(IsWindowReady());
    // A resize the server answers with an event; synced, so it waits in the queue.
    SetWindowSize(400, 300);
    korvale::gfxtest::syncWindowLibraryDisplay();
    ::alarm(20);
    const Rectangle frame = GetWindowFrameSize();
    ::alarm(0);
    EXPECT_EQ(frame.x, 0.0f);
    EXPECT_EQ(frame.y, 0.0f);
    EXPECT_EQ(frame.width, 0.0f);
    EXPECT_EQ(frame.height, 0.0f);
    CloseWindow();
    korvale::gfxtest::stopSilentWindowManager(manager);
}

}  // namespace
