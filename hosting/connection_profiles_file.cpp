/*
 * Parses connection profile text into ConnectionProfiles and writes profiles back through a
 * three-way merge. Reading runs FieldReader through parseProfiles, which hands text with the
 * header to readRecord and other text to readLegacy; the result is canonicalized, validated and
 * kept as base. Writing compares the caller's profiles (mine) with that base to find what this
 * copy changed, and mergeInto applies those changes to a fresh read of the file (disk). Aliases
 * must be settled before the other maps are merged, because the maps are compared by key. Both
 * entry points change the caller's object only at the end, once everything before has succeeded.
 */
#include "hosting/connection_profiles_file.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/connection_profiles.h"
#include "save/durable_file.h"

// The file holds every identity token, so it is written as a save is: a pending
// sibling created 0600 and never through a link, synced, renamed over the file, the
// folder synced. Writers take an exclusive flock on "<file>.lock" (opened without
// following a link) from before their re-read until after the rename.

namespace korvale {

namespace {

constexpr const char* header = "KORVALE_CONNECTIONS";
constexpr const char* busyMessage = "Connection profiles are in use; please retry.";
constexpr const char* incompleteMessage = "Incomplete connection profiles.";
// With the 10 ms sleep after each failed try, a writer gives up after about 100 ms.
constexpr int lockTries = 10;

// Fields are quoted texts or bare words; the reader accepts any whitespace between.
struct FieldReader {
    // Only a reference is held, so the text must outlive the reader. parseProfiles runs two
    // readers over one string, each with its own position.
    const std::string& text;
    std::size_t at = 0;

