#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/server/command_checks.h"
#include "net/directory/directory_publisher.h"
#include "net/server/game_server.h"
#include "net/server/handshake_guard.h"
#include "net/server/player_state.h"
#include "net/protocol/server_config.h"
#include "net/server/server_connection.h"
#include "net/protocol/server_files.h"
#include "net/server/timing_ring.h"
#include "world/region_prefetcher.h"
#include "world/world.h"

namespace korvale::net {

constexpr std::size_t serverTimingRings = 11;
// One tick of simulated time, seconds (single precision: 0.016666668).
constexpr float serverTickStep = 1.0f / 60.0f;
constexpr int maxTicksPerUpdate = 15;
// Longest elapsed time one update simulates; the rest is dropped and counted.
constexpr float maxUpdateSeconds = 0.25f;

// The state of one server. Seconds unless a member says otherwise; "clock" is the
// server's monotonic clock.
struct GameServer::Impl {
    std::array<TimingRing, serverTimingRings> timingRings;  // 0: ticks; 1: snapshots; 2..10: tick phases
    uint64_t playersSeated = 0;
    uint64_t playersOnFoot = 0;
    bool buildRadiusPass = false;
    std::set<int32_t> awakeBuilds;     // builds the latest tick's bounding-radius pass woke
    uint64_t dormantBuilds = 0;        // builds that pass left asleep
    double droppedSeconds = 0.0;       // elapsed time discarded by the update clamp
    double rateWindowStart = 0.0;      // clock
    double ticksInRateWindow = 0.0;
    float ticksPerSecond = 0.0f;
    double lastDiagnosticLineTime = -10.0;
    ServerConfig config;
    ServerLock worldLock;
    int listeningSocket = -1;          // -1 while not running
    uint16_t boundPort = 0;
    World world;
    Roster roster;
    std::vector<ServerConnection> connections;  // accept order
    int32_t nextCharacterId = 1;
    uint64_t chatSequence = 0;
    float tickAccumulator = 0.0f;      // simulated time owed to the tick
    float snapshotTimer = 0.0f;
    float autosaveTimer = 0.0f;
    float periodicTickTimer = 3.0f;
    double uptime = 0.0;               // sum of the clamped elapsed times
    uint64_t closedBytesReceived = 0;
    uint64_t closedBytesSent = 0;
    uint64_t totalTicks = 0;
    double totalTickMilliseconds = 0.0;
    std::deque<std::string> pendingLog;  // console messages not yet taken, oldest first
    bool worldChanged = false;         // a change not yet in the checkpoint
    float statusWindowTimer = 0.0f;
    uint32_t statusRepliesInWindow = 0;  // well-formed queries answered in the window
    // Malformed status queries in the window by IPv4 source address; at most
    // maxStatusJunkAddresses entries, emptied when the window turns.
    std::map<uint32_t, uint32_t> malformedStatusQueries;
    std::function<double()> clock;

    // Directory publishing: the publisher and the time since the listing was last handed
    // to it (the initial 30 s publishes on the first update).
    DirectoryPublisher publisher;
    float listingTimer = 30.0f;
    // Build reservations by holder's character id; ascending id is the expiry order.
    std::map<int32_t, BuildReservation> reservations;

    // Handshake limits per source address: failed hellos and new characters.
    HandshakeGuard handshakeGuard;

    // Road regions built ahead of moving characters and builds on a worker, so a tick's
    // ground queries rarely build one themselves. Made by the first tick that runs while
    // prefetchRegions is set (a test may install its own first), ended by stop().
    bool prefetchRegions = true;
    std::unique_ptr<RegionPrefetcher> prefetcher;

    // Snapshots reuse the save text sections kept from earlier snapshots and write from
    // the server World itself when no loose item is out of the receiver's range. Set,
    // every snapshot copies the World and writes its whole text anew: the same bytes,
    // for tests comparing the two.
    bool plainSnapshots = false;
};

// Adds one console message after those not yet taken; when maxPendingLogLines wait,
// the oldest goes, so a server whose log is never taken stays bounded.
void addLog(GameServer::Impl& s, const std::string& message);
constexpr std::size_t maxPendingLogLines = 64;

// Status queries answered in one window, over all connections together.
constexpr uint32_t statusRepliesPerSecond = 40;
// Malformed status queries one address may send in a window; beyond them its queries,
// well-formed ones too, are dropped unread until the window turns.
constexpr uint32_t malformedStatusQueriesPerAddress = 10;
constexpr std::size_t maxStatusJunkAddresses = 1024;

}  // namespace korvale::net
