/*
 * Checks paths, replaces files whole and holds a lock on a server directory. Both the atomic write
 * and the lock pass their path through the same check before they create anything, so linked
 * components are refused in either case. Failures come back as false, and the path check and the
 * write also give a message. The lock lives as long as its open descriptor, which ServerLock owns
 * and closes on release or destruction.
 */
#include "net/server_files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Server files may hold secrets (the join password, session and character
// tokens), so every file written here is created owner-only from its first byte.
// The atomic write syncs the pending file before the rename and the directory
// after it, so a crash at any point leaves the old or the new contents whole.

namespace korvale::net {

namespace {

constexpr std::size_t maxPathBytes = 32767;
const char* const notLocalMessage = "Choose a local filesystem path.";

std::string systemMessage(int error)
{
    return std::error_code(error, std::system_category()).message();
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// One write may take only part of the bytes, so the loop goes on from where it stopped and retries
// after a signal. A result of 0 counts as failure, which keeps the loop from running forever.
bool writeAll(int fd, std::string_view contents)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t r = ::write(fd, contents.data() + done, contents.size() - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool syncDirectory(const std::filesystem::path& directory, std::string& error)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = systemMessage(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int syncError = errno;
    ::close(fd);
    if (!synced) {
        error = systemMessage(syncError);
        return false;
    }
    return true;
}

// The name extends the target's own path, so both lie in one directory and the rename does not
// cross filesystems. The counter keeps names apart within the process even when two calls read the
// same clock value.
std::string pendingName(const std::filesystem::path& target)
{
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t number = ++counter;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return target.native() + ".pending-" + std::to_string(nanoseconds) + "-" + std::to_string(number);
}

}  // namespace

// Refuses a double separator at the start, empty or overlong text and control bytes, then looks at
// each existing component from the root down. For /srv/data/a.json it inspects /srv, /srv/data and
// the file itself, using lstat so that a link is seen and not followed.
bool checkLocalPath(const std::filesystem::path& path, std::string& error)
{
    error.clear();
    const std::string& text = path.native();
    if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        error = notLocalMessage;
        return false;
    }
    if (text.empty() || text.size() > maxPathBytes) {
        error = notLocalMessage;
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            error = notLocalMessage;
            return false;
        }
    }
    try {
        const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
        std::filesystem::path partial = absolute.root_path();
        for (const std::filesystem::path& component : absolute.relative_path()) {
            // A trailing separator yields an empty last component, which names nothing to inspect.
            if (component.empty()) {
                continue;
            }
            partial /= component;
            struct stat info {};
            if (::lstat(partial.c_str(), &info) != 0) {
                if (errno == ENOENT) {
                    return true;  // nothing below a missing component can be a link yet
                }
                error = "Could not inspect local path: " + systemMessage(errno);
                return false;
            }
            if (S_ISLNK(info.st_mode)) {
                error = "Linked files/directories cannot be used for server management.";
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view contents, std::string& error)
{
    if (!checkLocalPath(target, error)) {
        return false;
    }
    std::filesystem::path absolute;
    try {
        absolute = std::filesystem::absolute(target).lexically_normal();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const std::filesystem::path directory = absolute.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    struct stat info {};
    // Only an absent target or a regular file may be replaced; a directory or device in its place
    // stops the write before a pending file exists.
    if (::lstat(absolute.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = "Server file is not a regular file.";
            return false;
        }
    } else if (errno != ENOENT) {
        error = systemMessage(errno);
        return false;
    }

    const std::string pending = pendingName(absolute);
    // O_EXCL makes the open fail if the name is taken, so an existing file is never truncated or
    // reused.
    const int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Could not write server file.";
        return false;
    }
    bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    // Close stands first so that it runs even when the write or sync failed; its own failure also
    // counts.
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(pending.c_str());
        error = "Could not write server file.";
        return false;
    }
    if (::rename(pending.c_str(), absolute.c_str()) != 0) {
        // The message is taken before unlink, which may change errno.
        error = systemMessage(errno);
        ::unlink(pending.c_str());
        return false;
    }
    // The new contents are in place; a failed directory sync means they may not
    // survive a crash, which the caller must hear about.
    return syncDirectory(directory, error);
}

struct ServerLock::Impl {
    int fd = -1;
};

ServerLock::ServerLock() : impl(std::make_unique<Impl>()) {}

ServerLock::~ServerLock()
{
    release();
}

// Returns false at once if this object already holds the lock or if another holder has it; it
// never waits. Only success stores the descriptor, so a failed call leaves the object unheld.
bool ServerLock::acquire(const std::filesystem::path& directory)
{
    if (impl->fd >= 0) {
        return false;
    }
    const std::filesystem::path lockPath = directory / serverLockFileName;
    std::string error;
    if (!checkLocalPath(lockPath, error)) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        return false;
    }
    // Close-on-exec: a server or helper started by the holder must not keep the lock.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // The type is checked on the opened descriptor, so it concerns the very file being locked. The
    // lock belongs to this opening of the file, so a second ServerLock in the same process is
    // refused too.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    impl->fd = fd;
    return true;
}

// May be called when nothing is held, as the destructor does after an earlier release. The lock
// file stays on disk.
void ServerLock::release()
{
    if (impl->fd >= 0) {
        ::flock(impl->fd, LOCK_UN);
        ::close(impl->fd);
        impl->fd = -1;
    }
}

bool ServerLock::isHeld() const
{
    return impl->fd >= 0;
}

}  // namespace korvale::net
