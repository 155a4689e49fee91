#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/directory/listing_json.h"

namespace korvale::net {

// A list of servers with fresh status for the menus, gathered without ever blocking the
// caller: each refresh runs on a detached thread that may download the public list, adds
// the saved entries, publishes the list and then checks every entry with the status
// query on at most eight workers, publishing each result as it comes. Not copyable.
class DirectoryBrowser {
public:
    struct Results {
        std::vector<ServerListing> servers;
        std::string statusText;  // why the last refresh failed; empty when nothing did
    };

    static constexpr std::uint32_t defaultStatusTimeoutMs = 1800;

    // statusTimeoutMs bounds each server's status query.
    explicit DirectoryBrowser(std::uint32_t statusTimeoutMs = defaultStatusTimeoutMs);
    // Stops further checks and returns at once; a running refresh ends on its own
    // within its time-outs and frees what it shares with this browser.
    ~DirectoryBrowser();
    DirectoryBrowser(const DirectoryBrowser&) = delete;
    DirectoryBrowser& operator=(const DirectoryBrowser&) = delete;

    bool isBusy() const;
    // Starts a refresh: the public list from directoryUrl first when fetch is set, then
    // the saved entries (each with host and port; id when known) that the list does not
    // already hold. Saved entries are the player's own choice and are never filtered.
    // False, with nothing changed, while a refresh runs.
    bool refresh(const std::string& directoryUrl, const std::vector<ServerListing>& saved, bool fetch);
    // True with the servers and status text when something was published since the
    // last call; otherwise false and out untouched.
    bool takeResults(Results& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Downloads and reads the public list; private, loopback and reserved hosts refuse the
// whole list. False with the transport's or the reader's sentence in error; list then
// unchanged. Blocks for up to the transport's six seconds.
bool fetchDirectoryList(const std::string& directoryUrl, std::vector<ServerListing>& list, std::string& error);

}  // namespace korvale::net
