#include "save/upgrade_backups.h"

#include "save/save_files.h"
#include "world/game_version.h"

#include <locale>
#include <string>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

// A save of an older revision is converted only in memory when it is read, so before a
// newer save lands beside it (and before the autosave rotation may remove it) a copy is
// made and verified byte for byte. Saving the same world again finds the copies in place
// and rewrites nothing. A save that cannot be read is no recovery point and is passed
// over.

namespace korvale {

namespace {

enum class SaveClass { Older, Current, Other };

struct Classified {
    SaveClass kind = SaveClass::Other;
    const char* folder = "backup-before-0.4.21";
};

// The folder for saves this program's own version writes.
const char* currentBackupFolder()
{
    static const std::string folder = "backup-before-" + std::string(gameVersion);
    return folder.c_str();
}

// True when the text starts "KORVALE_SAVE <revision>" and a line end directly follows.
bool hasHeader(std::string_view text, int revision)
{
    constexpr std::string_view word = "KORVALE_SAVE ";
    if (text.substr(0, word.size()) != word) {
        return false;
    }
    const std::string number = std::to_string(revision);
    std::string_view rest = text.substr(word.size());
    if (rest.substr(0, number.size()) != number) {
        return false;
    }
    rest.remove_prefix(number.size());
    return rest.substr(0, 1) == "\n" || rest.substr(0, 2) == "\r\n";
}

Classified classify(std::string_view text)
{
    if (hasHeader(text, 1) || hasHeader(text, 2) || hasHeader(text, 3)) {
        return {SaveClass::Older, "backup-before-0.4.0"};
    }
    if (hasHeader(text, 4)) {
        return {SaveClass::Older, "backup-before-0.4.2"};
    }
    if (hasHeader(text, 5)) {
        return {SaveClass::Older, "backup-before-0.4.3"};
    }
    if (hasHeader(text, 6) && text.find("\ncharacter ") == std::string_view::npos) {
        return {SaveClass::Older, "backup-before-0.4.13"};
    }
    if (hasHeader(text, 7)) {
        return {SaveClass::Older, "backup-before-0.5.0"};
    }
    for (int revision = 8; revision <= 23; ++revision) {
        if (hasHeader(text, revision)) {
            return {SaveClass::Current, currentBackupFolder()};
        }
    }
    return {};
}

bool isLink(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::symlink;
}

bool isPresent(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    return type != std::filesystem::file_type::none && type != std::filesystem::file_type::not_found;
}

const char* const unsafeFolder = "Upgrade backup directory is unsafe; original saves are untouched.";
const char* const unsafeDestination = "Upgrade backup destination is unsafe.";
const char* const verificationFailed = "Upgrade backup verification failed; no upgraded save was written or rotated.";

// Makes a backup folder below the world directory; false with the sentence in failure.
bool makeBackupFolder(const std::filesystem::path& folder, const std::filesystem::path& worldDirectory,
                      std::string& failure)
{
    if (isLink(folder) || !isStrictlyInside(folder, worldDirectory)) {
        failure = unsafeFolder;
        return false;
    }
    if (const std::error_code ec = createPrivateDirectories(folder)) {
        failure = "Cannot create upgrade backup: " + ec.message();
        return false;
    }
    return true;
}

// The world directory, open for the pass: every save file is listed and read through it.
struct OpenDirectory {
    int fd = -1;
    explicit OpenDirectory(const std::filesystem::path& path)
        : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenDirectory()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
};

}  // namespace

bool createUpgradeBackups(const std::filesystem::path& worldDirectory, bool force, std::string& failure)
{
    const OpenDirectory directory(worldDirectory);
    if (directory.fd < 0) {
        return true;  // no directory to read: no save file in it
    }
    std::string text;
    std::string copy;
    for (const std::string& name : listSaveFileNamesAt(directory.fd, false)) {
        // An empty or unreadable save (a crash or a full disk can leave one) holds no
        // World to lose and cannot be loaded, so it needs no copy; it stays as it is
        // and must not stop every later save of the world.
        std::string readFailure;
        if (!readFileBoundedAt(directory.fd, name, text, readFailure)) {
            continue;
        }
        const Classified found = classify(text);
        if (found.kind != SaveClass::Older && !force) {
            continue;
        }
        const std::filesystem::path folder = worldDirectory / found.folder;
        if (!makeBackupFolder(folder, worldDirectory, failure)) {
            return false;
        }
        std::filesystem::path destination = folder / name;
        if (isLink(destination)) {
            failure = unsafeDestination;
            return false;
        }
        if (found.kind == SaveClass::Current && isPresent(destination)) {
            std::string ignored;
            if (!readFileBounded(destination, copy, ignored)) {
                failure = verificationFailed;
                return false;
            }
            if (copy == text) {
                continue;  // an identical backup is already in place
            }
            std::istringstream header(text);
            header.imbue(std::locale::classic());
            std::string word;
            int revision = 0;
            if (!(header >> word >> revision) || word != "KORVALE_SAVE" || revision < 1 || revision > 23) {
                failure = "Upgrade source format is invalid; original saves are untouched.";
                return false;
            }
            const std::filesystem::path sourceFolder = folder / ("source-format-" + std::to_string(revision));
            if (!makeBackupFolder(sourceFolder, worldDirectory, failure)) {
                return false;
            }
            destination = sourceFolder / name;
            if (isLink(destination)) {
                failure = unsafeDestination;
                return false;
            }
        }
        if (!isPresent(destination)) {
            std::string writeFailure;
            if (!atomicWriteFile(destination, text, writeFailure, false)) {
                failure = "Upgrade backup failed: " + writeFailure;
                return false;
            }
        }
        std::string ignored;
        if (!readFileBounded(destination, copy, ignored) || copy != text) {
            failure = verificationFailed;
            return false;
        }
    }
    return true;
}

}  // namespace korvale
