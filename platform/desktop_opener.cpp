// The opener is spawned without file actions or attributes and with our own
// environment. Its exit status is never read and it is never killed; the reaper only
// keeps a finished opener from lingering as a zombie. A child whose reaper thread
// could not start waits in a short list that every later call polls with WNOHANG.

#include "platform/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace korvale {

namespace {

void startReaperThread(pid_t child)
{
    std::thread([child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

struct Openers {
    std::mutex mutex;
    detail::ReaperStarter starter = startReaperThread;
    std::vector<pid_t> unreaped;  // children whose reaper thread could not start
};

Openers& openers()
{
    static Openers o;
    return o;
}

void reapFinished(Openers& o)
{
    std::vector<pid_t> still;
    for (const pid_t child : o.unreaped) {
        pid_t result = 0;
        do {
            result = ::waitpid(child, nullptr, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            still.push_back(child);
        }
    }
    o.unreaped.swap(still);
}

}  // namespace

bool openWithDesktop(const std::filesystem::path& target)
{
    Openers& o = openers();
    std::lock_guard<std::mutex> lock(o.mutex);
    reapFinished(o);
    std::string text = target.native();
    if (text.empty() || text.front() == '-') {
        return false;
    }
    char program[] = "xdg-open";
    char* arguments[] = {program, text.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) {
        return false;
    }
    try {
        o.starter(child);
    } catch (const std::system_error&) {
        o.unreaped.push_back(child);
    }
    return true;
}

namespace detail {

ReaperStarter replaceReaperStarter(ReaperStarter starter)
{
    Openers& o = openers();
    std::lock_guard<std::mutex> lock(o.mutex);
    const ReaperStarter previous = o.starter;
    o.starter = starter != nullptr ? starter : startReaperThread;
    return previous;
}

}  // namespace detail

}  // namespace korvale
