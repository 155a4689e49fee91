#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "net/protocol/wire_messages.h"

#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <utility>

// A join request records what the join will use, then checks the server on a thread of
// its own. The frame polls the check with a zero wait and never blocks on it; a check
// the player abandoned keeps running to its end and is dropped when taken, and while
// it runs no new one can start, so at most one exists. Releasing the last reference to
// a finished check never waits; only a destroyed App can wait, for at most the query's
// time-out.

namespace korvale {

namespace {

constexpr const char* notReachable = "Server is not reachable. Refresh the list or check the connection.";

}  // namespace

void App::requestBrowserJoin()
{
    const SavedServer* server = connectionProfiles.findServer(selectedServerKey);
    if (selectedServerKey.empty() || server == nullptr) {
        return;
    }
    std::string host;
    uint16_t port = 0;
    if (!parseEndpoint(server->address, host, port)) {
        showNotice("The saved connection address is invalid. Edit it in Join Dedicated.");
        return;
    }
    pendingJoin = PendingJoin{server->key, server->address, joinName,
                              newCharacterMode ? std::string() : selectedIdentity, joinPassword};
    joinPending = true;
    try {
        browserJoinCheck =
            std::async(std::launch::async, &App::browserJoinCheckJob, host, port, server->serverId).share();
    } catch (const std::system_error&) {
        // No thread for the check: the server could not be checked.
        joinPending = false;
        showNotice(notReachable);
    }
}

void App::pollBrowserJoinCheck()
{
    if (!browserJoinCheck.valid() ||
        browserJoinCheck.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready) {
        return;
    }
    const std::shared_future<BrowserJoinCheck> finished = std::move(browserJoinCheck);
    browserJoinCheck = {};
    BrowserJoinCheck check;
    try {
        check = finished.get();
    } catch (...) {
        // A job that failed to run at all is a check without an answer.
        check = BrowserJoinCheck{};
    }
    if (!joinPending) {
        return;
    }
    joinPending = false;
    if (!check.ok) {
        showNotice(notReachable);
        return;
    }
    statusMap[pendingJoin.serverKey] = check.listing;
    if (check.listing.protocol != net::protocolNumber || check.listing.version != net::gameVersion) {
        showNotice("This server uses a different game or network version. Update the game or choose another server.");
        return;
    }
    if (check.listing.maxPlayers > 0 && check.listing.players >= check.listing.maxPlayers) {
        showNotice("This server is full. Try again when a place is available.");
        return;
    }
    joinAddress = pendingJoin.serverAddress;
    joinName = pendingJoin.characterName;
    selectedIdentity = pendingJoin.identity;
    joinPassword = pendingJoin.password;
    joinedServerKey = pendingJoin.serverKey;
    connectToServer(pendingJoin.identity.empty());
}

void App::leaveMultiplayerScreen()
{
    joinPending = false;
    if (online) {
        leaveServer();
    } else {
        setScreen(Screen::MainMenu);
    }
}

}  // namespace korvale
