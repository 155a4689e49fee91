/*
 * Keeps every saved record under one endpoint key, so different spellings of an address or a chain
 * of aliases lead to the same data. Text is normalised first, then canonicalEndpoint follows the
 * aliases, and the methods on ConnectionProfiles look records up by the key that results.
 * Canonicalising copies the lists into the maps of a snapshot, where duplicates collapse by key,
 * rewrites the keys there and copies the result back. Saved servers come first in that work and in
 * most edits, because favourites, characters and history are accepted only for a server that
 * exists. Forgotten identities are applied last and block later additions.
 */
#include "hosting/connection_profiles.h"

#include <algorithm>
#include <chrono>

#include "net/protocol/sha256.h"

namespace korvale {

namespace {

constexpr const char* publicPrefix = "public:";
// Must equal the length of publicPrefix, as it is used both to compare the prefix and to cut it
// off.
constexpr std::size_t publicPrefixLength = 7;
constexpr const char* unnamedServer = "Saved server";

// Strips only spaces and tabs at the ends; other control characters stay and are left for
// isPrintableText to refuse. Text made only of blanks becomes empty.
std::string trimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Changes only A to Z, so the result does not depend on the locale and other bytes pass unchanged.
// Keys are compared byte by byte and need this stability.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A key shorter than the prefix simply compares unequal, so no length check is needed before the
// call.
bool startsWithPublic(const std::string& key)
{
    return key.compare(0, publicPrefixLength, publicPrefix) == 0;
}

std::string sha256Hex(const std::string& bytes)
{
    Sha256State state;
    sha256Add(state, bytes);
    return sha256FinishHex(state);
}

bool isServerKey(const ConnectionProfileSnapshot& s, const std::string& key)
{
    return s.servers.count(key) != 0;
}

SavedServer newServerEntry(const std::string& key, const std::string& name, const std::string& address)
{
    SavedServer server;
    server.key = key;
    server.name = name.empty() ? unnamedServer : name;
    server.address = normalizeEndpoint(address);
    return server;
}

// Looks for an exact key, unlike isIdentityForgotten, so both the set and the key passed in must
// already be canonical. An empty set is answered without computing a digest.
bool forgottenFor(const std::set<KeyPair>& forgotten, const std::string& key, const std::string& identity)
{
    return !forgotten.empty() && forgotten.count({key, identityDigest(identity)}) != 0;
}

}  // namespace

// Both bounds are inclusive, and a min of 0 lets empty text through. Bytes from 128 up are
// refused, so text with non-ASCII UTF-8 characters fails.
bool isPrintableText(const std::string& text, std::size_t min, std::size_t max)
{
    if (text.size() < min || text.size() > max) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte <= 126;
    });
}

