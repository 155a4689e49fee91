#pragma once
// The client's manager of the dedicated servers it hosts on this machine. Each server
// is a profile folder under serversRoot; a running korvale_server is met only through
// files in the profile's control folder. Profiles are never cached: every operation
// loads its profile afresh. Main thread only; blocks for its file work.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hosting/dashboard.h"
#include "hosting/export_package.h"
#include "hosting/managed_server.h"
#include "hosting/save_and_stop.h"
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
    // As loadServer, but a profile folder whose server.cfg is there (a file or a folder,
    // never a link) and does not load is still given, as the list shows it: identifier,
    // paths, the identifier as its name, default settings and loadServer's sentence in
    // loadProblem; nothing else of it is read. error holds that sentence too. False, as
    // loadServer, for anything else.
    bool loadListedServer(const std::string& id, ManagedServer& server, std::string& error) const;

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

    // The last byteLimit (at most 65536) bytes of server.log, starting after the first
    // line break when the tail was cut; a sentence when there is no log or it fails.
    std::string readServerLog(const std::string& id, std::size_t byteLimit) const;
    // The roster and history of the server's current control session; never raises.
    ServerDashboard readDashboard(const std::string& id) const;
    // The dashboard text the server writes, all or nothing. On false neither output changes.
    static bool parseAdminText(const std::string& text, ServerDashboard& dashboard, std::string& session);
    // Queues one action for the running server in control/admin.request. True means only
    // queued; false with one sentence in error, nothing left behind.
    bool submitCharacterAction(const std::string& id, int32_t characterId, uint32_t action,
                               std::string& error) const;

    // Asks the running server to save and exit; true also when a stop is already pending.
    bool requestSaveAndStop(const std::string& id, std::string& error) const;
    // Records a deletion that first waits for a running server to save and stop; holds
    // the operation lock until the outcome. Writes nothing yet.
    bool beginDeletion(const std::string& id, std::string& error);
    // Advances the deletion; call until deleted or a message. All false and empty for an
    // identifier with no deletion.
    DeletionProgress finishDeletion(const std::string& id);

    // Begins an export: a stopped server is packaged now, a running one is asked for a
    // snapshot that finishExport waits for.
    bool startExport(const std::string& id, std::string& error);
    ExportProgress finishExport(const std::string& id);
    // Writes the package "Korvale-server-<requestId>" in exportsRoot, assembled under
    // "pending-<requestId>"; exportPath is set before any file is made.
    bool writeExportPackage(const ManagedServer& server, const net::ServerSettings& settings,
                            const std::filesystem::path& checkpointSource, const std::string& requestId,
                            std::filesystem::path& exportPath, std::string& error) const;

    // Makes a new profile from a private .sav save or a dedicated server's folder. On
    // success server is the new profile; on failure no profile is left.
    bool importWorld(const std::string& sourcePath, const net::ServerSettings& settings, ManagedServer& server,
                     std::string& error) const;

    // The server's join address in canonical form; empty when the profile does not load.
    std::string clientAddress(const std::string& id) const;
    // Remembers the join address (client-address.cfg, only when not the default).
    bool saveClientAddress(const std::string& id, const std::string& address, std::string& message) const;
    // Starts a second, detached game client with a one-time handoff of the server's
    // address. saveRoot empty: "saves" beside the servers root.
    bool joinInNewClient(const std::string& id, const std::string& address, std::string& message,
                         const std::string& saveRoot) const;

    // The clock given at construction, in seconds.
    double monotonicSeconds() const;

    std::filesystem::path serversRoot;           // <data>/servers, absolute and normal
    std::filesystem::path exportsRoot;           // <data>/server-exports
    std::filesystem::path applicationDirectory;  // folder of the running client
    std::map<std::string, PendingExport> pendingExports;      // by profile identifier
    std::map<std::string, PendingDeletion> pendingDeletions;  // by profile identifier

private:
    // serversRoot/.operations/<id>: holds the lock of one hosting operation on a server.
    std::filesystem::path operationLockDirectory(const std::string& id) const;
    // Takes the one-operation-at-a-time lock of a server into lock. False with one
    // sentence in error when its folder is refused or another operation holds it.
    bool takeOperationLock(const std::string& id, net::ServerLock& lock, std::string& error) const;
    // The clock in whole milliseconds, for waits that outlast one call.
    int64_t monotonicMs() const;
    // Moves config.port to the first port from it upward that no listed profile and no
    // port of taken uses; returns the port it left, 0 when it stays.
    uint16_t takeFreePort(net::ServerConfig& config, std::set<uint16_t> taken) const;
    // The port a join address uses: configured, else the running server's, else the
    // default server port.
    uint16_t addressPort(const ManagedServer& server) const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
