#pragma once
// One hosted-server profile as read from disk: a snapshot handed to the screens and
// operations, never cached; every operation loads its profile afresh.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "net/protocol/server_config.h"

namespace korvale {

struct ManagedServer {
    std::string id;                            // profile identifier, also its directory name
    net::ServerSettings settings;              // what the profile's server.cfg holds
    std::filesystem::path profileDirectory;    // serversRoot / id
    std::filesystem::path worldDirectory;      // profileDirectory / "world"
    std::filesystem::path configPath;          // profileDirectory / "server.cfg"
    bool hasCheckpoint = false;                // world/checkpoint.kvs is a regular file, not a link
    bool itemsInRecoveryChests = false;        // set only by the import of a private save
    uint16_t replacedPort = 0;                 // set only by an import: the taken port it moved off; 0 = kept
    std::string loadProblem;                   // why server.cfg did not load (listing only); empty = loaded
};

// 1 to 64 characters, each an ASCII digit, an ASCII letter, '_' or '-'.
bool isValidServerId(std::string_view id);

}  // namespace korvale
