#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::net {

// A started server on a temporary world directory, stepped by a clock moved by hand.
// Joined characters talk through socket pairs whose far ends the rig keeps, so what
// the server sends them can be read back.
struct ServerRig {
    korvale::test::TempDir dir;
    std::shared_ptr<double> now = std::make_shared<double>(100.0);
    GameServer server;
    std::map<int32_t, int> peers;  // character id to the client's end

    // camp: the world is made as a new world with the camp (its stock, crates and
    // furniture); else the bare desert. configure changes the rest of the configuration.
    explicit ServerRig(bool pauseWhenEmpty = true, bool camp = false,
                       const std::function<void(ServerConfig&)>& configure = {})
    {
        ServerConfig config;
        config.bindAddress = "127.0.0.1";
        config.port = 0;
        config.worldDirectory = dir.path / "world";
        config.autosaveSeconds = 10;
        config.experimentalCamp = camp;
        config.pauseWhenEmpty = pauseWhenEmpty;
        if (configure) {
            configure(config);
        }
        server = GameServer::create(std::move(config), [now = now] { return *now; });
        std::string error;
        EXPECT_TRUE(server.start(error)) << error;
        server.takeLog();
    }
    ~ServerRig()
    {
        for (const auto& [id, fd] : peers) {
            ::close(fd);
        }
    }
    ServerRig(const ServerRig&) = delete;
    ServerRig& operator=(const ServerRig&) = delete;

    GameServer::Impl& state() { return server.state(); }
    World& world() { return server.state().world; }
    PlayerState& player(int32_t id) { return server.state().roster.at(id); }

    // Rosters the character, named and keyed by id, holding the World's acting player
    // as it stands; a connected one gets a joined connection.
    PlayerState& addCharacter(int32_t id, const std::string& name, bool connected)
    {
        PlayerState record;
        record.characterId = id;
        record.name = name;
        record.identityToken = std::string(63, 'a') + "0123456789abcdef"[id % 16];
        record.captureFrom(world());
        state().roster[id] = record;
        state().nextCharacterId = std::max(state().nextCharacterId, id + 1);
        if (connected) {
            connect(id);
        }
        return state().roster.at(id);
    }

    void connect(int32_t id)
    {
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
        ServerConnection c;
        c.connection = Connection(ends[0]);
        c.characterId = id;
        state().connections.push_back(std::move(c));
        peers[id] = ends[1];
    }

    // Updates that each run exactly one tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            *now += serverTickStep;
            server.update(serverTickStep);
        }
    }

    // Frames that reached the character's client since the last call, kind and payload.
    std::vector<std::pair<char, std::string>> framesFor(int32_t id)
    {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t r = ::recv(peers.at(id), buffer, sizeof buffer, MSG_DONTWAIT);
            if (r <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(r));
        }
        std::vector<std::pair<char, std::string>> frames;
        std::size_t at = 0;
        while (bytes.size() - at >= 5) {
            uint32_t length = 0;
            for (int i = 0; i < 4; ++i) {
                length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
            }
            frames.emplace_back(bytes[at + 4], bytes.substr(at + 5, length - 1));
            at += 4 + length;
        }
        return frames;
    }

    // The payloads of the frames of one kind that reached the character's client.
    std::vector<std::string> received(int32_t id, char kind)
    {
        std::vector<std::string> payloads;
        for (auto& [k, payload] : framesFor(id)) {
            if (k == kind) {
                payloads.push_back(std::move(payload));
            }
        }
        return payloads;
    }
};

}  // namespace korvale::net
