#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvale {

// Largest file readFileBounded accepts, in bytes.
constexpr std::uintmax_t maxSaveFileBytes = 16u * 1024u * 1024u;
// Longest playthrough identifier, in bytes.
constexpr std::size_t maxPlaythroughIdBytes = 80;

// UTC date and time to the millisecond, '_' and a process-wide counter of at least
// eight digits, as in 20250102T030405678_00000042. Two stamps of one process differ.
std::string utcSaveStamp();

// 1 to 80 bytes of ASCII letters, digits, '_' and '-'; never "." or "..".
bool isValidPlaythroughId(std::string_view id);

// The "auto_" (and, unless autosavesOnly, "manual_") ".sav" regular files directly in
// a world directory, newest first by the text after the first '_' of the stem. Links,
// folders and other names are left out; a missing directory gives none.
std::vector<std::filesystem::path> listSaveFiles(const std::filesystem::path& directory, bool autosavesOnly);
// The file names listSaveFiles picks, in its order, from the directory open as
// directoryFd (which stays open and the caller's).
std::vector<std::string> listSaveFileNamesAt(int directoryFd, bool autosavesOnly);

// True when path lies strictly below base once links, "." and ".." of the existing
// leading parts are resolved; a path equal to base is not inside it.
bool isStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& base);

// Writes contents to target through an owner-only temporary sibling, flushed before it
// takes the target's name. With replaceExisting false an existing target makes it fail.
// False with one sentence in failure (not cleared on success); the target is then
// untouched. Throws when a temporary file cannot be removed after a failed rename.
bool atomicWriteFile(const std::filesystem::path& target, std::string_view contents, std::string& failure,
                     bool replaceExisting);

// Reads a whole file of 1 byte to 16 MiB into contents. False with one sentence in
// failure (not cleared on success).
bool readFileBounded(const std::filesystem::path& path, std::string& contents, std::string& failure);
// readFileBounded of the file name in the directory open as directoryFd, with its bounds
// and sentences, except that a symbolic link under the name is never followed: that
// gives "Cannot read save file." where its target could be read.
bool readFileBoundedAt(int directoryFd, const std::string& name, std::string& contents, std::string& failure);

// Creates a directory and its missing parents, each new one owner-only (0700).
// An existing directory is no error.
std::error_code createPrivateDirectories(const std::filesystem::path& directory);

}  // namespace korvale
