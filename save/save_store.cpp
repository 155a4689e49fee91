/*
 * Creates, saves, loads and deletes worlds, each a directory under root holding a name.txt and its
 * save files. A save goes through validation, the upgrade backups and the text writer before a new
 * file is committed; a load proves the path, reads the file within its size limit and passes the
 * text to readWorldText. The operations work from root and the disk alone, clear failure on entry
 * and turn standard exceptions into a sentence in failure.
 */
#include "save/save_store.h"

#include "save/save_files.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "save/upgrade_backups.h"
#include "save/world_validator.h"
#include "world/world.h"

#include <cerrno>
#include <exception>
#include <system_error>

#include <sys/stat.h>

// Identifiers and paths come from the menus, so every operation proves first that what it
// touches lies exactly at root/identifier[/file] with no link on the way, and changes
// nothing when a test fails. Saves are only ever added as new files; the autosave
// rotation removes old ones only after the new one is committed.

namespace korvale {

namespace {

namespace fs = std::filesystem;

// The listing in save_listing.cpp also cuts names at 80 bytes, so the two limits belong together.
constexpr std::size_t maxNameBytes = 80;
constexpr int createAttempts = 10;
constexpr std::size_t keptAutosaves = 3;

bool isLink(const fs::path& path)
{
    // A path that is missing or cannot be examined gives false as well, so false does not prove
    // that anything exists there.
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::symlink;
}

bool sameLocation(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // Both sides are resolved first, so a root that is itself reached through a link still
    // compares equal.
    const fs::path realA = fs::weakly_canonical(a, ec);
    if (ec) {
        return false;
    }
    const fs::path realB = fs::weakly_canonical(b, ec);
    if (ec) {
        return false;
    }
    // A trailing separator on either side names the same directory.
    return realA.lexically_relative(realB) == fs::path(".");
}

// The containment tests load and deleteSnapshot share: the save lies at
// root/identifier/file, and neither it nor its directory is a link.
bool isSaveInsideWorld(const fs::path& root, const fs::path& savePath, bool requirePrefix)
{
    // isStrictlyInside resolves links, so a link leading to another place under root would pass
    // it; hence the separate link tests. It also accepts any depth: root/a/b/x.sav is refused only
    // by the last line, which wants the directory's parent to be root itself.
    const fs::path directory = savePath.parent_path();
    if (!isStrictlyInside(savePath, root) || isLink(savePath) || isLink(directory) ||
        savePath.extension() != ".sav") {
        return false;
    }
    // Deletion is limited to the prefixes that save gives its files, while load takes any name
    // ending in .sav.
    if (requirePrefix) {
        const std::string name = savePath.filename().string();
        if (name.rfind("manual_", 0) != 0 && name.rfind("auto_", 0) != 0) {
            return false;
        }
    }
    return isValidPlaythroughId(directory.filename().string()) && sameLocation(directory.parent_path(), root);
}

std::string cleanName(const std::string& name)
{
    std::string kept;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would be dropped as control
        // characters without this cast. Newlines do go, which keeps the name on the single line
        // the listing reads: "a", newline, "b" becomes "ab".
        const auto byte = static_cast<unsigned char>(c);
        if (kept.size() >= maxNameBytes) {
            break;
        }
        if (byte >= 0x20 && byte != 0x7F) {
            kept.push_back(c);
        }
    }
    return kept.empty() ? "Desert expedition" : kept;
}

}  // namespace

std::string SaveStore::createWorld(const std::string& name) const
{
    std::string ignored;
    return createWorld(name, ignored);
}

std::string SaveStore::createWorld(const std::string& name, std::string& failure) const
{
    failure.clear();
    try {
        if (const std::error_code ec = createPrivateDirectories(root)) {
            failure = ec.message();
            return {};
        }
        const std::string text = cleanName(name) + "\n";
        for (int attempt = 0; attempt < createAttempts; ++attempt) {
            std::string id = "world-" + utcSaveStamp();
            const fs::path directory = root / id;
            // mkdir both tests and claims the name in one step, so two callers can never both take
            // the same folder as new.
            if (::mkdir(directory.c_str(), 0700) != 0) {
                // Kept at once, because the calls below may change errno.
                const int error = errno;
                std::error_code ec;
                if (error == EEXIST && fs::is_directory(directory, ec)) {
                    continue;  // taken already: another stamp
                }
                failure = std::error_code(error, std::system_category()).message();
                return {};
            }
            if (atomicWriteFile(directory / "name.txt", text, failure, true)) {
                return id;
            }
            // A world without its name file is not left behind. The removal's own error is dropped
            // so that failure keeps the reason the write gave.
            std::error_code ignored;
            fs::remove_all(directory, ignored);
            return {};
        }
        failure = "Every new folder name is taken.";
        return {};
    } catch (const std::exception& e) {
        failure = e.what();
        return {};
    }
}

