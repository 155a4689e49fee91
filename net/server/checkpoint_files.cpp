/*
 * Saves and loads the dedicated server's world and player roster as one checkpoint file.
 * writeCheckpoint builds and validates the whole text in memory, keeps an upgrade backup if one is
 * due, writes a pending file, moves the old checkpoint to the previous name and then renames the
 * pending file into place. readCheckpoint goes the other way and falls back to the previous file.
 * Two further entry points create a checkpoint from a single-player world and copy the current one
 * aside before a settings change. The public functions report failures, exceptions included, as
 * false with a sentence in message.
 */
#include "net/server/checkpoint_files.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/protocol/connection.h"
#include "net/protocol/server_files.h"
#include "net/protocol/wire_messages.h"
#include "net/protocol/wire_text.h"
#include "save/durable_file.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "save/world_validator.h"
#include "world/game_version.h"
#include "world/world.h"

// A checkpoint is replaced only by renaming a complete, synced pending file over it, and
// the directory is synced after the rename, so a crash or power loss at any moment
// leaves checkpoint.kvs old or new and whole. The previous copy is itself replaced
// atomically before that rename, so it always holds a complete earlier checkpoint and
// is read when checkpoint.kvs cannot be.
//
// Every name is vetted with checkLocalPath and opened without following links, and
// new files are created exclusively: a link planted in the world directory never makes
// the server write through it.

namespace korvale::net {

namespace {

const char* const previousLinkFileName = "checkpoint.previous.pending";
const char* const writeFailed = "Could not write the dedicated-server checkpoint.";
const char* const headerInvalid = "Invalid server checkpoint header.";
const char* const rosterInvalid = "Invalid player roster in checkpoint.";
const char* const backupNotRegular = "Upgrade checkpoint backup is not a regular file.";
const char* const backupVerifyFailed =
    "Upgrade checkpoint backup verification failed; the active checkpoint was not replaced or rotated.";

// lstat looks at the name itself, so a link that points nowhere still counts as existing. If lstat
// fails for another reason the name counts as absent, and the exclusive creation that follows has
// the last word.
bool nameExists(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Missing is kept apart because some callers accept an absent file: a new world has no checkpoint
// yet. The other failures differ mainly in the sentence they lead to.
enum class ReadResult { Read, Missing, NotRegular, OpenFailed, ReadFailed };

// Reads a regular file whole without following a link at its name.
ReadResult readRegularFile(const std::filesystem::path& path, std::string& content)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the type
    // check below then refuses. O_NOFOLLOW makes a link at the name fail with ELOOP.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return ReadResult::Missing;
        }
        return errno == ELOOP ? ReadResult::NotRegular : ReadResult::OpenFailed;
    }
    struct stat info {};
    // The type is asked of the open descriptor, not of the path, so the file that was checked is
    // the one that is read even if the name changes in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    std::string text;
    // The size is only a hint for the buffer. The loop reads until the end of the file, so one
    // that grew or shrank is still read as it is.
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) {
            text.append(buffer, static_cast<std::size_t>(r));
        } else if (r == 0) {
            // A read interrupted by a signal (EINTR) matches none of these branches that leave the
            // loop and is simply tried again.
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return ReadResult::ReadFailed;
        }
    }
    ::close(fd);
    content = std::move(text);
    return ReadResult::Read;
}

// Creates the file (it must not exist; links are not followed) owner-only, writes
// and syncs it. False with the system's reason.
bool writeNewFile(const std::filesystem::path& path, std::string_view contents, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, checkpointFileMode);
    if (fd < 0) {
        error = systemMessage(errno);
        return false;
    }
    int writeFailure = 0;
    const bool written = writeAll(fd, contents, writeFailure) && ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno. A writeFailure of 0 with written false means
    // that fsync was what failed, and its reason is still in errno.
    const int writeError = writeFailure != 0 ? writeFailure : errno;
    // close stands first in the condition so that it runs in either case. Its own failure counts
    // as a failed write, as some file systems report write errors only then.
    if (::close(fd) != 0 || !written) {
        error = systemMessage(written ? errno : writeError);
        return false;
    }
    return true;
}

// The shared directory flush, worded for the checkpoint's messages.
bool flushDirectory(const std::filesystem::path& directory, std::string& error)
{
    const int failure = syncDirectory(directory);
    if (failure != 0) {
        error = systemMessage(failure);
        return false;
    }
    return true;
}

