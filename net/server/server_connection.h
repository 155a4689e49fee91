#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "net/protocol/connection.h"
#include "net/protocol/snapshot_delta.h"

namespace korvale::net {

// The server's record of one accepted socket. Times are steady-clock seconds unless
// a field says server uptime.
struct ServerConnection {
    double lastMetricsTime = 0.0;
    double lastSnapshotTime = 0.0;
    float snapshotSpacing = 0.0f;  // smoothed interval between snapshots, ms
    Connection connection;
    std::string probeNonce;        // outstanding latency probe; empty = none
    double lastProbeSent = -1.0;
    double nextProbeDue = 0.0;
    double lastProbeAnswer = -1.0;
    float probeLatency = -1.0f;    // smoothed, ms; -1 = unknown
    int32_t characterId = 0;       // 0 until the hello is accepted; joined while not 0
    float handshakeTimer = 0.0f;   // seconds since accept
    float rateWindow = 0.0f;       // seconds of the current command-limit window
    uint32_t commandsInWindow = 0;
    uint64_t snapshotSequence = 0;
    uint64_t combatEffectCursor = 0;  // set at join, never advanced
    uint64_t vehicleCrashCursor = 0;  // set at join, never advanced
    SharedText lastFullSnapshot;      // base of line deltas
    float fullSnapshotAge = 0.0f;     // seconds
    std::deque<double> chatTimes;     // server uptime of each chat line of the last 5 s
    double lastChatWarning = -5.0;    // server uptime
    double pourBudgetStamp = -1.0;
    bool closing = false;             // close once the output buffer is empty
    bool snapshotDue = false;
};

}  // namespace korvale::net
