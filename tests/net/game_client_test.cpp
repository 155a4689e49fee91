/*
 * Drives a GameClient against an in-process FakeServer. One test shows that bad connect arguments
 * are refused at once, the other follows a session from the hello and welcome through one full
 * snapshot and two deltas. Each world the client hands out is compared as a whole with the one the
 * server serialized, and the statistics are checked against the same bodies. Client and server
 * advance only while a pump helper runs, so each wait names the condition it needs.
 */
#include "net/game_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "net/client_command.h"
#include "net/snapshot_delta.h"
#include "net/wire_messages.h"
#include "save/world_validator.h"
#include "sim/characters/player_input.h"
#include "tests/net/fake_game_server.h"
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
    // The values set here are exact binary fractions, so equality after the trip through the
    // snapshot text does not hang on rounding. The next effect id and crash sequence lie one above
    // the entries in use.
    World world = seatsWorld();
    world.character.stridePhase = 1.25f;
    world.character.groundSpeed = 2.5f;
    world.character.running = true;
    world.platformOwner = seatrig::car;
    world.platformLocalPosition = {0.25, 0.5, -0.75};
    world.platformYaw = 0.5f;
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
    // The quotes check that names are escaped in the snapshot text.
    p.name = "Bo \"the\" driver";
    p.position = {1.0, 2.0, 3.0};
    p.yaw = 0.5f;
    p.driver = true;
    // The seat fields matter beyond the player itself: the join test expects the client to list
    // this driver among the world's seat occupants.
    p.seatAssemblyId = seatrig::car;
    p.seatPartId = seatrig::driverSeat;
    p.platform = seatrig::car;
    p.character.posture = Posture::Sitting;
    return p;
}

std::string logText(const test::TempDir& dir)
{
    return test::readFile(dir.path / "client.log");
}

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
    const char* const badIdentity = "Invalid player name, password, or saved identity.";
    const char* const badAddress = "Enter an IPv4 address and a port from 1 to 65535.";
    // The last identity has 64 characters, 63 plus the "A", so it differs from the row before in
    // its upper-case letter and not in being short.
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
        // A new client for each case, so no state from an earlier refusal can affect the next.
        GameClient client;
        std::string message = "old";
        EXPECT_FALSE(client.connect(c.address, c.port, c.player, c.password, c.identity, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_FALSE(client.isConnecting());
        EXPECT_FALSE(client.isConnected());
        // A refused connect must leave nothing pending: an update afterwards may not produce a
        // message.
        client.update(0.1f);
        EXPECT_EQ(client.popMessage(), "");
    }
}

TEST(GameClient, JoinsAndPresentsTheWorldsOfFullAndDeltaSnapshots)
{
    FakeServer server;
    GameClient client;
    std::string message;
    // "localhost" is accepted here, although the other test has a host name refused.
    ASSERT_TRUE(client.connect("localhost", server.port(), "Ann \"A\"", "pass word", test::tokenOf('b'), message));
    EXPECT_TRUE(client.isConnecting());
    const std::size_t peer = server.accept();
    ASSERT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'H').empty(); }));
    Hello hello;
    ASSERT_TRUE(readHello(server.payloads(peer, 'H').at(0), hello));
    EXPECT_TRUE(hello == (Hello{40, "0.7.43", "Ann \"A\"", "pass word", test::tokenOf('b')}));
    EXPECT_FALSE(client.isConnected());
    // The token differs from the one sent in the hello, so the identityToken check proves that the
    // client took over the server's.
    server.send(peer, 'W', writeWelcome(Welcome{4, test::tokenOf('c')}));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.isConnected(); }));
    EXPECT_FALSE(client.isConnecting());
    EXPECT_EQ(client.characterId(), 4);
    EXPECT_EQ(client.identityToken(), test::tokenOf('c'));
    EXPECT_EQ(client.popMessage(), "Connected to dedicated server.");

    World first = servedWorld();
    const std::vector<RemotePlayer> others{driverOfTheCar()};
    const std::string firstBody = snapshotBody(first, others);
    server.send(peer, 'S', snapshotPayload(1, 2000000, firstBody));
    ASSERT_TRUE(pumpSnapshot(client, server));
    World world;
    std::vector<RemotePlayer> players;
    SnapshotTiming timing;
    ASSERT_TRUE(client.takeSnapshot(world, players, &timing));
    // Set after the body was built, so this entry was not in the world that was serialized; the
    // client has to derive it from the seated remote player 9.
    first.seatOccupants = {SeatOccupancy{9, seatrig::car, seatrig::driverSeat, true, 72.0f, 0}};
    EXPECT_TRUE(world == first);
    EXPECT_TRUE(players == others);
    EXPECT_EQ(timing.sequence, 1u);
    // The payload carries 2000000 and the client reports 2.0, so the time travels in microseconds
    // and is presented in seconds.
    EXPECT_EQ(timing.serverTime, 2.0);
    EXPECT_GT(timing.receiveTime, 0.0);

    // Two deltas, the second against the first: each rebuilds on the body before it.
    World second = servedWorld();
    second.timeOfDay = 13.5f;
    second.parts.at(0).condition = 40.0f;
    const std::string secondBody = snapshotBody(second);
    const std::string secondDelta = buildLineDelta(firstBody, 1, secondBody);
    // Guards the test itself: the delta must be clearly smaller than the full body, or it would
    // not show much about rebuilding.
    ASSERT_LT(secondDelta.size(), secondBody.size() / 2);
    server.send(peer, 'D', snapshotPayload(2, 2050000, secondDelta));
    World third = second;
    third.hunger = 80.0f;
    const std::string thirdBody = snapshotBody(third);
    // Built against the second body, which the test has not taken yet. The client therefore has to
    // rebuild from what it received, not from what its caller has fetched.
    server.send(peer, 'D', snapshotPayload(3, 2100000, buildLineDelta(secondBody, 2, thirdBody)));
    ASSERT_TRUE(pumpUntil(client, server, [&] { return client.networkStats().snapshotsAccepted == 3; }));
    // Waiting snapshots come out oldest first, sequence 2 and then 3. The players vector still
    // holds the driver, so finding it empty proves that it is replaced.
    ASSERT_TRUE(client.takeSnapshot(world, players, &timing));
    EXPECT_TRUE(world == second);
    EXPECT_TRUE(players.empty());
    EXPECT_EQ(timing.sequence, 2u);
    ASSERT_TRUE(client.takeSnapshot(world, players, &timing));
    EXPECT_TRUE(world == third);
    EXPECT_FALSE(client.hasSnapshot());

    const NetworkStats& stats = client.networkStats();
    EXPECT_EQ(stats.fullSnapshots, 1u);
    EXPECT_EQ(stats.deltaSnapshots, 2u);
    // Text bytes count the rebuilt bodies, not the shorter deltas that travelled.
    EXPECT_EQ(stats.lastSnapshotTextBytes, thirdBody.size());
    EXPECT_EQ(stats.snapshotTextBytesTotal, firstBody.size() + secondBody.size() + thirdBody.size());
    // The server times lie 50000 microseconds apart, which gives 50 ms. The two deltas were sent
    // back to back, so arrival times would not give this value.
    EXPECT_NEAR(stats.snapshotIntervalMs, 50.0f, 1e-3f);
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.popMessage(), "");
}

}  // namespace
}  // namespace korvale::net
