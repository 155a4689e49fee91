#include "hosting/hosting_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/managed_server.h"
#include "net/protocol/random_source.h"
#include "net/protocol/server_files.h"
#include "save/durable_file.h"
#include "save/save_files.h"

// Every path of server management is checked prefix by prefix without following links,
// so neither a link to a real folder nor a dangling one can redirect a write. Files the
// manager writes may hold the join password or tokens: they are created 0600 from their
// first byte, synced, and renamed into place; folders are made 0700.

namespace korvale {

namespace fs = std::filesystem;

namespace {

std::string hex(std::uint64_t value)
{
    char buffer[17];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
}

}  // namespace

bool isValidServerId(std::string_view id)
{
    if (id.empty() || id.size() > 64) {
        return false;
    }
    for (const char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                        c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

fs::path normalPath(const fs::path& path)
{
    return fs::absolute(path).lexically_normal();
}

void requireSafePath(const fs::path& path)
{
    const fs::path absolute = normalPath(path);
    fs::path prefix = absolute.root_path();
    auto check = [](const fs::path& candidate) {
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                return;  // nothing there yet
            }
            throw std::runtime_error("Linked or special paths are not supported: " + candidate.string());
        }
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
            throw std::runtime_error("Linked or special paths are not supported: " + candidate.string());
        }
    };
    check(prefix);
    for (const fs::path& element : absolute.relative_path()) {
        if (element.empty()) {
            continue;
        }
        prefix /= element;
        check(prefix);
    }
}

bool isRegularEntry(const fs::path& path, bool wantDirectory)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return wantDirectory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

bool isFileOrDirectory(const fs::path& path)
{
    return isRegularEntry(path, false) || isRegularEntry(path, true);
}

void requireRegularEntry(const fs::path& path, bool wantDirectory)
{
    if (!isRegularEntry(path, wantDirectory)) {
        throw std::runtime_error(std::string("Not a regular ") + (wantDirectory ? "directory: " : "file: ") +
                                 path.string());
    }
}

std::string makeUniqueSuffix()
{
    std::uint64_t random = 0;
    net::fillRandomBytes(&random, sizeof random);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return hex(static_cast<std::uint64_t>(microseconds)) + "-" + hex(random);
}

void writeManagedFile(const fs::path& target, std::string_view content)
{
    requireSafePath(target);
    const fs::path absolute = normalPath(target);
    const std::string failure = "Could not write " + target.string();
    // A pending name taken away in the moment before it was locked is retried under a
    // new name; four tries are far more than a live race can cost.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const fs::path pending = absolute.parent_path() / (absolute.filename().native() + ".pending-" +
                                                            makeUniqueSuffix());
        const DurableWriteResult written = writeFileDurably(pending, absolute, content, CommitMode::Replace);
        switch (written.step) {
        case DurableWriteStep::Committed:
            if (written.directorySyncError != 0) {
                throw std::system_error(written.directorySyncError, std::generic_category(), failure);
            }
            return;
        case DurableWriteStep::Vanished:
            continue;
        case DurableWriteStep::Open:
        case DurableWriteStep::Write:
            throw std::runtime_error(failure);
        case DurableWriteStep::Commit:
            throw std::system_error(written.error, std::generic_category(), failure);
        }
    }
    throw std::runtime_error(failure);
}

std::string readSmallFile(const fs::path& path, std::size_t limit)
{
    // Non-blocking so that a pipe planted under the name cannot stall the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit) {
        // Sized by the file, not the limit, so that a generous limit costs nothing; a
        // file that grew since fstat is read on, up to one byte more than allowed. The
        // first read takes at least a page: files under /proc report size 0 and some
        // answer only the first read.
        std::size_t want = std::min(limit + 1, std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, 65536));
        std::size_t got = 0;
        while (true) {
            text.resize(want);
            const std::size_t read = readUpTo(fd, text.data() + got, want - got);
            got += read;
            if (got < want || got > limit) {
                break;
            }
            want = std::min(limit + 1, want * 2);
        }
        text.resize(got);
        if (text.size() > limit) {
            text.clear();
        }
    }
    ::close(fd);
    return text;
}

void makePrivateDirectories(const fs::path& directory)
{
    if (const std::error_code ec = createPrivateDirectories(normalPath(directory))) {
        throw std::system_error(ec, "Could not create " + directory.string());
    }
}

bool acquirePrivateLock(net::ServerLock& lock, const fs::path& directory)
{
    try {
        requireSafePath(directory);
        makePrivateDirectories(directory);
    } catch (const std::exception&) {
        return false;
    }
    return lock.acquire(directory);
}

}  // namespace korvale
