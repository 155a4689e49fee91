#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/server/host_actions.h"
#include "net/directory/listing_json.h"
#include "net/protocol/server_config.h"
#include "net/protocol/server_metrics.h"

namespace korvale {
struct World;
struct ClientCommand;
}

namespace korvale::net {

struct ServerConnection;
struct PlayerState;

// The authoritative game server: one World, the roster of every character that joined,
// the listening socket and the accepted connections. It has no thread of its own:
// everything happens in update and the few calls the owner makes between updates, all
// from one thread. Destroying the handle stops the server.
class GameServer {
public:
    struct Impl;

    // A stopped server holding the configuration; nothing is opened or read. clock:
    // monotonic seconds, used to measure ticks and to time probes and the tick rate.
    static GameServer create(ServerConfig config, std::function<double()> clock = {});

    GameServer();
    ~GameServer();
    GameServer(GameServer&& other) noexcept;
    GameServer& operator=(GameServer&& other) noexcept;
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the world and the socket. False with one sentence in error (cleared
    // first); the server then holds no socket and no lock.
    bool start(std::string& error);
    // One step with the seconds that passed; ignored when not running or for an elapsed
    // time that is negative, not finite or of magnitude 1e7 or more.
    void update(float elapsed);
    // Seconds until update has work of its own to do beyond frames arriving: the next
    // tick while anyone is connected or the world runs unwatched, otherwise the next
    // directory listing or autosave. 0 when it is due now or the server is not running.
    double secondsUntilDue() const;
    // Blocks up to seconds (at most 1) until a peer connects, bytes arrive on any
    // connection, a connection with queued bytes can take more, or a signal comes.
    // Returns at once when not running.
    void waitForActivity(double seconds) const;
    // Unseats every character, saves when the world changed, closes everything.
    void stop();
    // Writes the checkpoint now; false with one sentence.
    bool saveNow(std::string& error);

    uint16_t port() const;  // 0 before start
    int connectedPlayerCount() const;  // distinct characters of live joined connections
    World& world();
    const World& world() const;
    // The console messages since the last take, oldest first, one a line (no final LF).
    std::string takeLog();
    ServerListing listing() const;

    // Called when a connection that carried a character goes: clears its character id
    // and, unless another live connection carries the same character, unseats it,
    // clears its lamp, fuel selection, stored input and bed, and reports
    // "<name> disconnected.". A character no longer rostered only gets the seat list
    // rebuilt.
    void releaseCharacter(ServerConnection& connection);
    // Rebuilds the World's occupied-seat list from the seated connected characters.
    void refreshSeatOccupancy();
    std::set<int32_t> connectedCharacterIds() const;
    // The first connected character, in ascending id, driving the vehicle with this
    // assembly id; nullptr when none.
    PlayerState* findSeatedDriver(int32_t assemblyId);
    // The same among the given joined characters, for callers that hold the set already.
    PlayerState* findSeatedDriver(int32_t assemblyId, const std::set<int32_t>& joined);
    // Checkpoint files; both catch everything and answer false with one sentence.
    bool saveCheckpoint(std::string& message);
    bool loadCheckpoint(std::string& message);

    // The whole server state, for the server's own files and its tests.
    Impl& state();

    // Host actions and measurements.
    ServerMetrics performanceSummary() const;  // reads only; wall_interval_ms is 0
    std::vector<RosterSummaryEntry> rosterSummary() const;  // ascending character id
    // Byte totals and the mean tick time since the previous sample, whose totals it restarts.
    DashboardSample dashboardSample();
    // action: hostKick, hostBan, hostUnban or hostDelete. False with one sentence in error
    // (cleared first); the roster is then as it was.
    bool applyHostAction(int32_t characterId, uint32_t action, std::string& error);

    // Gameplay commands and build reservations. handleMessage hands the 'I' and 'C'
    // frames of a joined connection to the two frame paths; a refused frame gets an
    // 'E' frame and the connection closes, a refused command an 'N' frame.
    void handleInputFrame(ServerConnection& connection, const std::string& payload);
    void handleCommandFrame(ServerConnection& connection, const std::string& payload);
    // Carries out one command for the player, whose record is swapped into the World
    // first. False with the player's sentence in message, or an empty message; the World
    // may then be partly changed and the caller restores its copy.
    bool applyCommand(PlayerState& player, const ClientCommand& command, std::string& message);
    // Removes the character's reservation; true when there was one. Nothing moves back.
    bool eraseReservationOf(const PlayerState& player);
    // Puts the character's held build back as it was at the grab and ends the hold;
    // nothing happens without a reservation.
    void restoreReservation(int32_t characterId);
    // Counts every reservation down by dt seconds and restores, with a notice to the
    // holder, those that reach 0.
    void expireReservations(float dt);

private:
    ServerListing buildListing() const;
    void acceptConnections();
    void serviceConnections(float dt);
    // One frame of a client: the handshake before joining, chat, pings, probe answers
    // and leaving after it. Refusals queue an 'E' frame and fail the connection.
    void handleMessage(ServerConnection& connection, char kind, const std::string& payload);
    // Advances the shared world by one step of dt seconds: vehicles with their drivers'
    // inputs, the clock, every joined character in id order, the night skip, wildlife,
    // bandits and respawns. Does nothing while nobody is joined and pauseWhenEmpty is on.
    void tick(float dt);
    // Builds and queues the connection's snapshot ('S' or 'D'), preceded by 'M' when a
    // second has passed since the last one. The connection must be joined and its
    // character rostered; joined is the set of connected character ids.
    void sendSnapshot(ServerConnection& connection, const std::set<int32_t>& joined);

    // Handshake and connection handling.
    void sendErrorAndClose(ServerConnection& connection, const std::string& text);
    void handleHello(ServerConnection& connection, const std::string& payload);
    bool createCharacter(ServerConnection& connection, const std::string& name, int32_t& id);
    void joinCharacter(ServerConnection& connection, int32_t id, const std::string& name);
    void handleChat(ServerConnection& connection, const std::string& payload);
    void handleProbeAnswer(ServerConnection& connection, const std::string& payload);
    // Answers one '?' within the budget of statusRepliesPerSecond and closes.
    void handleStatusQuery(ServerConnection& connection, const std::string& payload);
    void closeSocket();

    std::unique_ptr<Impl> impl;
};

}  // namespace korvale::net
