/*
 * Drives a GameClient against a FakeServer in the same process and checks what the client sends,
 * presents and reports. A typical test joins the pair, has the server send payloads tagged with a
 * one-letter kind, pumps both sides until a condition holds, and then reads the result through
 * takeSnapshot, popMessage, popChat or networkStats. Snapshots form a chain: the sequence must
 * move on, server time may stand still but not go back, and a delta rebuilds the body accepted
 * just before it. Most faults are provoked on a fresh connection, because a rejected payload ends
 * the one it arrived on.
 */
#include "net/client/game_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol/client_command.h"
#include "net/protocol/snapshot_delta.h"
#include "net/protocol/wire_messages.h"
#include "save/world_validator.h"
#include "sim/characters/player_input.h"
#include "tests/net/client/fake_game_server.h"
#include "tests/support/seat_worlds.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::net {
namespace {

using test::FakeServer;
using test::joinClient;
using test::pumpSnapshot;
using test::pumpUntil;
using test::snapshotBody;
using test::snapshotPayload;

// The server's World as the snapshots show it: the seat rig with a recent swing and a
// crash of the car, the player on the car's floor.
World servedWorld()
{
    World world = seatsWorld();
    // The fractions set here are exact in binary, so comparing a World with == after its trip
    // through the snapshot text does not hinge on how these values round.
    world.character.stridePhase = 1.25f;
    world.character.groundSpeed = 2.5f;
    world.character.running = true;
    world.platformOwner = seatrig::car;
    world.platformLocalPosition = {0.25, 0.5, -0.75};
    world.platformYaw = 0.5f;
    // Effect and crash numbers must stay below their next counters: effect 5 under 6, and further
    // down crash 2 under 3. Tests that add effects with higher ids raise the counter first.
    world.nextCombatEffectId = 6;
    world.combatEffects = {test::groundEffect(5, world.playerPosition + Vec3{0.0, 1.5, 0.0}, 0.125f)};
    world.nextCrashSequence = 3;
    world.crashEvents = {CrashEvent{2, seatrig::car, 0.25f, 12.0f}};
    return world;
}

RemotePlayer driverOfTheCar()
{
    RemotePlayer p;
    p.id = 9;
    // The quotes and spaces in the name make the snapshot text prove its quoting.
    p.name = "Bo \"the\" driver";
    p.position = {1.0, 2.0, 3.0};
    p.yaw = 0.5f;
    // The seat fields have to agree with each other and with the seat rig. Rejection cases start
    // from this player and break a single thing, such as setting passenger as well or naming
    // another part as the seat.
    p.driver = true;
    p.seatAssemblyId = seatrig::car;
    p.seatPartId = seatrig::driverSeat;
    p.platform = seatrig::car;
    p.character.posture = Posture::Sitting;
    return p;
}

// Reads the file again on each call. The name has to match the one JoinedClient gives to
// setDiagnosticsLogPath.
std::string logText(const test::TempDir& dir)
{
    return test::readFile(dir.path / "client.log");
}

// Each row spoils one argument and leaves the others acceptable, so the expected sentence shows
// which check refused it. Empty passwords and identities are allowed: the three address rows use
// both and still get the address sentence.
TEST(GameClient, ConnectRefusesBadArgumentsWithoutASocket)
{
    struct Case {
        const char* name;
        std::string address;
        std::uint16_t port;
        std::string player;
        std::string password;
        std::string identity;
        const char* sentence;
    };
    // One sentence covers name, password and identity together, so the caller is not told which of
    // the three was refused.
    const char* const badIdentity = "Invalid player name, password, or saved identity.";
    const char* const badAddress = "Enter an IPv4 address and a port from 1 to 65535.";
    // The two identity rows fail for different reasons: the first is 63 characters long, the
    // second has 63 + 1 = 64 but ends in an upper-case letter.
    const Case cases[] = {
        {"name of 25", "127.0.0.1", 27840, std::string(25, 'n'), "", "", badIdentity},
        {"empty name", "127.0.0.1", 27840, "", "", "", badIdentity},
        {"password of 129", "127.0.0.1", 27840, "Ann", std::string(129, 'p'), "", badIdentity},
        {"password with a tab", "127.0.0.1", 27840, "Ann", "a\tb", "", badIdentity},
        {"identity of 63", "127.0.0.1", 27840, "Ann", "", std::string(63, 'a'), badIdentity},
        {"upper-case identity", "127.0.0.1", 27840, "Ann", "", std::string(63, 'a') + "A", badIdentity},
        {"port 0", "127.0.0.1", 0, "Ann", "", "", badAddress},
        {"host name", "example.org", 27840, "Ann", "", "", badAddress},
        {"IPv6", "::1", 27840, "Ann", "", "", badAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameClient client;
        // Starts with other text to show that a refusal overwrites the caller's message.
        std::string message = "old";
        EXPECT_FALSE(client.connect(c.address, c.port, c.player, c.password, c.identity, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_FALSE(client.isConnecting());
        EXPECT_FALSE(client.isConnected());
        // The refusal is reported through the out parameter alone; an update afterwards must not
        // put a second copy in the message queue.
        client.update(0.1f);
        EXPECT_EQ(client.popMessage(), "");
    }
}

TEST(GameClient, JoinsAndPresentsTheWorldsOfFullAndDeltaSnapshots)
{
    FakeServer server;
    GameClient client;
    std::string message;
    // "localhost" is accepted although other host names are refused. The name with quotes and the
    // password with a space must come out of the Hello unchanged.
    ASSERT_TRUE(client.connect("localhost", server.port(), "Ann \"A\"", "pass word", test::tokenOf('b'), message));
    EXPECT_TRUE(client.isConnecting());
    const std::size_t peer = server.accept();
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'H').empty(); }));
    Hello hello;
    ASSERT_TRUE(readHello(server.payloads(peer, 'H').at(0), hello));
    // The protocol number and game version are written out here and again in the expected log line
    // of the rejection test, so a version change has to touch both.
    EXPECT_TRUE(hello == (Hello{40, "0.7.43", "Ann \"A\"", "pass word", test::tokenOf('b')}));
    EXPECT_FALSE(client.isConnected());
    // The Welcome carries another token than the one the client offered, which shows that the
    // client takes over the server's.
    server.send(peer, 'W', writeWelcome(Welcome{4, test::tokenOf('c')}));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.isConnected(); }));
    EXPECT_FALSE(client.isConnecting());
    EXPECT_EQ(client.characterId(), 4);
    EXPECT_EQ(client.identityToken(), test::tokenOf('c'));
    EXPECT_EQ(client.popMessage(), "Connected to dedicated server.");

    World first = servedWorld();
    const std::vector<RemotePlayer> others{driverOfTheCar()};
    const std::string firstBody = snapshotBody(first, others);
    // The time is in microseconds, while the client reports seconds: 2000000 becomes a serverTime
    // of 2.0.
    server.send(peer, 'S', snapshotPayload(1, 2000000, firstBody));
    ASSERT_TRUE(pumpSnapshot(client, server));
    World world;
    std::vector<RemotePlayer> players;
    SnapshotTiming timing;
    ASSERT_TRUE(client.takeSnapshot(world, players, &timing));
    // Added after the body was built, so it is purely an expectation: the client must work out the
    // car's seat occupancy from the remote driver in the player list.
    first.seatOccupants = {SeatOccupancy{9, seatrig::car, seatrig::driverSeat, true, 72.0f, 0}};
    EXPECT_TRUE(world == first);
    EXPECT_TRUE(players == others);
    EXPECT_EQ(timing.sequence, 1u);
    EXPECT_EQ(timing.serverTime, 2.0);
    EXPECT_GT(timing.receiveTime, 0.0);

    // Two deltas, the second against the first: each rebuilds on the body before it.
    World second = servedWorld();
    second.timeOfDay = 13.5f;
    second.parts.at(0).condition = 40.0f;
    const std::string secondBody = snapshotBody(second);
    // The middle argument is the sequence of the snapshot the delta builds on, which the client
    // compares with the one it accepted last.
    const std::string secondDelta = buildLineDelta(firstBody, 1, secondBody);
    // Guards the test itself: a delta nearly as long as the body would say little about rebuilding
    // from the earlier text.
    ASSERT_LT(secondDelta.size(), secondBody.size() / 2);
    server.send(peer, 'D', snapshotPayload(2, 2050000, secondDelta));
    World third = second;
    third.hunger = 80.0f;
    const std::string thirdBody = snapshotBody(third);
    server.send(peer, 'D', snapshotPayload(3, 2100000, buildLineDelta(secondBody, 2, thirdBody)));
    // Both deltas may arrive in one update or in two, so the wait is on the running total: one
    // full snapshot and two deltas.
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.networkStats().snapshotsAccepted == 3; }));
    // With a timing argument the queue is handed out oldest first, so sequence 2 comes before 3.
    ASSERT_TRUE(client.takeSnapshot(world, players, &timing));
    EXPECT_TRUE(world == second);
    // The second body lists no remote players, so the driver from the first must vanish; the list
    // is replaced, not merged.
    EXPECT_TRUE(players.empty());
    EXPECT_EQ(timing.sequence, 2u);
    ASSERT_TRUE(client.takeSnapshot(world, players, &timing));
    EXPECT_TRUE(world == third);
    EXPECT_FALSE(client.hasSnapshot());

    const NetworkStats& stats = client.networkStats();
    EXPECT_EQ(stats.fullSnapshots, 1u);
    EXPECT_EQ(stats.deltaSnapshots, 2u);
    // Text sizes count the rebuilt bodies, not the shorter deltas that travelled.
    EXPECT_EQ(stats.lastSnapshotTextBytes, thirdBody.size());
    EXPECT_EQ(stats.snapshotTextBytesTotal, firstBody.size() + secondBody.size() + thirdBody.size());
    // The interval comes from the server's times, 2100000 - 2050000 microseconds = 50 ms, and so
    // does not depend on how fast the test runs.
    EXPECT_NEAR(stats.snapshotIntervalMs, 50.0f, 1e-3f);
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.popMessage(), "");
}


