#pragma once

// A server on a loopback port with a hand-moved clock, and raw-frame clients that talk
// to it. The server runs on the test's thread: clients wait by stepping it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "net/protocol/connection.h"
#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/wire_messages.h"
#include "tests/support/temp_dir.h"

namespace korvale::net::test {

struct Frame {
    char kind = 0;
    std::string payload;
};

// A client that speaks raw frames over a blocking-connected loopback socket.
// A blocking TCP socket connected to the port on 127.0.0.1, from the source address
// 127.0.0.source (every 127/8 address is this machine's).
inline int loopbackSocket(uint16_t port, uint8_t source = 1)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (source != 1) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1u + source);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

struct RawClient {
    Connection connection;
    std::deque<Frame> frames;  // received, not yet taken

    explicit RawClient(uint16_t port, uint8_t source = 1)
    {
        const int fd = loopbackSocket(port, source);
        configureSocket(fd);
        connection = Connection(fd);
    }

    void send(char kind, std::string_view payload)
    {
        connection.queueFrame(kind, payload);
        connection.flush();
    }
    void sendBytes(std::string_view bytes) const
    {
        ASSERT_EQ(::send(connection.socket(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    void sendHello(const std::string& name, const std::string& password = "", const std::string& identity = "")
    {
        send('H', writeHello(Hello{protocolNumber, std::string(gameVersion), name, password, identity}));
    }
    // Reads what arrived; the peer closing marks the connection failed.
    void poll()
    {
        connection.receive(fullReceiveBudget);
        Frame f;
        while (connection.nextFrame(f.kind, f.payload)) {
            frames.push_back(f);
        }
    }
    // Takes the oldest received frame of one of the kinds, dropping older frames of
    // other kinds; nothing when none has arrived.
    std::optional<Frame> take(std::string_view kinds)
    {
        while (!frames.empty()) {
            Frame f = std::move(frames.front());
            frames.pop_front();
            if (kinds.find(f.kind) != std::string_view::npos) {
                return f;
            }
        }
        return std::nullopt;
    }
};

// The server's monotonic clock, moved by hand.
struct FakeClock {
    std::shared_ptr<double> now = std::make_shared<double>(100.0);
    std::function<double()> function() const
    {
        return [now = now] { return *now; };
    }
    void advance(double seconds) { *now += seconds; }
};

inline ServerConfig loopbackConfig(const std::filesystem::path& world)
{
    ServerConfig config;
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    config.worldDirectory = world;
    config.autosaveSeconds = 10;
    config.experimentalCamp = false;
    return config;
}

struct ServerHarness {
    korvale::test::TempDir dir;
    FakeClock clock;
    GameServer server;

    explicit ServerHarness(const std::function<void(ServerConfig&)>& change = {})
    {
        ServerConfig config = loopbackConfig(dir.path / "world");
        if (change) {
            change(config);
        }
        server = GameServer::create(config, clock.function());
        std::string error;
        EXPECT_TRUE(server.start(error)) << error;
        server.takeLog();
    }
    GameServer::Impl& state() { return server.state(); }

    void step(float seconds)
    {
        *clock.now += seconds;
        server.update(seconds);
    }
    // Steps the server in 0.01 s updates until the client holds a frame of one of the
    // kinds (or has been closed, when close is among them as '#').
    std::optional<Frame> await(RawClient& client, std::string_view kinds, int steps = 200)
    {
        for (int i = 0; i < steps; ++i) {
            client.poll();
            for (const Frame& f : client.frames) {
                if (kinds.find(f.kind) != std::string_view::npos) {
                    return client.take(kinds);
                }
            }
            if (client.connection.failed()) {
                return std::nullopt;
            }
            step(0.01f);
        }
        return std::nullopt;
    }
    // Steps until the server has closed the client; false when it stays open.
    bool awaitClose(RawClient& client, int steps = 200)
    {
        for (int i = 0; i < steps && !client.connection.failed(); ++i) {
            step(0.01f);
            client.poll();
        }
        return client.connection.failed();
    }
    // A joined client: the hello answered by a welcome.
    std::unique_ptr<RawClient> join(const std::string& name, Welcome* welcome = nullptr,
                                    const std::string& identity = "", const std::string& password = "")
    {
        auto client = std::make_unique<RawClient>(server.port());
        client->sendHello(name, password, identity);
        const std::optional<Frame> w = await(*client, "WE");
        EXPECT_TRUE(w && w->kind == 'W') << (w ? w->payload : std::string("no answer"));
        Welcome read;
        if (w && readWelcome(w->payload, read) && welcome != nullptr) {
            *welcome = read;
        }
        return client;
    }
};

}  // namespace korvale::net::test
