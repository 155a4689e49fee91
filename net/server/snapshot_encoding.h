#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "net/server/player_state.h"
#include "net/protocol/snapshot_delta.h"

namespace korvale {
struct World;
}

namespace korvale::net {

// A snapshot carries loose items within this many metres (plus the item's largest
// extent) of the receiving character, measured horizontally.
constexpr float snapshotLooseItemRange = 768.0f;
// A full 'S' is sent at least this often, seconds of full snapshot age.
constexpr float fullSnapshotSeconds = 5.0f;

// Removes every loose item of world farther than snapshotLooseItemRange plus its largest
// extent from feet horizontally (in single precision; an item at exactly that distance
// stays). Nothing else is filtered.
void removeDistantLooseItems(World& world, const Vec3& feet);

// Fields 46 and 47 of another character's record: the lit lamp it holds up, else
// kind 0 and condition 100.
struct VisibleLamp {
    int32_t kind = 0;
    float condition = 100.0f;
};
VisibleLamp visibleCarriedLamp(const PlayerState& state);

// The snapshot body for receiver: its header line, the quoted save text of world as
// peers get it (writePeerWorldText; world is the server World with the receiver applied
// and distant loose items removed), the records
// of the other joined characters in ascending id, then world's combat effects and
// vehicle crashes newer than the cursors. False with one sentence when the save text
// cannot be written; body is then unchanged. afresh writes the save text without the
// sections kept from earlier texts: the same body.
bool writeSnapshotBody(const World& world, const PlayerState& receiver, const Roster& roster,
                       const std::set<int32_t>& joined, uint64_t combatEffectCursor, uint64_t vehicleCrashCursor,
                       std::string& body, std::string& message, bool afresh = false);

// The frame kind and data (after the 16-byte envelope) of the next snapshot: a 'D' line
// delta against base when a previous snapshot exists, the last 'S' is younger than
// fullSnapshotSeconds and the delta is shorter than nine tenths of the body; else 'S'
// with the body itself.
struct SnapshotForm {
    char kind = 'S';
    std::string data;
};
SnapshotForm chooseSnapshotForm(uint64_t previousSequence, float fullSnapshotAge, std::string_view base,
                                std::string_view body);
// The same form for texts shared with the kept line tables.
SnapshotForm chooseSnapshotForm(uint64_t previousSequence, float fullSnapshotAge, const SharedText& base,
                                const SharedText& body);

// The 'S' or 'D' payload: sequence and server uptime in whole microseconds, both 64-bit
// big-endian, then data.
std::string snapshotPayload(uint64_t sequence, double uptimeSeconds, std::string_view data);

}  // namespace korvale::net
