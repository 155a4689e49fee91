/*
 * Runs a dedicated game server around one Impl, which holds the listening socket, the World, the
 * roster of characters and the open connections. start binds the port, locks the world directory
 * and loads the checkpoint; update then moves everything forward; stop puts held builds back,
 * saves and lets go of the directory. A listeningSocket of -1 means not running, and update,
 * waitForActivity and stop return at once in that state. A connection with characterId 0 has not
 * joined yet, and several limits depend on that. Code that alters saved state sets worldChanged,
 * which autosave and stop check before writing.
 */
#include "net/server/game_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/server/checkpoint_files.h"
#include "net/protocol/connection.h"
#include "net/protocol/diagnostics_log.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/random_hex.h"
#include "net/server/server_identity.h"
#include "net/protocol/wire_messages.h"
#include "world/world.h"

// update runs in a fixed order: accept, read and handle frames, drop failed
// connections, tick, snapshots, autosave. Ticks are paced by the elapsed times the
// owner passes in, never by the wall clock; the injected clock only measures.

namespace korvale::net {

namespace {

// Callers beyond this stay in the kernel's backlog until the next update, so a burst of
// connections cannot hold up the ticks.
constexpr int maxAcceptsPerUpdate = 8;
constexpr std::size_t maxPendingHandshakes = 32;
// Counted per connection. Frames left over wait for the next update, so one busy peer cannot
// starve the others.
constexpr int maxFramesPerUpdate = 64;
constexpr uint64_t handshakeReceiveBudget = 1024;
constexpr float handshakeSeconds = 10.0f;
constexpr float silenceSeconds = 30.0f;
// At most 20 snapshots a second for each connection.
constexpr float snapshotInterval = 0.05f;

// Range ends are inclusive. maxPlayers may be 0 or 2 to 4, so 1 is refused. An empty password
// passes, and buildListing then reports that none is required.
bool isValidConfig(const ServerConfig& c)
{
    const bool players = c.maxPlayers == 0 || (c.maxPlayers >= 2 && c.maxPlayers <= 4);
    bool password = c.password.size() <= maxPassword;
    for (const char ch : c.password) {
        // Printable ASCII only. Bytes above 0x7E fail whether char is signed or not, since a
        // negative value falls below 0x20.
        password = password && ch >= 0x20 && ch <= 0x7E;
    }
    const bool autosave = c.autosaveSeconds >= 10 && c.autosaveSeconds <= 86400;
    const bool day = std::isfinite(c.dayLengthMinutes) && std::fabs(c.dayLengthMinutes) < 1e7f &&
                     c.dayLengthMinutes >= 10.0f && c.dayLengthMinutes <= 96.0f;
    const bool night = std::isfinite(c.nightShare) && std::fabs(c.nightShare) < 1e7f && c.nightShare >= 0.0f &&
                       c.nightShare <= 1.0f;
    const bool heat = c.heatSeverity >= 0 && c.heatSeverity <= 3;
    return players && password && autosave && day && night && heat;
}

// Compares exactly, so the smallest float difference counts. Keep the fields in step with
// writeRules: one missing here would not trigger the rewrite in start.
bool rulesDiffer(const World& w, const ServerConfig& c)
{
    return w.dayMinutes != c.dayLengthMinutes || w.nightShare != c.nightShare || w.heatSeverity != c.heatSeverity ||
           w.hungerEnabled != c.hungerEnabled || w.thirstEnabled != c.thirstEnabled;
}

void writeRules(World& w, const ServerConfig& c)
{
    w.dayMinutes = c.dayLengthMinutes;
    w.nightShare = c.nightShare;
    w.heatSeverity = c.heatSeverity;
    w.hungerEnabled = c.hungerEnabled;
    w.thirstEnabled = c.thirstEnabled;
}

// Real date and time, unlike the injected clock, which by default is steady and suits only
// intervals.
int64_t wallClockMicroseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

}  // namespace

// Gives the server its Impl; start uses impl without checking it, so it needs a server made here.
// The configuration is stored unchecked, and start validates it.
GameServer GameServer::create(ServerConfig config, std::function<double()> clock)
{
    GameServer server;
    server.impl = std::make_unique<Impl>();
    // An empty function selects the steady clock. This has to be set before the next line takes
    // its first reading.
    server.impl->clock = clock ? std::move(clock) : std::function<double()>(steadySeconds);
    server.impl->rateWindowStart = server.impl->clock();
    server.impl->config = std::move(config);
    return server;
}

GameServer::GameServer() = default;

GameServer::~GameServer()
{
    // Does nothing for a server that was moved from or is not running.
    stop();
}

GameServer::GameServer(GameServer&& other) noexcept = default;

GameServer& GameServer::operator=(GameServer&& other) noexcept
{
    // Without this test, assigning a server to itself would shut it down. Otherwise the running
    // server is stopped first, so its world is saved before its Impl is replaced.
    if (this != &other) {
        stop();
        impl = std::move(other.impl);
    }
    return *this;
}

GameServer::Impl& GameServer::state()
{
    return *impl;
}

// Setting -1 is what marks the server as stopped. boundPort keeps its last value.
void GameServer::closeSocket()
{
    if (impl->listeningSocket >= 0) {
        ::close(impl->listeningSocket);
    }
    impl->listeningSocket = -1;
}

// Checks that touch nothing come first, then the socket, the directory lock, the identity and the
// world. On false, error holds the reason and the server is not left half started.
bool GameServer::start(std::string& error)
{
    error.clear();
    Impl& s = *impl;
    if (s.listeningSocket >= 0) {
        error = "Server is already running.";
        return false;
    }
    if (!isValidConfig(s.config)) {
        error = "Invalid server configuration.";
        return false;
    }
    sockaddr_in address{};
    if (!makeIPv4Address(s.config.bindAddress, s.config.port, address)) {
        error = "Bind address must be an IPv4 address.";
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "Could not open the server socket.";
        return false;
    }
    const int one = 1;
    sockaddr_in bound{};
    socklen_t boundLength = sizeof bound;
    // SO_REUSEADDR must precede bind, and lets a restarted server take its port while old
    // connections linger in TIME_WAIT. Non-blocking mode lets the accept loop end when nobody is
    // waiting. getsockname reads back the real port, which matters when the configured port is 0
    // and the kernel picks one.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4096) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        ::close(fd);
        error = "Could not bind the server port. Another process may already use it.";
        return false;
    }
    s.listeningSocket = fd;
    s.boundPort = ntohs(bound.sin_port);
    // From here on each failure has to go through this, so that the socket and the directory lock
    // are both given up and start can be tried again.
    const auto fail = [&](std::string reason) {
        closeSocket();
        s.worldLock.release();
        error = std::move(reason);
        return false;
    };
    // Taken before anything in the directory is read or written, so two servers cannot work on the
    // same world.
    if (!s.worldLock.acquire(s.config.worldDirectory)) {
        return fail("Could not exclusively open the world directory. It may already be in use by another server.");
    }
    std::string message;
    if (!loadOrCreateServerIdentity(s.config.worldDirectory, s.config.serverId, s.config.directoryToken, message)) {
        return fail(message);
    }
    World fresh;
    fresh.seed = s.config.seed;
    // Written before and after setUpNewWorld, so the configured rules are there for it to read and
    // still hold if it overwrites them.
    writeRules(fresh, s.config);
    fresh.setUpNewWorld(s.config.experimentalCamp);
    writeRules(fresh, s.config);
    s.world = std::move(fresh);
    // Reads into the world just set up, so loaded state takes precedence over the fresh one.
    if (!loadCheckpoint(message)) {
        return fail(message);
    }
    // These run on every start, for a loaded world as well as a new one.
    s.world.addInitialStock();
    s.world.placeWeaponsCrate();
    // A loaded world keeps its own rules unless the configuration file is set to override them.
    if (s.config.rulesFromConfigFile && rulesDiffer(s.world, s.config)) {
        // The copy must exist before the rules change. If it cannot be made, start gives up and
        // the old settings stay on disk.
        if (!preserveCheckpointBeforeSettings(s.config.worldDirectory, wallClockMicroseconds(), message)) {
            return fail("Could not preserve world before changing settings: " + message);
        }
        writeRules(s.world, s.config);
    }
    // Saving now stores the changes made above, and shows before the server reports ready that the
    // directory can be written.
    if (!saveCheckpoint(message)) {
        return fail(message);
    }
    addLog(s, "Dedicated server ready on " + s.config.bindAddress + ":" + std::to_string(s.boundPort));
    return true;
}

