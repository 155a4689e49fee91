/*
 * Loads a real server over loopback TCP with malformed traffic and checks that the good clients
 * are not disturbed. A local tick function steps the server and both clients by the measured wall
 * time and counts their snapshots; the main loop calls it, then polls each raw socket and replaces
 * those the server has closed. Once a second the loop checks that both clients are still connected
 * and that their counts have grown. At the end the server saves, and the checkpoint is read back
 * to find both characters.
 */
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

#include "net/server/checkpoint_files.h"
#include "net/client/game_client.h"
#include "net/protocol/snapshot.h"
#include "net/directory/status_query.h"
#include "tests/net/server/server_harness.h"
#include "world/world.h"

// 32 misbehaving peers against a server with two well-behaved clients for 30 s of
// wall time. Each peer sends one kind of bad traffic until the server drops it, then
// reconnects with another.

namespace korvale::net {
namespace {

using test::ServerHarness;

constexpr double soakSeconds = 30.0;
constexpr int badPeers = 32;

// Writes the length as four bytes, most significant first: 100 becomes 00 00 00 64 in hexadecimal.
std::string lengthField(uint32_t length)
{
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    return bytes;
}

// The length counts the kind byte as well as the payload, so an empty payload gives length 1. A
// length of 0 therefore has no room even for a kind, which one kind of bad traffic uses.
std::string frame(char kind, const std::string& payload)
{
    return lengthField(static_cast<uint32_t>(payload.size() + 1)) + kind + payload;
}

std::string randomBytes(std::mt19937& random, std::size_t n)
{
    std::string bytes(n, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// What a bad peer sends first and then keeps sending while it stays connected.
std::string badTraffic(std::mt19937& random)
{
    const std::string valid = writeHello(Hello{40, "0.7.43", "Mallory", "", ""});
    switch (random() % 10) {
    case 0:
        // The added 1 keeps the size between 1 and 600 bytes, so there is always something to
        // send.
        return randomBytes(random, 1 + random() % 600);
    case 1:
        return lengthField(0);
    case 2:
        // Announces 8388609 bytes but delivers only the kind, so the server has to judge the
        // length before the rest arrives.
        return lengthField(8388609) + "H";
    case 3:
        // The payload is between 513 and 912 bytes long.
        return frame('H', std::string(513 + random() % 400, 'x'));
    case 4:
        return frame('H', writeHello(Hello{40, "0.7.43", std::string(30, 'n'), "", ""}));
    case 5:
        return frame(static_cast<char>(random() & 0xFF), randomBytes(random, random() % 200));
    case 6:
        return frame('?', randomBytes(random, 80));
    case 7:
        // Joins (while the address may still create characters), then talks nonsense.
        return frame('H', valid) + frame('T', std::string(300, 'z')) + frame('P', std::string(40, '9'));
    case 8:
        return frame('H', valid) + frame(static_cast<char>('a' + random() % 26), randomBytes(random, 64));
    default:
        // Half a frame, then nothing: the handshake time-out drops it.
        return lengthField(100) + "H" + randomBytes(random, 20);
    }
}

// Holds one raw socket and the bytes chosen for it. There is no destructor and open overwrites fd,
// so close must be called before the next open and at the end of the test.
struct BadPeer {
    int fd = -1;
    std::string traffic;

    void open(uint16_t port, std::mt19937& random)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket is still blocking here, so connect returns with a finished connection. Were
        // it non-blocking already, connect could return at once with EINPROGRESS and fail the
        // assertion.
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        // New traffic is drawn for each connection and kept for repeated sends. MSG_NOSIGNAL turns
        // a write to a closed connection into an error instead of a SIGPIPE, which would end the
        // test process.
        traffic = badTraffic(random);
        ::send(fd, traffic.data(), traffic.size(), MSG_NOSIGNAL);
    }
    // False once the server has closed the connection.
    bool alive()
    {
        char buffer[4096];
        // Reads away whatever the server sent, so the receive buffer does not fill up and hide the
        // end of the stream behind unread data.
        for (;;) {
            const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
            if (r > 0) {
                continue;
            }
            // A result of 0 is an orderly close, and errors such as a reset also count as closed.
            // Only "nothing to read now" means the connection still stands.
            return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    void close()
    {
        ::close(fd);
        fd = -1;
    }
};

TEST(ServerSoak, BadPeersAreDroppedAloneWhileGoodClientsPlay)
{
    ServerHarness h([](ServerConfig& c) { c.maxPlayers = 0; });
    std::vector<GameClient> good(2);
    std::vector<uint64_t> snapshots(2, 0);
    std::string message;
    for (std::size_t i = 0; i < good.size(); ++i) {
        ASSERT_TRUE(good[i].connect("127.0.0.1", h.server.port(), "Good " + std::to_string(i), "", "", message));
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto tick = [&] {
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        h.step(dt);
        World world;
        std::vector<RemotePlayer> others;
        for (std::size_t i = 0; i < good.size(); ++i) {
            good[i].update(dt);
            // Takes every snapshot that is ready, not just one per step, so the counters match
            // what arrived.
            while (good[i].takeSnapshot(world, others, nullptr)) {
                ++snapshots[i];
            }
        }
    };
    // Joining needs steps of both the server and the clients. The loop gives up after 100 rounds,
    // and the assertion below then reports it.
    for (int i = 0; i < 100 && !(good[0].isConnected() && good[1].isConnected()); ++i) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(good[0].isConnected() && good[1].isConnected());

    // The seed is fixed, but a peer draws again whenever it is dropped, so timing still changes
    // which peer gets which traffic.
    std::mt19937 random(52);
    std::vector<BadPeer> peers(badPeers);
    for (BadPeer& p : peers) {
        p.open(h.server.port(), random);
    }
    int dropped = 0;
    const auto start = Clock::now();
    auto nextCheck = start + std::chrono::seconds(1);
    std::vector<uint64_t> atLastCheck = snapshots;
    while (Clock::now() - start < std::chrono::duration<double>(soakSeconds)) {
        tick();
        for (BadPeer& p : peers) {
            // A dropped peer is replaced at once, which keeps 32 connections busy. One that is
            // still connected repeats its traffic with a chance of 1 in 50 per pass.
            if (!p.alive()) {
                ++dropped;
                p.close();
                p.open(h.server.port(), random);
            } else if (random() % 50 == 0) {
                ::send(p.fd, p.traffic.data(), p.traffic.size(), MSG_NOSIGNAL);
            }
        }
        if (Clock::now() >= nextCheck) {
            // Both good clients stay joined and keep receiving snapshots every second.
            for (std::size_t i = 0; i < good.size(); ++i) {
                ASSERT_TRUE(good[i].isConnected()) << good[i].popMessage();
                EXPECT_GT(snapshots[i], atLastCheck[i]);
            }
            atLastCheck = snapshots;
            // Advances from the planned time and not from now, so a slow pass does not shift the
            // later checks.
            nextCheck += std::chrono::seconds(1);
            good[0].sendChat("still here");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (BadPeer& p : peers) {
        p.close();
    }
    // With 32 peers, more than 100 drops means that on average each was dropped over three times.
    EXPECT_GT(dropped, 100);
    // At least 2 and not exactly 2, because bad peers that sent a valid hello may have joined and
    // still be counted.
    EXPECT_GE(h.server.connectedPlayerCount(), 2);
    for (std::size_t i = 0; i < good.size(); ++i) {
        EXPECT_TRUE(good[i].isConnected());
        // Over 30 s this asks for an average of about ten snapshots a second.
        EXPECT_GT(snapshots[i], 300u);
    }

    // The last checkpoint loads and holds both good characters.
    std::string error;
    ASSERT_TRUE(h.server.saveNow(error)) << error;
    World world;
    Roster roster;
    int32_t next = 0;
    bool usedPrevious = false;
    ASSERT_TRUE(readCheckpoint(h.state().config.worldDirectory, world, roster, next, usedPrevious, error)) << error;
    EXPECT_FALSE(usedPrevious);
    EXPECT_EQ(roster.count(good[0].characterId()), 1u);
    EXPECT_EQ(roster.count(good[1].characterId()), 1u);
    EXPECT_EQ(roster.at(good[0].characterId()).name, "Good 0");
}

}  // namespace
}  // namespace korvale::net
