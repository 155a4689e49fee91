/*
 * Validates a server checkpoint by parsing all of it, and copies checkpoint files between
 * directories. Inspection is one pass over the text: header, world, roster entries, then a check
 * that nothing is left, and only after that are the world's rules handed to the caller's settings.
 * The copy lists matching names first, then takes each through a pending file. Inspection turns
 * exceptions into its error text, while the copy lets them reach its caller.
 */
#include "hosting/checkpoint_inspection.h"

#include <cctype>
#include <cerrno>
#include <exception>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/hosting_files.h"
#include "net/protocol/wire_text.h"
#include "save/durable_file.h"
#include "save/save_text_reader.h"
#include "world/world.h"

// The checkpoint layout: "KORVALE_SERVER", version 1 or 2, the next free character id,
// the roster count, the world as quoted save text, then per character its id, quoted
// name, quoted identity token, in version 2 a banned flag, and its quoted save text.
// The count is held to one entry per 8 bytes of file before any entry is read.

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr const char* notCheckpoint = "Select a dedicated server checkpoint directory.";
constexpr const char* badRoster = "Invalid player roster in checkpoint.";
constexpr std::size_t maxCharacterName = 24;

// The whole regular file, opened without following a link; raises when unreadable.
std::string readWholeFile(const fs::path& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not read " + path.string());
    }
    struct stat info {};
    std::string text;
    // The type is checked on the open descriptor, so it holds for the very file being read even if
    // the path is swapped meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        text.resize(static_cast<std::size_t>(info.st_size));
        // Fewer bytes than fstat reported, as when the file shrinks meanwhile, count as a failure
        // instead of yielding a cut text.
        ok = readUpTo(fd, text.data(), text.size()) == text.size();
    }
    ::close(fd);
    if (!ok) {
        throw std::runtime_error("Could not read " + path.string());
    }
    return text;
}

// The shortest name accepted is "checkpoint.before-.kvs", 22 characters: 18 of prefix and 4 of
// suffix.
bool isBackupName(const std::string& name)
{
    const std::string before = "checkpoint.before-";
    const std::string suffix = ".kvs";
    return name.size() >= before.size() + suffix.size() && name.compare(0, before.size(), before) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void copyOne(const fs::path& from, const fs::path& to)
{
    requireRegularEntry(from, false);
    const std::string content = readWholeFile(from);
    const fs::path pending = to.parent_path() / (to.filename().native() + ".pending-" + makeUniqueSuffix());
    const DurableWriteResult written = writeFileDurably(pending, to, content, CommitMode::NoReplace);
    const std::string failure = "Could not copy " + from.string() + " to " + to.string();
    if (written.step != DurableWriteStep::Committed) {
        throw std::system_error(written.error, std::generic_category(), failure);
    }
    // The copy already stands under its final name here, but a directory that was not synced could
    // lose that name in a crash, so this counts as a failure too.
    if (written.directorySyncError != 0) {
        throw std::system_error(written.directorySyncError, std::generic_category(), failure);
    }
}

}  // namespace

bool inspectServerCheckpoint(const fs::path& path, net::ServerSettings& settings, std::string& error)
{
    error.clear();
    try {
        requireRegularEntry(path, false);
        const std::string text = readWholeFile(path);
        net::WireReader reader(text);
        const std::string_view word = reader.readWord();
        int32_t version = 0;
        int32_t next = 0;
        int32_t count = -1;
        reader.read(version).read(next).read(count);
        std::string worldText;
        // The world is read only once the header has passed. An 800-byte file may claim at most
        // 100 characters, so a huge count is refused before the loop starts.
        if (reader.failed || word != "KORVALE_SERVER" || (version != 1 && version != 2) || next <= 0 ||
            count < 0 || static_cast<uint64_t>(count) > text.size() / 8 || reader.readQuoted(worldText).failed) {
            error = notCheckpoint;
            return false;
        }
        World world;
        if (!deserializeWorld(worldText, world, error)) {
            return false;
        }
        std::set<int32_t> ids;
        std::set<std::string> tokens;
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            std::string name;
            std::string token;
            bool banned = false;
            std::string characterText;
            reader.read(id).readQuoted(name).readQuoted(token);
            // The flag's value is not used; reading it moves the reader on to the save text.
            if (version == 2) {
                reader.read(banned);
            }
            reader.readQuoted(characterText);
            // With next at 5, ids 1 to 4 pass, once each. The inserts both test for a duplicate
            // and record the entry for later turns. Name length is counted in bytes.
            if (reader.failed || id <= 0 || id >= next || !ids.insert(id).second || name.empty() ||
                name.size() > maxCharacterName || token.empty() || !tokens.insert(token).second) {
                error = badRoster;
                return false;
            }
            // Parsed only to prove that the save text loads; the result is dropped at the end of
            // the turn.
            World character;
            if (!deserializeWorld(characterText, character, error)) {
                return false;
            }
        }
        if (!reader.atEnd()) {
            error = "Trailing data in server checkpoint.";
            return false;
        }
        // Every refusal above returns before this point, so settings keeps its old values then.
        net::ServerConfig& config = settings.config;
        config.seed = world.seed;
        config.experimentalCamp = world.campEnabled;
        config.hungerEnabled = world.hungerEnabled;
        config.thirstEnabled = world.thirstEnabled;
        config.dayLengthMinutes = world.dayMinutes;
        config.nightShare = world.nightShare;
        config.heatSeverity = world.heatSeverity;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void copyCheckpointFiles(const fs::path& source, const fs::path& destination, bool requireCheckpoint)
{
    requireSafePath(source);
    requireRegularEntry(source, true);
    requireSafePath(destination);
    makePrivateDirectories(destination);
    if (requireCheckpoint) {
        requireRegularEntry(source / "checkpoint.kvs", false);
    }
    // Names are gathered and the listing closed before the first copy, since a copy that raises
    // would skip closedir.
    std::vector<std::string> names;
    {
        DIR* listing = ::opendir(source.c_str());
        if (listing == nullptr) {
            throw std::system_error(errno, std::generic_category(), "Could not read " + source.string());
        }
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "checkpoint.kvs" || name == "checkpoint.previous.kvs" || isBackupName(name)) {
                names.push_back(name);
            }
        }
        ::closedir(listing);
    }
    // The first failure ends the run; copies made before it stay in the destination.
    for (const std::string& name : names) {
        copyOne(source / name, destination / name);
    }
}

}  // namespace korvale