    void skipSpace()
    {
        // The cast matters for bytes above 127: where char is signed they are negative, and
        // std::isspace is undefined for such values.
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    }
    bool atEnd()
    {
        skipSpace();
        return at >= text.size();
    }
    // Skips space but leaves the quote unread, so a following field call still gets the whole
    // value. readLegacy uses this to refuse bare words, which field alone would accept.
    bool nextIsQuoted()
    {
        skipSpace();
        return at < text.size() && text[at] == '"';
    }
    // False at the end of the text or on an unterminated quote.
    bool field(std::string& out)
    {
        // Cleared first, so a reused string never carries an earlier value. After a false return
        // it may hold the part that was read before the text ran out.
        out.clear();
        skipSpace();
        if (at >= text.size()) {
            return false;
        }
        // A bare word ends only at whitespace, so a quote or backslash inside it is kept as an
        // ordinary character.
        if (text[at] != '"') {
            while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) {
                out += text[at++];
            }
            return true;
        }
        ++at;
        while (at < text.size()) {
            char c = text[at++];
            // The closing quote ends the field at once, with no space needed after it: "a""b"
            // reads as two fields, and "" as an empty one.
            if (c == '"') {
                return true;
            }
            // A backslash makes the next character literal whatever it is, so \" gives a quote and
            // \n gives the letter n. A backslash as the last character leaves the quote
            // unterminated.
            if (c == '\\') {
                if (at >= text.size()) {
                    return false;
                }
                c = text[at++];
            }
            out += c;
        }
        return false;
    }
    // Stops at the first field that fails, leaving the later strings untouched; values already
    // read stay in place, so callers drop the whole record on false.
    bool fields(std::initializer_list<std::string*> outs)
    {
        for (std::string* out : outs) {
            if (!field(*out)) {
                return false;
            }
        }
        return true;
    }
};

// The inverse of FieldReader::field: a"b is written as "a\"b" and reads back the same. Line breaks
// need no escape, because the reader keeps them inside quotes. Quoting also keeps an empty value
// visible as ""; written bare it would vanish and shift every later field of the record.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// Keys that start with the 7 characters "public:" are kept as they are, while other keys are
// normalized as endpoints. A key shorter than the prefix compares unequal and is normalized too.
std::string selectionKey(const std::string& key)
{
    return key.compare(0, 7, "public:") == 0 ? key : normalizeEndpoint(key);
}

// One record of a versioned file; false with its sentence.
bool readRecord(FieldReader& in, const std::string& word, int version, ConnectionProfiles& p, bool& ended,
                std::string& message)
{
    const auto fail = [&](const char* sentence) {
        message = sentence;
        return false;
    };
    // END must be the last word. Text after it refuses the file, and a file cut off before it is
    // refused by parseProfiles, so a partial copy does not pass as complete.
    if (word == "END") {
        if (!in.atEnd()) {
            return fail(incompleteMessage);
        }
        ended = true;
        return true;
    }
    // The server, dedicated, history and alias words are known only from version 4. In an older
    // file they fall through to the unknown entry message at the end.
    if (word == "server" && version >= 4) {
        SavedServer server;
        std::string key;
        // The checks run left to right, so the key is examined only after all five fields were
        // read. A second server with the same key refuses the file instead of replacing the first.
        if (!in.fields({&key, &server.name, &server.address, &server.directoryUrl, &server.serverId}) ||
            !isValidProfileKey(key) || p.servers.count(key) != 0) {
            return fail("Invalid or duplicate saved server.");
        }
        server.key = key;
        p.servers[key] = server;
        return true;
    }
    if (word == "favorite") {
        FavoriteServer favorite;
        // Version 4 adds the key as a third field. It must not be read from versions 2 and 3,
        // where the read would swallow the keyword of the next record.
        if (!in.fields({&favorite.name, &favorite.address}) || (version >= 4 && !in.field(favorite.key)) ||
            !isPrintableText(favorite.name, 1, 80) || !isPrintableText(favorite.address, 1, 100)) {
            return fail("Invalid saved server.");
        }
        favorite.address = normalizeEndpoint(favorite.address);
        p.favorites.push_back(favorite);
        return true;
    }
    if (word == "character") {
        SavedCharacter character;
        // As with favorites, the key is a further field of version 4 only. The address is checked
        // as written in the file and normalized afterwards.
        if (!in.fields({&character.address, &character.name, &character.identity}) ||
            (version >= 4 && !in.field(character.key)) || !isPrintableText(character.address, 1, 100) ||
            !isPrintableText(character.name, 1, 64) || !isHexIdentity(character.identity)) {
            return fail("Invalid saved character.");
        }
        character.address = normalizeEndpoint(character.address);
        p.characters.push_back(character);
        return true;
    }
    // The word forgotten starts with version 3; in a version 2 file it counts as an unknown entry.
    if (word == "selected" || (word == "forgotten" && version >= 3)) {
        std::string key;
        std::string identity;
        if (!in.fields({&key, &identity}) || !isValidProfileKey(key) || !isHexIdentity(identity)) {
            return fail("Invalid saved character selection.");
        }
        // A later selected record for the same key replaces the earlier one. Both kinds go through
        // selectionKey, so endpoint keys are stored in normalized form.
        if (word == "selected") {
            p.selectedIdentities[selectionKey(key)] = identity;
        } else {
            p.forgottenIdentities.insert({selectionKey(key), identity});
        }
        return true;
    }
    if (word == "dedicated" && version >= 4) {
        std::string key;
        if (!in.field(key) || !isValidProfileKey(key)) {
            return fail("Invalid dedicated connection.");
        }
        p.dedicatedServers.insert(key);
        return true;
    }
    if (word == "history" && version >= 4) {
        ConnectionHistoryEntry entry;
        std::string time;
        int64_t value = 0;
        if (!in.fields({&entry.key, &time, &entry.identity}) || !isValidProfileKey(entry.key)) {
            return fail("Invalid connection history.");
        }
        // from_chars stops at the first character that is not part of the number, so its end is
        // compared too: "12x" would otherwise be taken as 12. An empty or overflowing time gives
        // an error code.
        const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), value);
        if (error != std::errc() || end != time.data() + time.size()) {
            return fail("Invalid connection history.");
        }
        entry.lastJoined = value;
        p.history.push_back(entry);
        return true;
    }
    if (word == "alias" && version >= 4) {
        std::string from;
        std::string to;
        // One key can have one target only, so a second alias from the same key refuses the file.
        if (!in.fields({&from, &to}) || !isValidProfileKey(from) || !isValidProfileKey(to) ||
            p.aliases.count(from) != 0) {
            return fail("Invalid migrated connection.");
        }
        p.aliases[from] = to;
        return true;
    }
    return fail("Unknown connection profile entry.");
}