// A joined client that accepted one full snapshot (sequence 1, server time 2 s) of
// servedWorld, logging into a temporary directory.
struct JoinedClient {
    // Declared first and therefore destroyed last, so the directory outlives the client that logs
    // into it.
    test::TempDir dir;
    FakeServer server;
    GameClient client;
    std::size_t peer = 0;
    std::string firstBody = snapshotBody(servedWorld());

    JoinedClient()
    {
        // Set before joining, so the path is in place for whatever the client rejects later.
        client.setDiagnosticsLogPath(dir.file("client.log"));
        peer = joinClient(client, server, "Ann", 4);
        server.send(peer, 'S', snapshotPayload(1, 2000000, firstBody));
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor. A failed set-up is therefore reported while the test body still
        // runs.
        EXPECT_TRUE(pumpSnapshot(client, server));
        EXPECT_EQ(client.networkStats().snapshotsAccepted, 1u);
    }

    void send(char kind, const std::string& payload) { server.send(peer, kind, payload); }
    // The sequence and time are fixed at 2 and 2.05 s, so this can follow the first snapshot once
    // per fixture; a second call would repeat the sequence and be rejected for that instead.
    void sendBody(const World& world, const std::vector<RemotePlayer>& others = {})
    {
        send('S', snapshotPayload(2, 2050000, snapshotBody(world, others)));
    }
    bool pumpUntilClosed()
    {
        return pumpUntil(client, server, [&] { return !client.isConnected(); });
    }
};

