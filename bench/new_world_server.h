#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "sim/construction/loose_item.h"
#include "world/world.h"

namespace korvale::net {

// Frames and bytes one client received.
struct ReceivedBytes {
    uint64_t all = 0;        // every byte on the stream, frame headers included
    uint64_t snapshots = 0;  // the 'S' and 'D' frames, headers included
    uint64_t fullSnapshots = 0;  // the 'S' frames alone
};

// A started server on a temporary world made exactly as a new world is made (the camp,
// its vehicle stock, its crates and furniture), with characters joined on socket pairs
// standing in the camp. simulatedClock: the server's clock moves by one tick per tick,
// so its once-a-second frames come as often as in a live run however fast the steps
// go; else the steady clock, for timing the steps themselves.
struct NewWorldServer {
    std::filesystem::path directory;
    std::shared_ptr<double> now = std::make_shared<double>(1000.0);
    bool simulatedClock = false;
    GameServer server;
    std::vector<int> peers;                // client ends, in join order
    std::vector<std::string> unread;       // bytes of a frame not yet whole, per peer
    std::vector<ReceivedBytes> received;   // per peer
    int ticksSinceAnswer = 0;

    explicit NewWorldServer(bool simulated, uint32_t maxPlayers = 0) : simulatedClock(simulated)
    {
        char pattern[] = "/tmp/korvale-new-world-bench-XXXXXX";
        directory = ::mkdtemp(pattern);
        ServerConfig config;
        config.bindAddress = "127.0.0.1";
        config.port = 0;
        config.maxPlayers = maxPlayers;
        config.worldDirectory = directory / "world";
        std::function<double()> clock;
        if (simulated) {
            clock = [n = now] { return *n; };
        }
        server = GameServer::create(std::move(config), clock);
        std::string error;
        if (!server.start(error)) {
            throw std::runtime_error(error);
        }
        server.takeLog();
    }
    ~NewWorldServer()
    {
        server.stop();
        for (const int fd : peers) {
            ::close(fd);
        }
        std::filesystem::remove_all(directory);
    }
    NewWorldServer(const NewWorldServer&) = delete;
    NewWorldServer& operator=(const NewWorldServer&) = delete;

    World& world() { return server.state().world; }
    PlayerState& player(int32_t id) { return server.state().roster.at(id); }

    // Joins character id holding the World's acting player as it stands.
    void join(int32_t id)
    {
        GameServer::Impl& s = server.state();
        PlayerState record;
        record.characterId = id;
        record.name = "P" + std::to_string(id);
        record.identityToken = std::string(63, 'a') + "0123456789abcdef"[id % 16];
        record.captureFrom(s.world);
        s.roster[id] = record;
        s.nextCharacterId = std::max(s.nextCharacterId, id + 1);
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends) != 0) {
            throw std::runtime_error("socketpair failed");
        }
        ServerConnection c;
        c.connection = Connection(ends[0]);
        c.characterId = id;
        c.combatEffectCursor = s.world.nextCombatEffectId - 1;
        c.vehicleCrashCursor = s.world.nextCrashSequence - 1;
        s.connections.push_back(std::move(c));
        peers.push_back(ends[1]);
        unread.emplace_back();
        received.emplace_back();
    }

    // count characters standing in a row in front of the camp, ids 1..count.
    void joinAtCamp(int32_t count)
    {
        World& w = world();
        const Vec3 camp = w.campPosition;
        for (int32_t id = 1; id <= count; ++id) {
            const double x = camp.x - 3.5 + id;
            const double z = camp.z + 8.0;
            w.playerPosition = Vec3{x, w.groundHeight(x, z), z};
            join(id);
        }
    }

    // One update running exactly one tick; the clients read everything and ping once a
    // second, as live ones do.
    void tick()
    {
        if (simulatedClock) {
            *now += serverTickStep;
        }
        server.update(serverTickStep);
        readClients();
        if (++ticksSinceAnswer >= 60) {
            ticksSinceAnswer = 0;
            const char ping[] = {0, 0, 0, 2, 'P', '0'};
            for (const int fd : peers) {
                ::send(fd, ping, sizeof ping, MSG_NOSIGNAL);
            }
        }
    }

    // Ticks until every loose item rests or rides on a part: the camp's stores fall from
    // where they were laid out when the first players come near, once.
    void settle(int maxTicks = 1200)
    {
        tick();
        for (int t = 1; t <= maxTicks && !allLooseItemsRest(); ++t) {
            tick();
        }
    }

    bool allLooseItemsRest()
    {
        const std::vector<LooseItem>& items = world().looseItems;
        return std::all_of(items.begin(), items.end(),
                           [](const LooseItem& item) { return item.resting || item.carrierPartId != 0; });
    }

    void readClients()
    {
        char buffer[65536];
        for (std::size_t p = 0; p < peers.size(); ++p) {
            for (;;) {
                const ssize_t r = ::recv(peers[p], buffer, sizeof buffer, MSG_DONTWAIT);
                if (r <= 0) {
                    break;
                }
                unread[p].append(buffer, static_cast<std::size_t>(r));
                received[p].all += static_cast<uint64_t>(r);
            }
            std::size_t at = 0;
            std::string& bytes = unread[p];
            while (bytes.size() - at >= 5) {
                uint32_t length = 0;
                for (int i = 0; i < 4; ++i) {
                    length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
                }
                if (bytes.size() - at < 4 + static_cast<std::size_t>(length)) {
                    break;
                }
                const char kind = bytes[at + 4];
                if (kind == 'S' || kind == 'D') {
                    received[p].snapshots += 4 + length;
                }
                if (kind == 'S') {
                    received[p].fullSnapshots += 4 + length;
                }
                at += 4 + length;
            }
            bytes.erase(0, at);
        }
    }

    // The byte totals summed over every client.
    ReceivedBytes total() const
    {
        ReceivedBytes sum;
        for (const ReceivedBytes& r : received) {
            sum.all += r.all;
            sum.snapshots += r.snapshots;
            sum.fullSnapshots += r.fullSnapshots;
        }
        return sum;
    }
};

}  // namespace korvale::net
