/*
 * Loads the connection profiles, maintains the lists of saved servers, favorites and history, and
 * keeps the join fields matched to the selected server. currentServerKey ties the join address to
 * a server key; loadMultiplayerProfiles uses that key to keep or restore the character choice, and
 * selectedRowKey records the server this was last done for. selectSavedServer fills the join
 * fields from a saved server and then runs that load. The connection form goes from
 * openConnectionForm to saveDirectConnection, with editingServerKey telling an edit from a new
 * entry.
 */
#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "app/multiplayer/saved_characters.h"
#include "hosting/connection_profiles_file.h"

#include <algorithm>
#include <string>
#include <utility>

// Every change reads a fresh copy of the profiles file, changes the copy and adopts it
// only once it is written, so a failed write leaves the App's profiles as they were and
// another client's changes are picked up at the next change.

namespace korvale {

namespace {

constexpr const char* listNotSaved = "Could not save the connection list.";

// Only spaces count as blank: an empty text or one of spaces gives false, while a tab gives true.
bool hasNonBlank(const std::string& text)
{
    return text.find_first_not_of(' ') != std::string::npos;
}

}  // namespace

void App::loadMultiplayerProfiles()
{
    std::string message;
    if (!readConnectionProfiles(connectionProfiles, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return;
    }
    const std::string key = currentServerKey();
    const std::vector<SavedCharacter> characters = connectionProfiles.charactersFor(key);
    const auto holds = [&](const std::string& identity) {
        return std::find_if(characters.begin(), characters.end(),
                            [&](const SavedCharacter& c) { return c.identity == identity; });
    };
    if (key == selectedRowKey) {
        // Same server as before: keep the choice unless it is gone.
        if (!selectedIdentity.empty() && holds(selectedIdentity) == characters.end()) {
            selectedIdentity.clear();
        }
        return;
    }
    // The server changed. Recording it here lets the next load for the same server keep what the
    // player has picked since, instead of going back to the stored choice.
    selectedRowKey = key;
    selectedIdentity = connectionProfiles.selectedCharacter(key);
    if (const auto chosen = holds(selectedIdentity); !selectedIdentity.empty() && chosen != characters.end()) {
        joinName = savedCharacterShownName(chosen->name);
        // Another server's choice restored: the join plays that character.
        newCharacterMode = false;
    }
}

// Takes the profiles by value so that callers move their fresh copy in; they must not read that
// copy afterwards. The notice is shown here, so a caller need only test the result.
bool App::saveConnectionList(ConnectionProfiles profiles)
{
    std::string message;
    if (!writeConnectionProfiles(profiles, multiplayerProfilesPath(), message)) {
        showNotice(listNotSaved);
        return false;
    }
    connectionProfiles = std::move(profiles);
    return true;
}

// The selected server counts only while the join address still normalizes to its address. Once
// another address is typed, or the server is gone from the profiles, the key comes from the
// address, so characters are not looked up under the server picked earlier.
std::string App::currentServerKey() const
{
    const std::string address = normalizeEndpoint(joinAddress);
    if (!selectedServerKey.empty()) {
        const SavedServer* selected = connectionProfiles.findServer(selectedServerKey);
        if (selected != nullptr && normalizeEndpoint(selected->address) == address) {
            return selected->key;
        }
    }
    return connectionProfiles.keyFor(address);
}

// Saved servers are searched before the public rows. A saved server without a name reads "Saved
// server" even if a public row has a name for the same key.
std::string App::serverNameForKey(const std::string& key) const
{
    if (const SavedServer* server = connectionProfiles.findServer(key)) {
        return server->name.empty() ? "Saved server" : server->name;
    }
    for (const BrowserRow& row : publicRows) {
        if (row.key == key) {
            return row.name;
        }
    }
    return "Saved server";
}

void App::selectSavedServer(const std::string& key)
{
    const SavedServer* found = connectionProfiles.findServer(key);
    if (found == nullptr) {
        return;
    }
    // A copy: the reload below replaces the profiles it points into.
    const SavedServer server = *found;
    const bool sameServer = server.key == selectedServerKey;
    selectedServerKey = server.key;
    // currentServerKey reads both selectedServerKey and joinAddress, so they must be set before
    // loadMultiplayerProfiles runs.
    joinAddress = server.address;
    connectionName = server.name;
    // Emptied so that the load below restores the server's stored choice rather than keeping the
    // identity now selected, even when the same server is chosen again.
    selectedRowKey.clear();
    loadMultiplayerProfiles();
    selectedIdentity = connectionProfiles.selectedCharacter(server.key);
    if (!selectedIdentity.empty()) {
        for (const SavedCharacter& character : connectionProfiles.charactersFor(server.key)) {
            if (character.identity == selectedIdentity) {
                joinName = character.name;
                break;
            }
        }
    }
    newCharacterMode = selectedIdentity.empty();
    savedCharacterScroll = 0;
    if (selectedIdentity.empty()) {
        joinName = "Wanderer";
    }
    // A typed password survives selecting the same server again but is cleared when the server
    // changes.
    if (!sameServer) {
        joinPassword.clear();
    }
    connectionFormOpen = false;
    addressShown = false;
    focusedFieldId = -1;
}

// Editing with no server selected leaves editingServerKey empty, and saveDirectConnection then
// stores a new server.
void App::openConnectionForm(bool editing)
{
    editingServerKey = editing ? selectedServerKey : std::string();
    connectionFormOpen = true;
    addressShown = false;
    if (editing) {
        const SavedServer* server = selectedServerKey.empty() ? nullptr : connectionProfiles.findServer(selectedServerKey);
        if (server != nullptr) {
            joinAddress = server->address;
            connectionName = server->name;
        }
    } else {
        selectedServerKey.clear();
        joinAddress.clear();
        connectionName.clear();
        joinPassword.clear();
        newCharacterMode = true;
        selectedIdentity.clear();
        joinName = "Wanderer";
    }
    focusedFieldId = 73;
}

bool App::saveDirectConnection()
{
    std::string host;
    uint16_t port = 0;
    if (!hasNonBlank(connectionName) || !parseEndpoint(joinAddress, host, port)) {
        showNotice("Enter a server name and IPv4 address (or localhost), with a port from 1 to 65535.");
        return false;
    }
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        return false;
    }
    const std::string address = normalizeEndpoint(joinAddress);
    std::string key;
    if (!editingServerKey.empty()) {
        if (!fresh.editDedicatedServer(editingServerKey, connectionName, address)) {
            showNotice("Could not edit this saved connection.");
            return false;
        }
        key = editingServerKey;
    } else {
        key = fresh.rememberServer(connectionName, address, "", "");
    }
    // The order matters: the last call moves fresh away, so the key must be on the dedicated list
    // before it. An empty key stops before either call.
    if (key.empty() || !fresh.addDedicatedServer(key) || !saveConnectionList(std::move(fresh))) {
        return false;
    }
    // selectSavedServer clears the password when the server is not the one already selected, as
    // with a newly added one, so the typed password is put back afterwards.
    const std::string password = joinPassword;
    selectSavedServer(key);
    joinPassword = password;
    connectionFormOpen = false;
    showNotice("Connection saved. Choose a character to join.");
    refreshServerDirectory();
    return true;
}

// The tab decides which list loses the entry: 3 the direct connections, 1 the history, and on
// other tabs the server stops being a favorite.
void App::removeSavedConnection()
{
    if (selectedServerKey.empty()) {
        return;
    }
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        return;
    }
    if (browserTab == 3) {
        fresh.removeDedicatedServer(selectedServerKey);
    } else if (browserTab == 1) {
        fresh.removeHistory(selectedServerKey);
    } else {
        fresh.setFavorite(selectedServerKey, false);
    }
    if (!saveConnectionList(std::move(fresh))) {
        return;
    }
    selectedServerKey.clear();
    selectedIdentity.clear();
    newCharacterMode = true;
    showNotice("List entry removed. Saved characters and the server world are kept.");
}

