#include <fstream>
#include <vector>

#include "app/core/app.h"
#include "app/multiplayer/endpoint_text.h"
#include "net/protocol/directory_url.h"

namespace korvale {

namespace {

// A double-quoted text with backslash escapes, or a plain word when no quote opens it.
bool readQuotedOrWord(std::istream& in, std::string& text)
{
    in >> std::ws;
    if (in.peek() != '"') {
        return static_cast<bool>(in >> text);
    }
    in.get();
    text.clear();
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') {
            return true;
        }
        if (c == '\\') {
            c = in.get();
            if (c == EOF) {
                return false;
            }
        }
        text.push_back(static_cast<char>(c));
    }
    return false;
}

}  // namespace

std::filesystem::path App::serverBrowserConfigPath() const
{
    return saveRoot.parent_path() / "server-browser.cfg";
}

std::filesystem::path App::multiplayerProfilesPath() const
{
    return saveRoot.parent_path() / "multiplayer-profiles.cfg";
}

void App::loadDirectorySetting()
{
    if (directorySettingLoaded) {
        return;
    }
    directorySettingLoaded = true;  // a failed read is not retried
    std::ifstream in(serverBrowserConfigPath());
    std::string word;
    int version = 0;
    std::string url;
    if (in >> word >> version && readQuotedOrWord(in, url) && word == "KORVALE_BROWSER" && version == 1 &&
        net::isValidDirectoryUrl(url)) {
        directoryUrl = url;
    }
}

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

}  // namespace korvale
