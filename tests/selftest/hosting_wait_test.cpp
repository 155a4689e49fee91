/*
 * Checks how waitForServerState asks a managed server to stop and then polls until it has stopped
 * or the time is up. The fixture supplies the manager and a control folder, a live child process
 * stands in for the server, and FakeClock replaces real time. Elapsed time and the number of
 * sleeps show when the wait ended.
 */
#include "selftest/support/hosting_wait.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/hosting/hosting_fixture.h"

namespace korvale {
namespace {

// A clock that only the wait's own sleeps move, so the 15 s pass at once.
struct FakeClock {
    double now = 500.0;
    int32_t sleeps = 0;
    // Both callbacks hold a pointer to this object, so it must outlive the WaitClock and stay
    // where it is.
    WaitClock clock()
    {
        return WaitClock{[this] { return now; },
                         [this](double seconds) {
                             EXPECT_EQ(seconds, hostingPollSeconds);
                             now += seconds;
                             ++sleeps;
                         }};
    }
};

class HostingWait : public test::HostingFixture {};

TEST_F(HostingWait, AStoppedServerEndsTheWaitAtOnce)
{
    const ManagedServer server = create();
    FakeClock clock;
    waitForServerState(manager, server.id, clock.clock());
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Stopped);
}

TEST_F(HostingWait, AServerThatStaysLiveIsWaitedForFifteenSecondsAndAskedToStop)
{
    const ManagedServer server = create();
    test::LiveChild process;
    plantRunning(server, process.pid, "s1");
    // The planted server must count as running first, or the wait would return at once and prove
    // nothing.
    ASSERT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Running);
    FakeClock clock;
    const double start = clock.now;
    waitForServerState(manager, server.id, clock.clock());
    // Within one poll of the deadline, never past it.
    EXPECT_GE(clock.now, start + hostingStopWaitSeconds);
    // The last sleep may overshoot the deadline by up to one poll, and 1e-9 covers the rounding of
    // the summed sleeps.
    EXPECT_LT(clock.now, start + hostingStopWaitSeconds + hostingPollSeconds + 1e-9);
    EXPECT_NEAR(clock.sleeps, hostingStopWaitSeconds / hostingPollSeconds, 1.0);
    // The request stays in the control folder for the server to consume.
    EXPECT_TRUE(std::filesystem::exists(control(server) / "stop.request"));
    EXPECT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Stopping);
}

TEST_F(HostingWait, AServerThatStopsMidWaitEndsItAtTheNextPoll)
{
    const ManagedServer server = create();
    auto process = std::make_unique<test::LiveChild>();
    plantRunning(server, process->pid, "s1");
    FakeClock clock;
    WaitClock stopping = clock.clock();
    // The original callback is copied before it is replaced. Calling stopping.sleep from inside
    // the new one would recurse without end.
    const auto sleep = stopping.sleep;
    stopping.sleep = [&](double seconds) {
        sleep(seconds);
        if (clock.sleeps == 10) {
            // The temporary stream closes at the end of this statement, so the status is complete
            // before the process ends and the next poll reads it. The pid must be written before
            // the reset below.
            std::ofstream(control(server) / "status.txt")
                << "session=s1\npid=" << process->pid << "\nport=31000\nplayers=0\nstate=stopped\nerror=\"\"\n";
            process.reset();
        }
    };
    waitForServerState(manager, server.id, stopping);
    EXPECT_EQ(clock.sleeps, 10);
}

}  // namespace
}  // namespace korvale