// Replaces the first occurrence only. If the text is not found the test fails, so a changed wire
// format cannot quietly turn a spoiled payload back into a good one.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Every row runs on its own JoinedClient and must yield the same four things: a closed connection,
// one sentence for the player, one log line, and an untouched earlier snapshot.
TEST(GameClient, EveryRejectionIsLoggedDroppedAndEndsTheConnection)
{
    const World served = servedWorld();
    World hungry = served;
    hungry.hunger = 150.0f;
    // The expected sentence is taken from the validator itself, so the row for the hungry World
    // follows any rewording of it.
    std::string validatorSentence;
    ASSERT_FALSE(validateWorld(hungry, validatorSentence));

    // The sentence names this path as fixed text, although the fixture logs into a temporary
    // directory.
    const std::string details = " Details saved in diagnostics/client.log.";
    const std::string badSnapshot = "Invalid server snapshot: ";
    struct Case {
        const char* name;
        std::function<void(JoinedClient&)> send;
        std::string category;
        // The sequence expected in the log. It is 0 for the 7-byte envelope, but 2 for the one cut
        // to 12 bytes, whose sequence can still be read. The metrics rows expect 1, that of the
        // snapshot accepted before them.
        std::uint64_t sequence;
        std::string sentence;
        std::string detail;  // the log's detail field; empty when there is none
    };
    // The category tells how far a payload got: sequence and time first, then the delta's
    // baseline, then the body's own text, and last the World together with its players. A row must
    // be sound in the earlier stages to reach the one it names.
    const std::vector<Case> cases{
        {"sequence repeated", [](JoinedClient& j) { j.send('S', snapshotPayload(1, 3000000, j.firstBody)); },
         "sequence_or_time", 1, "Invalid snapshot sequence or time.", ""},
        {"server time a microsecond earlier",
         [](JoinedClient& j) { j.send('S', snapshotPayload(2, 1999999, j.firstBody)); }, "sequence_or_time", 2,
         "Invalid snapshot sequence or time.", ""},
        {"envelope of 7 bytes", [](JoinedClient& j) { j.send('S', std::string(7, '\0')); }, "sequence_or_time", 0,
         "Invalid snapshot sequence or time.", ""},
        {"envelope without its time", [](JoinedClient& j) { j.send('D', snapshotPayload(2, 0, "").substr(0, 12)); },
         "sequence_or_time", 2, "Invalid snapshot sequence or time.", ""},
        {"delta against another base",
         [](JoinedClient& j) { j.send('D', snapshotPayload(2, 2050000, buildLineDelta(j.firstBody, 7, j.firstBody))); },
         "baseline", 2, "Invalid snapshot baseline; reconnect to resynchronize.", ""},
        {"delta with a byte after its last operation",
         [](JoinedClient& j) {
             // The operations still rebuild a correct body; the leftover byte alone makes the
             // delta invalid.
             j.send('D', snapshotPayload(2, 2050000, buildLineDelta(j.firstBody, 1, j.firstBody) + "x"));
         },
         "baseline", 2, "Invalid snapshot baseline; reconnect to resynchronize.", ""},
        {"more remote players than the text can hold",
         [](JoinedClient& j) {
             // The 0 just before the combat section is the count of remote players. Raising it to
             // 99999 promises far more entries than there is text left to read.
             j.send('S', snapshotPayload(2, 2050000, replaced(j.firstBody, "\" 0\ncombat", "\" 99999\ncombat")));
         },
         "envelope", 2, badSnapshot, ""},
        {"text after the crash section",
         [](JoinedClient& j) { j.send('S', snapshotPayload(2, 2050000, j.firstBody + " 1")); }, "envelope", 2,
         badSnapshot, ""},
        {"combat effect without an owner",
         [served](JoinedClient& j) {
             World w = served;
             // A fault visible in the effect itself, so it is found while the body is read, before
             // the World is validated.
             w.combatEffects.at(0).ownerId = 0;
             j.sendBody(w);
         },
         "envelope", 2, badSnapshot + "Invalid combat effects.", ""},
        {"crash event too old",
         [served](JoinedClient& j) {
             World w = served;
             // Too old by its own age, which needs no look at the World and so counts as an
             // envelope fault. The crash of a missing vehicle further down is well formed by
             // itself and fails only in world validation.
             w.crashEvents.at(0).age = 0.8f;
             j.sendBody(w);
         },
         "envelope", 2, badSnapshot + "Invalid vehicle crash events.", ""},
        {"remote player both driver and passenger",
         [served](JoinedClient& j) {
             RemotePlayer p = driverOfTheCar();
             // The driver flag is already set, so this makes the two seat roles contradict each
             // other.
             p.passenger = true;
             j.sendBody(served, {p});
         },
         "envelope", 2, badSnapshot, ""},
        {"World the validator refuses", [hungry](JoinedClient& j) { j.sendBody(hungry); }, "world_validation", 2,
         badSnapshot + validatorSentence, ""},
        {"crash of a missing vehicle",
         [served](JoinedClient& j) {
             World w = served;
             // The number, age and strength stay valid; only the vehicle cannot be found among the
             // assemblies.
             w.crashEvents.at(0).vehicleId = 99;
             j.sendBody(w);
         },
         "world_validation", 2, badSnapshot + "Invalid vehicle crash body.", ""},
        {"remote player in a seat that is not there",
         [served](JoinedClient& j) {
             RemotePlayer p = driverOfTheCar();
             // The player's own text is still well formed. Only the comparison with the World's
             // parts shows that this part is not a seat he can be in.
             p.seatPartId = seatrig::plank;
             j.sendBody(served, {p});
         },
         "world_validation", 2, badSnapshot, ""},
        {"two remote players in one seat",
         [served](JoinedClient& j) {
             RemotePlayer second = driverOfTheCar();
             // A different id makes the shared seat the fault, not a repeated player.
             second.id = 10;
             j.sendBody(served, {driverOfTheCar(), second});
         },
         "world_validation", 2, badSnapshot, ""},
        {"build moving too fast",
         [served](JoinedClient& j) {
             World w = served;
             // This row also expects a detail in the log, which names the assembly and the field.
             // The player's sentence leaves those out.
             w.assemblies.at(0).velocity = {101.01, 0.0, 0.0};
             j.sendBody(w);
         },
         "world_validation", 2, badSnapshot + "Invalid assembly motion.",
         "Invalid assembly motion. assembly=1 field=linear_speed"},
        {"metrics of another version",
         [](JoinedClient& j) { j.send('M', replaced(writeMetrics(ServerMetrics{}), "2 ", "3 ")); }, "telemetry", 1,
         "Invalid server diagnostics.", ""},
        {"negative metrics",
         [](JoinedClient& j) {
             ServerMetrics m;
             m.tick_mean_ms = -1.0f;
             j.send('M', writeMetrics(m));
         },
         "telemetry", 1, "Invalid server diagnostics.", ""},
    };
    // A rejection ends the connection, so each case needs a new client, server and log. A failed
    // ASSERT leaves the whole test, and the rows after it are then not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoinedClient j;
        c.send(j);
        ASSERT_TRUE(j.pumpUntilClosed());
        EXPECT_EQ(j.client.popMessage(), c.sentence + details);
        EXPECT_FALSE(j.client.isConnecting());
        const std::string log = logText(j.dir);
        const std::string line = "game=0.7.43 protocol=40 event=snapshot_rejected category=" + c.category
                                 + " sequence=" + std::to_string(c.sequence) + " action=disconnect";
        // Without a detail the line must end right after the action, which the newline checks; a
        // stray detail would fail the row. With one, the text has to follow at once.
        EXPECT_NE(log.find(line + (c.detail.empty() ? "\n" : " detail=" + c.detail)), std::string::npos) << log;
        // Only the snapshot accepted before the rejection is kept.
        World world;
        std::vector<RemotePlayer> players;
        SnapshotTiming timing;
        ASSERT_TRUE(j.client.takeSnapshot(world, players, &timing));
        EXPECT_EQ(timing.sequence, 1u);
        EXPECT_FALSE(j.client.hasSnapshot());
    }
}

