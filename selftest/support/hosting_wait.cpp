/*
 * Requests a stop and then polls the server through a replaceable clock, so the same loop can run
 * on window time or on a substitute.
 */
#include "selftest/support/hosting_wait.h"

#include "gfx/gfx.h"
#include "hosting/hosting_manager.h"

namespace korvale {

namespace {

bool stillLive(ManagedServerState state)
{
    return state == ManagedServerState::Starting || state == ManagedServerState::Running ||
           state == ManagedServerState::Stopping;
}

}  // namespace

WaitClock windowWaitClock()
{
    return WaitClock{[] { return GetTime(); }, [](double seconds) { WaitTime(seconds); }};
}

void waitForServerState(const HostingManager& hosting, const std::string& id, const WaitClock& clock)
{
    std::string unused;
    hosting.requestSaveAndStop(id, unused);
    const double deadline = clock.now() + hostingStopWaitSeconds;
    // The deadline is tested before each poll, so a stop during the last sleep is not seen here.
    while (clock.now() < deadline) {
        if (!stillLive(hosting.pollServerStatus(id).state)) {
            return;
        }
        clock.sleep(hostingPollSeconds);
    }
}

}  // namespace korvale