// Puts contents under a name that must stay free: written to a pending sibling, then
// hard-linked, which fails rather than replace anything.
bool createFileWithoutOverwriting(const std::filesystem::path& target, std::string_view contents,
                                  std::string& error)
{
    // Clock and counter together keep pending names apart: two calls in the same nanosecond still
    // get different counter values, and a name left by an earlier run has a different time.
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const std::filesystem::path pending =
        target.native() + ".pending-" +
        std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "-" +
        std::to_string(++counter);
    if (!checkLocalPath(pending, error)) {
        return false;
    }
    const DurableWriteResult written = writeFileDurably(pending, target, contents, CommitMode::NoReplace);
    if (written.step != DurableWriteStep::Committed) {
        // EIO stands in when the step failed without an error number, so the message never
        // describes error 0, which reads as success.
        error = systemMessage(written.error != 0 ? written.error : EIO);
        return false;
    }
    // Here the target already exists under its final name, but the name may not survive a power
    // loss, so the result is still false.
    if (written.directorySyncError != 0) {
        error = systemMessage(written.directorySyncError);
        return false;
    }
    return true;
}

void prepareDirectory(const std::filesystem::path& directory)
{
    // This call throws on failure, which the callers' try blocks turn into a message. Setting the
    // mode is only attempted, and its error is ignored; it also applies to a directory that
    // existed before.
    std::filesystem::create_directories(directory);
    std::error_code ignored;
    std::filesystem::permissions(directory, static_cast<std::filesystem::perms>(worldDirectoryMode),
                                 std::filesystem::perm_options::replace, ignored);
}

// The protected read of the upgrade backup: false with its sentence.
bool readProtected(const std::filesystem::path& path, std::string& content, std::string& message)
{
    if (!checkLocalPath(path, message)) {
        return false;
    }
    switch (readRegularFile(path, content)) {
    case ReadResult::Read:
        return true;
    case ReadResult::Missing:
    case ReadResult::NotRegular:
        message = backupNotRegular;
        return false;
    case ReadResult::OpenFailed:
        message = "Could not read the upgrade checkpoint protection.";
        return false;
    case ReadResult::ReadFailed:
        message = "Could not read the complete upgrade checkpoint protection.";
        return false;
    }
    return false;
}

// Keeps a verified copy of the checkpoint a world upgraded on load came from.
bool keepUpgradeBackup(const std::filesystem::path& directory, const World& world, std::string& message)
{
    const std::filesystem::path current = directory / checkpointFileName;
    std::string currentText;
    if (!readProtected(current, currentText, message)) {
        return false;
    }
    const std::string version(gameVersion);
    std::filesystem::path backup = directory / ("checkpoint.before-" + version + ".kvs");
    if (!checkLocalPath(backup, message)) {
        return false;
    }
    // A backup with the same bytes is reused, so a save repeated after a later failure does not
    // need a second one. With different bytes a second name is tried that carries the source
    // format, for example ".source-format-7.kvs" for revision 7.
    if (nameExists(backup)) {
        std::string existing;
        if (!readProtected(backup, existing, message)) {
            return false;
        }
        if (existing != currentText) {
            const int32_t revision = world.saveRevision;
            // Checked because the number becomes part of a file name and is meant to state a
            // format this program knows.
            if (revision < 1 || revision > SAVE_REVISION) {
                message = "Upgrade checkpoint source format is invalid.";
                return false;
            }
            backup = directory /
                     ("checkpoint.before-" + version + ".source-format-" + std::to_string(revision) + ".kvs");
            if (!checkLocalPath(backup, message)) {
                return false;
            }
        }
    }
    // If the second name is taken as well, nothing is overwritten; the comparison below then
    // decides whether that file will do.
    if (!nameExists(backup)) {
        std::string error;
        if (!createFileWithoutOverwriting(backup, currentText, error)) {
            message = error;
            return false;
        }
    }
    std::string copied;
    std::string ignored;
    // Read back from disk and not assumed from the successful write. A foreign file under the
    // second name fails here too, and writeCheckpoint then stops before it touches the active
    // checkpoint.
    if (!readProtected(backup, copied, ignored) || copied != currentText) {
        message = backupVerifyFailed;
        return false;
    }
    return true;
}

