/*
 * Performs one HTTP exchange by running curl as a child process and turning its output and exit
 * status into a response body or a sentence for the user. Two pipes are made, the child is started
 * on their far ends, and a poll loop then feeds the request body while it collects the output
 * until end of file. Only after both pipes are closed is the exit awaited. The body is handed over
 * when three things agree: the loop met no failure, curl exited with 0, and the output ends in
 * status 200. Nothing is kept between calls.
 */
#include "net/directory/directory_transport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The transport owns no HTTP or TLS code: curl does the request, started directly from
// an argument vector (no shell, so the URL can never become a command) with its standard
// input and output on pipes. The child sees descriptors 0, 1 and 2 only; everything
// else is closed in it. One steady-clock deadline covers the whole exchange and the wait
// for the exit; a child still running then is killed and reaped, so none outlives the
// call. SIGPIPE is blocked on the calling thread during the exchange so that a body
// write to an exited curl fails with EPIPE instead of ending the process.

namespace korvale::net {

namespace {

constexpr const char* invalidUrlMessage = "Enter a valid HTTPS directory URL.";
constexpr const char* invalidRequestMessage = "Invalid directory request.";
constexpr const char* transportMessage = "Directory transport unavailable.";
constexpr const char* noCurlMessage = "Directory downloads require curl. Direct Connect remains available.";
constexpr const char* unavailableMessage = "Directory unavailable. Check the connection and try Refresh.";
constexpr const char* rejectedMessage = "Directory request rejected or unavailable.";

// One second more than curl's own --max-time, so a slow server normally ends with curl's error
// exit and the kill is the fallback.
constexpr auto requestDeadline = std::chrono::seconds(6);
constexpr int pollMilliseconds = 100;
constexpr auto exitPollInterval = std::chrono::milliseconds(10);
constexpr std::size_t readChunk = 8192;
// What the --write-out argument makes curl append after the body; the two must change together.
constexpr std::string_view statusSuffix = "\n200";

// Takes the descriptor by reference and marks it closed with -1, so a repeated call does nothing
// and cannot close a number that has since been reused.
void closeDescriptor(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A pipe whose ends are close-on-exec and never 0, 1 or 2, so that the child's
// redirections cannot overwrite one end with the other when the caller runs without
// standard streams.
bool makePipe(int (&ends)[2])
{
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    for (int& fd : ends) {
        if (fd <= 2) {
            // With standard input closed, pipe2 may return 0 for an end; this moves it to 3 or
            // above. A failed duplication stores -1, which the check after the loop turns into a
            // full cleanup.
            const int raised = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = raised;
        }
    }
    if (ends[0] < 0 || ends[1] < 0) {
        closeDescriptor(ends[0]);
        closeDescriptor(ends[1]);
        return false;
    }
    return true;
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The child must not have been reaped yet: until then its pid cannot pass to another process, and
// killing one that has already exited is harmless.
void killAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Spawns curl with the argument vector; 0 or the spawn error.
int spawnCurl(const std::vector<std::string>& arguments, int inputRead, int outputWrite, pid_t& pid)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        // These pointers borrow the strings' storage, so the arguments must stay alive and
        // unchanged until the spawn returns.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    int result = ::posix_spawn_file_actions_init(&actions);
    if (result != 0) {
        return result;
    }
    // Each action is added only if the one before succeeded, and the first error skips the spawn
    // but still reaches the destroy call.
    result = ::posix_spawn_file_actions_adddup2(&actions, inputRead, 0);
    if (result == 0) {
        result = ::posix_spawn_file_actions_adddup2(&actions, outputWrite, 1);
    }
    if (result == 0) {
        result = ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (result == 0) {
        // Descriptors the rest of the process opened without close-on-exec stay out too.
        result = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    if (result == 0) {
        result = ::posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return result;
}

}  // namespace

// On failure response is empty and error holds one of the sentences above; on success error is
// empty.
bool directoryRequest(const std::string& method, const std::string& url, const std::string& body,
                      std::string& response, std::string& error, std::size_t responseLimit)
{
    response.clear();
    error.clear();
    const auto failWith = [&](const char* message) {
        response.clear();
        error = message;
        return false;
    };

    if (!isValidDirectoryUrl(url)) {
        return failWith(invalidUrlMessage);
    }
    const bool post = method == "POST";
    if ((!post && method != "GET") || responseLimit < 1 || responseLimit > directoryMaxResponseLimit ||
        body.size() > directoryMaxRequestBody) {
        return failWith(invalidRequestMessage);
    }
    // Taken before the pipes and the spawn, so start-up time counts against the limit as well.
    const auto deadline = std::chrono::steady_clock::now() + requestDeadline;

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (!makePipe(input)) {
        return failWith(transportMessage);
    }
    if (!makePipe(output)) {
        closeDescriptor(input[0]);
        closeDescriptor(input[1]);
        return failWith(transportMessage);
    }

    // --disable has to come first for curl to skip its configuration file, and --globoff keeps
    // brackets and braces in the URL literal.
    std::vector<std::string> arguments = {
        "curl", "--disable", "--globoff", "--silent", "--fail", "--proto", "=https", "--connect-timeout", "2",
        "--max-time", "5", "--max-filesize", std::to_string(responseLimit), "--request", method,
        "--header", "Content-Type: application/json", "--header", "Accept: application/json",
        "--header", "Cache-Control: no-cache",
    };
    if (post) {
        arguments.insert(arguments.end(), {"--data-binary", "@-"});
    }
    // curl itself expands the backslash-n to a newline. The -- keeps the URL from being read as an
    // option.
    arguments.insert(arguments.end(), {"--write-out", "\\n%{http_code}", "--", url});

    pid_t pid = -1;
    const int spawnError = spawnCurl(arguments, input[0], output[1], pid);
    // The parent must drop its copies of the child's ends: holding the output's write end would
    // keep end of file from arriving, and holding the input's read end would hide curl's exit from
    // body writes.
    closeDescriptor(input[0]);
    closeDescriptor(output[1]);
    if (spawnError != 0) {
        closeDescriptor(input[1]);
        closeDescriptor(output[0]);
        return failWith(noCurlMessage);
    }
    int& bodyEnd = input[1];
    int& outputEnd = output[0];

    // The write loop below runs until the pipe is full, so a blocking descriptor could stall it
    // past the deadline. A failure here skips the loop but still goes through the cleanup and
    // kill.
    bool failed = !setNonBlocking(bodyEnd) || !setNonBlocking(outputEnd);
    sigset_t pipeOnly;
    sigset_t previousMask;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previousMask);

    // With no body to send, closing at once gives curl end of file; an empty POST would otherwise
    // leave it waiting on standard input.
    if (!post || body.empty()) {
        closeDescriptor(bodyEnd);
    }

    std::string collected;
    std::size_t written = 0;
    char chunk[readChunk];
    while (!failed) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
            failed = true;
            break;
        }
        pollfd fds[2] = {};
        fds[0].fd = outputEnd;
        fds[0].events = POLLIN;
        nfds_t count = 1;
        if (bodyEnd >= 0) {
            fds[1].fd = bodyEnd;
            fds[1].events = POLLOUT;
            count = 2;
        }
        const int ready = ::poll(fds, count, pollMilliseconds);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed = true;
            break;
        }
        // An error or hang-up also leads to the write, whose EPIPE then fails the exchange.
        if (bodyEnd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            while (written < body.size()) {
                const ssize_t sent = ::write(bodyEnd, body.data() + written, body.size() - written);
                if (sent > 0) {
                    written += static_cast<std::size_t>(sent);
                    continue;
                }
                if (sent < 0 && errno == EINTR) {
                    continue;
                }
                if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    break;
                }
                failed = true;
                break;
            }
            // Closing after the last byte tells curl that the body is complete.
            if (written == body.size() || failed) {
                closeDescriptor(bodyEnd);
            }
        }
        // A hang-up can arrive with data still in the pipe, so reading goes on until it returns 0.
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            const ssize_t received = ::read(outputEnd, chunk, sizeof chunk);
            if (received == 0) {
                break;
            }
            if (received < 0) {
                if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                    failed = true;
                }
            } else if (collected.size() + static_cast<std::size_t>(received) > responseLimit + statusSuffix.size()) {
                // The suffix's four bytes are allowed on top of the limit: with 16384, a total of
                // 16388 passes and 16389 fails.
                failed = true;
            } else {
                collected.append(chunk, static_cast<std::size_t>(received));
            }
        }
    }

    closeDescriptor(bodyEnd);
    closeDescriptor(outputEnd);
    // A SIGPIPE raised by a body write is still pending and would be delivered once the mask is
    // restored, so it is consumed first. If the caller already had it blocked, it is left pending.
    if (!sigismember(&previousMask, SIGPIPE)) {
        const timespec zero = {0, 0};
        while (::sigtimedwait(&pipeOnly, nullptr, &zero) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    if (failed) {
        killAndReap(pid);
        return failWith(unavailableMessage);
    }

    int status = 0;
    // End of file can come slightly before the exit, so the wait polls without blocking and keeps
    // to the same deadline.
    for (;;) {
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            break;
        }
        if (waited < 0 && errno != EINTR) {
            // Nothing left to reap: the wait itself failed.
            return failWith(unavailableMessage);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            killAndReap(pid);
            return failWith(unavailableMessage);
        }
        std::this_thread::sleep_for(exitPollInterval);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failWith(unavailableMessage);
    }
    // --fail already turns codes from 400 up into an error exit, so this catches others such as
    // 204 or an unfollowed 301.
    if (collected.size() < statusSuffix.size() ||
        collected.compare(collected.size() - statusSuffix.size(), statusSuffix.size(), statusSuffix) != 0) {
        return failWith(rejectedMessage);
    }
    // Output of "{}" followed by the suffix is 6 bytes and is cut back to the 2 of the body.
    collected.resize(collected.size() - statusSuffix.size());
    response = std::move(collected);
    return true;
}

}  // namespace korvale::net
