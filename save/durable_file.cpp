#include "save/durable_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Shared by the save files of the client and the server's own files. The pending file
// is flushed before it takes the target's name and the directory after, so the name
// never points at a file whose bytes are not yet on disk.

namespace korvale {

namespace {

bool lockExclusively(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}


}  // namespace

bool writeAll(int fd, std::string_view contents, int& error)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t r = ::write(fd, contents.data() + done, contents.size() - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            error = r < 0 ? errno : EIO;
            return false;
        }
    }
    return true;
}

int syncDirectory(const std::filesystem::path& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

std::size_t readUpTo(int fd, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t r = ::read(fd, buffer + done, size - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (!(r < 0 && errno == EINTR)) {
            break;
        }
    }
    return done;
}

DurableWriteResult writeFileDurably(const std::filesystem::path& pending, const std::filesystem::path& target,
                                    std::string_view contents, CommitMode mode)
{
    DurableWriteResult result;
    const int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.step = DurableWriteStep::Open;
        result.error = errno;
        return result;
    }
    struct stat own {};
    if (!lockExclusively(fd) || ::fstat(fd, &own) != 0) {
        result.step = DurableWriteStep::Write;
        result.error = errno;
        ::unlink(pending.c_str());
        ::close(fd);
        return result;
    }
    if (own.st_nlink == 0) {
        // Taken for a dead writer's file in the moment before we locked it.
        ::close(fd);
        result.step = DurableWriteStep::Vanished;
        result.error = ENOENT;
        return result;
    }
    int error = 0;
    if (!writeAll(fd, contents, error) || ::fsync(fd) != 0) {
        result.step = DurableWriteStep::Write;
        result.error = error != 0 ? error : errno;
        ::unlink(pending.c_str());
        ::close(fd);
        return result;
    }
    if (mode == CommitMode::Replace) {
        if (::rename(pending.c_str(), target.c_str()) != 0) {
            result.step = DurableWriteStep::Commit;
            result.error = errno;
            if (::unlink(pending.c_str()) != 0 && errno != ENOENT) {
                result.pendingRemovalError = errno;
            }
            ::close(fd);
            return result;
        }
    } else {
        // A link never replaces a name; the pending name goes either way.
        const bool linked = ::link(pending.c_str(), target.c_str()) == 0;
        const int linkError = errno;
        ::unlink(pending.c_str());
        if (!linked) {
            result.step = DurableWriteStep::Commit;
            result.error = linkError;
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    const std::filesystem::path directory = target.parent_path();
    result.directorySyncError = syncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
    return result;
}

}  // namespace korvale
