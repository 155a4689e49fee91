/*
 * Runs the client end of a game server connection as a state machine held in one Impl and advanced
 * by update. connect opens the socket and prepares the hello, update sends it once TCP is up, and
 * the server's 'W' frame turns connecting into joined, which the send methods and the remaining
 * frame kinds require. A snapshot travels from frame payload to full body text, then to pending,
 * then as a decoded World to the queue that takeSnapshot empties. The send methods queue frames
 * that a later update flushes, so nothing moves unless update keeps being called. disconnect,
 * which connect also calls first, swaps in a fresh Impl, so state from one session cannot reach
 * the next except the clock source and the log path.
 */
#include "net/client/game_client.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <utility>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/protocol/client_command.h"
#include "net/protocol/connection.h"
#include "net/protocol/diagnostics_log.h"
#include "net/protocol/snapshot_delta.h"
#include "net/client/snapshot_intake.h"
#include "sim/characters/player_input.h"

// One update: add the frame time to the timers, finish a pending TCP connect, ping,
// flush, read once, then take every whole frame read: a cap per update would leave a
// backlog that slow frames never drain. Snapshot frames are only checked, rebuilt and
// read inside the frame loop; the Worlds of the last two are decoded after it, so a
// client that fell behind decodes two Worlds and still keeps the events of the
// snapshots it skipped. Any fault marks the connection failed with one status
// sentence, and the end of the update closes the socket.

namespace korvale::net {

namespace {

constexpr std::size_t maxQueuedNotices = 64;
constexpr std::size_t maxQueuedChatLines = 64;
constexpr std::size_t maxErrorText = 512;
constexpr std::size_t maxPendingBodies = 2;
constexpr float pingInterval = 1.0f;
constexpr double handshakeLimit = 10.0;   // seconds from connect to the welcome
constexpr float silenceLimit = 30.0f;     // seconds without a byte from the server
constexpr double metricsFreshness = 5.0;  // seconds a metrics frame counts as current
constexpr double rateSampleInterval = 0.5;
constexpr float smoothing = 0.15f;
constexpr float maxMetricValue = 1e9f;
constexpr std::uint64_t maxMetricCount = 1000000000;
constexpr const char* logDetailsNote = " Details saved in diagnostics/client.log.";
constexpr std::string_view assemblyMotionReason = "Invalid assembly motion.";

bool validMetric(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= maxMetricValue;
}

// Range check on numbers that came from the server, before they reach the stats. NaN and
// infinities fail through isfinite, and nearby_drops may not exceed drops, which also bounds it by
// maxMetricCount. clamped_seconds has no upper limit besides being finite.
bool validMetrics(const ServerMetrics& m)
{
    for (const float value : {m.tick_mean_ms, m.tick_p95_ms, m.tick_peak_ms, m.tps, m.vehicles_ms, m.world_ms,
                              m.players_ms, m.discovery_ms, m.ai_ms, m.snapshot_ms, m.wall_interval_ms,
                              m.player_movement_ms, m.player_combat_ms, m.player_survival_ms, m.player_state_ms}) {
        if (!validMetric(value)) {
            return false;
        }
    }
    for (const std::uint64_t value :
         {m.seated_players, m.on_foot_players, m.active_assemblies, m.dormant_assemblies, m.parts, m.drops}) {
        if (value > maxMetricCount) {
            return false;
        }
    }
    return std::isfinite(m.clamped_seconds) && m.clamped_seconds >= 0.0 && m.nearby_drops <= m.drops;
}

// Exponential moving average of an interval and of its deviation. An average of 0 means no sample
// yet, so the first interval is taken whole: 50 ms gives average 50 and jitter 0. A following 60
// ms gives 50 + 10 * 0.15 = 51.5 and jitter 10 * 0.15 = 1.5. The deviation is measured against the
// average before this sample.
void smooth(float& average, float& jitter, float interval)
{
    if (average == 0.0f) {
        average = interval;
    }
    const float previous = average;
    average += (interval - previous) * smoothing;
    jitter += (std::fabs(interval - previous) - jitter) * smoothing;
}

float milliseconds(double seconds)
{
    return static_cast<float>(seconds * 1000.0);
}

// Whole 'S' and 'D' frames in received bytes, up to the first incomplete or invalid one.
std::int32_t countSnapshotFrames(std::string_view input)
{
    std::int32_t count = 0;
    std::size_t at = 0;
    // A frame is a 4-byte big-endian length, then that many bytes, the first being the kind; a
    // 100-byte payload has length 101 and takes 105 bytes. at only moves past frames that fit
    // entirely, so the unsigned subtraction cannot wrap.
    while (input.size() - at >= 5) {
        const std::uint32_t length = readBigEndian32(input, at);
        if (length == 0 || length > maxFrameLength || input.size() - at - 4 < length) {
            break;
        }
        const char kind = input[at + 4];
        count += (kind == 'S' || kind == 'D') ? 1 : 0;
        at += 4 + static_cast<std::size_t>(length);
    }
    return count;
}

}  // namespace

// Everything that belongs to one session. disconnect replaces the whole object, so a new field is
// reset by its default value here and needs no extra clearing code.
struct GameClient::Impl {
    std::function<double()> now;
    Connection connection;
    // connecting lasts from connect until the welcome, not just until TCP is up, and joined starts
    // where it ends. They are never both true, and both are false when idle or after a failure.
    bool connecting = false;
    bool joined = false;
    double startTime = 0.0;  // steady seconds when this state was made
    double clock = 0.0;      // seconds since startTime, as of the last update
    // Filled by update with clamped frame time and spent by sendInput, which limits the input
    // rate.
    float inputAccumulator = 0.0f;
    float pingTimer = 0.0f;
    std::int32_t characterId = 0;
    std::string identityToken;
    // While this is not empty, update polls for the end of the TCP connect and does not read from
    // the socket.
    std::string pendingHello;  // sent once the TCP connect completes
    std::string statusText;
    std::deque<std::string> notices;
    std::deque<Snapshot> snapshots;
    bool latchedJump = false;
    std::deque<ChatLine> chatLines;
    std::uint64_t lastChatSequence = 0;
    // Forms a pair with lastSequence: the next 'D' frame is applied to this text and that number,
    // so both have to change together.
    std::string baseText;  // the full body of the last accepted snapshot
    // Starts at 0 and accepted numbers must be higher, so a first snapshot numbered 0 is rejected.
    std::uint64_t lastSequence = 0;
    double lastReceiveTime = 0.0;
    double lastServerTime = -1.0;  // seconds; below 0 = none yet
    double rateSampleTime = 0.0;
    NetworkStats stats;
    std::string diagnosticsLogPath;
    bool diagnosticsWritten = false;
    double lastMetricsTime = 0.0;  // 0 = never

