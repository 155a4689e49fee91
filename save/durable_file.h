#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace korvale {

// How a finished pending file takes the target's name.
enum class CommitMode {
    Replace,    // rename over the target; an existing file is replaced atomically
    NoReplace,  // hard link; fails when the target name exists, so nothing is ever replaced
};

// Where a durable write stopped.
enum class DurableWriteStep {
    Committed,   // the contents are under the target's name
    Open,        // the pending file could not be created exclusively; nothing was made
    Vanished,    // someone removed the new pending file before it was locked; retry under a new name
    Write,       // a write, or the file's flush, failed; the pending file was removed
    Commit,      // the rename or the link failed; the target is untouched
};

struct DurableWriteResult {
    DurableWriteStep step = DurableWriteStep::Committed;
    int error = 0;                // errno of the failing call; 0 when committed
    int pendingRemovalError = 0;  // errno of removing the pending file after a failed rename; 0 = removed
    int directorySyncError = 0;   // errno of flushing the target's directory after a commit; 0 = flushed
};

// Writes all of contents to fd, going on after interrupted and short writes. False with
// the errno of the failing call (EIO when nothing could be written) in error.
bool writeAll(int fd, std::string_view contents, int& error);

// Flushes the directory's entries to disk; 0, or the errno of the failing call.
int syncDirectory(const std::filesystem::path& directory);

// Reads from fd into buffer until size bytes, the end of the file or an error, going on
// after interrupted and short reads; the number of bytes read.
std::size_t readUpTo(int fd, char* buffer, std::size_t size);

// Writes contents to a new file at pending (a sibling of target), created exclusively
// with mode 0600 from its first byte and never through a link, flushes it to disk, then
// gives it the target's name and flushes the target's directory, so a crash at any point
// leaves the old target or the new one whole. The pending file is held under an exclusive
// flock from creation until after the commit, so a cleaner of stale pending files that
// takes only unlocked ones never removes a live write. The caller picks the pending name,
// makes sure the directory exists and words the failure.
DurableWriteResult writeFileDurably(const std::filesystem::path& pending, const std::filesystem::path& target,
                                    std::string_view contents, CommitMode mode);

}  // namespace korvale
