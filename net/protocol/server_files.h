#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvale::net {

// True when the path may be used for server management: not a network share
// (two leading separators), no control bytes, at most 32,767 bytes, and no
// symbolic link on the way. False with one sentence in error (cleared first).
bool checkLocalPath(const std::filesystem::path& path, std::string& error);

// Replaces a small server file so that readers see the old or the new contents
// whole: a pending sibling created owner-only (0600), written, synced, renamed
// over the target, then the directory synced. Missing directories are created.
// False with one sentence in error; the old target is then untouched and no
// pending file is left behind, except when only the final directory sync fails:
// the new contents are then in place but may not survive a crash. Pending siblings
// of the same target left by a writer that died are removed first (only our own
// regular files that no live writer holds; links and other names are left alone).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view contents, std::string& error);

// Removes the pending siblings of directory/target that writeFileAtomically left when
// its writer died, as it does itself before writing (only our own regular files that
// no live writer holds). A missing directory is nothing to do.
void removeStalePendingFiles(const std::filesystem::path& directory, std::string_view target);

// Name of the lock file inside a locked directory.
constexpr std::string_view serverLockFileName = "server.lock";

// An exclusive, non-blocking advisory lock on "server.lock" in a directory. The
// system drops it when the process ends, so a crashed holder never leaves it behind.
class ServerLock {
public:
    ServerLock();
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    // Creates the directory and the lock file (0600) when missing. False when this
    // handle already holds a lock (which it keeps), the path is refused, the lock
    // file is a link or not a regular file, or anyone else holds the lock. Once held,
    // stale pending files of the files a server writes there (status, readiness,
    // dashboard, acknowledgements, identity) are removed as writeFileAtomically does.
    bool acquire(const std::filesystem::path& directory);
    // The handle stays usable; the lock file stays on disk.
    void release();
    bool isHeld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale::net