    // Of the current update only.
    std::deque<PendingSnapshot> pending;
    RetainedEvents retained;

    // Members are initialised in declaration order, so now has to stay declared above startTime;
    // otherwise startTime would call a function object that does not exist yet.
    explicit Impl(std::function<double()> clockSource) : now(std::move(clockSource)), startTime(now()) {}

    // Leaves the socket open: the rest of the update still runs, and update closes the connection
    // at its end. A later call replaces the earlier sentence.
    void fail(std::string status)
    {
        statusText = std::move(status);
        connection.markFailed(statusText);
    }
    void log(const std::string& category, std::uint64_t sequence, const std::string& reason);
    void reject(const char* category, std::uint64_t sequence, const std::string& reason);
    // False when the frame was rejected; the frame loop then ends.
    bool handleFrame(char kind, const std::string& payload, double receiveTime);
    bool takeSnapshotFrame(char kind, const std::string& payload, double receiveTime);
    void decodePending();
    void refreshQueueStats(double at);
    void updateStats(double at, double updateStart);
};

void GameClient::Impl::log(const std::string& category, std::uint64_t sequence, const std::string& reason)
{
    std::string line = "game=" + std::string(gameVersion) + " protocol=" + std::to_string(protocolNumber)
                       + " event=snapshot_rejected category=" + category + " sequence=" + std::to_string(sequence)
                       + " action=disconnect";
    // Only assembly motion reasons are written to the line; for the others the category and
    // sequence have to suffice.
    if (reason.starts_with(assemblyMotionReason)) {
        line += " detail=" + reason;
    }
    // Remembered so that update can point the player to the log only when the line was really
    // written.
    diagnosticsWritten = appendDiagnosticLine(diagnosticsLogPath, line);
}

void GameClient::Impl::reject(const char* category, std::uint64_t sequence, const std::string& reason)
{
    log(category, sequence, reason);
    // The string_view makes the comparisons below compare text; comparing the const char* directly
    // would compare addresses.
    const std::string_view kind = category;
    if (kind == "sequence_or_time") {
        fail("Invalid snapshot sequence or time.");
    } else if (kind == "baseline") {
        fail("Invalid snapshot baseline; reconnect to resynchronize.");
    } else {
        // The motion check's details are for the log, not the player.
        const std::string shown = reason.starts_with(assemblyMotionReason) ? std::string(assemblyMotionReason) : reason;
        fail("Invalid server snapshot: " + shown);
    }
}

bool GameClient::Impl::takeSnapshotFrame(char kind, const std::string& payload, double receiveTime)
{
    const std::string_view bytes = payload;
    // The payload starts with an 8-byte sequence and an 8-byte server time in microseconds,
    // followed by the body. Below 8 bytes there is no sequence to log, so 0 is used; with 8 to 15
    // bytes the next check still rejects the frame but can log its real sequence.
    if (bytes.size() < 8) {
        reject("sequence_or_time", 0, "");
        return false;
    }
    const std::uint64_t sequence = readBigEndian64(bytes);
    if (bytes.size() < 16 || sequence <= lastSequence) {
        reject("sequence_or_time", sequence, "");
        return false;
    }
    const std::uint64_t micros = readBigEndian64(bytes.substr(8));
    const double serverTime = static_cast<double>(micros) / 1e6;
    // Equal times pass; only a step backwards is rejected. Microseconds become seconds first, for
    // example 2500000 gives 2.5.
    if (lastServerTime >= 0.0 && lastServerTime > serverTime) {
        reject("sequence_or_time", sequence, "");
        return false;
    }

    const double deltaStart = now();
    std::string body;
    bool rebuilt = true;
    // An 'S' frame carries the whole body and ignores the baseline, while a 'D' frame is rebuilt
    // from the last accepted text. Even a snapshot whose World is never decoded must pass through
    // here, because the next delta builds on its text.
    if (kind == 'S') {
        body.assign(bytes.substr(16));
    } else {
        rebuilt = applyLineDelta(baseText, lastSequence, bytes.substr(16), body);
    }
    const double envelopeStart = now();
    // Added rather than assigned, because one update can take several snapshots; update sets the
    // sum back to zero at its start.
    stats.deltaMs += milliseconds(envelopeStart - deltaStart);
    if (!rebuilt) {
        reject("baseline", sequence, "");
        return false;
    }

    PendingSnapshot next;
    std::string reason;
    const bool read = readSnapshotBody(body, next, reason);
    stats.envelopeMs += milliseconds(now() - envelopeStart);
    if (!read) {
        reject("envelope", sequence, reason);
        return false;
    }

    if (lastServerTime >= 0.0) {
        smooth(stats.snapshotIntervalMs, stats.snapshotJitterMs, milliseconds(serverTime - lastServerTime));
    }
    // Snapshots that share a receive time are left out, so a burst read at once does not pull the
    // average towards 0. The first snapshot has no predecessor and is left out too.
    if (lastReceiveTime != 0.0 && lastReceiveTime != receiveTime) {
        smooth(stats.receiveIntervalMs, stats.receiveJitterMs, milliseconds(receiveTime - lastReceiveTime));
    }
    // The session state changes only from here on, after all the checks have passed, so a rejected
    // frame leaves the baseline, sequence and times untouched.
    lastReceiveTime = receiveTime;
    lastServerTime = serverTime;
    ++stats.snapshotsAccepted;
    ++stats.snapshotsThisUpdate;
    ++(kind == 'S' ? stats.fullSnapshots : stats.deltaSnapshots);
    stats.lastSnapshotFrameBytes = payload.size() + 5;
    stats.lastSnapshotTextBytes = body.size();
    stats.snapshotTextBytesTotal += body.size();
    stats.snapshotFrameBytesTotal += payload.size() + 5;
    // Has to run before next is moved into pending, and for superseded snapshots too, since this
    // is where their events are picked up.
    retained.retain(next.world, serverTime);
    lastSequence = sequence;
    // Comes after the size counters above, which still need body; the move empties it.
    baseText = std::move(body);

    next.timing = SnapshotTiming{sequence, serverTime, receiveTime};
    pending.push_back(std::move(next));
    // Five snapshots in one update leave the last two here and count three as superseded.
    if (pending.size() > maxPendingBodies) {
        pending.pop_front();
        ++stats.supersededSnapshots;
        ++stats.supersededThisUpdate;
    }
    return true;
}

bool GameClient::Impl::handleFrame(char kind, const std::string& payload, double receiveTime)
{
    // These three kinds are accepted before the welcome; the kinds in the second switch need
    // joined.
    switch (kind) {
    case 'E':
        fail(payload.substr(0, maxErrorText));
        return true;
    case 'N':
        // A notice that is too long, or that arrives with the queue full, is dropped without
        // failing the connection. Here the newest is lost, whereas the chat queue below gives up
        // its oldest.
        if (payload.size() <= maxNoticeBytes && notices.size() < maxQueuedNotices) {
            notices.push_back(payload);
        }
        return true;
    case 'W': {
        Welcome welcome;
        if (!readWelcome(payload, welcome) || welcome.characterId < 1 || !isIdentityToken(welcome.identityToken)) {
            // statusText is not set here, so if it is empty the player gets the general sentence
            // from the end of update.
            connection.markFailed("invalid welcome");
            return false;
        }
        characterId = welcome.characterId;
        identityToken = std::move(welcome.identityToken);
        connecting = false;
        joined = true;
        statusText = "Connected to dedicated server.";
        return true;
    }
    default:
        break;
    }
    // Known kinds are refused as well until the welcome has come, so a snapshot sent ahead of 'W'
    // ends the connection.
    if (!joined || (kind != 'S' && kind != 'D' && kind != 'M' && kind != 'P' && kind != 'T' && kind != 'p')) {
        fail("Unexpected network protocol message.");
        return true;
    }
    switch (kind) {
    case 'S':
    case 'D':
        return takeSnapshotFrame(kind, payload, receiveTime);
    case 'M': {
        ServerMetrics metrics;
        if (payload.size() > maxMetricsBytes || !readMetrics(payload, metrics) || !validMetrics(metrics)) {
            log("telemetry", lastSequence, "");
            fail("Invalid server diagnostics.");
            return false;
        }
        stats.serverMetrics = metrics;
        // Holds only until updateStats, later in the same update, decides it again from the age of
        // the frame.
        stats.serverMetrics.stats_available = true;
        lastMetricsTime = now();
        return true;
    }
    case 'P': {
        double sent = 0.0;
        // The echo returns the clock value that update put in the ping. A ping sent at 12.00 and
        // handled when clock is 12.08 shows 80 ms. An unreadable, negative or future value is
        // ignored and the previous latency stays.
        if (readPing(payload, sent) && std::isfinite(sent) && sent >= 0.0 && sent <= clock) {
            stats.latencyMs = milliseconds(clock - sent);
        }
        return true;
    }
    case 'T': {
        ChatLine line;
        std::string text;
        // The size is tested before parsing, and the sequence must rise from 0, so repeated or
        // reordered lines fail the connection. The cleaned text, not the received one, is what
        // gets queued.
        if (payload.size() > maxChatRelayBytes || !readChatLine(payload, line) || line.sequence <= lastChatSequence
            || line.senderId <= 0 || line.senderName.empty() || !isPrintableText(line.senderName, maxPlayerName)
            || !cleanChatText(line.text, text)) {
            fail("Invalid server chat message.");
            return false;
        }
        line.text = std::move(text);
        lastChatSequence = line.sequence;
        chatLines.push_back(std::move(line));
        while (chatLines.size() > maxQueuedChatLines) {
            chatLines.pop_front();
        }
        return true;
    }
    default:  // 'p'
        if (!isIdentityToken(payload)) {
            fail("Invalid server latency probe.");
            return false;
        }
        // The token is sent back unchanged. This update's flush has already run, so the reply
        // waits for a later one.
        connection.queueFrame('p', payload);
        return true;
    }
}

// Decodes what the frame loop left in pending and queues the results all together: if the second
// World is rejected, the first is not queued either. Runs only while the connection has not
// failed.
void GameClient::Impl::decodePending()
{
    if (pending.empty()) {
        return;
    }
    const double newest = pending.back().timing.serverTime;
    std::vector<Snapshot> finished;
    while (!pending.empty()) {
        PendingSnapshot body = std::move(pending.front());
        pending.pop_front();
        // Copied out first, because body is moved into finishSnapshot and the values are still
        // needed for the rejection and the event check.
        const std::uint64_t sequence = body.timing.sequence;
        const double serverTime = body.timing.serverTime;
        const double start = now();
        Snapshot snapshot;
        std::string reason;
        const bool decoded = finishSnapshot(std::move(body), snapshot, reason);
        stats.worldDecodeMs += milliseconds(now() - start);
        ++stats.worldsDecoded;
        ++stats.worldsDecodedThisUpdate;
        if (!decoded) {
            pending.clear();
            reject("world_validation", sequence, reason);
            return;
        }
        // Events gathered over the whole update go into the snapshot with the newest server time,
        // so those of superseded snapshots still reach the application.
        if (serverTime == newest) {
            retained.writeInto(snapshot.world, serverTime);
        }
        finished.push_back(std::move(snapshot));
    }
    for (Snapshot& snapshot : finished) {
        while (snapshots.size() >= maxQueuedSnapshots) {
            snapshots.pop_front();
        }
        snapshots.push_back(std::move(snapshot));
    }
}

// Called after an update and again by takeSnapshot, so the figures stay right between updates.
// With server times 10.00 and 10.05 queued the span is 50 ms; with a single snapshot it is 0.
void GameClient::Impl::refreshQueueStats(double at)
{
    stats.queueLength = static_cast<std::int32_t>(snapshots.size());
    if (snapshots.empty()) {
        stats.oldestQueuedAgeMs = 0.0f;
        stats.queueSpanMs = 0.0f;
        return;
    }
    stats.oldestQueuedAgeMs = milliseconds(at - snapshots.front().timing.receiveTime);
    stats.queueSpanMs = milliseconds(snapshots.back().timing.serverTime - snapshots.front().timing.serverTime);
}

void GameClient::Impl::updateStats(double at, double updateStart)
{
    stats.serverMetrics.stats_available = joined && !connection.failed() && lastMetricsTime > 0.0
                                          && at - lastMetricsTime <= metricsFreshness;
    stats.bytesReceived = connection.bytesReceived();
    stats.bytesSent = connection.bytesSent();
    if (stats.snapshotsAccepted > 0) {
        stats.snapshotAgeMs = milliseconds(std::max(at - lastReceiveTime, 0.0));
    }
    // Divides by the time that really passed, so a long frame does not inflate the rate: 51200
    // bytes in 0.5 s is 51200 / 512 = 100 KiB/s. The byte counters and the sample time must move
    // together.
    const double elapsed = clock - rateSampleTime;
    if (elapsed >= rateSampleInterval) {
        stats.receiveKiBps = static_cast<float>(static_cast<double>(stats.bytesReceived - stats.previousBytesReceived)
                                                / (elapsed * 1024.0));
        stats.sendKiBps =
            static_cast<float>(static_cast<double>(stats.bytesSent - stats.previousBytesSent) / (elapsed * 1024.0));
        stats.previousBytesReceived = stats.bytesReceived;
        stats.previousBytesSent = stats.bytesSent;
        rateSampleTime = clock;
    }
    const std::string_view input = connection.inputBytes();
    stats.inputBufferBytes = input.size();
    stats.pendingSnapshotFrames = countSnapshotFrames(input);
    const auto& records = connection.receiveRecords();
    stats.receiveBacklogMs = records.empty() ? 0.0f : milliseconds(std::max(at - records.front().time, 0.0));
    refreshQueueStats(at);
    stats.updateMs = milliseconds(now() - updateStart);
}

GameClient::GameClient() : GameClient(steadySeconds) {}

GameClient::GameClient(std::function<double()> now) : impl(std::make_unique<Impl>(std::move(now))) {}

// The destructor and the moves are defined here because unique_ptr needs the complete Impl to
// delete it. A moved-from client has a null impl, so it may only be destroyed or assigned to.
GameClient::~GameClient() = default;
GameClient::GameClient(GameClient&& other) noexcept = default;
GameClient& GameClient::operator=(GameClient&& other) noexcept = default;

bool GameClient::connect(const std::string& address, std::uint16_t port, const std::string& name,
                         const std::string& password, const std::string& identity, std::string& message)
{
    // Runs before the arguments are checked, so even a refused name or address ends the current
    // session. It also restarts clock, which the handshake limit counts from.
    disconnect();
    message.clear();
    if (name.empty() || !isPrintableText(name, maxPlayerName) || !isPrintableText(password, maxPassword)
        || (!identity.empty() && !isIdentityToken(identity))) {
        message = "Invalid player name, password, or saved identity.";
        return false;
    }
    sockaddr_in target{};
    if (port == 0 || !makeIPv4Address(address, port, target)) {
        message = "Enter an IPv4 address and a port from 1 to 65535.";
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        message = "Could not create a network socket.";
        return false;
    }
    configureSocket(fd);
    // EINPROGRESS is the normal answer for a non-blocking connect; update picks up the outcome
    // later. On other errors the descriptor is closed by hand, as no Connection owns it yet.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EAGAIN
        && errno != EINPROGRESS) {
        ::close(fd);
        message = "Could not reach the server.";
        return false;
    }
    impl->connection = Connection(fd);
    impl->connecting = true;
    impl->pendingHello = writeHello(Hello{protocolNumber, std::string(gameVersion), name, password, identity});
    return true;
}