TEST(GameClient, EqualServerTimesPassAndAFirstDeltaBuildsOnNothing)
{
    JoinedClient j;
    // The same server time as the first snapshot, 2000000, is accepted. The rejection table shows
    // the other side of the limit, where 1999999 ends the connection.
    j.send('S', snapshotPayload(2, 2000000, j.firstBody));
    ASSERT_TRUE(pumpUntil(j.client, j.server, [&] { return j.client.networkStats().snapshotsAccepted == 2; }));
    EXPECT_TRUE(j.client.isConnected());

    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Bo", 5);
    const std::string body = snapshotBody(servedWorld());
    // Before any snapshot was accepted the base is the empty text under sequence 0, so a server
    // may open with a delta that contains the whole body.
    server.send(peer, 'D', snapshotPayload(1, 1000, buildLineDelta("", 0, body)));
    ASSERT_TRUE(pumpSnapshot(client, server));
    EXPECT_EQ(client.networkStats().deltaSnapshots, 1u);
    World world;
    std::vector<RemotePlayer> players;
    ASSERT_TRUE(client.takeSnapshot(world, players));
    EXPECT_EQ(world.timeOfDay, servedWorld().timeOfDay);
}

TEST(GameClient, ThreeSnapshotsInOneUpdateDecodeTwoWorldsAndKeepTheirEvents)
{
    JoinedClient j;
    World world;
    std::vector<RemotePlayer> players;
    // Empties the queue, so the lengths and spans checked below count the three new snapshots
    // alone.
    ASSERT_TRUE(j.client.takeSnapshot(world, players));

    // Effect 7 is only in the first body; effect 8 would be 0.7 s old by the last one.
    World first = servedWorld();
    const Vec3 eye = first.playerPosition + Vec3{0.0, 1.5, 0.0};
    first.nextCombatEffectId = 9;
    first.combatEffects = {test::groundEffect(7, eye, 0.25f), test::groundEffect(8, eye, 0.65f)};
    World second = servedWorld();
    second.nextCombatEffectId = 9;
    // The middle body has no effects, so an effect 7 found in the last World can only have been
    // carried over from the first body.
    second.combatEffects = {};
    World third = second;
    third.timeOfDay = 15.0f;
    third.combatEffects = {test::groundEffect(8, eye, 0.0f)};
    // The kind and the zero age mark this copy as the last body's, so the checks below can tell
    // which effect 8 survived.
    third.combatEffects.at(0).kind = 2;
    j.send('S', snapshotPayload(2, 3000000, snapshotBody(first)));
    j.send('S', snapshotPayload(3, 3050000, snapshotBody(second)));
    j.send('S', snapshotPayload(4, 3100000, snapshotBody(third)));

    // One update has to take all three snapshots, because the counts checked next are per update;
    // pumping could spread them over several.
    j.client.update(0.0f);
    const NetworkStats& stats = j.client.networkStats();
    ASSERT_EQ(stats.snapshotsThisUpdate, 3);
    // The newest two become Worlds and the oldest is superseded: 3 = 2 + 1. Its text is still
    // read, because its events are wanted later.
    EXPECT_EQ(stats.worldsDecodedThisUpdate, 2);
    EXPECT_EQ(stats.supersededThisUpdate, 1);
    EXPECT_EQ(stats.queueLength, 2);
    // The span runs from the oldest to the newest queued snapshot: 3.10 s - 3.05 s = 50 ms.
    EXPECT_NEAR(stats.queueSpanMs, 50.0f, 1e-3f);

    SnapshotTiming timing;
    ASSERT_TRUE(j.client.takeSnapshot(world, players, &timing));
    EXPECT_EQ(timing.sequence, 3u);
    // Events of the superseded snapshot are not added to this older World; they wait for the
    // newest one.
    EXPECT_TRUE(world.combatEffects.empty());
    ASSERT_TRUE(j.client.takeSnapshot(world, players, &timing));
    EXPECT_EQ(timing.sequence, 4u);
    EXPECT_EQ(world.timeOfDay, 15.0f);
    // Effect 7 aged by the 0.1 s between the first and the last snapshot; effect 8 is
    // the last body's own copy, which replaced the older one.
    ASSERT_EQ(world.combatEffects.size(), 2u);
    EXPECT_EQ(world.combatEffects[0].id, 7u);
    EXPECT_NEAR(world.combatEffects[0].age, 0.35f, 1e-6f);
    EXPECT_EQ(world.combatEffects[1].id, 8u);
    EXPECT_EQ(world.combatEffects[1].kind, 2);
    EXPECT_EQ(world.combatEffects[1].age, 0.0f);
    // The crash of every body is kept once, aged likewise.
    ASSERT_EQ(world.crashEvents.size(), 1u);
    // A copy aged from the first body would read 0.25 + 0.1 = 0.35, so 0.25 shows that the last
    // body's own copy wins.
    EXPECT_NEAR(world.crashEvents[0].age, 0.25f, 1e-6f);
}

