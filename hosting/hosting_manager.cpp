/*
 * Maps server ids to profile folders, and locks and loads those profiles for the hosting
 * operations. The constructor fixes absolute, normalised roots once, and the path comparison in
 * loadServer relies on that. loadServer is the strict reading; loadListedServer falls back to a
 * stub carrying the problem when a profile exists but does not load. Failures come back as false
 * with a sentence in error. Times come from one replaceable clock held in Impl.
 */
#include "hosting/hosting_manager.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <sys/stat.h>

#include "hosting/hosting_files.h"

namespace korvale {

namespace fs = std::filesystem;

struct HostingManager::Impl {
    std::function<double()> clock;
};

HostingManager::HostingManager(const fs::path& dataDirectory, const std::string& applicationDirectory,
                               std::function<double()> monotonicSeconds)
    : serversRoot(normalPath(dataDirectory / "servers")),
      exportsRoot(normalPath(dataDirectory / "server-exports")),
      applicationDirectory(normalPath(applicationDirectory)),
      impl(std::make_unique<Impl>())
{
    if (monotonicSeconds) {
        impl->clock = std::move(monotonicSeconds);
    } else {
        impl->clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
}

// Defaulted here, where Impl is complete, because the unique_ptr holding it needs the full type to
// delete it.
HostingManager::~HostingManager() = default;

double HostingManager::monotonicSeconds() const
{
    return impl->clock();
}

// Rounds to the nearest millisecond: a clock reading of 12.3456 seconds gives 12346.
int64_t HostingManager::monotonicMs() const
{
    return static_cast<int64_t>(std::llround(impl->clock() * 1000.0));
}

// A valid server id cannot contain a dot, so .operations cannot collide with a profile folder.
fs::path HostingManager::operationLockDirectory(const std::string& id) const
{
    return serversRoot / ".operations" / id;
}

bool HostingManager::takeOperationLock(const std::string& id, net::ServerLock& lock, std::string& error) const
{
    try {
        // Checked here as well as in acquirePrivateLock, which returns a bare false for a linked
        // path and a held lock alike.
        requireSafePath(operationLockDirectory(id));
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!acquirePrivateLock(lock, operationLockDirectory(id))) {
        error = "Another hosting operation is in progress for this server.";
        return false;
    }
    return true;
}

bool HostingManager::loadServer(const std::string& id, ManagedServer& server, std::string& error) const
{
    error.clear();
    try {
        if (!isValidServerId(id)) {
            error = "Invalid managed server identifier.";
            return false;
        }
        const fs::path profile = serversRoot / id;
        requireSafePath(profile);
        requireRegularEntry(profile, true);
        server = ManagedServer{};
        server.id = id;
        server.profileDirectory = profile;
        server.configPath = profile / "server.cfg";
        server.worldDirectory = profile / "world";
        requireRegularEntry(server.configPath, false);
        if (!net::loadServerConfig(server.configPath, server.settings, error)) {
            return false;
        }
        // Both sides are normalised, so a configured path that climbs out through ".." fails the
        // comparison.
        if (normalPath(server.settings.config.worldDirectory) != server.worldDirectory) {
            error = "Managed world directory must remain inside its server profile.";
            return false;
        }
        struct stat info {};
        const fs::path checkpoint = server.worldDirectory / "checkpoint.kvs";
        server.hasCheckpoint = ::lstat(checkpoint.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool HostingManager::loadListedServer(const std::string& id, ManagedServer& server, std::string& error) const
{
    if (loadServer(id, server, error)) {
        return true;
    }
    const std::string problem = error;
    try {
        if (!isValidServerId(id)) {
            return false;
        }
        const fs::path profile = serversRoot / id;
        requireSafePath(profile);
        const fs::path config = profile / "server.cfg";
        if (!isRegularEntry(profile, true) || !isFileOrDirectory(config)) {
            return false;
        }
        // The settings did not load, so the id serves as the name and loadProblem marks the entry.
        // A true result here does not mean the settings are usable.
        server = ManagedServer{};
        server.id = id;
        server.settings.name = id;
        server.profileDirectory = profile;
        server.configPath = config;
        server.worldDirectory = profile / "world";
        server.loadProblem = problem;
        return true;
    } catch (const std::exception&) {
        error = problem;
        return false;
    }
}

}  // namespace korvale
