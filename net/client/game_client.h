#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/server_metrics.h"
#include "net/protocol/snapshot.h"
#include "net/protocol/wire_messages.h"

namespace korvale {
struct ClientCommand;
struct PlayerInput;
}  // namespace korvale

namespace korvale::net {

// The client connection's measurements, for the performance page and recordings.
// Milliseconds unless a name says otherwise; "ThisUpdate" counts cover the last update.
struct NetworkStats {
    ServerMetrics serverMetrics;  // the last valid metrics; stats_available while fresh (5 s) and joined
    float latencyMs = 0.0f;       // round trip of the last echoed ping
    float snapshotIntervalMs = 0.0f;  // smoothed, between server times of accepted snapshots
    float snapshotJitterMs = 0.0f;
    float snapshotAgeMs = 0.0f;       // since the last accepted snapshot arrived
    float receiveKiBps = 0.0f;
    float sendKiBps = 0.0f;
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t snapshotsAccepted = 0;
    std::uint64_t fullSnapshots = 0;
    std::uint64_t deltaSnapshots = 0;
    std::uint64_t lastSnapshotFrameBytes = 0;  // payload + 5
    std::uint64_t lastSnapshotTextBytes = 0;   // the full body text
    float updateMs = 0.0f;
    float deltaMs = 0.0f;
    float envelopeMs = 0.0f;
    float worldDecodeMs = 0.0f;
    float receiveIntervalMs = 0.0f;  // smoothed, between receive times of accepted snapshots
    float receiveJitterMs = 0.0f;
    float oldestQueuedAgeMs = 0.0f;
    float queueSpanMs = 0.0f;        // server time of the newest queued snapshot minus the oldest's
    float receiveBacklogMs = 0.0f;   // age of the oldest received bytes not yet taken as a frame
    std::uint64_t worldsDecoded = 0;
    std::uint64_t supersededSnapshots = 0;
    std::uint64_t snapshotTextBytesTotal = 0;
    std::uint64_t snapshotFrameBytesTotal = 0;  // every accepted 'S' and 'D' frame, payload + 5
    std::int32_t framesThisUpdate = 0;
    std::int32_t snapshotsThisUpdate = 0;
    std::int32_t worldsDecodedThisUpdate = 0;
    std::int32_t supersededThisUpdate = 0;
    std::int32_t queueLength = 0;
    std::int32_t pendingSnapshotFrames = 0;  // whole 'S' and 'D' frames still in the input buffer
    std::uint64_t inputBufferBytes = 0;
    std::uint64_t previousBytesReceived = 0;  // counters at the last rate sample
    std::uint64_t previousBytesSent = 0;
};

// Snapshots kept for the application, oldest dropped first.
constexpr std::size_t maxQueuedSnapshots = 8;
// Input messages go out at most this often; seconds.
constexpr float inputInterval = 1.0f / 30.0f;

// The game's side of one connection to a dedicated server, driven from the main
// thread: connect, update once a frame, send, then read the queues. Never blocks.
// Every failure closes the socket at the end of an update and leaves one sentence
// for popMessage.
class GameClient {
public:
    GameClient();
    // now gives the steady seconds used for the connection's own timing (time-outs,
    // ages, metrics freshness); the default is steadySeconds.
    explicit GameClient(std::function<double()> now);
    ~GameClient();
    GameClient(GameClient&& other) noexcept;
    GameClient& operator=(GameClient&& other) noexcept;
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // Leaves any server, then starts a non-blocking connect. False, with the sentence
    // in message and no socket open, for a bad name, password, identity or address.
    bool connect(const std::string& address, std::uint16_t port, const std::string& name,
                 const std::string& password, const std::string& identity, std::string& message);
    // Sends Q when joined, then forgets everything but the diagnostics log path.
    void disconnect();
    void setDiagnosticsLogPath(std::string path);
    // One frame: dt in seconds, clamped to 0..1.
    void update(float dt);
    // At most one I per inputInterval of update time; a jump is kept until sent.
    void sendInput(const PlayerInput& input, std::int32_t posture, float yaw, float pitch);
    // False when not joined or when the connection has failed.
    bool sendCommand(const ClientCommand& command);
    // False when not joined, failed, or the text breaks the chat rule.
    bool sendChat(const std::string& text);
    bool popChat(ChatLine& line);
    // The oldest notice, else the status sentence (which is then cleared), else empty.
    std::string popMessage();
    bool isConnected() const;
    bool isConnecting() const;
    bool hasSnapshot() const;
    // With timing: the oldest snapshot is moved out. Without: the newest, and the queue
    // is emptied. False when none is queued.
    bool takeSnapshot(World& world, std::vector<RemotePlayer>& remotePlayers, SnapshotTiming* timing = nullptr);
    // Appends the rejection line to the diagnostics log (nothing without a path).
    void logSnapshotRejection(const std::string& category, std::uint64_t sequence, const std::string& reason);
    const NetworkStats& networkStats() const;
    const std::string& identityToken() const;
    std::int32_t characterId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale::net