void GameClient::disconnect()
{
    // Q has to be flushed at once, because the connection is replaced below and no later update
    // would send it.
    if (impl->joined && !impl->connection.failed()) {
        impl->connection.queueFrame('Q', "");
        impl->connection.flush();
    }
    std::string path = std::move(impl->diagnosticsLogPath);
    // The new Impl copies the clock source before the assignment destroys the old one. Unread
    // notices, chat lines, snapshots and the status sentence are lost here.
    impl = std::make_unique<Impl>(impl->now);
    impl->diagnosticsLogPath = std::move(path);
}

void GameClient::setDiagnosticsLogPath(std::string path)
{
    impl->diagnosticsLogPath = std::move(path);
}

void GameClient::update(float dt)
{
    Impl& s = *impl;
    const double start = s.now();
    NetworkStats& stats = s.stats;
    // Cleared ahead of the early return, so without a socket these read 0 instead of repeating the
    // last active update.
    stats.updateMs = stats.deltaMs = stats.envelopeMs = stats.worldDecodeMs = 0.0f;
    stats.framesThisUpdate = stats.snapshotsThisUpdate = stats.worldsDecodedThisUpdate = stats.supersededThisUpdate = 0;
    if (s.connection.socket() < 0) {
        return;
    }
    s.clock = start - s.startTime;
    // A stall counts as at most one second, so a 40 s pause adds 1 s to the silence and does not
    // by itself trip the 30 s limit. A NaN or infinite dt counts as 0.
    const float d = std::isfinite(dt) ? std::clamp(dt, 0.0f, 1.0f) : 0.0f;
    s.connection.addSilence(d);
    s.inputAccumulator += d;

    if (s.connecting && !s.pendingHello.empty()) {
        // poll rather than select: a descriptor above FD_SETSIZE must not break the set.
        pollfd p{s.connection.socket(), POLLOUT, 0};
        // With a zero time-out this only asks and does not wait; 0 or an error leaves the question
        // for the next update.
        if (::poll(&p, 1, 0) > 0) {
            // A socket also turns ready when its connect has failed, so SO_ERROR has to be read to
            // tell success from refusal.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0
                || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                s.fail("Connection refused or unreachable.");
            } else {
                s.connection.queueFrame('H', s.pendingHello);
                // Ends the polling and lets the receive below start in this same update.
                s.pendingHello.clear();
            }
        }
    }
    if (s.joined) {
        s.pingTimer += d;
        if (s.pingTimer >= pingInterval) {
            // Reset to 0 instead of keeping the remainder, so a long frame gives one ping and no
            // catch-up.
            s.pingTimer = 0.0f;
            s.connection.queueFrame('P', writePing(s.clock));
        }
    }
    s.connection.flush();
    if (s.pendingHello.empty()) {
        s.connection.receive(fullReceiveBudget);
    }

    char kind = 0;
    std::string payload;
    double receiveTime = 0.0;
    while (s.connection.nextFrame(kind, payload, &receiveTime)) {
        ++stats.framesThisUpdate;
        if (!s.handleFrame(kind, payload, receiveTime)) {
            break;
        }
    }
    if (!s.connection.failed()) {
        s.decodePending();
    }
    // Both belong to this update alone and are dropped even after a failure, which skips the
    // decoding.
    s.pending.clear();
    s.retained = RetainedEvents{};

    const double at = s.now();
    // Must come before the connection is replaced below, since it reads the byte counters and
    // input buffer of the old one.
    s.updateStats(at, start);
    // The handshake limit uses clock, which is real time since connect, while silence adds up the
    // clamped frame times.
    if (!s.connection.failed()
        && ((!s.joined && s.clock > handshakeLimit) || s.connection.silence() > silenceLimit)) {
        s.fail("Server connection timed out.");
    }
    if (s.connection.failed()) {
        stats.serverMetrics.stats_available = false;
        // Replacing the Connection closes the socket, and later updates return early. Queued
        // snapshots, notices, chat lines, the identity token and the character id stay readable
        // until the next connect or disconnect.
        s.connection = Connection();
        s.connecting = false;
        s.joined = false;
        if (s.statusText.empty()) {
            s.statusText = "Disconnected from server.";
        }
        if (s.diagnosticsWritten) {
            s.statusText += logDetailsNote;
        }
    }
}

