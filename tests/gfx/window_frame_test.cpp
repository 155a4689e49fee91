// The window's frame query under a window manager that advertises frame requests but
// never answers them (some do not): asked about a hidden window with another event
// queued, the window library would wait for that answer for ever. The test runs on a
// virtual X server of its own, since the pretend manager's root-window properties would
// change every other test program on a shared display, and in a child process, since
// the window library reads them once when it starts.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/gfx.h"
#include "tests/gfx/silent_window_manager.h"
#include "tests/support/child_run.h"

namespace {

constexpr const char* childVariable = "KORVALE_FRAME_QUERY_CHILD";

// An X server started with -displayfd, stopped on destruction; display is empty when it
// did not start.
struct OwnXServer {
    pid_t pid = -1;
    std::string display;

    OwnXServer()
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buffer[32];
        std::string number;
        ssize_t got = 0;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            number.append(buffer, static_cast<size_t>(got));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
        ::close(fds[0]);
        if (pid > 0 && !number.empty() && number.find_first_not_of("0123456789\n") == std::string::npos) {
            display = ":" + number.substr(0, number.find('\n'));
        }
    }
    ~OwnXServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(GfxWindowFrame, AHiddenWindowsFrameIsAnsweredAtOnceUnderASilentWindowManager)
{
    if (std::getenv(childVariable) == nullptr) {
        OwnXServer server;
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        EXPECT_EQ(korvale::test::runTestInChild("GfxWindowFrame.AHiddenWindowsFrameIsAnsweredAtOnceUnderASilentWindowManager",
                                                {"DISPLAY=" + server.display, std::string(childVariable) + "=1"},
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