TEST(GameClient, OneUpdateTakesEverySnapshotThatArrivedHoweverMany)
{
    // A hundred deltas, as a frame of five seconds brings them: all are taken in order,
    // none is left waiting for a later frame, and only the newest two are decoded.
    JoinedClient j;
    std::string base = j.firstBody;
    World served = servedWorld();
    // Each delta builds on the one before it, so a single skipped snapshot would break the chain
    // and close the connection. The client has to rebuild all hundred texts even though it decodes
    // two Worlds.
    for (std::uint64_t sequence = 2; sequence <= 101; ++sequence) {
        served.timeOfDay = 6.0f + 0.01f * static_cast<float>(sequence);
        const std::string body = snapshotBody(served);
        // The times run from 2.05 s for sequence 2 to 7.0 s for sequence 101, in steps of 50 ms.
        const std::uint64_t micros = 2000000 + 50000 * (sequence - 1);
        j.send('D', snapshotPayload(sequence, micros, buildLineDelta(base, sequence - 1, body)));
        // The body just sent becomes the base of the next delta, matching the sequence - 1 given
        // to buildLineDelta.
        base = body;
    }
    j.client.update(5.0f);
    const NetworkStats& stats = j.client.networkStats();
    ASSERT_TRUE(j.client.isConnected()) << j.client.popMessage();
    EXPECT_EQ(stats.snapshotsThisUpdate, 100);
    EXPECT_EQ(stats.pendingSnapshotFrames, 0);
    EXPECT_EQ(stats.worldsDecodedThisUpdate, 2);
    World world;
    std::vector<RemotePlayer> players;
    SnapshotTiming timing;
    // Takes oldest first until the queue is empty, which leaves the newest snapshot in world and
    // timing.
    while (j.client.takeSnapshot(world, players, &timing)) {
    }
    EXPECT_EQ(timing.sequence, 101u);
    EXPECT_EQ(world.timeOfDay, served.timeOfDay);
}

TEST(GameClient, EventsTooOldOrNotYetNumberedDoNotReachThePresentedWorld)
{
    JoinedClient j;
    World first = servedWorld();
    const Vec3 eye = first.playerPosition + Vec3{0.0, 1.5, 0.0};
    first.nextCombatEffectId = 10;
    // The next snapshot is 0.06 s later. Effect 7 reaches 0.25 + 0.06 = 0.31 s and is kept, while
    // effect 8 reaches 0.71 s and is dropped. Effect 9 would be 0.16 s, young enough, so its
    // number alone keeps it out.
    first.combatEffects = {test::groundEffect(7, eye, 0.25f), test::groundEffect(8, eye, 0.65f),
                           test::groundEffect(9, eye, 0.1f)};
    World last = servedWorld();
    last.nextCombatEffectId = 9;  // effect 9 is not numbered in the World presented
    last.combatEffects = {};
    // Cleared so that the crash found below must come from the earlier body: 0.25 + 0.06 = 0.31 s.
    last.crashEvents = {};
    j.send('S', snapshotPayload(2, 3000000, snapshotBody(first)));
    j.send('S', snapshotPayload(3, 3060000, snapshotBody(last)));
    j.client.update(0.0f);
    ASSERT_EQ(j.client.networkStats().snapshotsThisUpdate, 2);
    World world;
    std::vector<RemotePlayer> players;
    // Without a timing argument the newest World is taken and the older ones in the queue are
    // passed over.
    ASSERT_TRUE(j.client.takeSnapshot(world, players));
    ASSERT_EQ(world.combatEffects.size(), 1u);
    EXPECT_EQ(world.combatEffects[0].id, 7u);
    EXPECT_NEAR(world.combatEffects[0].age, 0.31f, 1e-6f);
    ASSERT_EQ(world.crashEvents.size(), 1u);
    EXPECT_NEAR(world.crashEvents[0].age, 0.31f, 1e-6f);

    // A crash whose vehicle is gone from the presented World is left out.
    World earlier = servedWorld();
    World gone = servedWorld();
    gone.crashEvents = {};
    gone.assemblies.clear();
    // The car's parts and the player's platform have to go along with its assembly. Otherwise the
    // World would refer to something it no longer holds, and it must be valid to be accepted. The
    // part list change is noted after the erase.
    std::erase_if(gone.parts, [](const Part& p) { return p.assemblyId != 0; });
    notePartListChanged(gone);
    gone.platformOwner = -1;
    j.send('S', snapshotPayload(4, 3100000, snapshotBody(earlier)));
    // The crash would be 0.25 + 0.02 = 0.27 s old and its number is below the counter, so the
    // missing vehicle is the one reason to leave it out.
    j.send('S', snapshotPayload(5, 3120000, snapshotBody(gone)));
    j.client.update(0.0f);
    ASSERT_EQ(j.client.networkStats().snapshotsThisUpdate, 2);
    ASSERT_TRUE(j.client.isConnected()) << j.client.popMessage();
    ASSERT_TRUE(j.client.takeSnapshot(world, players));
    EXPECT_TRUE(world.assemblies.empty());
    EXPECT_TRUE(world.crashEvents.empty());
}

