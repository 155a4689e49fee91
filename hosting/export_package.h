#pragma once
// An export in progress: a running server is asked for a consistent snapshot of its
// checkpoint, a stopped one is packaged at once from its world folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "net/protocol/server_config.h"
#include "net/protocol/server_files.h"

namespace korvale {

struct PendingExport {
    std::string session;      // control session the snapshot request went to; empty when stopped
    std::string requestId;    // fresh per export; names the package
    net::ServerSettings settings;  // the profile's settings when the export began
    std::filesystem::path checkpointSource;  // world folder, or control/snapshots/<requestId>
    bool waiting = false;     // a snapshot is awaited
    bool done = false;        // the package was written
    std::filesystem::path exportPath;  // the package folder once computed; empty before
    std::string message;      // why a finished export failed; empty otherwise
    int64_t startMs = 0;      // monotonic milliseconds
    std::unique_ptr<net::ServerLock> operationLock;  // held while a snapshot is awaited
};

struct ExportProgress {
    bool waiting = false;
    bool done = false;
    std::filesystem::path exportPath;
    std::string message;
};

// Milliseconds a running server has to answer a snapshot request.
constexpr int64_t exportSnapshotLimitMs = 120000;

}  // namespace korvale
