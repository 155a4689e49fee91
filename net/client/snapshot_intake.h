#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/snapshot.h"
#include "sim/characters/combat_effect.h"
#include "sim/mechanics/vehicle_impact.h"

namespace korvale::net {

// The event lists a body may carry.
constexpr std::size_t maxSnapshotCombatEffects = 24;
constexpr std::size_t maxSnapshotVehicleCrashes = 64;
// Events older than these never reach a presented World; seconds.
constexpr float combatEffectLifetime = 0.7f;
constexpr float vehicleCrashLifetime = 0.75f;

// A snapshot body read and checked but not yet decoded into a World.
struct PendingSnapshot {
    std::string saveText;   // the save text, unquoted
    // Holds only the acting player's stride, ground speed, running flag and platform
    // values and the two event lists with their next ids, as the body gave them.
    World world;
    std::vector<RemotePlayer> remotePlayers;
    SnapshotTiming timing;
};

// Reads a snapshot body: the header line, the quoted save text, the other characters
// and the two event sections, each checked as it is read. False with the reason for
// the player ("Invalid combat effects.", "Invalid vehicle crash events." or empty)
// when anything is malformed or out of range; out is then unspecified. The timing is
// left alone.
bool readSnapshotBody(std::string_view body, PendingSnapshot& out, std::string& reason);

// Decodes the save text without load repairs and completes the World: the acting
// player's body values, platforms that name no assembly dropped to -1, the seats of
// seated players checked, the event lists taken from the body and the occupied seats
// rebuilt. False with the reason (the decoder's sentence, "Invalid vehicle crash
// body." or empty); out is then unspecified.
bool finishSnapshot(PendingSnapshot&& pending, Snapshot& out, std::string& reason);

// Combat effects and vehicle crashes of the snapshots of one update, by id, with the
// server time of the snapshot each copy came from; so events of snapshots that were
// dropped unseen still reach the one presented.
struct RetainedEvents {
    std::map<std::uint64_t, std::pair<CombatEffect, double>> combatEffects;  // at most 24
    std::map<std::uint64_t, std::pair<CrashEvent, double>> vehicleCrashes;   // at most 64

    // Takes every event of the body's World, a later copy replacing an earlier one,
    // then drops the smallest ids beyond the bounds.
    void retain(const World& body, double serverTime);
    // Replaces the World's event lists by the retained events still alive at
    // serverTime, aged by the time since their snapshot, with ids below the World's
    // next ids and, for crashes, a vehicle the World holds.
    void writeInto(World& world, double serverTime) const;
};

}  // namespace korvale::net
