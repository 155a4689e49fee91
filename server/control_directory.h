#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/server/host_actions.h"
#include "net/protocol/server_files.h"

namespace korvale::net {
class GameServer;
}

namespace korvale {

// The files through which a local manager watches and commands a dedicated server.
// Every request must carry the session token published in status.txt, so requests
// left from an earlier run, or written by anyone who could not read the status, are
// ignored. The directory is 0700 and every file the server writes 0600: they carry the
// token. Everything does nothing (and succeeds) while the path is empty.
struct ControlDirectory {
    std::filesystem::path path;  // absolute, normalised; empty = no control directory
    std::string sessionToken;    // 64 lower-case hex digits
    net::ServerLock lock;
    std::vector<net::RosterSummaryEntry> roster;  // the last one the dashboard was written from
    // One sample per whole monotonic second, at most the last hour, oldest first; the
    // byte fields hold rates per second.
    std::vector<net::DashboardSample> history;
    double previousBytesReceived = 0.0;
    double previousBytesSent = 0.0;
    double previousCpuSeconds = 0.0;
    double previousSampleTime = 0.0;  // monotonic seconds; 0 before the first sample

    // Takes over the directory: absolute path, local path check, 0700, lock, session
    // token, removal of the files of an earlier run. Throws std::runtime_error with the
    // sentence to print.
    void open(const std::filesystem::path& value);
    // Handles one admin.request: applies a valid one, acknowledges it, rewrites the dashboard.
    void processAdminRequest(net::GameServer& server);
    // Handles one snapshot.request: saves now and copies the checkpoint to snapshots/<id>.
    void processSnapshotRequest(net::GameServer& server, const std::filesystem::path& worldDirectory);
};

// Writes status.txt (and with alsoReady the same text to ready.txt). False with the
// message in error; true without a control directory.
bool writeServerStatus(const ControlDirectory& control, const net::GameServer& server, const std::string& state,
                       const std::string& errorText, std::string& error, bool alsoReady);

// Samples the server and rewrites dashboard.txt; a failure is printed, never raised.
void writeServerDashboard(ControlDirectory& control, net::GameServer& server);

// The id of a valid request in the named file, or empty. A regular file is consumed
// whether valid or not; a link, a directory or another special file is left alone.
std::string readControlRequest(const ControlDirectory& control, const std::string& fileName);

// Writes "<token> <id> ok|error" and the quoted message; nothing when requestId is empty.
void writeControlAcknowledgement(const ControlDirectory& control, const std::string& fileName,
                                 const std::string& requestId, const std::string& message);

}  // namespace korvale
