/*
 * Takes a bot through a whole session against a fake server on loopback: join, welcome, first
 * snapshot, two seconds of walking, one command and the shutdown notice. The test runs both ends
 * itself, so its waits keep pumping the client or stepping the bot until the expected bytes are
 * in. What the server side received is then decoded and measured.
 */
#include "net/client/headless_bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "net/protocol/client_command.h"
#include "net/client/game_client.h"
#include "net/protocol/wire_messages.h"
#include "tests/net/client/fake_game_server.h"
#include "tests/support/seat_worlds.h"
#include "world/world.h"

namespace korvale::net {
namespace {

using test::FakeServer;
using test::pumpUntil;

TEST(HeadlessBot, JoinsWalksInACircleAndSendsCommands)
{
    FakeServer server;
    HeadlessBot bot(0.6f);
    std::string message;
    ASSERT_TRUE(bot.join("127.0.0.1", server.port(), "Bot 1", "", message)) << message;
    const std::size_t peer = server.accept();
    ASSERT_TRUE(pumpUntil(bot.client(), server, [&] { return !server.payloads(peer, 'H').empty(); }));
    server.send(peer, 'W', writeWelcome(Welcome{2, test::tokenOf('e')}));
    const World served = seatsWorld();
    server.send(peer, 'S', test::snapshotPayload(1, 1000000, test::snapshotBody(served)));
    // Steps of zero seconds take in what has arrived without advancing the bot's time, which keeps
    // the later count of 60 inputs exact. After 400 rounds of 2 ms, roughly 0.8 s, it gives up and
    // returns a last answer from done.
    const auto stepUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            bot.step(0.0f);
            ::poll(nullptr, 0, 2);  // bounded wait for loopback bytes
        }
        return done();
    };
    ASSERT_TRUE(stepUntil([&] { return bot.latestWorld() != nullptr; }));
    ASSERT_TRUE(bot.isJoined());
    EXPECT_EQ(bot.lastMessage(), "Connected to dedicated server.");
    ASSERT_NE(bot.latestWorld(), nullptr);
    EXPECT_TRUE(*bot.latestWorld() == served);
    EXPECT_EQ(bot.snapshotsTaken(), 1u);

    // Two seconds at 60 frames a second: 60 inputs, each turned a 30th of the rate on.
    for (int frame = 0; frame < 120; ++frame) {
        bot.step(1.0f / 60.0f);
    }
    ClientCommand command;
    command.type = commandNumber(CommandType::ToggleHeadlights);
    command.a0 = 5;
    ASSERT_TRUE(bot.sendCommand(command));
    // The command is sent after the walking, so once it has arrived the earlier inputs are in the
    // server's list too.
    ASSERT_TRUE(pumpUntil(bot.client(), server, [&] { return !server.payloads(peer, 'C').empty(); }));
    ClientCommand received;
    ASSERT_TRUE(readCommand(server.payloads(peer, 'C').at(0), received));
    EXPECT_TRUE(received == command);

    const std::vector<std::string> inputs = server.payloads(peer, 'I');
    ASSERT_EQ(inputs.size(), 60u);
    float previous = 0.0f;
    for (const std::string& payload : inputs) {
        InputSample sample;
        ASSERT_TRUE(readInputSample(payload, sample));
        EXPECT_EQ(sample.input.forward, 1.0f);
        EXPECT_EQ(sample.posture, 0);
        // std::remainder keeps the difference within half a turn either way, so a yaw that wraps
        // still compares as a small step. The expected step is 0.6 / 30 = 0.02 radians, the first
        // one measured from yaw 0.
        EXPECT_NEAR(std::remainder(sample.yaw - previous, 2.0 * M_PI), 0.6 / 30.0, 1e-4);
        previous = sample.yaw;
    }
    EXPECT_NEAR(std::remainder(bot.yaw() - 1.2, 2.0 * M_PI), 0.0, 1e-4);

    server.send(peer, 'E', "The server is shutting down.");
    EXPECT_TRUE(stepUntil([&] { return !bot.isJoined(); }));
    EXPECT_EQ(bot.lastMessage(), "The server is shutting down.");
    EXPECT_FALSE(bot.sendCommand(command));
}

}  // namespace
}  // namespace korvale::net
