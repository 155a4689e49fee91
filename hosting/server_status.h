#pragma once
// The state of a hosted server as its files and its process show it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "net/protocol/server_config.h"

namespace korvale {

enum class ManagedServerState : int32_t {
    Stopped = 0,   // no server process; stopped cleanly or never ran
    Starting = 1,  // a process lives but has not reported, or its status is an earlier run's
    Running = 2,   // the server reports "running" or "saving"
    Stopping = 3,  // a Save & Stop of this run is pending, or the live server reports "stopped"
    Error = 4,     // the server reported an error, exited uncleanly, or the profile is unreadable
};

struct ManagedServerStatus {
    ManagedServerState state = ManagedServerState::Stopped;
    int32_t players = 0;   // 0 unless running, or stopping through a Save & Stop request
    uint16_t port = net::defaultServerPort;  // the running server's port, else the profile's configured one
    std::string message;   // the sentence shown for the state
};

// status.txt as the dedicated server writes it; absent keys keep these values.
struct ServerStatusFile {
    std::string session;  // 1..64 identifier characters, else empty
    std::string state;    // "running", "saving", "stopped", "error" or anything written
    std::string error;    // the server's error sentence, unquoted
    uint64_t pid = 0;
    uint16_t port = net::defaultServerPort;
    int32_t players = 0;
};

// process.txt: the started server's process identifier and a reserved number.
struct ProcessFile {
    uint64_t pid = 0;       // 0 when absent or unreadable
    uint64_t reserved = 0;  // written as 0; read by nobody
};

// Control files are read whole up to this size; a larger one reads as absent.
constexpr std::size_t controlFileLimit = 16384;

// Each number 0 when absent or not an unsigned decimal that fits.
ProcessFile readProcessFile(const std::filesystem::path& path);

}  // namespace korvale