// Reads the headerless form, which is pairs of a quoted endpoint and a quoted identity up to the
// end of the text. No pairs at all is valid and adds no characters.
bool readLegacy(FieldReader& in, ConnectionProfiles& p, std::string& message)
{
    std::vector<SavedCharacter> previous;
    while (!in.atEnd()) {
        std::string endpoint;
        std::string identity;
        if (!in.nextIsQuoted() || !in.field(endpoint) || !in.nextIsQuoted() || !in.field(identity)) {
            message = "Damaged legacy character profiles.";
            return false;
        }
        if (!isPrintableText(endpoint, 1, 110) || !isHexIdentity(identity)) {
            message = "Invalid legacy character profile.";
            return false;
        }
        // An endpoint such as "host:1#previous" holds an earlier character of host:1. The
        // 9-character mark is cut off before the address is normalized.
        constexpr std::string_view previousMark = "#previous";
        if (endpoint.size() >= previousMark.size() &&
            endpoint.compare(endpoint.size() - previousMark.size(), previousMark.size(), previousMark) == 0) {
            const std::string address =
                normalizeEndpoint(endpoint.substr(0, endpoint.size() - previousMark.size()));
            previous.push_back(SavedCharacter{address, "Previous character", identity, ""});
        } else {
            p.addCharacterForServer(endpoint, "Saved character", identity);
        }
    }
    // Previous characters wait until all the pairs are read, so the result does not depend on
    // their order in the file. One that has the same address and identity as a character already
    // in the list is skipped, also when that one came from this same loop.
    for (const SavedCharacter& character : previous) {
        bool present = false;
        for (const SavedCharacter& existing : p.characters) {
            present = present || (existing.address == character.address && existing.identity == character.identity);
        }
        if (!present) {
            p.characters.push_back(character);
        }
    }
    return true;
}

bool parseProfiles(const std::string& text, ConnectionProfiles& p, std::string& message)
{
    FieldReader in{text};
    std::string word;
    FieldReader probe{text};
    // The probe reads the first word while in stays at position 0, so readLegacy sees the text
    // from its start. An empty text has no first word and goes to readLegacy as well.
    if (!probe.field(word) || word != header) {
        return readLegacy(in, p, message);
    }
    in.at = probe.at;
    std::string versionText;
    int version = 0;
    if (in.field(versionText)) {
        const auto [end, error] =
            std::from_chars(versionText.data(), versionText.data() + versionText.size(), version);
        // The version must be a whole number with nothing after it. "4x" stops before the x and is
        // set to 0, which the range check refuses; a missing version leaves the initial 0.
        if (error != std::errc() || end != versionText.data() + versionText.size()) {
            version = 0;
        }
    }
    if (version < 2 || version > 4) {
        message = "Unsupported connection profile version.";
        return false;
    }
    bool ended = false;
    // Only END sets ended, so running out of text first is an error and not a normal end.
    while (!ended) {
        if (!in.field(word)) {
            message = incompleteMessage;
            return false;
        }
        if (!readRecord(in, word, version, p, ended, message)) {
            return false;
        }
    }
    return true;
}

