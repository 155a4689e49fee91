/*
 * Stops a running server with its world saved, and deletes server profiles, talking to the server
 * process through files in its control folder. requestSaveAndStop writes stop.request and returns
 * without waiting. A deletion spans several calls: beginDeletion stores a record in
 * pendingDeletions that holds the operation lock, and the caller then polls finishDeletion, which
 * places or adopts a stop request, waits for the matching stop.done and the exit, and removes the
 * profile after its checks. A finished record stays in the map and repeats its outcome until a new
 * beginDeletion replaces it.
 */
#include "hosting/save_and_stop.h"

#include <exception>
#include <sstream>
#include <system_error>
#include <vector>

#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "hosting/server_process.h"
#include "net/protocol/request_id.h"

// A deletion never removes the files of a server that may still write them: a running
// server must first confirm its Save & Stop (stop.done "ok" for our request) and exit.
// A profile whose server.cfg does not load can be deleted too: only its paths are used,
// which are the same for every profile, and its files meet the same checks.
// The operation lock is held from the beginning to the outcome so that no start,
// settings change or export can slip in between; the world lock is held from the
// safety checks through the tree walk, released just before the removal.

namespace korvale {

namespace fs = std::filesystem;

namespace {

// May return fewer words than count, so callers test the size before indexing.
std::vector<std::string> firstWords(const std::string& text, std::size_t count)
{
    std::istringstream in(text);
    std::vector<std::string> found;
    std::string word;
    while (found.size() < count && in >> word) {
        found.push_back(word);
    }
    return found;
}

// The process number as the record keeps it; 0 for anything that cannot name one process.
int64_t recordedProcess(uint64_t value)
{
    return isProcessId(value) ? static_cast<int64_t>(value) : 0;
}

bool lives(int64_t pid)
{
    return pid > 0 && serverProcessLives(static_cast<uint64_t>(pid));
}

// Every entry below root is a real folder or a regular file; links are not followed.
bool onlyRegularEntries(const fs::path& root)
{
    // The root itself is not examined. A folder that cannot be read throws, which finishDeletion
    // turns into a cancellation.
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const fs::file_status status = it->symlink_status();
        if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool HostingManager::requestSaveAndStop(const std::string& id, std::string& error) const
{
    ManagedServer server;
    std::string message;
    if (!loadServer(id, server, message)) {
        error = message;
        return false;
    }
    try {
        net::ServerLock operation;
        if (!takeOperationLock(id, operation, error)) {
            return false;
        }
        switch (pollServerStatus(id).state) {
        case ManagedServerState::Running: {
            const fs::path control = server.profileDirectory / "control";
            requireSafePath(control);
            const std::string session = parseStatusFile(control / "status.txt").session;
            // Without a session the request could not be tied to this run of the server.
            if (session.empty()) {
                error = "Server control session is unavailable.";
                return false;
            }
            writeManagedFile(control / "stop.request", session + " " + makeUniqueSuffix() + "\n");
            error.clear();
            return true;
        }
        // No second request is written, so the pending one keeps its identifier.
        case ManagedServerState::Stopping:
            error.clear();
            return true;
        case ManagedServerState::Starting:
            error = "Wait for server startup before requesting Save & Stop.";
            return false;
        case ManagedServerState::Stopped:
        case ManagedServerState::Error:
            break;
        }
        error = "This server is not running.";
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool HostingManager::beginDeletion(const std::string& id, std::string& error)
{
    ManagedServer server;
    std::string message;
    if (!loadListedServer(id, server, message)) {
        error = message;
        return false;
    }
    // A record that no longer waits is an earlier outcome and does not block a new attempt.
    const auto existing = pendingDeletions.find(id);
    if (existing != pendingDeletions.end() && existing->second.waiting) {
        error = "Deletion is already waiting for this server to stop.";
        return false;
    }
    try {
        // Local until the end: an early return or an exception drops it together with its lock and
        // leaves pendingDeletions as it was.
        PendingDeletion record;
        record.waiting = true;
        record.requestId = makeUniqueSuffix();
        record.startMs = monotonicMs();
        record.operationLock = std::make_unique<net::ServerLock>();
        if (!takeOperationLock(id, *record.operationLock, error)) {
            return false;
        }
        // Loaded again because the profile may have changed or gone before the lock was taken.
        if (!loadListedServer(id, server, message)) {
            error = message;
            return false;
        }
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        const ServerStatusFile status = parseStatusFile(control / "status.txt");
        const uint64_t recorded = readProcessFile(control / "process.txt").pid;
        // The number in process.txt wins; the one in status.txt serves only when the former is 0.
        record.processId = recordedProcess(recorded != 0 ? recorded : status.pid);
        // Settled here for the whole deletion: when false, finishDeletion skips the waiting and
        // goes straight to the removal checks.
        record.runningAtStart = lives(record.processId);
        // Adopts a stop already requested in the running session. With session s1 and stop.request
        // "s1 r7", the record takes s1 and r7, and finishDeletion then waits for stop.done "s1 r7
        // ok". The process test keeps out a status file left by another process.
        if (record.runningAtStart && static_cast<uint64_t>(record.processId) == status.pid) {
            const std::vector<std::string> request =
                firstWords(readSmallFile(control / "stop.request", controlFileLimit), 2);
            if (request.size() == 2 && !status.session.empty() && request[0] == status.session &&
                net::isValidRequestId(request[1])) {
                record.session = status.session;
                record.requestId = request[1];
            }
        }
        pendingDeletions[id] = std::move(record);
        error.clear();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

DeletionProgress HostingManager::finishDeletion(const std::string& id)
{
    const auto found = pendingDeletions.find(id);
    if (found == pendingDeletions.end()) {
        return {};
    }
    PendingDeletion& record = found->second;
    auto outcome = [&record] { return DeletionProgress{record.waiting, record.deleted, record.message}; };
    if (!record.waiting) {
        return outcome();
    }
    // Ends the deletion but keeps the record, so later calls repeat the message; releasing the
    // lock lets other operations on this server proceed.
    auto cancel = [&](const std::string& message) {
        record.waiting = false;
        record.deleted = false;
        record.message = message;
        record.operationLock.reset();
        return outcome();
    };
    ManagedServer server;
    std::string message;
    if (!loadListedServer(id, server, message)) {
        return cancel(message);
    }
    try {
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        const ServerStatusFile status = parseStatusFile(control / "status.txt");
        // Must be read before stop.done. If the process is already gone here, its confirmation
        // cannot still be on its way, so a missing one is final. In the reverse order, a server
        // that confirmed and exited between the two reads would be taken for one that never
        // confirmed.
        const bool alive = lives(record.processId);
        if (record.runningAtStart) {
            // Tested ahead of the confirmation, so a server that confirmed but has not exited in
            // time is cancelled too.
            if (monotonicMs() - record.startMs > deletionStopLimitMs) {
                return cancel(
                    "Deletion cancelled: server did not save and stop within two minutes. Its files were kept.");
            }
            // A filled session means that a stop request is in place and only its answer and the
            // exit are awaited.
            if (!record.session.empty()) {
                const std::vector<std::string> done =
                    firstWords(readSmallFile(control / "stop.done", controlFileLimit), 3);
                if (done.size() >= 2 && done[0] == record.session && done[1] == record.requestId) {
                    // An answer to our request without a third word counts as a failed save.
                    if (done.size() < 3 || done[2] != "ok") {
                        return cancel("Deletion cancelled: the server could not save and stop. Its files were kept.");
                    }
                    // Confirmed, but the process may still hold or write files; once it has
                    // exited, control falls through to the removal.
                    if (alive) {
                        return outcome();
                    }
                } else if (alive) {
                    return outcome();
                } else {
                    return cancel(
                        "Deletion cancelled: the server exited without confirming its save. Its files were kept.");
                }
            } else {
                if (!alive) {
                    return cancel("Deletion cancelled: server exited before a save-and-stop request could be "
                                  "confirmed. Its files were kept.");
                }
                // status.txt still describes another process, so its session must not be used for
                // the request.
                if (status.pid != static_cast<uint64_t>(record.processId)) {
                    return outcome();
                }
                if (status.state == "error") {
                    return cancel("Deletion cancelled: server reported an error. Its files were kept.");
                }
                // Any other state, such as a server still starting, is left for a later call.
                if (status.state != "running" && status.state != "saving" && status.state != "stopped") {
                    return outcome();
                }
                if (status.session.empty()) {
                    return cancel("Deletion cancelled: server control session is unavailable.");
                }
                const std::vector<std::string> request =
                    firstWords(readSmallFile(control / "stop.request", controlFileLimit), 2);
                // A request already made for this session is adopted, as in beginDeletion;
                // overwriting it would change the identifier that the server may be answering.
                if (request.size() == 2 && request[0] == status.session && net::isValidRequestId(request[1])) {
                    record.requestId = request[1];
                } else {
                    writeManagedFile(control / "stop.request", status.session + " " + record.requestId + "\n");
                }
                // Set once the request is in place; the next call then looks for stop.done.
                record.session = status.session;
                return outcome();
            }
        }

        // Removal.
        const uint64_t recorded = readProcessFile(control / "process.txt").pid;
        // Both files are consulted again, since either may name a live process other than the one
        // recorded at the beginning.
        if (lives(recordedProcess(recorded)) || lives(recordedProcess(status.pid))) {
            return cancel("Deletion cancelled: a server process is still running.");
        }
        const fs::path profile = (serversRoot / id).lexically_normal();
        {
            net::ServerLock world;
            if (!world.acquire(server.worldDirectory)) {
                return cancel("Deletion cancelled: this world is in use or inaccessible.");
            }
            requireSafePath(serversRoot);
            requireSafePath(profile);
            // The path is rebuilt from the root and the identifier and must agree with the loaded
            // one. A link anywhere along it makes the canonical form differ, so the removal cannot
            // be led outside serversRoot.
            if (!isValidServerId(id) || profile.parent_path() != serversRoot || server.profileDirectory != profile ||
                fs::canonical(profile) != profile || fs::canonical(serversRoot) != serversRoot) {
                return cancel("Deletion cancelled: unsafe managed server directory.");
            }
            if (!onlyRegularEntries(profile)) {
                return cancel("Deletion cancelled: linked or special files were found in the server directory.");
            }
        }
        fs::remove_all(profile);
        // An export still pending would refer to a profile that is gone.
        pendingExports.erase(id);
        record.waiting = false;
        record.deleted = true;
        record.message.clear();
        record.operationLock.reset();
        return outcome();
    } catch (const std::exception& e) {
        // Covers the removal too: a failure there ends the deletion and releases the lock.
        return cancel(std::string("Deletion cancelled: ") + e.what());
    }
}

}  // namespace korvale
