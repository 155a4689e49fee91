// Host actions and the server's measurements. A host action checks everything before
// it changes the roster, saves a copy-backed roster change, and only then disconnects
// the character, so a failed save leaves the roster and the connections as they were.

#include "net/server/host_actions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "world/world.h"

namespace korvale::net {

namespace {

// Older probe answers are reported as no measurement.
constexpr double freshProbeSeconds = 5.0;
constexpr double nearbyDropRadiusSquared = 36864.0;  // 192 m, horizontally

// Averages the first count samples, or gives 0 for an empty ring. Their order in the ring does not
// matter to a mean.
float ringMean(const TimingRing& ring)
{
    if (ring.count == 0) {
        return 0.0f;
    }
    double sum = 0.0;
    for (std::uint64_t i = 0; i < ring.count; ++i) {
        sum += ring.samples[i];
    }
    return static_cast<float>(sum / static_cast<double>(ring.count));
}

// Height is left out, so an item far below a player still counts as near; at exactly 192 m it does
// not.
bool isNearHorizontally(const Vec3& a, const Vec3& b)
{
    const double dx = a.x - b.x;
    const double dz = a.z - b.z;
    return dx * dx + dz * dz < nearbyDropRadiusSquared;
}

// Counts loose items near at least one player. The centres are the active player positions when
// those are in use, otherwise the acting player alone. any_of stops at the first match, so an item
// between two players counts once.
uint64_t nearbyDrops(const World& world)
{
    std::vector<Vec3> centres;
    if (world.activePlayerPositionsInUse) {
        centres = world.activePlayerPositions;
    } else {
        centres.push_back(world.playerPosition);
    }
    uint64_t count = 0;
    for (const LooseItem& item : world.looseItems) {
        const bool near = std::any_of(centres.begin(), centres.end(),
                                      [&](const Vec3& centre) { return isNearHorizontally(item.position, centre); });
        count += near ? 1 : 0;
    }
    return count;
}

}  // namespace

ServerMetrics GameServer::performanceSummary() const
{
    const Impl& s = *impl;
    ServerMetrics m;
    m.stats_available = true;
    const TimingRing& ticks = s.timingRings[0];
    m.tick_mean_ms = ringMean(ticks);
    if (ticks.count > 0) {
        // Sorts a copy, because the ring is only read here and must keep its order.
        std::vector<double> sorted(ticks.samples.begin(), ticks.samples.begin() + static_cast<long>(ticks.count));
        std::sort(sorted.begin(), sorted.end());
        const std::size_t count = sorted.size();
        // Nearest-rank percentile: 30 samples give ceil(28.5) = 29, so index 28, the second
        // largest. One sample gives rank 1 and index 0, so rank - 1 cannot wrap below zero.
        const auto rank = static_cast<std::size_t>(std::ceil(static_cast<double>(count) * 0.95));
        m.tick_p95_ms = static_cast<float>(sorted[std::min(rank - 1, count - 1)]);
        m.tick_peak_ms = static_cast<float>(sorted.back());
    }
    m.tps = s.ticksPerSecond;
    // Ring numbers do not follow the order of the fields: discovery reads ring 2 and snapshots
    // ring 1. They must match the rings the timings are written to.
    m.vehicles_ms = ringMean(s.timingRings[3]);
    m.world_ms = ringMean(s.timingRings[4]);
    m.players_ms = ringMean(s.timingRings[5]);
    m.discovery_ms = ringMean(s.timingRings[2]);
    m.ai_ms = ringMean(s.timingRings[6]);
    m.snapshot_ms = ringMean(s.timingRings[1]);
    m.wall_interval_ms = 0.0f;
    m.player_movement_ms = ringMean(s.timingRings[7]);
    m.player_combat_ms = ringMean(s.timingRings[8]);
    m.player_survival_ms = ringMean(s.timingRings[9]);
    m.player_state_ms = ringMean(s.timingRings[10]);
    m.seated_players = s.playersSeated;
    m.on_foot_players = s.playersOnFoot;
    m.clamped_seconds = s.droppedSeconds;
    m.active_assemblies = s.awakeBuilds.size();
    m.dormant_assemblies = s.dormantBuilds;
    m.parts = s.world.parts.size();
    m.drops = s.world.looseItems.size();
    m.nearby_drops = nearbyDrops(s.world);
    return m;
}

// Works in two passes: live connections fill a map from character id to latency, then the roster
// is walked in id order. Being in that map is what marks a character as connected, so a connected
// one without a recent probe still needs an entry, holding -1.
std::vector<RosterSummaryEntry> GameServer::rosterSummary() const
{
    const Impl& s = *impl;
    const double now = s.clock();
    std::map<int32_t, float> latency;
    for (const ServerConnection& c : s.connections) {
        if (c.characterId == 0 || c.connection.failed()) {
            continue;
        }
        // A negative answer time or one later than now is rejected along with those more than 5 s
        // old.
        const bool fresh = c.lastProbeAnswer >= 0.0 && c.lastProbeAnswer <= now &&
                           now - c.lastProbeAnswer <= freshProbeSeconds;
        // If several live connections carry the same character, the last in the list sets the
        // latency.
        latency[c.characterId] = fresh ? c.probeLatency : -1.0f;
    }
    std::vector<RosterSummaryEntry> entries;
    for (const auto& [id, r] : s.roster) {
        const auto found = latency.find(id);
        // The values are matched to RosterSummaryEntry by position. Swapping two neighbouring
        // floats, such as hunger and thirst, would still compile, so keep this list in step with
        // the struct.
        entries.push_back(RosterSummaryEntry{id, r.name, found != latency.end(), r.banned,
                                             found != latency.end() ? found->second : -1.0f, r.health, r.hunger,
                                             r.thirst, r.bodyTemperature, r.heatStress, r.position, r.pack,
                                             r.hotbar, r.body});
    }
    return entries;
}

DashboardSample GameServer::dashboardSample()
{
    Impl& s = *impl;
    DashboardSample sample;
    sample.time = s.uptime;
    // Starting from the closed-connection counters keeps traffic of connections no longer listed
    // in the totals.
    uint64_t received = s.closedBytesReceived;
    uint64_t sent = s.closedBytesSent;
    for (const ServerConnection& c : s.connections) {
        received += c.connection.bytesReceived();
        sent += c.connection.bytesSent();
    }
    sample.bytesReceived = static_cast<double>(received);
    sample.bytesSent = static_cast<double>(sent);
    sample.tickMs = s.totalTicks > 0 ? s.totalTickMilliseconds / static_cast<double>(s.totalTicks) : 0.0;
    sample.connectedPlayers = connectedPlayerCount();
    // Only the tick totals restart; the byte counters keep running. A second caller would
    // therefore shorten the span the next tick mean covers.
    s.totalTicks = 0;
    s.totalTickMilliseconds = 0.0;
    return sample;
}

bool GameServer::applyHostAction(int32_t characterId, uint32_t action, std::string& error)
{
    error.clear();
    Impl& s = *impl;
    // Releasing characters of failed connections first clears their ids and seats before the
    // connected check, and before a delete can erase the record that the release works on.
    for (ServerConnection& c : s.connections) {
        if (c.connection.failed()) {
            releaseCharacter(c);
        }
    }
    const auto found = s.roster.find(characterId);
    if (found == s.roster.end()) {
        error = "Character no longer exists.";
        return false;
    }
    const bool connected = connectedCharacterIds().count(characterId) != 0;
    if (action == hostDelete && connected) {
        error = "Disconnect the character before deleting it.";
        return false;
    }
    if (action == hostKick && !connected) {
        error = "Character is already offline.";
        return false;
    }
    // Also keeps action within 0..3, the range of the verbs table indexed at the end.
    if (action > hostDelete) {
        error = "Unknown administrative action.";
        return false;
    }
    // Copied, since a delete erases the record and the log line still needs the name.
    const std::string name = found->second.name;
    if (action != hostKick) {
        // The copy holds the whole roster, so a failed save undoes a ban, an unban or an erase in
        // the same way. Assigning it back invalidates found, which is not used after that. A kick
        // sets no flag in the record and skips the save.
        const Roster before = s.roster;
        if (action == hostBan) {
            found->second.banned = true;
        } else if (action == hostUnban) {
            found->second.banned = false;
        } else {
            // An offline character holds no build reservation: its release restored it.
            s.roster.erase(found);
        }
        std::string message;
        if (!saveCheckpoint(message)) {
            s.roster = before;
            error = message;
            return false;
        }
    }
    // A delete has no connection to close, as connected characters were refused above. A ban of an
    // offline character simply finds no match in the loop.
    if (action == hostKick || action == hostBan) {
        const char* farewell = action == hostKick ? "Disconnected by the host." : "This character was banned by the host.";
        for (ServerConnection& c : s.connections) {
            if (c.characterId != characterId) {
                continue;
            }
            // The farewell is queued and flushed before the connection is marked failed. The
            // release comes last because it clears the character id. With two connections on one
            // character, the first release finds the other still live, and the second does the
            // unseating.
            c.connection.queueFrame('E', farewell);
            c.connection.flush();
            c.connection.markFailed("removed by the host");
            releaseCharacter(c);
        }
    }
    // Indexed by action, so the order must follow hostKick to hostDelete.
    static const char* const verbs[] = {"kicked", "banned", "unbanned", "deleted (carried inventory removed)"};
    addLog(s, "Host action: " + name + " " + verbs[action] + ".");
    return true;
}

}  // namespace korvale::net