TEST(GameClient, TheQueueKeepsEightAndTakingChoosesByTiming)
{
    JoinedClient j;
    for (std::uint64_t sequence = 2; sequence <= 10; ++sequence) {
        j.send('S', snapshotPayload(sequence, 2000000 + sequence * 50000, j.firstBody));
        // Pumped one at a time, because an update that takes several snapshots at once decodes
        // just the newest two and the queue would not fill.
        ASSERT_TRUE(pumpUntil(j.client, j.server,
                              [&] { return j.client.networkStats().snapshotsAccepted == sequence; }));
    }
    EXPECT_EQ(j.client.networkStats().queueLength, 8);
    // Ten snapshots were accepted and the oldest two dropped, leaving 3 to 10. Their times are
    // 2.15 s and 2.5 s, hence 350 ms.
    EXPECT_NEAR(j.client.networkStats().queueSpanMs, 350.0f, 1e-3f);
    World world;
    std::vector<RemotePlayer> players;
    SnapshotTiming timing;
    ASSERT_TRUE(j.client.takeSnapshot(world, players, &timing));
    EXPECT_EQ(timing.sequence, 3u);
    EXPECT_EQ(j.client.networkStats().queueLength, 7);
    timing = {};
    // The same call without timing behaves differently: it returns the newest World and empties
    // the queue, so seven waiting snapshots become none in one step.
    ASSERT_TRUE(j.client.takeSnapshot(world, players));
    EXPECT_EQ(timing.sequence, 0u);
    EXPECT_TRUE(world == servedWorld());
    EXPECT_FALSE(j.client.hasSnapshot());
    EXPECT_EQ(j.client.networkStats().queueLength, 0);
    EXPECT_EQ(j.client.networkStats().queueSpanMs, 0.0f);
    EXPECT_FALSE(j.client.takeSnapshot(world, players, &timing));
}

// Sixty frames of 1/60 s give thirty inputs, sent on the odd frames 1, 3, ... 59. A jump pressed
// in between must be remembered until the next input leaves, and be sent once.
TEST(GameClient, InputGoesOutAtMostThirtyTimesASecondAndKeepsAJump)
{
    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    PlayerInput input;
    input.forward = 1.0f;
    for (int frame = 0; frame < 60; ++frame) {
        input.jump = frame == 2;  // pressed on a frame whose input is not sent
        client.update(1.0f / 60.0f);
        // The yaw encodes the frame number, so the receiving side can tell which frames were sent.
        client.sendInput(input, 1, 0.25f * static_cast<float>(frame), -0.5f);
    }
    client.update(0.0f);
    ASSERT_TRUE(pumpUntil(client, server, [&] { return server.payloads(peer, 'I').size() >= 30; }));
    const std::vector<std::string> sent = server.payloads(peer, 'I');
    ASSERT_EQ(sent.size(), 30u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        InputSample sample;
        ASSERT_TRUE(readInputSample(sent[i], sample));
        EXPECT_EQ(sample.input.forward, 1.0f);
        // Sample i comes from frame 2i + 1: the first has yaw 0.25 from frame 1, the last 14.75
        // from frame 59.
        EXPECT_EQ(sample.yaw, 0.25f * static_cast<float>(2 * i + 1));
        EXPECT_EQ(sample.pitch, -0.5f);
        EXPECT_EQ(sample.posture, 1);
        // The jump of frame 2 travels with frame 3, which is sample 1. The samples after it must
        // be without it, so sending clears the latch.
        EXPECT_EQ(sample.input.jump, i == 1) << i;
    }

    // Not joined: nothing goes out, but the jump stays latched for later.
    GameClient idle;
    idle.sendInput(input, 0, 0.0f, 0.0f);
    EXPECT_FALSE(idle.sendCommand(ClientCommand{}));
    EXPECT_FALSE(idle.sendChat("hello"));
}

TEST(GameClient, ChatTravelsBetweenTwoClientsThroughTheServer)
{
    FakeServer server;
    GameClient ann;
    GameClient bo;
    const std::size_t annPeer = joinClient(ann, server, "Ann", 1);
    const std::size_t boPeer = joinClient(bo, server, "Bo", 2);
    // These three are refused before anything is sent: blank once trimmed, 241 characters long, or
    // containing a control character.
    EXPECT_FALSE(ann.sendChat("   "));
    EXPECT_FALSE(ann.sendChat(std::string(241, 'x')));
    EXPECT_FALSE(ann.sendChat("tab\there"));
    ASSERT_TRUE(ann.sendChat("  hi  "));
    ASSERT_TRUE(pumpUntil({&ann, &bo}, server, [&] { return !server.payloads(annPeer, 'T').empty(); }));
    // Exactly one payload, already trimmed, which also proves that the refused lines did not reach
    // the server.
    ASSERT_EQ(server.payloads(annPeer, 'T'), std::vector<std::string>{"hi"});
    const ChatLine relay{1, 1, "Ann", "hi"};
    server.send(annPeer, 'T', writeChatLine(relay));
    server.send(boPeer, 'T', writeChatLine(relay));
    ChatLine line;
    // The condition takes the line out of Bo's queue, so it is true once and line holds the result
    // afterwards.
    ASSERT_TRUE(pumpUntil({&ann, &bo}, server, [&] { return bo.popChat(line); }));
    EXPECT_TRUE(line == relay);
    // The sender gets her own line through the relay like everybody else; sendChat by itself does
    // not queue it.
    ASSERT_TRUE(ann.popChat(line));
    EXPECT_TRUE(line == relay);
    EXPECT_FALSE(ann.popChat(line));

    // A relay that does not move the sequence on ends the connection.
    server.send(boPeer, 'T', writeChatLine(relay));
    ASSERT_TRUE(pumpUntil(bo, server, [&] { return !bo.isConnected(); }));
    EXPECT_EQ(bo.popMessage(), "Invalid server chat message.");
    EXPECT_TRUE(ann.isConnected());
}

