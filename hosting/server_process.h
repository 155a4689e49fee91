#pragma once
// The process of a hosted server as the manager sees it: a recorded number that may
// name a process started by this client, by an earlier client, or nothing at all.

#include <cstdint>

#include <sys/types.h>

namespace korvale {

// True for 1 up to the system's largest process identifier: a number that can name one
// process. 0, negative values read as unsigned (which would address "any child" or a
// process group) and anything larger are no process.
bool isProcessId(std::uint64_t value);

// Notes a server process this client forked, so that the status poll may reap it.
void rememberStartedServer(pid_t pid);

// Waits, without blocking, for every server process this client started that has
// ended, so that none stays a zombie; cheap enough for every frame.
void reapStartedServers();

// True while the process lives. A process this client started and that has ended is
// reaped here; any other process is only probed (signal 0), never waited for, and a
// zombie counts as ended.
bool serverProcessLives(std::uint64_t value);

}  // namespace korvale