void GameClient::sendInput(const PlayerInput& input, std::int32_t posture, float yaw, float pitch)
{
    Impl& s = *impl;
    // Latched before the early return, so a jump pressed between two sends, or before joining,
    // goes out with the next input message.
    s.latchedJump = s.latchedJump || input.jump;
    if (!s.joined || s.inputAccumulator < inputInterval) {
        return;
    }
    // Keeps the remainder so the average rate holds: 0.040 s leaves about 0.0067 s. After a full
    // second of stall one message goes out, not thirty.
    s.inputAccumulator = std::fmod(s.inputAccumulator, inputInterval);
    InputSample sample{input, yaw, pitch, posture};
    sample.input.jump = s.latchedJump;
    s.connection.queueFrame('I', writeInputSample(sample));
    s.latchedJump = false;
}

bool GameClient::sendCommand(const ClientCommand& command)
{
    if (!impl->joined) {
        return false;
    }
    impl->connection.queueFrame('C', writeCommand(command));
    // True means the command was queued on a working connection, not that the server received it.
    return !impl->connection.failed();
}

bool GameClient::sendChat(const std::string& text)
{
    std::string trimmed;
    if (!impl->joined || impl->connection.failed() || !cleanChatText(text, trimmed)) {
        return false;
    }
    impl->connection.queueFrame('T', trimmed);
    return !impl->connection.failed();
}