TEST(GameClient, CommandsTravelInTheirWireForm)
{
    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    ClientCommand command;
    command.type = renameStorageCommand;
    command.a0 = 12;
    // Quotes and a space in the text check its quoting, and the comparison of whole commands also
    // covers the fields left at their defaults.
    command.text = "Spare \"parts\"";
    ASSERT_TRUE(client.sendCommand(command));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'C').empty(); }));
    ClientCommand received;
    ASSERT_TRUE(readCommand(server.payloads(peer, 'C').at(0), received));
    EXPECT_TRUE(received == command);
}

TEST(GameClient, ServerTextsAndProtocolFaultsEndTheConnectionWithTheirSentence)
{
    struct Case {
        const char* name;
        // Whether the client is joined before the payload arrives. When false, it has sent its
        // Hello and is still waiting for the Welcome.
        bool welcomed;
        char kind;
        std::string payload;
        std::string sentence;
    };
    // An 'E' payload becomes the message itself, cut to 512 bytes, while the other faults get a
    // fixed sentence. Kind 'I' exists, but it travels from client to server, so receiving it
    // counts as unexpected.
    const std::vector<Case> cases{
        {"error before the welcome", false, 'E', "Server full - 2/2 players connected. Try again shortly.",
         "Server full - 2/2 players connected. Try again shortly."},
        {"long error cut to 512 bytes", true, 'E', std::string(600, 'e'), std::string(512, 'e')},
        {"welcome with id 0", false, 'W', writeWelcome(Welcome{0, test::tokenOf('a')}), "Disconnected from server."},
        {"welcome with an upper-case token", false, 'W', writeWelcome(Welcome{3, std::string(64, 'A')}),
         "Disconnected from server."},
        {"snapshot before the welcome", false, 'S', snapshotPayload(1, 0, ""), "Unexpected network protocol message."},
        {"unknown kind", true, 'Z', "", "Unexpected network protocol message."},
        {"client-only kind", true, 'I', "", "Unexpected network protocol message."},
        {"probe of 63 digits", true, 'p', std::string(63, 'a'), "Invalid server latency probe."},
        {"chat relay over 640 bytes", true, 'T', writeChatLine(ChatLine{1, 1, "Ann", std::string(640, 'x')}),
         "Invalid server chat message."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        GameClient client;
        std::size_t peer = 0;
        if (c.welcomed) {
            peer = joinClient(client, server, "Ann", 4);
        } else {
            std::string message;
            ASSERT_TRUE(client.connect("127.0.0.1", server.port(), "Ann", "", "", message));
            peer = server.accept();
            ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'H').empty(); }));
        }
        server.send(peer, c.kind, c.payload);
        // Both flags are needed: a client that was not welcomed is not connected to begin with, so
        // testing isConnected alone would end the wait at once.
        ASSERT_TRUE(pumpUntil(client, server, [&] { return !client.isConnected() && !client.isConnecting(); }));
        EXPECT_EQ(client.popMessage(), c.sentence);
        // The reason is reported once, with no general disconnect message after it.
        EXPECT_EQ(client.popMessage(), "");
    }
}

TEST(GameClient, NoticesAreQueuedWithinTheirBounds)
{
    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    // One byte too long. The notice is dropped without a message and without ending the
    // connection, unlike an oversized chat relay.
    server.send(peer, 'N', std::string(513, 'n'));
    for (int i = 0; i < 65; ++i) {
        server.send(peer, 'N', "Notice " + std::to_string(i));
    }
    int frames = 0;
    ASSERT_TRUE(pumpUntil(client, server, [&] {
        // The count is per update, so it is summed over as many updates as the 1 + 65 = 66 frames
        // need. This relies on the condition being tested once after each update.
        frames += client.networkStats().framesThisUpdate;
        return frames == 66;
    }));
    // The queue holds 64 messages. When it is full the newcomer is lost, not the oldest, so
    // "Notice 64" is the one missing.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(client.popMessage(), "Notice " + std::to_string(i));
    }
    EXPECT_EQ(client.popMessage(), "");
    EXPECT_TRUE(client.isConnected());
}

TEST(GameClient, PingsProbesAndMetricsWhileJoined)
{
    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    client.update(1.0f);
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'P').empty(); }));
    const std::string ping = server.payloads(peer, 'P').at(0);
    double clock = -1.0;
    ASSERT_TRUE(readPing(ping, clock));
    EXPECT_GE(clock, 0.0);
    // The server returns the ping unchanged, and the client gets its latency from the clock value
    // inside it.
    server.send(peer, 'P', ping);
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.networkStats().latencyMs > 0.0f; }));
    EXPECT_LT(client.networkStats().latencyMs, 60000.0f);

    // The lower-case 'p' is the server's own probe, which the client must send back as it is. It
    // is a different kind from the client's ping 'P'.
    server.send(peer, 'p', test::tokenOf('d'));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'p').empty(); }));
    EXPECT_EQ(server.payloads(peer, 'p').at(0), test::tokenOf('d'));

    ServerMetrics metrics;
    metrics.tick_mean_ms = 1.5f;
    metrics.drops = 4;
    metrics.nearby_drops = 4;
    server.send(peer, 'M', writeMetrics(metrics));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.networkStats().serverMetrics.stats_available; }));
    // Set on the expected copy only after the metrics were written, because the client raises this
    // flag itself when it accepts them.
    metrics.stats_available = true;
    EXPECT_TRUE(client.networkStats().serverMetrics == metrics);

    metrics.nearby_drops = 5;  // more nearby than there are at all
    server.send(peer, 'M', writeMetrics(metrics));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !client.isConnected(); }));
    // No log path is set here, so the sentence comes without the remark about saved details.
    EXPECT_EQ(client.popMessage(), "Invalid server diagnostics.");
    // Closing also withdraws the metrics accepted earlier, so old figures are not shown as
    // current.
    EXPECT_FALSE(client.networkStats().serverMetrics.stats_available);
}