bool buildCheckpointText(const World& world, const Roster& roster, int32_t nextCharacterId, std::string& text,
                         std::string& message)
{
    // The clean-up below works on a copy, so saving never changes the running world. Assemblies
    // that no part or storage refers to and the seat occupants are left out of the file.
    World w = world;
    std::set<int32_t> used;
    for (const Part& part : w.parts) {
        used.insert(part.assemblyId);
    }
    for (const Storage& storage : w.storages) {
        used.insert(storage.assemblyId);
    }
    std::erase_if(w.assemblies, [&](const Assembly& a) { return used.count(a.id) == 0; });
    w.pruneConnections();
    w.clearPlayerSeat();
    w.seatOccupants.clear();
    std::string sentence;
    if (!isValidWorld(w, sentence)) {
        message = "Refusing invalid server checkpoint: " + sentence;
        return false;
    }
    const std::string worldText = serializeWorld(w, sentence);
    // serializeWorld reports failure by an empty text and puts the reason in sentence.
    if (worldText.empty()) {
        message = "Refusing invalid server checkpoint: " + sentence;
        return false;
    }
    // With 3 characters on record and 8 as the next free id the second line reads "8 3".
    // parseCheckpoint expects exactly this order.
    text = "KORVALE_SERVER 2\n" + std::to_string(nextCharacterId) + " " + std::to_string(roster.size()) + "\n";
    // Room for the quoted world and the roster behind it, which spares repeated copying while the
    // text grows. It is an estimate, not a limit.
    text.reserve(worldText.size() * 2);
    appendQuoted(text, worldText);
    text += '\n';
    for (const auto& [id, record] : roster) {
        // A character is stored as a World of its own, so the ordinary save writer and validator
        // serve for players too.
        World c;
        record.applyTo(c);
        // A seated character is saved standing. Both the record and the world are copied first,
        // because unseatCharacter works on the objects it is given and neither the roster nor w
        // may change. The second applyTo then replaces what the seated record had put into c.
        if (record.driver || record.passenger) {
            World t = w;
            PlayerState standing = record;
            unseatCharacter(standing, t);
            standing.applyTo(c);
        }
        c.clearPlayerSeat();
        if (!isValidWorld(c, sentence)) {
            message = "Refusing invalid character checkpoint: " + sentence;
            return false;
        }
        const std::string characterText = serializeWorld(c, sentence);
        if (characterText.empty()) {
            message = "Refusing invalid character checkpoint: " + sentence;
            return false;
        }
        text += std::to_string(id);
        text += ' ';
        appendQuoted(text, record.name);
        text += ' ';
        appendQuoted(text, record.identityToken);
        // The ban flag exists only in version 2 records; its place between token and character
        // text has to match parseCheckpoint.
        text += record.banned ? " 1 " : " 0 ";
        appendQuoted(text, characterText);
        text += '\n';
    }
    return true;
}

bool parseCheckpoint(std::string_view text, World& world, Roster& roster, int32_t& nextCharacterId,
                     std::string& message)
{
    WireReader reader(text);
    const std::string_view word = reader.readWord();
    int32_t version = 0;
    int32_t next = 0;
    int32_t count = -1;
    reader.read(version).read(next).read(count);
    std::string sentence;
    World loaded;
    std::string worldText;
    // The order matters: the world text is read only after the header values have passed, and
    // count is converted to unsigned only once it is known not to be negative. Dividing the size
    // by 8 refuses absurd counts early: a file of 4000 bytes may announce at most 500 records.
    if (reader.failed || word != "KORVALE_SERVER" || (version != 1 && version != 2) || next <= 0 || count < 0 ||
        static_cast<uint64_t>(count) > text.size() / 8 || reader.readQuoted(worldText).failed ||
        !deserializeWorld(worldText, loaded, sentence)) {
        message = sentence.empty() ? headerInvalid : sentence;
        return false;
    }
    // The raw world text is no longer needed and is let go before the characters are read.
    worldText = std::string();
    Roster entries;
    std::set<std::string> tokens;
    for (int32_t i = 0; i < count; ++i) {
        PlayerState record;
        int32_t id = 0;
        std::string characterText;
        reader.read(id).readQuoted(record.name).readQuoted(record.identityToken);
        // Version 1 records have no ban flag; banned then keeps its default value.
        if (version == 2) {
            reader.read(record.banned);
        }
        reader.readQuoted(characterText);
        World c;
        // With a next id of 5 only 1 to 4 are accepted, so an id handed out later cannot meet an
        // existing one. Ids and identity tokens must both be unique, because a token that named
        // two characters would be ambiguous.
        if (reader.failed || id <= 0 || id >= next || entries.count(id) != 0 ||
            !isPrintableText(record.name, maxPlayerName) || !isIdentityToken(record.identityToken) ||
            !tokens.insert(record.identityToken).second || !deserializeWorld(characterText, c, sentence)) {
            message = sentence.empty() ? rosterInvalid : sentence;
            return false;
        }
        // The id is not part of the character's save text and comes from the record line.
        // sleepingBed is reset after captureFrom, so a value taken from the save does not survive,
        // and the character is unseated against the loaded world.
        record.characterId = id;
        record.captureFrom(c);
        record.sleepingBed = -1;
        unseatCharacter(record, loaded);
        entries.emplace(id, std::move(record));
    }
    if (!reader.atEnd()) {
        message = "Trailing bytes in server checkpoint.";
        return false;
    }
    // Marks the world as upgraded, so that the next writeCheckpoint first keeps a copy of the
    // version 1 file. This also applies to files made by importSinglePlayerWorld.
    if (version == 1) {
        loaded.migratedOnLoad = true;
    }
    loaded.clearPlayerSeat();
    // The outputs are assigned only after the last check. readCheckpoint depends on this: a broken
    // main file leaves them untouched for the attempt with the previous one.
    world = std::move(loaded);
    roster = std::move(entries);
    nextCharacterId = next;
    return true;
}