bool SaveStore::save(const std::string& id, const World& world, bool automatic, std::string& failure) const
{
    failure.clear();
    try {
        // Must come before id is joined to root: an absolute path would replace root and ".."
        // would climb out of it, and neither "/" nor "." is an allowed character.
        if (!isValidPlaythroughId(id)) {
            failure = "Invalid playthrough identifier.";
            return false;
        }
        if (!validateWorld(world, failure)) {
            return false;
        }
        const fs::path directory = root / id;
        std::error_code ec;
        // status follows links, so a linked directory passes the first test and needs isLink to
        // refuse it.
        if (fs::status(directory, ec).type() != fs::file_type::directory || !isStrictlyInside(directory, root) ||
            isLink(directory)) {
            failure = "Playthrough directory is missing or invalid.";
            return false;
        }
        // Runs before the new save is written, so a failure here leaves no new save behind.
        if (!createUpgradeBackups(directory, world.migratedOnLoad, failure)) {
            return false;
        }
        const fs::path target = directory / ((automatic ? "auto_" : "manual_") + utcSaveStamp() + ".sav");
        const std::string text = writeWorldText(world, failure);
        // Empty text is how the writer reports failure; the sentence is already in failure.
        if (text.empty()) {
            return false;
        }
        if (!atomicWriteFile(target, text, failure, false)) {
            return false;
        }
        if (automatic) {
            const std::vector<fs::path> autosaves = listSaveFiles(directory, true);
            // The list is newest first and includes the save just written, so indices 0 to 2 stay.
            // With five autosaves, 3 and 4 are removed; manual saves are not in this list.
            for (std::size_t i = keptAutosaves; i < autosaves.size(); ++i) {
                fs::remove(autosaves[i], ec);  // one already gone is no error
                if (ec) {
                    // The result is still true, since the new save is on disk. Callers must go by
                    // the return value and may find a warning in failure on success.
                    failure = "Save succeeded, but an old autosave could not be removed: " + ec.message();
                    break;
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        failure = std::string("Save failed: ") + e.what();
        return false;
    }
}

bool SaveStore::load(const fs::path& savePath, World& world, std::string& failure) const
{
    failure.clear();
    try {
        if (!isSaveInsideWorld(root, savePath, false)) {
            failure = "Save path is outside a valid playthrough.";
            return false;
        }
        std::string text;
        if (!readFileBounded(savePath, text, failure)) {
            return false;
        }
        return readWorldText(text, world, failure);
    } catch (const std::exception& e) {
        failure = std::string("Load failed: ") + e.what();
        return false;
    }
}

bool SaveStore::deleteSnapshot(const fs::path& savePath, std::string& failure) const
{
    failure.clear();
    try {
        std::error_code ec;
        if (!isSaveInsideWorld(root, savePath, true) || fs::status(savePath, ec).type() != fs::file_type::regular) {
            failure = "Snapshot is not inside a valid playthrough.";
            return false;
        }
        if (!fs::remove(savePath, ec)) {
            // remove gives false without an error when the file is already gone; an error is
            // filled in so that the message has a reason.
            if (!ec) {
                ec = std::make_error_code(std::errc::no_such_file_or_directory);
            }
            failure = "Snapshot could not be deleted: " + ec.message();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        failure = std::string("Snapshot deletion failed: ") + e.what();
        return false;
    }
}

bool SaveStore::deleteWorld(const std::string& id, std::string& failure) const
{
    failure.clear();
    try {
        if (!isValidPlaythroughId(id)) {
            failure = "Invalid world identifier.";
            return false;
        }
        // Resolving root first, which throws if it does not exist, lets the comparison below
        // demand that the canonical path equals this one exactly. It then differs only when the
        // last component is not a plain directory name.
        const fs::path directory = fs::canonical(root) / id;
        std::error_code ec;
        if (fs::status(directory, ec).type() != fs::file_type::directory || isLink(directory) ||
            fs::canonical(directory, ec) != directory) {
            failure = "World directory is missing or invalid.";
            return false;
        }
        // Throws on an unreadable folder; linked folders are not entered.
        for (fs::recursive_directory_iterator it(directory), end; it != end; ++it) {
            if (it->symlink_status().type() == fs::file_type::symlink || !isStrictlyInside(it->path(), directory)) {
                failure = "World contains linked or invalid files; nothing was deleted.";
                return false;
            }
        }
        fs::remove_all(directory, ec);
        // By the time this error is reported, part of the world may already be gone.
        if (ec) {
            failure = "World could not be fully deleted: " + ec.message();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        failure = std::string("World deletion failed: ") + e.what();
        return false;
    }
}

}  // namespace korvale