void GameServer::acceptConnections()
{
    Impl& s = *impl;
    for (int i = 0; i < maxAcceptsPerUpdate; ++i) {
        const int fd = ::accept4(s.listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        // Counted again for each socket, because those accepted earlier in this loop may be
        // waiting too. With 31 waiting a caller is let in; with 32 it is closed.
        std::size_t waiting = 0;
        for (const ServerConnection& c : s.connections) {
            waiting += c.characterId == 0 ? 1 : 0;
        }
        if (waiting >= maxPendingHandshakes) {
            ::close(fd);
            // Goes on instead of stopping, so refused callers are cleared from the backlog as
            // well.
            continue;
        }
        configureSocket(fd);
        ServerConnection connection;
        connection.connection = Connection(fd);
        s.connections.push_back(std::move(connection));
    }
}

// Works in separate passes: read from all connections, release the characters of failed ones, then
// handle frames and send. Failed connections are erased last, after their characters have been
// released.
void GameServer::serviceConnections(float dt)
{
    Impl& s = *impl;
    for (ServerConnection& c : s.connections) {
        c.handshakeTimer += dt;
        c.rateWindow += dt;
        c.fullSnapshotAge += dt;
        c.connection.addSilence(dt);
        if (c.rateWindow >= 1.0f) {
            c.rateWindow = 0.0f;
            c.commandsInWindow = 0;
        }
        // A peer that has not joined gets a much smaller read allowance per update.
        c.connection.receive(c.characterId != 0 ? fullReceiveBudget : handshakeReceiveBudget);
        if (c.characterId == 0 && c.handshakeTimer > handshakeSeconds) {
            c.connection.markFailed("handshake timed out");
        }
        if (c.connection.silence() > silenceSeconds) {
            c.connection.markFailed("connection silent");
        }
    }
    // Done before any frame is handled, so a player who reconnects does not find the character
    // still tied to the dead connection.
    for (ServerConnection& c : s.connections) {
        if (c.connection.failed()) {
            releaseCharacter(c);
        }
    }
    for (ServerConnection& c : s.connections) {
        char kind = 0;
        std::string payload;
        // Failure and closing are tested before nextFrame, so once handling a frame ends the
        // connection, no further frame is taken from it.
        for (int i = 0; i < maxFramesPerUpdate && !c.connection.failed() && !c.closing &&
                        c.connection.nextFrame(kind, payload);
             ++i) {
            handleMessage(c, kind, payload);
        }
        c.connection.flush();
        const double now = s.clock();
        // Probes wait for an empty output buffer, so they do not queue behind a backlog. While a
        // nonce is outstanding the next probe waits five seconds, otherwise one. For example,
        // after a probe at 10.0 the next goes at 11.0 if the nonce has been cleared, or at 15.0 if
        // not.
        if (c.characterId != 0 && !c.connection.failed() && !c.closing && c.connection.outputBytes().empty() &&
            now >= c.nextProbeDue && (c.probeNonce.empty() || now - c.lastProbeSent >= 5.0)) {
            try {
                c.probeNonce = randomHexNonce();
                c.lastProbeSent = now;
                c.nextProbeDue = now + 1.0;
                c.connection.queueFrame('p', c.probeNonce);
                c.connection.flush();
            } catch (const std::exception& e) {
                // An exception here costs this one connection, not the whole update.
                c.connection.markFailed(e.what());
            }
        }
        // Waits until queued bytes have left, so a final message can go out before the connection
        // is dropped.
        if (c.closing && c.connection.outputBytes().empty()) {
            c.connection.markFailed("closed by the server");
        }
        if (c.connection.failed()) {
            releaseCharacter(c);
        }
    }
    std::erase_if(s.connections, [&](const ServerConnection& c) {
        if (!c.connection.failed()) {
            return false;
        }
        // Keeps the byte totals of closed connections, which would otherwise vanish with them.
        s.closedBytesReceived += c.connection.bytesReceived();
        s.closedBytesSent += c.connection.bytesSent();
        return true;
    });
}

void GameServer::update(float elapsed)
{
    if (!impl || impl->listeningSocket < 0 || !std::isfinite(elapsed) || elapsed < 0.0f || elapsed >= 1e7f) {
        return;
    }
    Impl& s = *impl;
    // Time beyond maxUpdateSeconds is dropped and counted, not simulated, so a long stall does not
    // cause a burst of catch-up work.
    s.droppedSeconds += std::max(elapsed - maxUpdateSeconds, 0.0f);
    const float dt = std::min(elapsed, maxUpdateSeconds);
    s.uptime += dt;
    s.statusWindowTimer += dt;
    if (s.statusWindowTimer >= 1.0f) {
        s.statusWindowTimer = 0.0f;
        s.statusRepliesInWindow = 0;
        s.malformedStatusQueries.clear();
    }
    acceptConnections();
    serviceConnections(dt);
    expireReservations(dt);

    s.tickAccumulator += dt;
    // Runs whole fixed steps and carries the rest over: with 2.5 steps saved up, two ticks run and
    // half a step stays, if maxTicksPerUpdate allows two. Ticks beyond that limit also wait in the
    // accumulator.
    for (int ran = 0; s.tickAccumulator >= serverTickStep && ran < maxTicksPerUpdate; ++ran) {
        const double started = s.clock();
        tick(serverTickStep);
        const double milliseconds = (s.clock() - started) * 1000.0;
        s.totalTickMilliseconds += milliseconds;
        s.timingRings[0].record(milliseconds);
        ++s.totalTicks;
        s.ticksInRateWindow += 1.0;
        s.tickAccumulator -= serverTickStep;
    }
    const double now = s.clock();
    if (now - s.rateWindowStart >= 1.0) {
        // Divides by the measured window, not by one second: 66 ticks in 1.1 seconds give 60.
        s.ticksPerSecond = static_cast<float>(s.ticksInRateWindow / (now - s.rateWindowStart));
        s.rateWindowStart = now;
        s.ticksInRateWindow = 0.0;
    }

    s.snapshotTimer += dt;
    if (s.snapshotTimer >= snapshotInterval) {
        // Drops whole missed intervals: 0.12 becomes 0.02, and one snapshot falls due, not two.
        s.snapshotTimer = std::fmod(s.snapshotTimer, snapshotInterval);
        for (ServerConnection& c : s.connections) {
            // Adds to the flag without clearing it, so a connection with bytes still queued keeps
            // its claim and later gets the current state.
            c.snapshotDue = c.snapshotDue || c.characterId != 0;
        }
    }
    // Taken after the ticks, so all snapshots in this update share one view of who is connected.
    const std::set<int32_t> joined = connectedCharacterIds();
    for (ServerConnection& c : s.connections) {
        if (c.characterId != 0 && c.snapshotDue && c.connection.outputBytes().empty()) {
            sendSnapshot(c, joined);
            c.connection.flush();
        }
    }

    if (s.config.publicListing) {
        s.listingTimer += dt;
        if (s.listingTimer >= 1.0f) {
            s.listingTimer = 0.0f;
            s.publisher.update(s.config, buildListing());
            std::string status = s.publisher.takeStatus();
            if (!status.empty()) {
                addLog(s, std::move(status));
            }
        }
    }

    s.autosaveTimer += dt;
    // The timer also runs while nothing changes, so the first change after a long quiet spell is
    // saved at once. A failed save resets it, so the retry comes a full interval later and not on
    // the next update.
    if (s.worldChanged && s.autosaveTimer >= static_cast<float>(s.config.autosaveSeconds)) {
        std::string message;
        if (saveCheckpoint(message)) {
            addLog(s, "Shared world and player inventories saved.");
        } else {
            addLog(s, "Autosave failed: " + message);
            s.autosaveTimer = 0.0f;
        }
    }
}

// Tells the owner how long it may wait before update has work to do. Overdue work gives 0, as does
// a server that is not running.
double GameServer::secondsUntilDue() const
{
    if (!impl || impl->listeningSocket < 0) {
        return 0.0;
    }
    const Impl& s = *impl;
    // An idle, paused server has only its slow timers; a connection needs its
    // handshake, probe and silence clocks kept, and a running world its ticks.
    double due = 3600.0;
    // Held builds count as well, since their reservations expire with time passed through update.
    if (!s.connections.empty() || !s.config.pauseWhenEmpty || !s.reservations.empty()) {
        due = static_cast<double>(serverTickStep - s.tickAccumulator);
    }
    if (s.config.publicListing) {
        due = std::min(due, static_cast<double>(1.0f - s.listingTimer));
    }
    if (s.worldChanged) {
        due = std::min(due, static_cast<double>(static_cast<float>(s.config.autosaveSeconds) - s.autosaveTimer));
    }
    return std::max(due, 0.0);
}

// Sleeps until a socket is ready or the time is up, for one second at most. The negated test also
// turns away NaN. Poll results are not read, because update visits every connection anyway.
void GameServer::waitForActivity(double seconds) const
{
    if (!impl || impl->listeningSocket < 0 || !(seconds > 0.0)) {
        return;
    }
    const Impl& s = *impl;
    std::vector<pollfd> watched;
    watched.reserve(s.connections.size() + 1);
    watched.push_back(pollfd{s.listeningSocket, POLLIN, 0});
    for (const ServerConnection& c : s.connections) {
        if (c.connection.socket() >= 0) {
            // Asks for writability only while bytes are queued; an idle socket is nearly always
            // writable and would end each wait at once.
            const short events = c.connection.outputBytes().empty() ? POLLIN : static_cast<short>(POLLIN | POLLOUT);
            watched.push_back(pollfd{c.connection.socket(), events, 0});
        }
    }
    // Rounded up, so a wait never ends just short of what it waits for.
    const int milliseconds = static_cast<int>(std::ceil(std::min(seconds, 1.0) * 1000.0));
    ::poll(watched.data(), static_cast<nfds_t>(watched.size()), milliseconds);
}

// The order matters: builds and riders are put back before the save, and the directory lock goes
// last, so no other server can open the world while it is being written.
void GameServer::stop()
{
    if (!impl || impl->listeningSocket < 0) {
        return;
    }
    Impl& s = *impl;
    // Takes the first entry afresh each time, because restoring one removes it from the map.
    while (!s.reservations.empty()) {
        restoreReservation(s.reservations.begin()->first);
    }
    for (auto& [id, record] : s.roster) {
        unseatCharacter(record, s.world);
    }
    if (s.worldChanged) {
        std::string message;
        if (!saveCheckpoint(message)) {
            // A failed save is logged and shutdown carries on.
            addLog(s, "Shutdown save failed: " + message);
        }
    }
    s.connections.clear();
    closeSocket();
    s.prefetcher.reset();
    s.worldLock.release();
}

// Saves even when worldChanged is false.
bool GameServer::saveNow(std::string& error)
{
    return saveCheckpoint(error);
}

bool GameServer::saveCheckpoint(std::string& message)
{
    Impl& s = *impl;
    // A held build is saved where it was grabbed; the live World keeps it held.
    std::optional<World> held;
    // The World is copied only while something is held, which spares the cost on ordinary saves.
    if (!s.reservations.empty()) {
        held = s.world;
        for (const auto& [owner, reservation] : s.reservations) {
            restoreGrabPlacement(*held, reservation);
        }
    }
    const World& saved = held ? *held : s.world;
    if (!writeCheckpoint(s.config.worldDirectory, saved, s.roster, s.nextCharacterId, message)) {
        return false;
    }
    // Reached only after a successful write, so after a failure the world still counts as changed
    // and is tried again.
    s.worldChanged = false;
    s.autosaveTimer = 0.0f;
    s.world.migratedOnLoad = false;
    s.world.gameVersion = std::string(gameVersion);
    return true;
}

bool GameServer::loadCheckpoint(std::string& message)
{
    Impl& s = *impl;
    bool usedPrevious = false;
    if (!readCheckpoint(s.config.worldDirectory, s.world, s.roster, s.nextCharacterId, usedPrevious, message)) {
        return false;
    }
    // Falling back to the previous checkpoint still counts as success, so this diagnostic line is
    // the record that the newer file could not be read.
    if (usedPrevious) {
        appendDiagnosticLine(s.config.worldDirectory / "diagnostics" / "server.log",
                             "game=" + std::string(gameVersion) + " protocol=" + std::to_string(protocolNumber)
                                 + " event=checkpoint_fallback unreadable=checkpoint.kvs"
                                   " loaded=checkpoint.previous.kvs");
    }
    return true;
}

// Takes a character out of play when its connection ends. A second call for the same connection
// returns early, because the id is already 0.
void GameServer::releaseCharacter(ServerConnection& connection)
{
    Impl& s = *impl;
    const int32_t id = connection.characterId;
    if (id == 0) {
        return;
    }
    // Cleared before the loop, so this connection is not counted as another holder of the
    // character.
    connection.characterId = 0;
    for (const ServerConnection& other : s.connections) {
        if (other.characterId == id && !other.connection.failed()) {
            // Another live connection has the same character, so it stays in play.
            return;
        }
    }
    // Comes before the roster lookup, so a held build is put back even if the record is gone.
    restoreReservation(id);
    const auto found = s.roster.find(id);
    if (found == s.roster.end()) {
        refreshSeatOccupancy();
        return;
    }
    PlayerState& record = found->second;
    unseatCharacter(record, s.world);
    record.carriedLampSlot = -1;
    record.fuelSelection = FuelConnectionSelection{};
    refreshSeatOccupancy();
    // Without this the character would keep acting on the last input received.
    record.inputMoveX = 0.0f;
    record.inputMoveZ = 0.0f;
    record.inputThirdAxis = 0.0f;
    record.inputFlags = {};
    record.sleepingBed = -1;
    addLog(s, record.name + " disconnected.");
    s.worldChanged = true;
}

// As a set it counts a character once even if two connections share it, and yields ids in
// ascending order.
std::set<int32_t> GameServer::connectedCharacterIds() const
{
    std::set<int32_t> ids;
    for (const ServerConnection& c : impl->connections) {
        if (c.characterId != 0 && !c.connection.failed()) {
            ids.insert(c.characterId);
        }
    }
    return ids;
}

// Rebuilds the list from the roster, so it must be called again whenever someone sits down, gets
// up or disconnects.
void GameServer::refreshSeatOccupancy()
{
    Impl& s = *impl;
    s.world.seatOccupants.clear();
    for (const int32_t id : connectedCharacterIds()) {
        const auto found = s.roster.find(id);
        if (found == s.roster.end()) {
            continue;
        }
        const PlayerState& r = found->second;
        if (r.driver || r.passenger) {
            s.world.seatOccupants.push_back(
                SeatOccupancy{id, r.seatVehicle, r.seatPart, r.driver, standardRiderMass, r.seatSlot});
        }
    }
}

uint16_t GameServer::port() const
{
    return impl ? impl->boundPort : 0;
}

int GameServer::connectedPlayerCount() const
{
    return static_cast<int>(connectedCharacterIds().size());
}

// Changes made through this reference do not set worldChanged, so on their own they do not cause
// an autosave.
World& GameServer::world()
{
    return impl->world;
}

const World& GameServer::world() const
{
    return impl->world;
}

// Hands over the lines joined by newlines, with none at the end, and empties the queue, so each
// line is returned once.
std::string GameServer::takeLog()
{
    std::string text;
    for (const std::string& line : impl->pendingLog) {
        text += text.empty() ? line : "\n" + line;
    }
    impl->pendingLog.clear();
    return text;
}

void addLog(GameServer::Impl& s, const std::string& message)
{
    // At the limit the oldest line is discarded, so the log stays bounded if nobody collects it.
    if (s.pendingLog.size() >= maxPendingLogLines) {
        s.pendingLog.pop_front();
    }
    s.pendingLog.push_back(message);
}

ServerListing GameServer::listing() const
{
    return buildListing();
}

ServerListing GameServer::buildListing() const
{
    const Impl& s = *impl;
    ServerListing l;
    l.id = s.config.serverId;
    l.name = s.config.name;
    l.description = s.config.description;
    l.version = std::string(gameVersion);
    // Camp and rules are read from the World, not the configuration, because a loaded checkpoint
    // may differ from it.
    l.campLabel = campLabelFor(s.world.campEnabled);
    l.port = s.boundPort;
    l.protocol = protocolNumber;
    l.players = connectedPlayerCount();
    l.maxPlayers = static_cast<int32_t>(s.config.maxPlayers);
    // Reveals that a password is needed, not the password.
    l.passwordRequired = !s.config.password.empty();
    l.experimentalCamp = s.world.campEnabled;
    l.hungerEnabled = s.world.hungerEnabled;
    l.thirstEnabled = s.world.thirstEnabled;
    l.dayLengthMinutes = s.world.dayMinutes;
    l.nightShare = s.world.nightShare;
    l.heatSeverity = s.world.heatSeverity;
    // Host and ping depend on where the reader connects from, so the server leaves them unset.
    l.host.clear();
    l.pingMs = -1;
    l.online = true;
    l.statusKnown = true;
    return l;
}

}  // namespace korvale::net