// Makes checkpoint.previous.kvs hold the current checkpoint. A hard link needs no copy and no
// sync of its own (the data was synced when it was written; the directory sync after
// the checkpoint's rename covers both names); where links are not supported the bytes
// are copied. Either way the previous name is replaced by a rename, never written
// through. True with nothing done when there is no current checkpoint.
bool keepPreviousCheckpoint(const std::filesystem::path& current, const std::filesystem::path& previous,
                            std::string& error)
{
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
        // The first save of a new world has nothing to keep, which counts as success.
        if (errno == ENOENT) {
            return true;
        }
        error = systemMessage(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "the current checkpoint is not a regular file.";
        return false;
    }
    // One server holds the directory, so a fixed name serves; one left by a save that
    // died is removed first when it is a regular file (link refuses anything else).
    const std::filesystem::path linked = previous.parent_path() / previousLinkFileName;
    if (!checkLocalPath(linked, error)) {
        return false;
    }
    if (::lstat(linked.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::unlink(linked.c_str());
    }
    // The link is a second name for the same file, so the chmod that follows acts on the current
    // checkpoint as well. Once the caller renames the pending file over the current name, the old
    // data remains under the previous name only.
    if (::link(current.c_str(), linked.c_str()) == 0) {
        ::chmod(linked.c_str(), checkpointFileMode);
        if (::rename(linked.c_str(), previous.c_str()) == 0) {
            // When the previous name already was this file, the rename succeeds and
            // leaves both names: the temporary one goes here.
            ::unlink(linked.c_str());
            return true;
        }
        error = systemMessage(errno);
        ::unlink(linked.c_str());
        return false;
    }
    std::string text;
    // Reached when linking failed for whatever reason; the copy needs the file to be readable,
    // which the link did not.
    if (readRegularFile(current, text) != ReadResult::Read) {
        error = "the current checkpoint could not be read.";
        return false;
    }
    return writeFileAtomically(previous, text, error);
}

// Reads and parses one checkpoint file. Missing is reported apart from failure.
bool loadCheckpointFile(const std::filesystem::path& path, World& world, Roster& roster, int32_t& nextCharacterId,
                        bool& missing, std::string& message)
{
    missing = false;
    if (!checkLocalPath(path, message)) {
        return false;
    }
    std::string text;
    switch (readRegularFile(path, text)) {
    case ReadResult::Read:
        break;
    // No message is set for an absent file; the caller learns of it from the flag alone.
    case ReadResult::Missing:
        missing = true;
        return false;
    default:
        message = headerInvalid;
        return false;
    }
    return parseCheckpoint(text, world, roster, nextCharacterId, message);
}

}  // namespace

