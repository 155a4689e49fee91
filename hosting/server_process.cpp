#include "hosting/server_process.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

#include <signal.h>
#include <sys/wait.h>

#include "hosting/hosting_files.h"

// Only children this client forked are ever waited for: a recorded number may name an
// unrelated child of the process (a test runner's, another subsystem's), and waiting
// would take its exit status from its owner. The set is process-wide because a child
// belongs to the process, not to one manager; main thread only.

namespace korvale {

namespace {

std::set<pid_t>& startedServers()
{
    static std::set<pid_t> started;
    return started;
}

std::uint64_t largestProcessId()
{
    static const std::uint64_t largest = [] {
        const std::string text = readSmallFile("/proc/sys/kernel/pid_max", 64);
        const std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
        // The kernel's ceiling on 64-bit systems when the setting cannot be read.
        return value > 0 ? value : std::uint64_t{4194304};
    }();
    return largest;
}

bool isZombie(pid_t pid)
{
    const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    // The state follows the command name's closing parenthesis, which the name may contain.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) {
        return false;
    }
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

}  // namespace

bool isProcessId(std::uint64_t value)
{
    return value >= 1 && value <= largestProcessId() && value <= static_cast<std::uint64_t>(INT32_MAX);
}

void rememberStartedServer(pid_t pid)
{
    if (pid > 0) {
        startedServers().insert(pid);
    }
}

void reapStartedServers()
{
    std::set<pid_t>& started = startedServers();
    for (auto at = started.begin(); at != started.end();) {
        int status = 0;
        const pid_t waited = ::waitpid(*at, &status, WNOHANG);
        // Ended and reaped, or no longer our child: either way nothing is left to wait for.
        at = waited == 0 ? std::next(at) : started.erase(at);
    }
}

bool serverProcessLives(std::uint64_t value)
{
    if (!isProcessId(value)) {
        return false;
    }
    const auto pid = static_cast<pid_t>(value);
    std::set<pid_t>& started = startedServers();
    if (started.count(pid) != 0) {
        int status = 0;
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            started.erase(pid);
            return false;
        }
        if (waited == 0) {
            return true;
        }
        started.erase(pid);  // no longer our child; probe it like any other
    }
    if (::kill(pid, 0) != 0 && errno != EPERM) {
        return false;
    }
    return !isZombie(pid);
}

}  // namespace korvale
