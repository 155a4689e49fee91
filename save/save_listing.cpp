#include "save/save_store.h"

#include "save/durable_file.h"
#include "save/save_files.h"
#include "world/world.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The list is built from the disk alone on every call and shows only saves that load.
// A world's name.txt is opened without following links and only when it is a regular
// file, and at most 81 bytes of it are read: a link to a pipe or a device, or a huge
// file, must not stall or exhaust the client while it starts.

namespace korvale {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t maxDisplayNameBytes = 80;

// The first line of name.txt cut to 80 bytes; empty when there is none to show.
std::string readDisplayName(const fs::path& directory)
{
    const fs::path path = directory / "name.txt";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    char buffer[maxDisplayNameBytes + 1];
    const std::size_t done = readUpTo(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string line(buffer, done);
    line = line.substr(0, line.find('\n'));
    return line.substr(0, maxDisplayNameBytes);
}

// "2025-01-02 03:04:05 UTC" from a key such as 20250102T030405678_00000007; a key of
// 14 bytes or fewer is shown as it is.
std::string stampTextOf(const std::string& key)
{
    if (key.size() <= 14) {
        return key;
    }
    return key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + key.substr(6, 2) + " " + key.substr(9, 2) + ":" +
           key.substr(11, 2) + ":" + key.substr(13, 2) + " UTC";
}

SaveEntry entryFor(const fs::path& path, const World& loaded)
{
    const std::string name = path.filename().string();
    const std::string stem = name.substr(0, name.size() - 4);  // listed files end in ".sav"
    const std::size_t underscore = stem.find('_');
    const std::string key = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    SaveEntry entry;
    entry.path = path.string();
    entry.isAutosave = stem.rfind("auto_", 0) == 0;
    entry.stampText = stampTextOf(key);
    entry.label = (entry.isAutosave ? "Autosave - " : "Manual - ") + entry.stampText;
    entry.playSeconds = loaded.elapsedSeconds;
    return entry;
}

}  // namespace

std::vector<PlaythroughEntry> SaveStore::listPlaythroughs() const
{
    std::vector<PlaythroughEntry> list;
    try {
        std::error_code ec;
        fs::directory_iterator it(root, ec);
        if (ec) {
            return list;
        }
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) {
                break;  // what was gathered so far is listed
            }
            std::error_code entryError;
            if (it->status(entryError).type() != fs::file_type::directory || entryError ||
                it->symlink_status(entryError).type() == fs::file_type::symlink || entryError) {
                continue;
            }
            const std::string id = it->path().filename().string();
            if (!isValidPlaythroughId(id) || !isStrictlyInside(it->path(), root)) {
                continue;
            }
            PlaythroughEntry entry;
            entry.id = id;
            entry.name = readDisplayName(it->path());
            if (entry.name.empty()) {
                entry.name = id;
            }
            for (const fs::path& save : listSaveFiles(it->path(), false)) {
                World loaded;
                std::string failure;
                if (load(save, loaded, failure)) {
                    entry.saves.push_back(entryFor(save, loaded));
                }
            }
            list.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        return list;  // what was completed, unsorted
    }
    std::sort(list.begin(), list.end(),
              [](const PlaythroughEntry& a, const PlaythroughEntry& b) { return a.id > b.id; });
    return list;
}

}  // namespace korvale