bool writeCheckpoint(const std::filesystem::path& worldDirectory, const World& world, const Roster& roster,
                     int32_t nextCharacterId, std::string& message)
{
    message.clear();
    try {
        prepareDirectory(worldDirectory);
        const std::filesystem::path current = worldDirectory / checkpointFileName;
        const std::filesystem::path pending = worldDirectory / pendingCheckpointFileName;
        const std::filesystem::path previous = worldDirectory / previousCheckpointFileName;
        if (!checkLocalPath(current, message) || !checkLocalPath(pending, message) ||
            !checkLocalPath(previous, message)) {
            return false;
        }
        std::string text;
        // Built and validated in full before any checkpoint file is touched, so a world that fails
        // validation costs nothing on disk.
        if (!buildCheckpointText(world, roster, nextCharacterId, text, message)) {
            return false;
        }
        // Runs while the current name still holds the source of the upgrade. The flag cannot be
        // cleared here, as world is const; while it stays set, later saves go through this step
        // again.
        if (world.migratedOnLoad && nameExists(current) && !keepUpgradeBackup(worldDirectory, world, message)) {
            return false;
        }
        // A pending file left by a save that died is ours to replace; anything but a
        // regular file there makes the exclusive create below fail.
        struct stat info {};
        if (::lstat(pending.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(pending.c_str());
        }
        std::string error;
        if (!writeNewFile(pending, text, error)) {
            message = writeFailed;
            return false;
        }
        // Comes after the new text is complete and synced and before the rename that takes the
        // current name. On failure the current checkpoint stays in place, and the pending file is
        // removed by the next save.
        if (!keepPreviousCheckpoint(current, previous, error)) {
            message = "Could not back up the server checkpoint: " + error;
            return false;
        }
        if (::rename(pending.c_str(), current.c_str()) != 0) {
            message = systemMessage(errno);
            return false;
        }
        // A failure here returns false although the new checkpoint already has its name; only its
        // survival of a power loss is uncertain.
        if (!flushDirectory(worldDirectory, error)) {
            message = error;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

bool readCheckpoint(const std::filesystem::path& worldDirectory, World& world, Roster& roster,
                    int32_t& nextCharacterId, bool& usedPrevious, std::string& message)
{
    message.clear();
    usedPrevious = false;
    try {
        bool missing = false;
        if (loadCheckpointFile(worldDirectory / checkpointFileName, world, roster, nextCharacterId, missing,
                               message)) {
            return true;
        }
        std::string previousMessage;
        bool previousMissing = false;
        if (loadCheckpointFile(worldDirectory / previousCheckpointFileName, world, roster, nextCharacterId,
                               previousMissing, previousMessage)) {
            // Tells the caller that an older state was loaded, and the main file's message is
            // cleared because the call succeeds.
            usedPrevious = true;
            message.clear();
            return true;
        }
        // With no main file and no previous one that loads, the result is true and world, roster
        // and id stay as the caller passed them.
        if (missing) {
            message.clear();
            return true;
        }
        // message still holds the reason why the main file failed; the previous file's reason is
        // dropped.
        return false;
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

bool importSinglePlayerWorld(const std::filesystem::path& worldDirectory, const World& world,
                             std::string& message)
{
    message.clear();
    try {
        prepareDirectory(worldDirectory);
        const std::filesystem::path current = worldDirectory / checkpointFileName;
        if (!checkLocalPath(current, message)) {
            return false;
        }
        std::string sentence;
        // The world is checked and written as it is, without the clean-up that buildCheckpointText
        // does, so one that fails validation is refused here.
        if (!isValidWorld(world, sentence)) {
            message = "Refusing invalid server checkpoint: " + sentence;
            return false;
        }
        const std::string worldText = serializeWorld(world, sentence);
        if (worldText.empty()) {
            message = "Refusing invalid server checkpoint: " + sentence;
            return false;
        }
        // Version 1, next character id 1 and 0 records: an empty roster, with 1 as the first id to
        // give out.
        std::string text = "KORVALE_SERVER 1\n1 0\n";
        appendQuoted(text, worldText);
        text += '\n';
        // An existing checkpoint is never replaced: the creation fails and message gives the
        // reason.
        return createFileWithoutOverwriting(current, text, message);
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

bool preserveCheckpointBeforeSettings(const std::filesystem::path& worldDirectory, int64_t microseconds,
                                      std::string& message)
{
    message.clear();
    try {
        const std::filesystem::path current = worldDirectory / checkpointFileName;
        if (!checkLocalPath(current, message)) {
            return false;
        }
        std::string text;
        switch (readRegularFile(current, text)) {
        // Without a checkpoint there is nothing to preserve, so the settings change may go ahead.
        case ReadResult::Missing:
            return true;
        case ReadResult::Read:
            break;
        default:
            message = "The server checkpoint is not a readable file.";
            return false;
        }
        const std::string stem = "checkpoint.before-settings-" + std::to_string(microseconds);
        // Tries names until one is free: for 1700 microseconds
        // "checkpoint.before-settings-1700.kvs", then "-1700-1.kvs", "-1700-2.kvs" and so on.
        for (int n = 0;; ++n) {
            const std::filesystem::path backup =
                worldDirectory / (n == 0 ? stem + ".kvs" : stem + "-" + std::to_string(n) + ".kvs");
            if (!checkLocalPath(backup, message)) {
                return false;
            }
            if (nameExists(backup)) {
                continue;
            }
            // If the name is taken between the check and this call, creation fails instead of
            // overwriting, and no further name is tried.
            return createFileWithoutOverwriting(backup, text, message);
        }
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

}  // namespace korvale::net
