#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "net/server/player_state.h"

namespace korvale {
struct World;
}

namespace korvale::net {

// Names inside a server's world directory.
constexpr const char* checkpointFileName = "checkpoint.kvs";
constexpr const char* pendingCheckpointFileName = "checkpoint.pending";
constexpr const char* previousCheckpointFileName = "checkpoint.previous.kvs";
// Checkpoints hold every character's identity token: files 0600, the directory 0700.
constexpr unsigned checkpointFileMode = 0600;
constexpr unsigned worldDirectoryMode = 0700;

// Writes checkpoint.kvs (version 2) from the world, whose build reservations the
// caller has already put back, and the roster: through checkpoint.pending, synced,
// after the current checkpoint was copied to checkpoint.previous.kvs, and (when the
// world was upgraded on load) after a verified copy of the current checkpoint was kept.
// False with one sentence in message (cleared first); checkpoint.kvs is then untouched.
// Reads its arguments only: the caller applies the effects of a successful save.
bool writeCheckpoint(const std::filesystem::path& worldDirectory, const World& world, const Roster& roster,
                     int32_t nextCharacterId, std::string& message);

// Reads checkpoint.kvs into the three outputs, all or nothing. True and nothing changed
// when there is no checkpoint. When checkpoint.kvs is missing or unreadable but
// checkpoint.previous.kvs reads, that copy is taken and usedPrevious set. False with
// one sentence in message (cleared first), outputs unchanged.
bool readCheckpoint(const std::filesystem::path& worldDirectory, World& world, Roster& roster,
                    int32_t& nextCharacterId, bool& usedPrevious, std::string& message);

// Starts a server world from a single-player world: a version 1 checkpoint without
// characters. Never replaces an existing checkpoint. False with one sentence.
bool importSinglePlayerWorld(const std::filesystem::path& worldDirectory, const World& world,
                             std::string& message);

// Copies checkpoint.kvs to the first free "checkpoint.before-settings-<t>[-<n>].kvs"
// (t: microseconds since 1970), never overwriting. True when there is no checkpoint;
// false with the reason in message.
bool preserveCheckpointBeforeSettings(const std::filesystem::path& worldDirectory, int64_t microseconds,
                                      std::string& message);

}  // namespace korvale::net