// Writes the current form whatever version was read, so an older file is migrated by its next
// write. Words and field order must match readRecord at version 4.
std::string profilesText(const ConnectionProfileSnapshot& s)
{
    std::ostringstream out;
    out << header << " 4\n";
    for (const auto& [key, server] : s.servers) {
        out << "server " << quoted(key) << ' ' << quoted(server.name) << ' ' << quoted(server.address) << ' '
            << quoted(server.directoryUrl) << ' ' << quoted(server.serverId) << '\n';
    }
    for (const auto& [key, favorite] : s.favorites) {
        out << "favorite " << quoted(favorite.name) << ' ' << quoted(favorite.address) << ' ' << quoted(key) << '\n';
    }
    for (const auto& [pair, character] : s.characters) {
        out << "character " << quoted(character.address) << ' ' << quoted(character.name) << ' '
            << quoted(character.identity) << ' ' << quoted(pair.first) << '\n';
    }
    for (const auto& [key, identity] : s.selectedIdentities) {
        out << "selected " << quoted(key) << ' ' << quoted(identity) << '\n';
    }
    for (const auto& [key, digest] : s.forgottenIdentities) {
        out << "forgotten " << quoted(key) << ' ' << quoted(digest) << '\n';
    }
    for (const std::string& key : s.dedicatedServers) {
        out << "dedicated " << quoted(key) << '\n';
    }
    // The time is the one value written bare; field accepts it, and readRecord then parses it as a
    // number.
    for (const auto& [key, entry] : s.history) {
        out << "history " << quoted(key) << ' ' << entry.lastJoined << ' ' << quoted(entry.identity) << '\n';
    }
    for (const auto& [from, to] : s.aliases) {
        out << "alias " << quoted(from) << ' ' << quoted(to) << '\n';
    }
    out << "END\n";
    return out.str();
}

// Whole-entry changes of a map: what base had and mine dropped leaves disk; what mine
// added or changed is stored into disk.
template <typename Map>
void mergeWholeEntries(const Map& mine, const Map& base, Map& disk)
{
    // Example: base {a:1, b:2}, mine {a:1, c:3} and disk {a:9, b:2} give {a:9, c:3}. The value of
    // a was not changed by mine, so the newer one on disk stays. Where both sides changed a key,
    // mine wins.
    for (const auto& [key, value] : base) {
        if (mine.count(key) == 0) {
            disk.erase(key);
        }
    }
    for (const auto& [key, value] : mine) {
        const auto old = base.find(key);
        if (old == base.end() || !(old->second == value)) {
            disk[key] = value;
        }
    }
}

void mergeInto(const ConnectionProfileSnapshot& mine, const ConnectionProfileSnapshot& base,
               ConnectionProfileSnapshot& disk)
{
    // Copied before the next line overwrites the selections, because the history step may have to
    // put the file's own choice back.
    const std::map<std::string, std::string> fileSelections = disk.selectedIdentities;
    mergeWholeEntries(mine.selectedIdentities, base.selectedIdentities, disk.selectedIdentities);

    // Servers are merged field by field: if this copy changed the name and another client the
    // address, both changes survive. A server that mine lacks is left on disk.
    for (const auto& [key, server] : mine.servers) {
        const auto old = base.servers.find(key);
        const auto current = disk.servers.find(key);
        // With no base entry there is nothing to compare against, and with no disk entry nothing
        // to merge into, so the whole server is stored.
        if (old == base.servers.end() || current == disk.servers.end()) {
            disk.servers[key] = server;
            continue;
        }
        SavedServer& target = current->second;
        if (server.name != old->second.name) {
            target.name = server.name;
        }
        if (server.address != old->second.address) {
            target.address = server.address;
        }
        if (server.directoryUrl != old->second.directoryUrl) {
            target.directoryUrl = server.directoryUrl;
        }
        if (server.serverId != old->second.serverId) {
            target.serverId = server.serverId;
        }
    }

    mergeWholeEntries(mine.favorites, base.favorites, disk.favorites);

    // A set has no values to compare, so only membership counts: keys this copy removed leave
    // disk, keys it added enter, and the rest stay as the file has them.
    for (const std::string& key : base.dedicatedServers) {
        if (mine.dedicatedServers.count(key) == 0) {
            disk.dedicatedServers.erase(key);
        }
    }
    for (const std::string& key : mine.dedicatedServers) {
        if (base.dedicatedServers.count(key) == 0) {
            disk.dedicatedServers.insert(key);
        }
    }

    // Only new or changed characters are stored. One that is in base but not in mine is not erased
    // from disk here, unlike a favorite.
    for (const auto& [pair, character] : mine.characters) {
        const auto old = base.characters.find(pair);
        if (old == base.characters.end() || !(old->second == character)) {
            disk.characters[pair] = character;
        }
    }

    for (const auto& [key, entry] : base.history) {
        if (mine.history.count(key) == 0) {
            disk.history.erase(key);
        }
    }
    // A changed entry replaces the one on disk only if its join is at least as recent; on equal
    // times mine wins.
    for (const auto& [key, entry] : mine.history) {
        const auto old = base.history.find(key);
        if (old != base.history.end() && old->second == entry) {
            continue;
        }
        const auto current = disk.history.find(key);
        if (current == disk.history.end() || entry.lastJoined >= current->second.lastJoined) {
            disk.history[key] = entry;
            continue;
        }
        // The server joined most recently decides the selection.
        const auto selected = mine.selectedIdentities.find(key);
        // Here the file has the later join. Example: mine joined at 100 with identity X selected,
        // the file says 200 with identity Y selected. The merge above already stored X, so Y is
        // put back, or the selection removed if the file had none. A selection that differs from
        // the identity of mine's join is left alone.
        if (selected != mine.selectedIdentities.end() && selected->second == entry.identity) {
            const auto before = fileSelections.find(key);
            if (before == fileSelections.end()) {
                disk.selectedIdentities.erase(key);
            } else {
                disk.selectedIdentities[key] = before->second;
            }
        }
    }

    // A union: identities forgotten by either side stay forgotten, and this merge never removes
    // one.
    disk.forgottenIdentities.insert(mine.forgottenIdentities.begin(), mine.forgottenIdentities.end());
}

