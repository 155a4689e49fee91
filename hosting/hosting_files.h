#pragma once
// File services every hosting operation uses. The helpers that can refuse raise a
// std::runtime_error carrying the sentence to show; the operations catch it and return
// false with its text.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvale {

namespace net {
class ServerLock;
}

// Raises "Linked or special paths are not supported: <prefix>" when an existing prefix
// of the absolute, normal form of path is a link (dangling or not), a special file or
// cannot be queried. Missing tails pass: they can be created later.
void requireSafePath(const std::filesystem::path& path);

// One status query without following links: a directory when wantDirectory, else a
// regular file. Raises "Not a regular directory: <path>" or "Not a regular file: <path>",
// the path exactly as given.
void requireRegularEntry(const std::filesystem::path& path, bool wantDirectory);
// The same test; never raises.
bool isRegularEntry(const std::filesystem::path& path, bool wantDirectory);
// A regular file or a directory, the path not followed; never raises. A profile whose
// server.cfg is either is listed, as needing attention when it does not load.
bool isFileOrDirectory(const std::filesystem::path& path);

// "<microseconds since 1970, hex>-<64 random bits from the kernel's source, hex>": at
// most 33 characters of the profile identifier alphabet. Unique, not secret. Raises
// when the random source cannot be read.
std::string makeUniqueSuffix();

// Replaces target whole through a pending sibling created exclusively with mode 0600
// and never through a link, synced before the rename, the directory synced after; a
// failed write removes its pending file. The parent directory is not created. Raises
// "Could not write <target>" or the system's reason for a failed rename.
void writeManagedFile(const std::filesystem::path& target, std::string_view content);

// The whole file when the path, not followed, is a regular file of at most limit bytes;
// empty text otherwise (missing, larger, a link, a pipe). Never raises.
std::string readSmallFile(const std::filesystem::path& path, std::size_t limit);

// The save code's createPrivateDirectories (missing folders made 0700, what exists left
// as it is), raising "Could not create <path>" with the system's reason.
void makePrivateDirectories(const std::filesystem::path& directory);

// Creates the folder (0700) when missing, then takes its server.lock. False when the
// folder cannot be made or the lock is refused or held by anyone else. Never raises.
bool acquirePrivateLock(net::ServerLock& lock, const std::filesystem::path& directory);

// Absolute (against the working directory) and lexically normal.
std::filesystem::path normalPath(const std::filesystem::path& path);

}  // namespace korvale
