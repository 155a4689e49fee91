#include "save/save_files.h"

#include "save/durable_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every file of the save root is written whole through a temporary sibling whose name
// never ends in ".sav", so no reader ever lists a half-written save. A new save is
// committed with a link, which never replaces a name: two savers racing for one name
// cannot overwrite each other, the loser fails.

namespace korvale {

namespace {

std::atomic<std::uint32_t> stampCounter{0};

// Path components with the empty one a trailing separator leaves removed.
std::vector<std::filesystem::path> componentsOf(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : path) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// The text after the first '_' of a save file's stem, or the whole stem.
std::string_view saveKey(const std::string& fileName)
{
    std::string_view stem(fileName);
    stem.remove_suffix(4);  // ".sav"
    const std::size_t underscore = stem.find('_');
    return underscore == std::string_view::npos ? stem : stem.substr(underscore + 1);
}

// Reads size bytes of fd into contents, which takes that size; false when fewer came, as
// from a file that shrank. A file that grew is read only up to size.
bool readExactly(int fd, std::size_t size, std::string& contents)
{
    contents.resize(size);
    return readUpTo(fd, contents.data(), size) == size;
}

}  // namespace

std::string utcSaveStamp()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    std::int64_t seconds = micros / 1000000;
    std::int64_t fraction = micros % 1000000;
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    const std::time_t wholeSeconds = static_cast<std::time_t>(seconds);
    std::tm utc {};
    ::gmtime_r(&wholeSeconds, &utc);
    char date[32];
    const std::size_t length = std::strftime(date, sizeof date, "%Y%m%dT%H%M%S", &utc);
    const std::uint32_t number = stampCounter.fetch_add(1);
    char tail[32];
    std::snprintf(tail, sizeof tail, "%03d_%08u", static_cast<int>((fraction / 1000) % 1000),
                  static_cast<unsigned>(number));
    return std::string(date, length) + tail;
}

bool isValidPlaythroughId(std::string_view id)
{
    if (id.empty() || id.size() > maxPlaythroughIdBytes || id == "." || id == "..") {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    });
}

std::vector<std::string> listSaveFileNamesAt(int directoryFd, bool autosavesOnly)
{
    std::vector<std::string> found;
    // The stream owns a copy of the descriptor, so closing it leaves the caller's open.
    const int own = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return found;
    }
    DIR* const stream = ::fdopendir(own);
    if (stream == nullptr) {
        ::close(own);
        return found;
    }
    ::rewinddir(stream);  // the copy shares its position with the caller's descriptor
    for (;;) {
        const dirent* const entry = ::readdir(stream);
        if (entry == nullptr) {
            break;  // the end, or a failure: what was gathered so far stands
        }
        const std::string_view name(entry->d_name);
        if (!name.ends_with(".sav")) {
            continue;
        }
        if (!name.starts_with("auto_") && (autosavesOnly || !name.starts_with("manual_"))) {
            continue;
        }
        // The entry's own type where the directory gives it; a link is never followed.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular = ::fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(info.st_mode);
        }
        if (regular) {
            found.emplace_back(name);
        }
    }
    ::closedir(stream);
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return saveKey(a) > saveKey(b); });
    return found;
}

std::vector<std::filesystem::path> listSaveFiles(const std::filesystem::path& directory, bool autosavesOnly)
{
    std::vector<std::filesystem::path> found;
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0) {
        return found;
    }
    std::vector<std::string> names = listSaveFileNamesAt(directoryFd, autosavesOnly);
    ::close(directoryFd);
    found.reserve(names.size());
    for (const std::string& name : names) {
        found.push_back(directory / name);
    }
    return found;
}

bool isStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& base)
{
    std::error_code ec;
    const std::filesystem::path realBase = std::filesystem::weakly_canonical(base, ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path realPath = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        return false;
    }
    const std::vector<std::filesystem::path> baseParts = componentsOf(realBase);
    const std::vector<std::filesystem::path> pathParts = componentsOf(realPath);
    if (pathParts.size() <= baseParts.size()) {
        return false;
    }
    return std::equal(baseParts.begin(), baseParts.end(), pathParts.begin());
}

