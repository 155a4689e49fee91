/*
 * Lists the server profiles under serversRoot, creates new ones and rewrites the settings of
 * existing ones. A profile is a directory named by its identifier, with a server.cfg and, when
 * made here, a world directory inside. Both writers put the profile's own world directory into the
 * settings before saving them, so the caller's value for it never reaches server.cfg. Failures
 * come back as a sentence in message.
 */
#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

#include "hosting/checkpoint_inspection.h"
#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/server_files.h"

// Settings change only while the server is stopped: saving takes the operation lock
// (one hosting operation per server, across client processes too) and then the world
// lock, which a running server holds. Listing takes no lock.

namespace korvale {

namespace fs = std::filesystem;

// A non-empty message does not mean an empty list: one bad profile sets it while the others are
// still returned. An exception ends the listing early and returns what was gathered so far,
// unsorted.
std::vector<ManagedServer> HostingManager::listServers(std::string& message) const
{
    std::vector<ManagedServer> servers;
    message.clear();
    try {
        requireSafePath(serversRoot);
        struct stat info {};
        // A root that does not exist is an empty list, not an error. Other lstat failures go on to
        // the check below.
        if (::lstat(serversRoot.c_str(), &info) != 0 && errno == ENOENT) {
            return servers;
        }
        requireRegularEntry(serversRoot, true);
        std::vector<std::string> names;
        DIR* listing = ::opendir(serversRoot.c_str());
        if (listing == nullptr) {
            throw std::system_error(errno, std::generic_category(), "Could not read " + serversRoot.string());
        }
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && isRegularEntry(serversRoot / name, true) &&
                isFileOrDirectory(serversRoot / name / "server.cfg")) {
                names.push_back(name);
            }
        }
        ::closedir(listing);
        for (const std::string& name : names) {
            ManagedServer server;
            std::string error;
            // One whose server.cfg cannot be read is listed under its identifier, as
            // needing attention: its status carries the reason to the screen.
            const bool listed = loadListedServer(name, server, error);
            // The first problem is kept and later ones do not replace it. Whether the profile
            // appears is decided by listed alone, not by error.
            if (!error.empty() && message.empty()) {
                message = error;
            }
            if (listed) {
                servers.push_back(std::move(server));
            }
        }
    } catch (const std::exception& e) {
        message = e.what();
        return servers;
    }
    // readdir promises no order. The identifier breaks ties, so servers that share a name keep
    // their places from one call to the next.
    std::sort(servers.begin(), servers.end(), [](const ManagedServer& a, const ManagedServer& b) {
        if (a.settings.name != b.settings.name) {
            return a.settings.name < b.settings.name;
        }
        return a.id < b.id;
    });
    return servers;
}

bool HostingManager::createServer(const net::ServerSettings& settings, ManagedServer& server,
                                  std::string& message) const
{
    // Validated before the disk is touched, so refused settings leave no directory behind.
    if (!settings.validate(message)) {
        return false;
    }
    try {
        requireSafePath(serversRoot);
        makePrivateDirectories(serversRoot);
        const std::string id = makeUniqueSuffix();
        const fs::path profile = serversRoot / id;
        makePrivateDirectories(profile);
        makePrivateDirectories(profile / "world");
        net::ServerSettings written = settings;
        written.config.worldDirectory = profile / "world";
        // server.cfg is written after the directories because listServers takes its presence as
        // the mark of a profile.
        if (!net::saveServerConfig(profile / "server.cfg", written, message)) {
            return false;
        }
        return loadServer(id, server, message);
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

bool HostingManager::saveServerSettings(const std::string& id, const net::ServerSettings& settings,
                                        std::string& message) const
{
    ManagedServer server;
    if (!loadServer(id, server, message)) {
        return false;
    }
    net::ServerLock operation;
    if (!takeOperationLock(id, operation, message)) {
        return false;
    }
    // Loaded again under the lock: another client may have changed or deleted the profile between
    // the first load and the moment the lock was taken.
    if (!loadServer(id, server, message)) {
        return false;
    }
    // Stopped and Error both pass, so a server that failed can still be edited. The world lock
    // below then covers a world in use that the control files do not show.
    const ManagedServerState state = pollServerStatus(id).state;
    if (state == ManagedServerState::Starting || state == ManagedServerState::Running ||
        state == ManagedServerState::Stopping) {
        message = "Save & Stop the server before editing its settings.";
        return false;
    }
    net::ServerLock world;
    if (!acquirePrivateLock(world, server.worldDirectory)) {
        message = "Save & Stop the server before editing its settings; its world is in use or inaccessible.";
        return false;
    }
    net::ServerSettings written = settings;
    written.config.worldDirectory = server.worldDirectory;
    // With a checkpoint, these two values come from what the inspection leaves in current, not
    // from the caller. If current then holds seed 5 and the caller asks for 7, 5 is written, so
    // the settings stay in step with the saved world.
    if (server.hasCheckpoint) {
        net::ServerSettings current = server.settings;
        if (!inspectServerCheckpoint(server.worldDirectory / "checkpoint.kvs", current, message)) {
            return false;
        }
        written.config.seed = current.config.seed;
        written.config.experimentalCamp = current.config.experimentalCamp;
    }
    // The world lock is released before the operation lock: declared after it.
    return net::saveServerConfig(server.configPath, written, message);
}

}  // namespace korvale
