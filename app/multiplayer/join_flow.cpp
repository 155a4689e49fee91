#include "app/core/app.h"
#include "hosting/connection_profiles.h"
#include "net/directory/status_query.h"
#include "net/protocol/server_config.h"
#include "net/protocol/wire_messages.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// The status line is the single reason the join button is disabled: the first rule
// that applies wins, so a pending check or a running connection always explains itself
// before anything about the selection. The join check only reads its copies of host,
// port and id; the connection reads the App's fields on the main thread.

namespace korvale {

namespace {

constexpr uint32_t joinCheckTimeoutMs = 1800;

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

bool sameGame(const net::ServerListing& listing)
{
    return listing.protocol == net::protocolNumber && listing.version == net::gameVersion;
}

bool isFull(const net::ServerListing& listing)
{
    return listing.maxPlayers > 0 && listing.players >= listing.maxPlayers;
}

// Port text read whole as a signed decimal number, 1..65535; false otherwise.
bool readPort(const std::string& text, uint16_t& port)
{
    std::size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used, 10);
    } catch (const std::logic_error&) {
        return false;
    }
    if (used != text.size() || value < 1 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

std::string App::joinStatusText() const
{
    if (joinPending) {
        return "Checking server availability...";
    }
    if (client.isConnecting()) {
        return "Connecting with your selected character...";
    }
    if (connectionFormOpen) {
        return "Save the connection, then choose your character.";
    }
    if (selectedServerKey.empty()) {
        return "Select a server to see its details and characters.";
    }
    if (const auto found = statusMap.find(selectedServerKey); found != statusMap.end()) {
        const net::ServerListing& status = found->second;
        if (status.statusKnown && !status.online) {
            return "Server is offline. Refresh to check again.";
        }
        if (status.online && !sameGame(status)) {
            return "Different game or network version. This client cannot join.";
        }
        if (status.online && isFull(status)) {
            return "Server is full. Refresh when a place becomes available.";
        }
        if (status.passwordRequired && joinPassword.empty()) {
            return "Enter the server password below.";
        }
    }
    if (newCharacterMode) {
        return isBlank(joinName) ? "Enter a name for your new character." : "";
    }
    return selectedIdentity.empty() ? "Choose a saved character or make a new one." : "";
}

App::BrowserJoinCheck App::browserJoinCheckJob(std::string host, uint16_t port, std::string expectedId)
{
    BrowserJoinCheck check;
    std::string error;  // the player is told one sentence for every failure
    check.ok = net::queryServerStatus(host, port, check.listing, error, joinCheckTimeoutMs);
    if (check.ok && !expectedId.empty() && check.listing.id != expectedId) {
        check.ok = false;
    }
    return check;
}

void App::connectToServer(bool newCharacter)
{
    if (client.isConnecting() || client.isConnected()) {
        return;
    }
    joinAddress = normalizeEndpoint(joinAddress);
    std::string host = joinAddress;
    uint16_t port = net::defaultServerPort;
    if (const std::size_t colon = joinAddress.rfind(':'); colon != std::string::npos) {
        host = joinAddress.substr(0, colon);
        if (!readPort(joinAddress.substr(colon + 1), port)) {
            showNotice("Enter IPv4:PORT, for example 127.0.0.1:" + std::to_string(net::defaultServerPort) + ".");
            return;
        }
    }
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    joinEndpoint = host + ":" + std::to_string(port);
    loadMultiplayerProfiles();
    const SavedServer* joined = joinedServerKey.empty() ? nullptr : connectionProfiles.findServer(joinedServerKey);
    if (joined == nullptr || normalizeEndpoint(joined->address) != joinEndpoint) {
        joinedServerKey = currentServerKey();
    }
    joinIdentity = newCharacter ? std::string() : selectedIdentity;
    // Makes the welcome record this join even when name and identity match the last one.
    recordedName.clear();
    if (worldOpen && !online && !saveJourney(false)) {
        showNotice("Save your current journey before joining a server.");
        return;
    }
    std::string error;
    if (!client.connect(host, port, joinName.substr(0, 24), joinPassword, joinIdentity, error)) {
        showNotice(error);
        return;
    }
    joinedHostedId = hostedServerAt(host, port);
    lostHostedId.clear();
    // A fresh session: nothing of an earlier one may be presented or replayed.
    snapshotQueue.clear();
    newestWorld.reset();
    displayTimeValid = false;
    displayTime = 0.0;
    timeSinceSnapshot = 0.0;
    displayDelayMs = 0.0f;
    remoteCharacters.clear();
    receivedRemotes.clear();
    combatPresentation = CombatPresentation{};
    chatLog.clear();
    chatDraft.clear();
    online = true;
    awaitingFirstSnapshot = true;
    showNotice("Connecting to selected server...");
}

}  // namespace korvale