TEST(GameClient, DisconnectSaysGoodbyeAndForgetsEverything)
{
    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    server.send(peer, 'N', "Welcome to the desert.");
    // Waits until the notice has arrived but does not pop it, so the empty queue after disconnect
    // shows that unread messages are discarded.
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.networkStats().framesThisUpdate == 1; }));
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.isConnecting());
    EXPECT_EQ(client.popMessage(), "");
    EXPECT_EQ(client.characterId(), 0);
    EXPECT_EQ(client.identityToken(), "");
    // Only the server is stepped here. The goodbye must therefore have left the client within
    // disconnect itself, without another update. The wait lasts about a second at most.
    for (int i = 0; i < 100 && server.payloads(peer, 'Q').empty(); ++i) {
        pollfd p{server.peers[peer].socket(), POLLIN, 0};
        ::poll(&p, 1, 10);
        server.step();
    }
    ASSERT_EQ(server.payloads(peer, 'Q'), std::vector<std::string>{""});
}

TEST(GameClient, RefusedAndSilentServersTimeOut)
{
    {
        SCOPED_TRACE("nothing listens");
        std::uint16_t port = 0;
        {
            // Gives out a port and closes it again at the end of the scope, so nothing listens
            // there when the client connects.
            FakeServer closed;
            port = closed.port();
        }
        GameClient client;
        std::string message;
        // connect still succeeds: it only starts the attempt, and the refusal is noticed in a
        // later update.
        ASSERT_TRUE(client.connect("127.0.0.1", port, "Ann", "", "", message)) << message;
        for (int i = 0; i < 200 && client.isConnecting(); ++i) {
            client.update(0.0f);
            // A poll without descriptors is just a pause of 5 ms, which gives the refusal time to
            // arrive.
            pollfd p{-1, 0, 0};
            ::poll(&p, 0, 5);
        }
        EXPECT_FALSE(client.isConnecting());
        EXPECT_EQ(client.popMessage(), "Connection refused or unreachable.");
    }
    {
        SCOPED_TRACE("no welcome within 10 s");
        double offset = 0.0;
        // The clock adds an offset to the real time, so ten seconds can pass without waiting. The
        // lambda holds a reference, so offset is declared before the client and outlives it.
        GameClient client([&offset] { return steadySeconds() + offset; });
        FakeServer server;
        std::string message;
        ASSERT_TRUE(client.connect("127.0.0.1", server.port(), "Ann", "", "", message));
        const std::size_t peer = server.accept();
        ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'H').empty(); }));
        // Half a second on either side of the 10 s limit leaves room for the real time that passes
        // as well. The frame time is 0, so this limit is measured by the clock.
        offset = 9.5;
        client.update(0.0f);
        EXPECT_TRUE(client.isConnecting());
        offset = 10.5;
        client.update(0.0f);
        EXPECT_FALSE(client.isConnecting());
        EXPECT_EQ(client.popMessage(), "Server connection timed out.");
    }
    {
        SCOPED_TRACE("a joined server silent for 30 s");
        FakeServer server;
        GameClient client;
        joinClient(client, server, "Ann", 4);
        // Here the limit is counted in frame time, not by the clock. After 30 updates of 1 s the
        // silence is exactly 30 s and still allowed; the next one exceeds it. The server is not
        // stepped, so nothing arrives to restart the count.
        for (int i = 0; i < 30; ++i) {
            client.update(1.0f);
        }
        EXPECT_TRUE(client.isConnected());
        client.update(1.0f);
        EXPECT_FALSE(client.isConnected());
        EXPECT_EQ(client.popMessage(), "Server connection timed out.");
    }
}

// The same fault as in the rejection test, but without setDiagnosticsLogPath: the sentence must
// not point to a log that was not written.
TEST(GameClient, RejectionWithoutALogPathSaysNothingAboutDetails)
{
    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    server.send(peer, 'S', std::string(3, '\0'));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !client.isConnected(); }));
    EXPECT_EQ(client.popMessage(), "Invalid snapshot sequence or time.");
}

TEST(GameClient, SnapshotWorldsArriveUnrepaired)
{
    // A load would give this radar screen the jeep's channel; the client must show the
    // World as the server holds it.
    World served = servedWorld();
    served.jeepRadioChannel = 9;
    Part screen;
    // Taking the id from the counter keeps it unique and below nextPartId, so the World stays
    // valid.
    screen.id = served.nextPartId++;
    screen.kind = 19;
    screen.onJeep = true;
    screen.position = {0.0, 1.0, 0.5};
    screen.flags = 0;
    served.parts.push_back(screen);
    notePartListChanged(served);

    FakeServer server;
    GameClient client;
    const std::size_t peer = joinClient(client, server, "Ann", 4);
    server.send(peer, 'S', snapshotPayload(1, 1000000, snapshotBody(served)));
    ASSERT_TRUE(pumpSnapshot(client, server));
    World world;
    std::vector<RemotePlayer> players;
    ASSERT_TRUE(client.takeSnapshot(world, players)) << client.popMessage();
    // The screen was added last, so it is the back of the list. Checking its flags first makes a
    // repair show up by itself before the comparison of the whole World.
    EXPECT_EQ(world.parts.back().flags, 0u);
    EXPECT_TRUE(world == served);
}

}  // namespace
}  // namespace korvale::net
