#include "net/protocol/server_files.h"

#include "net/protocol/connection.h"
#include "save/durable_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Server files may hold secrets (the join password, session and character
// tokens), so every file written here is created owner-only from its first byte.
// The write itself is the durable write the save files use: the pending file is
// synced before the rename and the directory after it, so a crash at any point
// leaves the old or the new contents whole.
//
// A writer killed before its rename leaves its pending file behind, so stale pending
// siblings are removed before each write and when a directory is locked. A writer
// holds an exclusive flock on its pending file from creation until after the rename;
// the cleaner removes only a pending file whose flock it gets (no live writer), that
// is a regular file of ours, and that still sits under the name it opened. A writer
// whose new file was removed in the moment before it took its flock starts again.

namespace korvale::net {

namespace {

constexpr std::size_t maxPathBytes = 32767;
const char* const notLocalMessage = "Choose a local filesystem path.";

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

constexpr std::string_view pendingMarker = ".pending-";
constexpr int pendingAttempts = 4;

// Files the server writes atomically straight into a directory it locks: the control
// directory's status, readiness, dashboard and acknowledgement files.
constexpr std::string_view lockedDirectoryFiles[] = {
    "status.txt", "ready.txt", "dashboard.txt", "stop.done", "snapshot.done", "admin.done",
};
// The identity file of a world directory has pending files of its own form: 16 hex digits.
constexpr std::string_view identityFileName = "server-identity.txt";

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// True for "<target>.pending-<digits>-<digits>", the names writeFileAtomically uses.
bool isAtomicPendingName(std::string_view name, std::string_view target)
{
    if (name.size() <= target.size() + pendingMarker.size() || name.substr(0, target.size()) != target ||
        name.substr(target.size(), pendingMarker.size()) != pendingMarker) {
        return false;
    }
    const std::string_view rest = name.substr(target.size() + pendingMarker.size());
    const std::size_t dash = rest.find('-');
    return dash != std::string_view::npos && allDigits(rest.substr(0, dash)) && allDigits(rest.substr(dash + 1));
}

bool isIdentityPendingName(std::string_view name)
{
    const std::size_t prefix = identityFileName.size() + pendingMarker.size();
    return name.size() == prefix + 16 && name.substr(0, identityFileName.size()) == identityFileName &&
           name.substr(identityFileName.size(), pendingMarker.size()) == pendingMarker &&
           name.substr(prefix).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes one pending file left by a dead writer. Links, other kinds of file, files
// of other users and files a live writer holds are left alone.
void removeIfStale(int directoryFd, const char* name)
{
    struct stat named {};
    if (::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid()) {
        return;
    }
    const int fd = ::openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    struct stat again {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(directoryFd, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == opened.st_dev &&
        again.st_ino == opened.st_ino) {
        ::unlinkat(directoryFd, name, 0);
    }
    ::close(fd);
}

// Removes stale pending files in a directory whose names the predicate accepts.
template <typename Accept>
void removeStalePending(const std::filesystem::path& directory, Accept accept)
{
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directoryFd < 0) {
        return;
    }
    const int listFd = ::dup(directoryFd);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (listing == nullptr) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        ::close(directoryFd);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (accept(std::string_view(entry->d_name))) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    for (const std::string& name : candidates) {
        removeIfStale(directoryFd, name.c_str());
    }
    ::close(directoryFd);
}

std::string pendingName(const std::filesystem::path& target)
{
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t number = ++counter;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return target.native() + ".pending-" + std::to_string(nanoseconds) + "-" + std::to_string(number);
}

}  // namespace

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

void removeStalePendingFiles(const std::filesystem::path& directory, std::string_view target)
{
    removeStalePending(directory, [&](std::string_view name) { return isAtomicPendingName(name, target); });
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
    if (::lstat(absolute.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = "Server file is not a regular file.";
            return false;
        }
    } else if (errno != ENOENT) {
        error = systemMessage(errno);
        return false;
    }

    const std::string targetName = absolute.filename().native();
    removeStalePending(directory, [&](std::string_view name) { return isAtomicPendingName(name, targetName); });

    for (int attempt = 0; attempt < pendingAttempts; ++attempt) {
        const DurableWriteResult written =
            writeFileDurably(pendingName(absolute), absolute, contents, CommitMode::Replace);
        switch (written.step) {
        case DurableWriteStep::Vanished:
            continue;
        case DurableWriteStep::Open:
        case DurableWriteStep::Write:
            error = "Could not write server file.";
            return false;
        case DurableWriteStep::Commit:
            error = systemMessage(written.error);
            return false;
        case DurableWriteStep::Committed:
            // The new contents are in place; a failed directory sync means they may not
            // survive a crash, which the caller must hear about.
            if (written.directorySyncError != 0) {
                error = systemMessage(written.directorySyncError);
                return false;
            }
            return true;
        }
    }
    error = "Could not write server file.";
    return false;
}

struct ServerLock::Impl {
    int fd = -1;
};

ServerLock::ServerLock() : impl(std::make_unique<Impl>()) {}

ServerLock::~ServerLock()
{
    release();
}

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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    impl->fd = fd;
    // Nobody else writes here while we hold the lock, but a writer that died may have
    // left pending copies of files that can hold secrets.
    removeStalePending(directory, [](std::string_view name) {
        for (const std::string_view target : lockedDirectoryFiles) {
            if (isAtomicPendingName(name, target)) {
                return true;
            }
        }
        return isIdentityPendingName(name);
    });
    return true;
}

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