std::error_code createPrivateDirectories(const std::filesystem::path& directory)
{
    if (directory.empty()) {
        return {};
    }
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
    }
    if (errno != ENOENT) {
        return std::error_code(errno, std::system_category());
    }
    const std::filesystem::path parent = directory.parent_path();
    if (!parent.empty() && parent != directory) {
        if (const std::error_code ec = createPrivateDirectories(parent)) {
            return ec;
        }
    }
    if (::mkdir(directory.c_str(), 0700) != 0) {
        const int error = errno;
        // Made by someone else meanwhile: fine while it is a directory.
        if (error == EEXIST && ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return {};
        }
        return std::error_code(error, std::system_category());
    }
    return {};
}

bool atomicWriteFile(const std::filesystem::path& target, std::string_view contents, std::string& failure,
                     bool replaceExisting)
{
    const std::filesystem::path directory = target.parent_path();
    const std::filesystem::path temporary =
        directory / (target.filename().string() + ".tmp_" + utcSaveStamp());
    if (const std::error_code ec = createPrivateDirectories(directory)) {
        failure = "Cannot create save directory: " + ec.message();
        return false;
    }
    const DurableWriteResult written = writeFileDurably(
        temporary, target, contents, replaceExisting ? CommitMode::Replace : CommitMode::NoReplace);
    switch (written.step) {
    case DurableWriteStep::Committed:
        return true;  // a directory that could not be flushed still holds the new name
    case DurableWriteStep::Open:
    case DurableWriteStep::Vanished:
        failure = "Cannot open temporary save file.";
        return false;
    case DurableWriteStep::Write:
        failure = "Could not complete save write.";
        return false;
    case DurableWriteStep::Commit:
        break;
    }
    if (!replaceExisting) {
        failure = "Could not commit a new save without replacing an existing file.";
        return false;
    }
    if (written.pendingRemovalError != 0) {
        throw std::filesystem::filesystem_error(
            "cannot remove temporary save file", temporary,
            std::error_code(written.pendingRemovalError, std::system_category()));
    }
    failure = "Could not commit save. Previous file was preserved.";
    return false;
}

namespace {

// Reads size bytes of the save open as fd into contents and closes it.
bool readOpenedSave(int fd, std::size_t size, std::string& contents, std::string& failure)
{
    const bool whole = readExactly(fd, size, contents);
    ::close(fd);
    if (!whole) {
        failure = "Save file could not be read completely.";
    }
    return whole;
}

}  // namespace

bool readFileBounded(const std::filesystem::path& path, std::string& contents, std::string& failure)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < 1 || size > maxSaveFileBytes) {
        failure = "Save is missing, empty, or too large.";
        return false;
    }
    // Non-blocking, so a name swapped for a pipe since the size was taken cannot stall us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        failure = "Cannot read save file.";
        return false;
    }
    return readOpenedSave(fd, static_cast<std::size_t>(size), contents, failure);
}

bool readFileBoundedAt(int directoryFd, const std::string& name, std::string& contents, std::string& failure)
{
    // One open and one status call on the file itself; a pipe under the name cannot stall us.
    const int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        // Worded as the read by path would word it; a link read through is "Cannot read".
        const bool present = ::fstatat(directoryFd, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
                             info.st_size >= 1 && static_cast<std::uintmax_t>(info.st_size) <= maxSaveFileBytes;
        failure = present ? "Cannot read save file." : "Save is missing, empty, or too large.";
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 1 ||
        static_cast<std::uintmax_t>(info.st_size) > maxSaveFileBytes) {
        ::close(fd);
        failure = "Save is missing, empty, or too large.";
        return false;
    }
    return readOpenedSave(fd, static_cast<std::size_t>(info.st_size), contents, failure);
}

}  // namespace korvale
