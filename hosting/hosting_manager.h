#pragma once
// The client's manager of the dedicated servers it hosts on this machine. Each server
// is a profile folder under serversRoot; a running korvale_server is met only through
// files in the profile's control folder. Profiles are never cached: every operation
// loads its profile afresh. Main thread only; blocks for its file work.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosting/managed_server.h"
#include "hosting/server_status.h"

namespace korvale {

class HostingManager {
public:
    // dataDirectory: the parent of the save root; applicationDirectory: the folder of
    // the running client, where korvale_server is expected. Nothing on disk is touched.
    // monotonicSeconds is the clock of waits that outlast one call; steady by default.
    HostingManager(const std::filesystem::path& dataDirectory, const std::string& applicationDirectory,
                   std::function<double()> monotonicSeconds = {});
    ~HostingManager();
    HostingManager(const HostingManager&) = delete;
    HostingManager& operator=(const HostingManager&) = delete;

    // Reads one profile. False with one sentence in error; the record is then not to be used.
    bool loadServer(const std::string& id, ManagedServer& server, std::string& error) const;

    // Every loadable profile, sorted by name bytes then identifier. message is empty
    // unless something failed: the first failing profile's sentence (the others are
    // still listed), or the failure that ended the listing.
    std::vector<ManagedServer> listServers(std::string& message) const;
    // A new profile (folders 0700) with its world folder and server.cfg, loaded into server.
    bool createServer(const net::ServerSettings& settings, ManagedServer& server, std::string& message) const;
    // Rewrites server.cfg of a stopped server; an existing world keeps its seed and camp.
    bool saveServerSettings(const std::string& id, const net::ServerSettings& settings, std::string& message) const;

    // Never raises; reaps only a server process this client started.
    ManagedServerStatus pollServerStatus(const std::string& id) const;
    // Raises only what readSmallFile raises.
    static ServerStatusFile parseStatusFile(const std::filesystem::path& path);

    // Starts korvale_server detached for the profile. True once the process exists and
    // process.txt names it; false with one sentence in error.
    bool startServer(const std::string& id, std::string& error) const;

    // The clock given at construction, in seconds.
    double monotonicSeconds() const;

    std::filesystem::path serversRoot;           // <data>/servers, absolute and normal
    std::filesystem::path exportsRoot;           // <data>/server-exports
    std::filesystem::path applicationDirectory;  // folder of the running client

private:
    // serversRoot/.operations/<id>: holds the lock of one hosting operation on a server.
    std::filesystem::path operationLockDirectory(const std::string& id) const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
