#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "app/core/network_session.h"
#include "gfx/window.h"
#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The two browsers work on their own threads; everything here runs on the main thread
// and sees their results only through takeResults. A public list grows one status check
// at a time, so the profiles file is read once per publication and written only when
// the listings changed the saved servers. A write that fails (another client holding
// the lock) is not tried again for a while, so a burst of publications neither waits
// on the lock each frame nor repeats its notice.

namespace korvale {

namespace {

constexpr const char* directoryUnavailable =
    "Public directory is unavailable. Saved and direct connections still work.";
constexpr const char* listNotSaved = "Could not save the connection list.";

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string listingAddress(const net::ServerListing& listing)
{
    return listing.host + ":" + std::to_string(listing.port);
}

// The key under which the profiles already hold exactly what remembering this listing
// would store, empty otherwise. Profiles as read (or as remembering leaves them) are
// canonical, so remembering it again would change nothing; the check spares a list of
// hundreds of known servers a canonicalisation of the whole profiles per listing.
std::string knownPublicServer(const ConnectionProfiles& profiles, const std::string& normalizedUrl,
                              const net::ServerListing& listing, const std::string& address)
{
    if (listing.name.empty() || normalizedUrl.empty()) {
        return {};
    }
    const std::string key = publicServerKey(normalizedUrl, listing.id);
    const auto found = profiles.servers.find(key);
    if (found == profiles.servers.end()) {
        return {};
    }
    const SavedServer& server = found->second;
    if (server.name != listing.name || server.address != normalizeEndpoint(address) ||
        server.directoryUrl != normalizedUrl || server.serverId != listing.id) {
        return {};
    }
    for (const FavoriteServer& favorite : profiles.favorites) {
        if (profiles.keyFor(favorite.key.empty() ? favorite.address : favorite.key) == key &&
            (favorite.name != server.name || favorite.address != server.address)) {
            return {};
        }
    }
    return key;
}

}  // namespace

void App::refreshServerDirectory()
{
    if (refreshSuspended || listBrowser.isBusy() || statusBrowser.isBusy()) {
        return;
    }
    loadDirectorySetting();
    directoryStatusText.clear();
    currentListUrl = directoryUrl;
    std::set<std::string> historyKeys;
    for (const ConnectionHistoryEntry& entry : connectionProfiles.history) {
        historyKeys.insert(entry.key);
    }
    std::vector<net::ServerListing> checks;
    for (const auto& [key, server] : connectionProfiles.servers) {
        if (!connectionProfiles.isFavorite(key) && connectionProfiles.dedicatedServers.count(key) == 0 &&
            historyKeys.count(key) == 0) {
            continue;
        }
        std::string host;
        uint16_t port = 0;
        if (!parseEndpoint(server.address, host, port)) {
            continue;
        }
        net::ServerListing listing;
        listing.host = host;
        listing.port = port;
        listing.name = server.name;
        listing.id = server.serverId;
        checks.push_back(std::move(listing));
    }
    listBrowser.refresh(directoryUrl, {}, true);
    statusBrowser.refresh(directoryUrl, checks, false);
}

void App::refreshPublicRows(const net::DirectoryBrowser::Results& results)
{
    if (!results.statusText.empty()) {
        directoryStatusText = directoryUnavailable;
    }
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        return;
    }
    const std::map<std::string, SavedServer> kept = fresh.servers;
    const std::string normalizedUrl = normalizeDirectoryUrl(currentListUrl);
    std::vector<BrowserRow> rows;
    for (const net::ServerListing& listing : results.servers) {
        if (!listing.online || listing.id.empty()) {
            continue;
        }
        const std::string address = listingAddress(listing);
        std::string key = knownPublicServer(fresh, normalizedUrl, listing, address);
        if (key.empty()) {
            key = fresh.rememberServer(listing.name, address, currentListUrl, listing.id);
        }
        if (key.empty()) {
            continue;
        }
        rows.push_back(BrowserRow{key, listing.name, address, listing, listing.statusKnown, 0});
        statusMap[key] = listing;
    }
    if (fresh.servers == kept) {
        connectionProfiles = std::move(fresh);
    } else {
        const double now = steadySeconds();
        if (now < publicRowsRetryTime) {
            return;
        }
        if (!writeConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
            publicRowsRetryTime = now + profilesRetrySeconds;
            if (!publicRowsFailureShown) {
                showNotice(listNotSaved);
                publicRowsFailureShown = true;
            }
            return;
        }
        publicRowsRetryTime = 0.0;
        publicRowsFailureShown = false;
        connectionProfiles = std::move(fresh);
    }
    publicRows = std::move(rows);
    if (!connectionFormOpen && !selectedServerKey.empty()) {
        if (const SavedServer* selected = connectionProfiles.findServer(selectedServerKey)) {
            joinAddress = selected->address;
        }
    }
    lastRefreshTime = GetTime();
}

void App::collectDirectoryResults()
{
    net::DirectoryBrowser::Results results;
    if (listBrowser.takeResults(results)) {
        refreshPublicRows(results);
    }
    if (!statusBrowser.takeResults(results)) {
        return;
    }
    // Saved servers by normalised address, so each listing finds its servers at once.
    std::multimap<std::string, const SavedServer*> byAddress;
    for (const auto& [key, server] : connectionProfiles.servers) {
        byAddress.emplace(normalizeEndpoint(server.address), &server);
    }
    for (const net::ServerListing& listing : results.servers) {
        const auto [first, last] = byAddress.equal_range(normalizeEndpoint(listingAddress(listing)));
        for (auto it = first; it != last; ++it) {
            const SavedServer& server = *it->second;
            if (!server.serverId.empty() && !listing.id.empty() && server.serverId != listing.id) {
                continue;
            }
            statusMap[server.key] = listing;
        }
    }
    lastRefreshTime = GetTime();
}

}  // namespace korvale
