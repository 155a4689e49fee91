#pragma once

#include <atomic>
#include <functional>

#include "server/server_options.h"

namespace korvale {

struct ControlDirectory;

// 1 while the program should run; cleared for good by onStopSignal.
extern std::atomic<unsigned char> serverRunning;
static_assert(std::atomic<unsigned char>::is_always_lock_free, "the signal handler needs a lock-free flag");

// The handler of SIGINT and SIGTERM: clears serverRunning and does nothing else.
void onStopSignal(int signal);

// Starts the server, runs the loop until a stop signal, a stop request or the run
// seconds, then saves and stops. Returns the exit status: 0 after a good final save,
// 1 when the start, the first files or the final save failed or the loop raised an
// exception. clock: monotonic seconds for the server's measurements (default steady).
int runServer(const ProgramOptions& options, ControlDirectory& control, std::function<double()> clock = {});

}  // namespace korvale