// Creates the missing folders of path's parent, each 0700.
bool makeParentFolders(const std::filesystem::path& path, std::string& message)
{
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) {
        return true;
    }
    std::filesystem::path partial;
    for (const std::filesystem::path& piece : parent) {
        partial /= piece;
        // An existing folder is normal at each level. EEXIST is also returned for a plain file of
        // that name, which is why the finished parent is checked with stat afterwards.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            message = std::strerror(errno);
            return false;
        }
    }
    struct stat info {};
    if (::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        message = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

// Holds the profiles lock for its lifetime.
struct ProfilesLock {
    // Stays -1 until the open succeeds, so the destructor has nothing to release if take failed
    // there.
    int fd = -1;
    ~ProfilesLock()
    {
        if (fd >= 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    }
    bool take(const std::filesystem::path& lockPath)
    {
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile; a flock belongs to the
        // open file, so an inherited copy could keep it held. The lock file is not deleted on
        // release: a new file under the same name could be locked by a second writer while the old
        // one is still held.
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return false;
        }
        for (int attempt = 0; attempt < lockTries; ++attempt) {
            // LOCK_NB returns at once instead of blocking, so the number of tries limits the wait.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

std::filesystem::path withSuffix(const std::filesystem::path& path, const std::string& suffix)
{
    std::filesystem::path result = path;
    // += appends to the file name, where /= would add a folder level: profiles.cfg becomes
    // profiles.cfg.lock in the same folder.
    result += suffix;
    return result;
}

}  // namespace

bool readConnectionProfiles(ConnectionProfiles& destination, const std::filesystem::path& path,
                            std::string& message)
{
    message.clear();
    try {
        std::error_code ec;
        // Only a file known to be missing counts as empty. If the lookup itself fails, ec is set
        // and the next check reports an error, so an unreachable file is not taken for a new one.
        if (!std::filesystem::exists(path, ec) && !ec) {
            destination = ConnectionProfiles{};
            destination.base = std::make_shared<const ConnectionProfileSnapshot>();
            return true;
        }
        // A directory opens as a stream and reads as nothing: it must not pass for an
        // empty profiles file.
        if (!std::filesystem::is_regular_file(path, ec)) {
            message = "Could not read connection profiles.";
            return false;
        }
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            message = "Could not read connection profiles.";
            return false;
        }
        std::ostringstream contents;
        contents << file.rdbuf();
        if (file.bad()) {
            message = "Could not read connection profiles.";
            return false;
        }
        // Parsing fills a local object, so the destination keeps its old contents if a later
        // record or the validation fails.
        ConnectionProfiles read;
        if (!parseProfiles(contents.str(), read, message)) {
            return false;
        }
        ConnectionProfileSnapshot snapshot = ConnectionProfileSnapshot::fromProfiles(read);
        snapshot.canonicalize();
        if (!snapshot.validate(message)) {
            return false;
        }
        // assign has to come before the snapshot is moved into base. The object and its base then
        // start from the same data, so an immediate write finds no changes of its own.
        read.assign(snapshot);
        read.base = std::make_shared<const ConnectionProfileSnapshot>(std::move(snapshot));
        destination = std::move(read);
        return true;
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

bool writeConnectionProfiles(ConnectionProfiles& profiles, const std::filesystem::path& path, std::string& message)
{
    message.clear();
    try {
        if (!makeParentFolders(path, message)) {
            return false;
        }
        // Declared ahead of the re-read and released by its destructor, so early returns and
        // exceptions free the lock too.
        ProfilesLock lock;
        if (!lock.take(withSuffix(path, ".lock"))) {
            message = busyMessage;
            return false;
        }

        ConnectionProfiles onDisk;
        // A file that exists but cannot be read or parsed stops the write, so it is not replaced.
        // A missing one reads as empty and is created below.
        if (!readConnectionProfiles(onDisk, path, message)) {
            return false;
        }
        ConnectionProfileSnapshot mine = ConnectionProfileSnapshot::fromProfiles(profiles);
        mine.canonicalize();
        if (!mine.validate(message)) {
            return false;
        }
        ConnectionProfileSnapshot disk = ConnectionProfileSnapshot::fromProfiles(onDisk);
        // Without a base each entry of mine counts as added and none as removed, so such a copy
        // can add to the file or replace values but deletes nothing through the missing base.
        ConnectionProfileSnapshot base = profiles.base ? *profiles.base : ConnectionProfileSnapshot{};

        // Aliases are merged first and then given to all three sides, so canonicalize prepares
        // each of them under the same alias set before mergeInto compares their keys.
        mergeWholeEntries(mine.aliases, base.aliases, disk.aliases);
        for (ConnectionProfileSnapshot* s : {&mine, &base, &disk}) {
            s->aliases = disk.aliases;
            s->canonicalize();
        }
        mergeInto(mine, base, disk);
        disk.canonicalize();
        // Two valid sides can still combine into something invalid, so the merged result is
        // validated again before a byte is written.
        if (!disk.validate(message)) {
            return false;
        }

        const std::string text = profilesText(disk);
        for (int attempt = 0; attempt < 4; ++attempt) {
            // The clock is read anew on every attempt to give the pending file another name; only
            // a Vanished result leads to another attempt, four at most.
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count();
            const DurableWriteResult written = writeFileDurably(
                withSuffix(path, ".tmp-" + std::to_string(nanoseconds)), path, text, CommitMode::Replace);
            if (written.step == DurableWriteStep::Vanished) {
                continue;
            }
            if (written.step == DurableWriteStep::Open || written.step == DurableWriteStep::Write) {
                message = "Could not write connection profiles.";
                return false;
            }
            if (written.step == DurableWriteStep::Commit) {
                message = std::strerror(written.error);
                return false;
            }
            // base takes mine, not the merged disk. If another client added favorite F, disk has
            // it and mine does not; with disk as base the next write would see F as removed here
            // and erase it. The failure paths leave base alone, so the same changes are found
            // again next time.
            profiles.base = std::make_shared<const ConnectionProfileSnapshot>(std::move(mine));
            return true;
        }
        message = "Could not write connection profiles.";
        return false;
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

}  // namespace korvale
