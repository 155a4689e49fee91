#pragma once
// Waiting for a locally hosted dedicated server to save and stop: the request goes in its
// control folder, then its state is polled until it is no longer live or the time is up.
// The wait writes nothing; the fixture judges the state it reads afterwards.

#include <functional>
#include <string>

namespace korvale {

class HostingManager;

constexpr double hostingStopWaitSeconds = 15.0;
constexpr double hostingPollSeconds = 0.02;

// The clock the wait reads (seconds) and how it sleeps between polls (seconds).
struct WaitClock {
    std::function<double()> now;
    std::function<void(double)> sleep;
};
// The window library's clock and wait.
WaitClock windowWaitClock();

// Asks the server of profile id to save and stop (a refusal is not reported), then polls
// every hostingPollSeconds while it is starting, running or stopping, for at most
// hostingStopWaitSeconds of the clock; a stopped or failed server ends the wait at once.
void waitForServerState(const HostingManager& hosting, const std::string& id,
                        const WaitClock& clock = windowWaitClock());

}  // namespace korvale
