#pragma once
// The servers, favourites, characters and join history a client remembers, all keyed
// by an endpoint key so that one server reached by different spellings of its address,
// or found through a public directory, is one entry. ConnectionProfiles is the value
// the App owns and every operation changes; ConnectionProfileSnapshot is the immutable
// canonical form, shared by pointer, in which profiles are canonicalised, validated and
// merged. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/protocol/server_config.h"

namespace korvale {

// The port an endpoint without one gets, as the profiles' arithmetic type.
constexpr int defaultServerPort = net::defaultServerPort;

struct SavedServer {
    std::string key;           // the endpoint key it is stored under
    std::string name;          // 1..80 printable
    std::string address;       // normalised endpoint used to connect, 1..100 printable
    std::string directoryUrl;  // normalised; empty for a direct server
    std::string serverId;      // 1..128 printable when directoryUrl is set, else empty
    bool operator==(const SavedServer&) const = default;
};

struct FavoriteServer {
    std::string name;     // 1..80 printable
    std::string address;  // normalised endpoint, 1..100 printable
    std::string key;      // empty in old files: the address stands for it
    bool operator==(const FavoriteServer&) const = default;
};

struct SavedCharacter {
    std::string address;   // normalised endpoint, 1..100 printable
    std::string name;      // 1..64 printable
    std::string identity;  // 64 lower-case hex digits
    std::string key;       // empty in old files: the address stands for it
    bool operator==(const SavedCharacter&) const = default;
};

struct ConnectionHistoryEntry {
    std::string key;
    int64_t lastJoined = 0;  // seconds since the Unix epoch, at least 1
    std::string identity;    // empty, or 64 hex digits
    bool operator==(const ConnectionHistoryEntry&) const = default;
};

using KeyPair = std::pair<std::string, std::string>;

struct ConnectionProfiles;

// The canonical form; ordered containers compare bytes, so a prefix sorts first.
struct ConnectionProfileSnapshot {
    std::map<std::string, SavedServer> servers;
    std::map<std::string, FavoriteServer> favorites;
    std::map<KeyPair, SavedCharacter> characters;  // (key, identity)
    std::map<std::string, std::string> selectedIdentities;
    std::map<std::string, std::string> aliases;
    std::set<KeyPair> forgottenIdentities;  // (key, identity digest)
    std::set<std::string> dedicatedServers;
    std::map<std::string, ConnectionHistoryEntry> history;
    bool operator==(const ConnectionProfileSnapshot&) const = default;

    static ConnectionProfileSnapshot fromProfiles(const ConnectionProfiles& profiles);
    void canonicalize();
    // False with one sentence in message at the first failing check; message is left
    // untouched on success.
    bool validate(std::string& message) const;
};

struct ConnectionProfiles {
    std::vector<FavoriteServer> favorites;
    std::vector<SavedCharacter> characters;
    std::map<std::string, std::string> selectedIdentities;
    std::set<KeyPair> forgottenIdentities;
    std::map<std::string, SavedServer> servers;
    std::set<std::string> dedicatedServers;
    std::vector<ConnectionHistoryEntry> history;
    std::map<std::string, std::string> aliases;
    // What this value was read from or last wrote; null counts as empty. Never changed
    // once shared.
    std::shared_ptr<const ConnectionProfileSnapshot> base;

    std::string keyFor(const std::string& addressOrKey) const;
    // Valid until the next change; nullptr when no server is stored under the key.
    const SavedServer* findServer(const std::string& addressOrKey) const;
    void canonicalize();
    void assign(const ConnectionProfileSnapshot& snapshot);

    // The key of the entry, or empty when the input is refused.
    std::string rememberServer(const std::string& name, const std::string& address, const std::string& directoryUrl,
                               const std::string& serverId);
    bool editDedicatedServer(const std::string& addressOrKey, const std::string& newName,
                             const std::string& newAddress);
    bool addDedicatedServer(const std::string& address);
    bool removeDedicatedServer(const std::string& address);
    bool isFavorite(const std::string& address) const;
    bool setFavorite(const std::string& address, bool on);
    // True only when the server became a favourite.
    bool toggleFavorite(const std::string& address);
    void putCharacter(const std::string& address, const std::string& name, const std::string& identity);
    void addCharacterForServer(const std::string& address, const std::string& name, const std::string& identity);
    bool reassociateServer(const std::string& oldAddress, const std::string& newAddress,
                           const std::string& identity);
    std::vector<SavedCharacter> charactersFor(const std::string& address) const;
    std::string selectedCharacter(const std::string& address) const;
    bool isIdentityForgotten(const std::string& address, const std::string& identity) const;
    bool forgetCharacter(const std::string& address, const std::string& identity);
    // time: Unix seconds; 0 or less means now.
    void recordConnection(const std::string& address, const std::string& name, const std::string& identity,
                          int64_t time);
    // Newest first; equal times by key.
    std::vector<ConnectionHistoryEntry> sortedHistory() const;
    bool removeHistory(const std::string& address);
};

// Trimmed, lower-cased, "localhost" as 127.0.0.1, ":" and the default port added when
// there is no colon; the port is not checked. Blank text gives empty text.
std::string normalizeEndpoint(const std::string& text);
// Trimmed; scheme, host and port lower-cased; trailing slashes removed.
std::string normalizeDirectoryUrl(const std::string& text);
// "public:" and the hex SHA-256 of the normalised URL, a newline and the server id.
std::string publicServerKey(const std::string& directoryUrl, const std::string& serverId);
// Forgotten identities are kept only as this: the identity's SHA-256 in hex.
std::string identityDigest(const std::string& identity);
bool isValidProfileKey(const std::string& key);
// The key that holds the data of the server named by an address or key, following
// aliases; a cycle ends at the first key met twice.
std::string canonicalEndpoint(const std::map<std::string, std::string>& aliases, const std::string& text);

// Helpers the file reader shares: every byte in 32..126, with a length in [min, max].
bool isPrintableText(const std::string& text, std::size_t min, std::size_t max);
// Exactly 64 of 0-9 and a-f.
bool isHexIdentity(const std::string& text);

}  // namespace korvale