bool GameClient::popChat(ChatLine& line)
{
    if (impl->chatLines.empty()) {
        return false;
    }
    line = std::move(impl->chatLines.front());
    impl->chatLines.pop_front();
    return true;
}

std::string GameClient::popMessage()
{
    if (!impl->notices.empty()) {
        std::string notice = std::move(impl->notices.front());
        impl->notices.pop_front();
        return notice;
    }
    return std::exchange(impl->statusText, std::string());
}

bool GameClient::isConnected() const
{
    // True only after the welcome; a finished TCP connect alone still counts as connecting.
    return impl->joined;
}

bool GameClient::isConnecting() const
{
    return impl->connecting;
}

bool GameClient::hasSnapshot() const
{
    return !impl->snapshots.empty();
}

bool GameClient::takeSnapshot(World& world, std::vector<RemotePlayer>& remotePlayers, SnapshotTiming* timing)
{
    std::deque<Snapshot>& queue = impl->snapshots;
    if (queue.empty()) {
        return false;
    }
    // The World is moved out through this reference, so the queue may be popped or cleared only
    // afterwards. When the queue is empty the caller's world and remotePlayers are left untouched.
    Snapshot& taken = timing != nullptr ? queue.front() : queue.back();
    world = std::move(taken.world);
    remotePlayers = std::move(taken.remotePlayers);
    if (timing != nullptr) {
        *timing = taken.timing;
        queue.pop_front();
    } else {
        queue.clear();
    }
    impl->refreshQueueStats(impl->now());
    return true;
}

void GameClient::logSnapshotRejection(const std::string& category, std::uint64_t sequence, const std::string& reason)
{
    // Only writes the line; the connection carries on. A successful write also makes the status
    // sentence of a later failure mention the log.
    impl->log(category, sequence, reason);
}

const NetworkStats& GameClient::networkStats() const
{
    return impl->stats;
}

const std::string& GameClient::identityToken() const
{
    // The reference points into impl, which connect and disconnect replace, so a caller that wants
    // to reconnect with this token has to copy it first.
    return impl->identityToken;
}

std::int32_t GameClient::characterId() const
{
    return impl->characterId;
}

}  // namespace korvale::net