// Upper-case digits are refused because identities and digests are compared as plain text, and a
// second spelling would count as another identity.
bool isHexIdentity(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Normalising a result again leaves it unchanged, so callers may pass stored addresses as well as
// typed ones.
std::string normalizeEndpoint(const std::string& text)
{
    std::string result = trimBlanks(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
    if (result == "localhost") {
        result = "127.0.0.1";
    } else if (result.compare(0, 10, "localhost:") == 0) {
        result = "127.0.0.1" + result.substr(9);
    }
    // Any colon counts as a port already given, so "::1" is left as it is.
    if (!result.empty() && result.find(':') == std::string::npos) {
        result += ":" + std::to_string(defaultServerPort);
    }
    return result;
}

std::string normalizeDirectoryUrl(const std::string& text)
{
    std::string result = trimBlanks(text);
    const std::size_t scheme = result.find("://");
    if (result.size() >= 3 && scheme != std::string::npos) {
        // The search starts after the three characters of "://", otherwise its own slashes would
        // be taken for the start of the path.
        const std::size_t pathStart = result.find('/', scheme + 3);
        const std::size_t end = pathStart == std::string::npos ? result.size() : pathStart;
        std::transform(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(end), result.begin(),
                       lowerAscii);
    }
    while (!result.empty() && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

// Normalising here means a trailing slash or an upper-case host in the URL gives the same key. The
// newline cannot occur in a URL or id that passed isPrintableText, so two different pairs never
// hash the same joined text.
std::string publicServerKey(const std::string& directoryUrl, const std::string& serverId)
{
    return publicPrefix + sha256Hex(normalizeDirectoryUrl(directoryUrl) + "\n" + serverId);
}

std::string identityDigest(const std::string& identity)
{
    return sha256Hex(identity);
}

// A key with the public prefix must be followed by exactly 64 hex digits, 71 characters in all.
// Other keys need only be printable; whether they are normalised is not checked here.
bool isValidProfileKey(const std::string& key)
{
    if (!isPrintableText(key, 1, 100)) {
        return false;
    }
    return !startsWithPublic(key) || isHexIdentity(key.substr(publicPrefixLength));
}

std::string canonicalEndpoint(const std::map<std::string, std::string>& aliases, const std::string& text)
{
    // A public key is taken as it stands, while anything else is treated as an address and
    // normalised before the aliases are searched.
    std::string key = (text.size() >= publicPrefixLength && startsWithPublic(text)) ? text : normalizeEndpoint(text);
    if (aliases.empty()) {
        return key;
    }
    std::set<std::string> visited;
    // With a to b and b to c, a gives c. With a to b and b to a, the second insert of a fails and
    // a is returned, so the loop ends even on aliases that validate would refuse.
    while (visited.insert(key).second) {
        const auto alias = aliases.find(key);
        if (alias == aliases.end() || alias->second == key) {
            break;
        }
        key = alias->second;
    }
    return key;
}

// Lists become maps here, so duplicates collapse: for favourites and characters the later record
// wins, for history the newer join, with the first kept on equal times. Keys are only filled in
// when empty; aliases are not followed until canonicalize. The base pointer is not carried over.
ConnectionProfileSnapshot ConnectionProfileSnapshot::fromProfiles(const ConnectionProfiles& profiles)
{
    ConnectionProfileSnapshot s;
    s.servers = profiles.servers;
    s.selectedIdentities = profiles.selectedIdentities;
    s.aliases = profiles.aliases;
    s.forgottenIdentities = profiles.forgottenIdentities;
    s.dedicatedServers = profiles.dedicatedServers;
    // Taken by value because the address, key and name are adjusted before storing.
    for (FavoriteServer favorite : profiles.favorites) {
        favorite.address = normalizeEndpoint(favorite.address);
        if (favorite.key.empty()) {
            favorite.key = favorite.address;
            // A favourite of an old file names its server.
            if (const auto server = s.servers.find(favorite.key); server != s.servers.end()) {
                favorite.name = server->second.name;
            }
        }
        s.favorites[favorite.key] = favorite;
    }
    for (SavedCharacter character : profiles.characters) {
        character.address = normalizeEndpoint(character.address);
        if (character.key.empty()) {
            character.key = character.address;
        }
        s.characters[{character.key, character.identity}] = character;
    }
    for (const ConnectionHistoryEntry& entry : profiles.history) {
        const auto stored = s.history.find(entry.key);
        if (stored == s.history.end() || entry.lastJoined > stored->second.lastJoined) {
            s.history[entry.key] = entry;
        }
    }
    return s;
}

// The order matters: servers are rekeyed first because favourites and characters then take their
// address from them, and forgotten identities are applied last, when every key they are matched
// against is canonical. The aliases themselves are only read.
void ConnectionProfileSnapshot::canonicalize()
{
    const auto canonical = [&](const std::string& key) { return canonicalEndpoint(aliases, key); };

    // Entries merged into a key go first, so the one already stored under it wins.
    std::map<std::string, SavedServer> rekeyed;
    // The first pass places entries whose key changes, the second those already under their final
    // key. With an alias from x to y and servers under both, x is written to y first and then
    // overwritten by y's own entry.
    for (const bool ownKeys : {false, true}) {
        for (const auto& [key, server] : servers) {
            const std::string target = canonical(key);
            if ((target == key) != ownKeys) {
                continue;
            }
            SavedServer moved = server;
            moved.key = target;
            moved.address = normalizeEndpoint(server.address);
            moved.directoryUrl = normalizeDirectoryUrl(server.directoryUrl);
            rekeyed[target] = moved;
        }
    }
    servers = std::move(rekeyed);

    std::map<std::string, FavoriteServer> favoritesOut;
    // Two favourites merging into one key end up identical, since name, address and key all come
    // from the server, so it does not matter which is written last.
    for (const auto& [key, original] : favorites) {
        FavoriteServer favorite = original;
        favorite.key = canonical(key);
        auto server = servers.find(favorite.key);
        // A favourite without a server gets one made from its own name and address, because
        // validate refuses favourites whose key has no server.
        if (server == servers.end()) {
            server = servers.emplace(favorite.key, newServerEntry(favorite.key, favorite.name, favorite.address)).first;
        }
        favorite.address = server->second.address;
        favorite.name = server->second.name;
        favoritesOut[favorite.key] = favorite;
    }
    favorites = std::move(favoritesOut);

    std::map<KeyPair, SavedCharacter> charactersOut;
    for (const auto& [pair, original] : characters) {
        SavedCharacter character = original;
        character.key = canonical(pair.first);
        auto server = servers.find(character.key);
        if (server == servers.end()) {
            // A character's name is not a server name, so the empty name makes newServerEntry use
            // its placeholder.
            server = servers.emplace(character.key, newServerEntry(character.key, "", character.address)).first;
        }
        character.address = server->second.address;
        // The identity stays part of the map key, so merging two servers keeps different
        // characters apart and joins only records of the same identity.
        charactersOut[{character.key, pair.second}] = character;
    }
    characters = std::move(charactersOut);

    std::map<std::string, std::string> selectedOut;
    // One selection per server remains; when several keys merge, the last in byte order wins.
    for (const auto& [key, identity] : selectedIdentities) {
        selectedOut[canonical(key)] = identity;
    }
    selectedIdentities = std::move(selectedOut);

    std::set<KeyPair> forgottenOut;
    for (const auto& [key, digest] : forgottenIdentities) {
        forgottenOut.insert({canonical(key), digest});
    }
    forgottenIdentities = std::move(forgottenOut);

    std::set<std::string> dedicatedOut;
    for (const std::string& key : dedicatedServers) {
        dedicatedOut.insert(canonical(key));
    }
    dedicatedServers = std::move(dedicatedOut);

    std::map<std::string, ConnectionHistoryEntry> historyOut;
    for (const auto& [key, original] : history) {
        ConnectionHistoryEntry entry = original;
        entry.key = canonical(key);
        const auto stored = historyOut.find(entry.key);
        // When entries merge, the latest join survives: times 100 and 250 leave 250 with its
        // identity.
        if (stored == historyOut.end() || entry.lastJoined > stored->second.lastJoined) {
            historyOut[entry.key] = entry;
        }
    }
    history = std::move(historyOut);

    // Forgetting is final for stored identities.
    std::erase_if(characters, [&](const auto& item) {
        return forgottenFor(forgottenIdentities, item.first.first, item.first.second);
    });
    std::erase_if(selectedIdentities,
                  [&](const auto& item) { return forgottenFor(forgottenIdentities, item.first, item.second); });
    // Only the identity is dropped; the entry and its join time stay, as validate accepts a
    // history entry without an identity.
    for (auto& [key, entry] : history) {
        if (!entry.identity.empty() && forgottenFor(forgottenIdentities, key, entry.identity)) {
            entry.identity.clear();
        }
    }
}

// Expects canonical data, because records are looked up by their exact key. With an alias from x
// to y and only y stored, a favourite still under x fails here although canonicalize would have
// moved it.
bool ConnectionProfileSnapshot::validate(std::string& message) const
{
    const auto fail = [&](const char* sentence) {
        message = sentence;
        return false;
    };
    for (const auto& [key, server] : servers) {
        bool ok = isValidProfileKey(key) && server.key == key && isPrintableText(server.name, 1, 80) &&
                  isPrintableText(server.address, 1, 100);
        // A directory entry must sit under the key computed from its own URL and id, so changing
        // either without rekeying is refused.
        if (ok && !server.directoryUrl.empty()) {
            ok = isPrintableText(server.directoryUrl, 0, 2048) && isPrintableText(server.serverId, 1, 128) &&
                 key == publicServerKey(server.directoryUrl, server.serverId);
        } else if (ok) {
            // A direct server may carry neither a server id nor a public key, which keeps the two
            // kinds of entry apart.
            ok = server.serverId.empty() && !startsWithPublic(key);
        }
        if (!ok) {
            return fail("Invalid saved server.");
        }
    }
    for (const auto& [key, favorite] : favorites) {
        if (!isServerKey(*this, key) || !isPrintableText(favorite.name, 1, 80) ||
            !isPrintableText(favorite.address, 1, 100)) {
            return fail("Enter a favorite name and address.");
        }
    }
    for (const auto& [pair, character] : characters) {
        if (!isServerKey(*this, pair.first) || !isPrintableText(character.address, 1, 100) ||
            !isPrintableText(character.name, 1, 64) || !isHexIdentity(character.identity)) {
            return fail("Invalid character identity.");
        }
    }
    // Only the form is checked for selections and forgotten identities; they may outlive the
    // server they belong to.
    for (const auto& [key, identity] : selectedIdentities) {
        if (!isValidProfileKey(key) || !isHexIdentity(identity)) {
            return fail("Invalid selected identity.");
        }
    }
    for (const auto& [key, digest] : forgottenIdentities) {
        if (!isValidProfileKey(key) || !isHexIdentity(digest)) {
            return fail("Invalid forgotten identity.");
        }
    }
    for (const std::string& key : dedicatedServers) {
        if (!isServerKey(*this, key)) {
            return fail("Invalid dedicated server entry.");
        }
    }
    for (const auto& [key, entry] : history) {
        if (!isServerKey(*this, key) || entry.lastJoined < 1 ||
            !(entry.identity.empty() || isHexIdentity(entry.identity))) {
            return fail("Invalid server history.");
        }
    }
    for (const auto& [from, to] : aliases) {
        // Aliases link direct keys only, and the end of the chain must be a stored server. The
        // lookup of that end is finite even for a cycle, which the walk below then reports.
        if (!isValidProfileKey(from) || !isValidProfileKey(to) || startsWithPublic(from) || startsWithPublic(to) ||
            from == to || !isServerKey(*this, canonicalEndpoint(aliases, to))) {
            return fail("Invalid migrated server association.");
        }
        std::set<std::string> visited;
        std::string key = from;
        // Follows the chain from this alias until a key has no further alias; meeting a key a
        // second time means a cycle.
        while (true) {
            if (!visited.insert(key).second) {
                return fail("Circular migrated server association.");
            }
            const auto next = aliases.find(key);
            if (next == aliases.end()) {
                break;
            }
            key = next->second;
        }
    }
    return true;
}

std::string ConnectionProfiles::keyFor(const std::string& addressOrKey) const
{
    return canonicalEndpoint(aliases, addressOrKey);
}

const SavedServer* ConnectionProfiles::findServer(const std::string& addressOrKey) const
{
    const auto found = servers.find(keyFor(addressOrKey));
    return found == servers.end() ? nullptr : &found->second;
}

// Replaces the contents of all containers, so iterators, pointers and references into them are
// invalid afterwards. The lists come back in key order and base is left alone.
void ConnectionProfiles::canonicalize()
{
    ConnectionProfileSnapshot snapshot = ConnectionProfileSnapshot::fromProfiles(*this);
    snapshot.canonicalize();
    assign(snapshot);
}

void ConnectionProfiles::assign(const ConnectionProfileSnapshot& snapshot)
{
    servers = snapshot.servers;
    selectedIdentities = snapshot.selectedIdentities;
    aliases = snapshot.aliases;
    forgottenIdentities = snapshot.forgottenIdentities;
    dedicatedServers = snapshot.dedicatedServers;
    favorites.clear();
    for (const auto& [key, favorite] : snapshot.favorites) {
        favorites.push_back(favorite);
    }
    characters.clear();
    for (const auto& [pair, character] : snapshot.characters) {
        characters.push_back(character);
    }
    history.clear();
    for (const auto& [key, entry] : snapshot.history) {
        history.push_back(entry);
    }
}

namespace {

// The server a favourite or character belongs to: its key, or its address when the
// key is empty, made canonical.
template <typename Record>
bool belongsTo(const ConnectionProfiles& profiles, const Record& record, const std::string& key)
{
    return profiles.keyFor(record.key.empty() ? record.address : record.key) == key;
}

}  // namespace

// An entry is added or updated under its key. All checks come before the first change, so a
// refused call leaves the profiles as they were.
std::string ConnectionProfiles::rememberServer(const std::string& name, const std::string& address,
                                               const std::string& directoryUrl, const std::string& serverId)
{
    const std::string normalized = normalizeEndpoint(address);
    const std::string url = normalizeDirectoryUrl(directoryUrl);
    // The URL and server id must be given together or both left empty. An empty name is allowed
    // and means that the present name is kept.
    if (!isPrintableText(normalized, 1, 100) || !isPrintableText(name, 0, 80) || url.empty() != serverId.empty()) {
        return {};
    }
    if (!url.empty() && (!isPrintableText(url, 0, 2048) || !isPrintableText(serverId, 1, 128))) {
        return {};
    }
    // Must run before the lookup below: it rebuilds the map, which would invalidate the iterator,
    // and it moves entries to the keys the lookup expects.
    canonicalize();
    const std::string key = url.empty() ? keyFor(normalized) : publicServerKey(url, serverId);
    const auto existing = servers.find(key);
    SavedServer entry;
    entry.key = key;
    entry.name = !name.empty() ? name : existing != servers.end() ? existing->second.name : unnamedServer;
    // The address may differ from the key. If b is an alias of a, remembering b keeps the entry
    // under a but makes b the address to connect to.
    entry.address = normalized;
    entry.directoryUrl = url;
    entry.serverId = serverId;
    // A call without a directory must not erase the directory link an existing entry already has.
    if (url.empty() && existing != servers.end()) {
        entry.directoryUrl = existing->second.directoryUrl;
        entry.serverId = existing->second.serverId;
    }
    servers[key] = entry;
    for (FavoriteServer& favorite : favorites) {
        if (belongsTo(*this, favorite, key)) {
            favorite.name = entry.name;
            favorite.address = normalized;
        }
    }
    // The second run carries the new address into the stored characters, which copy it from their
    // server.
    canonicalize();
    return key;
}

// Changes name and address but never the key, so characters, history and selections stay attached.
// Works only for a server marked as dedicated that did not come from a directory; otherwise
// nothing changes.
bool ConnectionProfiles::editDedicatedServer(const std::string& addressOrKey, const std::string& newName,
                                             const std::string& newAddress)
{
    const std::string key = keyFor(addressOrKey);
    const std::string address = normalizeEndpoint(newAddress);
    const auto server = servers.find(key);
    if (server == servers.end() || dedicatedServers.count(key) == 0 || !isPrintableText(newName, 1, 80) ||
        !isPrintableText(address, 1, 100) || !server->second.directoryUrl.empty()) {
        return false;
    }
    server->second.name = newName;
    server->second.address = address;
    if (address != key && servers.count(address) == 0 && aliases.count(address) == 0) {
        aliases[address] = key;
    }
    for (FavoriteServer& favorite : favorites) {
        if (belongsTo(*this, favorite, key)) {
            favorite.name = newName;
            favorite.address = address;
        }
    }
    canonicalize();
    return true;
}

// Marks a server that is already saved; marking it twice still returns true.
bool ConnectionProfiles::addDedicatedServer(const std::string& address)
{
    const std::string key = keyFor(address);
    if (servers.count(key) == 0) {
        return false;
    }
    dedicatedServers.insert(key);
    return true;
}

// Takes away only the mark; the saved server and its records remain.
bool ConnectionProfiles::removeDedicatedServer(const std::string& address)
{
    return dedicatedServers.erase(keyFor(address)) != 0;
}

bool ConnectionProfiles::isFavorite(const std::string& address) const
{
    const std::string key = keyFor(address);
    return std::any_of(favorites.begin(), favorites.end(),
                       [&](const FavoriteServer& favorite) { return belongsTo(*this, favorite, key); });
}

bool ConnectionProfiles::setFavorite(const std::string& address, bool on)
{
    const std::string key = keyFor(address);
    const auto server = servers.find(key);
    if (server == servers.end()) {
        return false;
    }
    // Erasing first, whether turning on or off, leaves at most one favourite per server. Turning
    // on an existing favourite therefore refreshes it and moves it to the end.
    std::erase_if(favorites, [&](const FavoriteServer& favorite) { return belongsTo(*this, favorite, key); });
    if (on) {
        favorites.push_back(FavoriteServer{server->second.name, server->second.address, key});
    }
    return true;
}

// Removing a favourite returns false, and so does an unknown server, for which setFavorite changes
// nothing.
bool ConnectionProfiles::toggleFavorite(const std::string& address)
{
    const bool was = isFavorite(address);
    const bool changed = setFavorite(address, !was);
    return changed && !was;
}

// Updates the record with this identity or appends one, then selects it for the server. An unknown
// server, malformed input or a forgotten identity is ignored without a signal, so callers that
// need the outcome must check it themselves.
void ConnectionProfiles::putCharacter(const std::string& address, const std::string& name,
                                      const std::string& identity)
{
    const std::string key = keyFor(address);
    const auto server = servers.find(key);
    if (server == servers.end() || !isPrintableText(name, 1, 64) || !isHexIdentity(identity) ||
        isIdentityForgotten(key, identity)) {
        return;
    }
    const auto existing = std::find_if(characters.begin(), characters.end(), [&](const SavedCharacter& c) {
        return belongsTo(*this, c, key) && c.identity == identity;
    });
    if (existing != characters.end()) {
        existing->name = name;
        existing->address = server->second.address;
        existing->key = key;
    } else {
        characters.push_back(SavedCharacter{server->second.address, name, identity, key});
    }
    selectedIdentities[key] = identity;
}

void ConnectionProfiles::addCharacterForServer(const std::string& address, const std::string& name,
                                               const std::string& identity)
{
    // The empty name keeps the name of a server already stored. The returned key is empty on
    // refusal, in which case no character is added.
    const std::string key = rememberServer("", address, "", "");
    if (!key.empty()) {
        putCharacter(key, name, identity);
    }
}

// Copies a character to another saved server and selects it there. The record under the old
// address stays, and no alias is created.
bool ConnectionProfiles::reassociateServer(const std::string& oldAddress, const std::string& newAddress,
                                           const std::string& identity)
{
    const std::string newKey = keyFor(newAddress);
    if (servers.count(newKey) == 0 || isIdentityForgotten(newKey, identity)) {
        return false;
    }
    // This is a copy, so the found record stays valid while putCharacter appends to the characters
    // list.
    const std::vector<SavedCharacter> old = charactersFor(oldAddress);
    const auto found =
        std::find_if(old.begin(), old.end(), [&](const SavedCharacter& c) { return c.identity == identity; });
    if (found == old.end()) {
        return false;
    }
    putCharacter(newAddress, found->name, found->identity);
    // putCharacter reports nothing, so success is read back from the selection it should have set.
    return selectedCharacter(newAddress) == identity;
}

std::vector<SavedCharacter> ConnectionProfiles::charactersFor(const std::string& address) const
{
    const std::string key = keyFor(address);
    std::vector<SavedCharacter> result;
    for (const SavedCharacter& character : characters) {
        if (belongsTo(*this, character, key) && !isIdentityForgotten(key, character.identity)) {
            result.push_back(character);
        }
    }
    return result;
}

// A selection counts only while its character is still stored and not forgotten; a stale one gives
// empty text.
std::string ConnectionProfiles::selectedCharacter(const std::string& address) const
{
    const std::string key = keyFor(address);
    const auto selected = selectedIdentities.find(key);
    if (selected == selectedIdentities.end() || isIdentityForgotten(key, selected->second)) {
        return {};
    }
    for (const SavedCharacter& character : charactersFor(key)) {
        if (character.identity == selected->second) {
            return selected->second;
        }
    }
    return {};
}

bool ConnectionProfiles::isIdentityForgotten(const std::string& address, const std::string& identity) const
{
    if (forgottenIdentities.empty()) {
        return false;
    }
    const std::string key = keyFor(address);
    const std::string digest = identityDigest(identity);
    // Stored keys are resolved through the aliases on each comparison, so a mark made under an old
    // key counts even before the next canonicalize.
    return std::any_of(forgottenIdentities.begin(), forgottenIdentities.end(),
                       [&](const KeyPair& pair) { return pair.second == digest && keyFor(pair.first) == key; });
}

bool ConnectionProfiles::forgetCharacter(const std::string& address, const std::string& identity)
{
    const std::string key = keyFor(address);
    if (!isValidProfileKey(key) || !isHexIdentity(identity)) {
        return false;
    }
    const std::size_t removed = std::erase_if(characters, [&](const SavedCharacter& c) {
        return belongsTo(*this, c, key) && c.identity == identity;
    });
    // Without a stored character no forgotten mark is left, so an identity that was never saved
    // here can still be added later.
    if (removed == 0) {
        return false;
    }
    // Only the digest is kept, which is enough for putCharacter and recordConnection to refuse the
    // identity on this server from now on.
    forgottenIdentities.insert({key, identityDigest(identity)});
    std::erase_if(selectedIdentities,
                  [&](const auto& item) { return keyFor(item.first) == key && item.second == identity; });
    for (ConnectionHistoryEntry& entry : history) {
        if (entry.key == key && entry.identity == identity) {
            entry.identity.clear();
        }
    }
    return true;
}

void ConnectionProfiles::recordConnection(const std::string& address, const std::string& name,
                                          const std::string& identity, int64_t time)
{
    const std::string key = keyFor(address);
    // Repeats the checks of putCharacter because that method refuses silently, and history must
    // not gain an entry for a character it did not store.
    if (servers.count(key) == 0 || !isPrintableText(name, 1, 64) || !isHexIdentity(identity) ||
        isIdentityForgotten(key, identity)) {
        return;
    }
    putCharacter(key, name, identity);
    if (time <= 0) {
        time = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    }
    const auto entry = std::find_if(history.begin(), history.end(),
                                    [&](const ConnectionHistoryEntry& e) { return e.key == key; });
    if (entry == history.end()) {
        history.push_back(ConnectionHistoryEntry{key, time, identity});
    } else if (time >= entry->lastJoined) {
        // An older time leaves the entry alone: with 100 stored, 90 changes nothing, while 100
        // again replaces the identity. The character has been selected above in either case.
        entry->lastJoined = time;
        entry->identity = identity;
    }
}

std::vector<ConnectionHistoryEntry> ConnectionProfiles::sortedHistory() const
{
    // Sorts a copy, so the stored order is unaffected.
    std::vector<ConnectionHistoryEntry> sorted = history;
    std::sort(sorted.begin(), sorted.end(), [](const ConnectionHistoryEntry& a, const ConnectionHistoryEntry& b) {
        return a.lastJoined != b.lastJoined ? a.lastJoined > b.lastJoined : a.key < b.key;
    });
    return sorted;
}

// Drops only the join record; the server, its characters and the selection remain.
bool ConnectionProfiles::removeHistory(const std::string& address)
{
    const std::string key = keyFor(address);
    return std::erase_if(history, [&](const ConnectionHistoryEntry& e) { return e.key == key; }) != 0;
}

}  // namespace korvale