void App::toggleFavoriteServer(const std::string& key)
{
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        return;
    }
    fresh.toggleFavorite(key);
    saveConnectionList(std::move(fresh));
}

void App::addFavoriteServer()
{
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return;
    }
    const std::string address = normalizeEndpoint(joinAddress);
    if (address.empty() || favoriteName.empty()) {
        showNotice("Enter a favorite name and server address.");
        return;
    }
    // An edit is found by the address the favorite had before, not by the one typed. With
    // editingFavorite A and typed address B, the entry at A is replaced whole by one at B; with
    // editingFavorite empty, an entry already at B is replaced rather than doubled.
    const std::string& target = editingFavorite.empty() ? address : editingFavorite;
    const FavoriteServer favorite{favoriteName, address, ""};
    const auto existing = std::find_if(fresh.favorites.begin(), fresh.favorites.end(),
                                       [&](const FavoriteServer& f) { return f.address == target; });
    if (existing != fresh.favorites.end()) {
        *existing = favorite;
    } else {
        fresh.favorites.push_back(favorite);
    }
    if (!writeConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return;
    }
    connectionProfiles = std::move(fresh);
    // Changed only now because target may refer to editingFavorite. Another save then updates this
    // same entry, even if a new address is typed first.
    editingFavorite = address;
    showNotice("Favorite saved.");
}

}  // namespace korvale
