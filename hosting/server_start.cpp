/*
 * Starts a dedicated server as a child process in its own session, with server.log as its output.
 * startServer does the checks and the file work in the parent, holding the operation lock until it
 * returns, and runChild turns the forked child into the server executable. The parent does not
 * wait to see whether the exec worked. What becomes of the child shows later through
 * pollServerStatus, which reads the process.txt written here.
 */
#include <cerrno>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "hosting/server_process.h"
#include "net/protocol/server_files.h"

// Start order: profile, operation lock, profile again, status, executable, world lock
// probe, stale control files, log rotation, then fork. Everything the child needs is
// built before the fork: between fork and exec the child makes system calls only,
// since another thread may have held the allocator's lock at the moment of the fork.
// The child keeps nothing of the client but its three standard streams.

namespace korvale {

namespace fs = std::filesystem;

namespace {

// 2 MiB, compared only when a server starts, so a log may grow past it during a run.
constexpr std::uintmax_t logRotationBytes = 2097152;
// pollServerStatus reads several of these, and leftovers of an earlier run would be mixed into the
// state of the new one.
constexpr const char* staleControlFiles[] = {
    "status.txt", "stop.request", "stop.done", "snapshot.request", "snapshot.done", "process.txt",
};

// Closes every descriptor from 3 up; system calls only.
void closeInheritedDescriptors()
{
#ifdef SYS_close_range
    // One call closes the whole range. Where the system call is not defined or fails, the loop
    // below does the same one descriptor at a time.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) {
        return;
    }
#endif
    // The soft limit bounds the loop; 65536 stands in when the limit is unknown or infinite, so
    // that the loop still ends.
    struct rlimit limit {};
    rlim_t top = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        top = limit.rlim_cur;
    }
    for (rlim_t fd = 3; fd < top; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// Runs in the child and never returns: exit status 126 means the setup failed, 127 that execv did.
// _exit skips the exit handlers and stdio buffers copied from the parent, which would otherwise
// run or be flushed a second time.
[[noreturn]] void runChild(const char* logPath, const char* workingDirectory, const char* executable,
                           char* const* argv)
{
    ::setsid();
    // O_APPEND adds to the log that rotation left in place, and O_CREAT makes a new one after a
    // rotation. O_NOFOLLOW refuses a symbolic link as the last part of the path.
    const int log = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (log < 0 || null < 0) {
        ::_exit(126);
    }
    // The copies dup2 makes do not carry close-on-exec, so they stay open in the server.
    if (::dup2(null, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) {
        ::_exit(126);
    }
    // Only after the streams are in place, since this also closes log and null when they are above
    // 2.
    closeInheritedDescriptors();
    if (::chdir(workingDirectory) != 0) {
        ::_exit(126);
    }
    ::execv(executable, argv);
    ::_exit(127);
}

// A missing file is success, also when it vanishes between lstat and unlink. The entry's type is
// checked before it is removed.
void removeStaleControlFile(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    requireRegularEntry(path, false);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::system_error(errno, std::generic_category(), "Could not remove " + path.string());
    }
}

// Keeps one older log, replacing the one before it. A log of exactly 2097152 bytes stays; one byte
// more and it is moved.
void rotateLog(const fs::path& log, const fs::path& previous)
{
    struct stat info {};
    if (::lstat(log.c_str(), &info) != 0) {
        return;
    }
    requireRegularEntry(log, false);
    if (static_cast<std::uintmax_t>(info.st_size) <= logRotationBytes) {
        return;
    }
    struct stat old {};
    if (::lstat(previous.c_str(), &old) == 0) {
        requireRegularEntry(previous, false);
        if (::unlink(previous.c_str()) != 0 && errno != ENOENT) {
            throw std::system_error(errno, std::generic_category(), "Could not remove " + previous.string());
        }
    }
    if (::rename(log.c_str(), previous.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not rotate " + log.string());
    }
}

}  // namespace

bool HostingManager::startServer(const std::string& id, std::string& error) const
{
    ManagedServer server;
    if (!loadServer(id, server, error)) {
        return false;
    }
    net::ServerLock operation;
    if (!takeOperationLock(id, operation, error)) {
        return false;
    }
    if (!loadServer(id, server, error)) {
        return false;
    }
    const ManagedServerState state = pollServerStatus(id).state;
    if (state == ManagedServerState::Starting || state == ManagedServerState::Running ||
        state == ManagedServerState::Stopping) {
        error = "This server is already running or starting.";
        return false;
    }
    const fs::path executable = applicationDirectory / "korvale_server";
    if (!isRegularEntry(executable, false)) {
        error = "The dedicated server executable is missing beside the game.";
        return false;
    }
    try {
        requireSafePath(server.worldDirectory);
        makePrivateDirectories(server.worldDirectory);
        {
            // The lock is only a probe and is given back at the closing brace, before the fork,
            // because the server must be able to take it.
            net::ServerLock world;
            if (!world.acquire(server.worldDirectory)) {
                error = "The world is already in use or its directory is inaccessible.";
                return false;
            }
        }
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        makePrivateDirectories(control);
        // Must follow the status check, which reads these files: with process.txt and status.txt
        // gone, a running server would be reported as Stopped.
        for (const char* name : staleControlFiles) {
            removeStaleControlFile(control / name);
        }
        const fs::path log = server.profileDirectory / "server.log";
        requireSafePath(log);
        rotateLog(log, server.profileDirectory / "server.previous.log");

        // Not const, because execv wants char* entries. The array points into these strings, so
        // they must stay unchanged and alive until the fork; the child then has its own copy at
        // the same addresses.
        std::string executableText = executable.string();
        std::string configText = server.configPath.string();
        std::string controlText = control.string();
        std::string configOption = "--config";
        std::string controlOption = "--control-dir";
        const std::string workingDirectory = applicationDirectory.string();
        const std::string logText = log.string();
        std::vector<char*> argv = {executableText.data(), configOption.data(), configText.data(),
                                   controlOption.data(), controlText.data(), nullptr};

        const pid_t child = ::fork();
        if (child < 0) {
            error = "Could not fork dedicated server.";
            return false;
        }
        if (child == 0) {
            runChild(logText.c_str(), workingDirectory.c_str(), executableText.c_str(), argv.data());
        }
        // Noted before the write below, which may throw, so that the child can be reaped either
        // way.
        rememberStartedServer(child);
        writeManagedFile(control / "process.txt", std::to_string(child) + " 0\n");
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Success means forked and recorded, not running. If execv fails, the child ends with 127, no
    // status.txt appears, and the next poll finds a recorded but dead process and reports Error.
    error.clear();
    return true;
}

}  // namespace korvale
