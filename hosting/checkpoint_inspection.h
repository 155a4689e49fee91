#pragma once
// A dedicated server's world checkpoint seen from the hosting manager: checked whole
// without the server's code, and copied with its backups.

#include <filesystem>
#include <string>

#include "net/protocol/server_config.h"

namespace korvale {

// Checks checkpoint.kvs completely (header, world, every roster entry, nothing after)
// and copies its world's rules (seed, camp, hunger, thirst, day length, night share,
// heat) into settings. False with one sentence in error; settings may then be partly
// changed.
bool inspectServerCheckpoint(const std::filesystem::path& path, net::ServerSettings& settings, std::string& error);

// Copies checkpoint.kvs, checkpoint.previous.kvs and every "checkpoint.before-*.kvs" of
// source into destination (created 0700 when missing), each copy 0600 and synced, never
// replacing a file. With requireCheckpoint, source must hold checkpoint.kvs. Raises
// with the sentence to show.
void copyCheckpointFiles(const std::filesystem::path& source, const std::filesystem::path& destination,
                         bool requireCheckpoint);

}  // namespace korvale
