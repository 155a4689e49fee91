#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "sim/construction/loose_item.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

namespace korvale::net {
namespace {

constexpr int players = 8;
// Every this many ticks the scene is put back as it started (outside the timing), so
// the cars never drive off into fresh terrain and the connections never fall silent.
constexpr int ticksPerScene = 600;

// A started server on a temporary world with eight joined characters on socket pairs.
struct TickScene {
    std::filesystem::path directory;
    GameServer server;
    std::vector<int> peers;
    World startWorld;
    Roster startRoster;

    TickScene()
    {
        char pattern[] = "/tmp/korvale-tick-bench-XXXXXX";
        directory = ::mkdtemp(pattern);
        ServerConfig config;
        config.bindAddress = "127.0.0.1";
        config.port = 0;
        config.worldDirectory = directory / "world";
        config.experimentalCamp = true;
        server = GameServer::create(std::move(config));
        std::string error;
        if (!server.start(error)) {
            throw std::runtime_error(error);
        }
    }
    ~TickScene()
    {
        server.stop();
        for (const int fd : peers) {
            ::close(fd);
        }
        std::filesystem::remove_all(directory);
    }

    // Joins a character holding the World's acting player as it stands.
    void join(int32_t id)
    {
        GameServer::Impl& s = server.state();
        PlayerState record;
        record.characterId = id;
        record.name = "P" + std::to_string(id);
        record.identityToken = std::string(63, 'a') + "0123456789abcdef"[id % 16];
        record.captureFrom(s.world);
        s.roster[id] = record;
        s.nextCharacterId = id + 1;
        int ends[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends);
        ServerConnection c;
        c.connection = Connection(ends[0]);
        c.characterId = id;
        s.connections.push_back(std::move(c));
        peers.push_back(ends[1]);
    }

    void keep()
    {
        startWorld = server.state().world;
        startRoster = server.state().roster;
    }

    // Puts the scene back and lets every client answer, so that nobody times out.
    void restore()
    {
        GameServer::Impl& s = server.state();
        s.world = startWorld;
        s.roster = startRoster;
        answerClients();
    }

    // Empties every client's socket.
    void drainClients()
    {
        char sink[65536];
        for (const int fd : peers) {
            while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
        }
    }

    // Empties every client's socket and sends a ping from each.
    void answerClients()
    {
        drainClients();
        const char ping[] = {0, 0, 0, 2, 'P', '0'};
        for (const int fd : peers) {
            ::send(fd, ping, sizeof ping, MSG_NOSIGNAL);
        }
    }

    void run(benchmark::State& state)
    {
        keep();
        int ticks = 0;
        for (auto _ : state) {
            // The clients read everything at once, as live ones do: a full socket would
            // hold back their snapshots and the update would skip that work.
            state.PauseTiming();
            if (++ticks == ticksPerScene) {
                restore();
                ticks = 0;
            } else {
                drainClients();
            }
            state.ResumeTiming();
            server.update(serverTickStep);
            benchmark::DoNotOptimize(server.state().world.timeOfDay);
        }
        const GameServer::Impl& s = server.state();
        state.counters["seated"] = static_cast<double>(s.playersSeated);
        state.counters["awake_builds"] = static_cast<double>(s.awakeBuilds.size());
        const ServerMetrics m = server.performanceSummary();
        state.counters["prepare_ms"] = m.discovery_ms;
        state.counters["vehicles_ms"] = m.vehicles_ms;
        state.counters["players_ms"] = m.players_ms;
        state.counters["ai_ms"] = m.ai_ms;
        state.counters["world_ms"] = m.world_ms;
        state.counters["tick_ms"] = m.tick_mean_ms;
        state.counters["loose_items"] = static_cast<double>(m.drops);
    }
};

// A small running car (frame, driver seat, engine, tank, two axles) at rest on the
// ground at (x, z); part ids from firstPart.
void addCar(World& world, int32_t id, int32_t firstPart, double x, double z)
{
    Assembly build;
    build.id = id;
    build.simulated = true;
    build.controls.engineState = EngineState::Running;
    build.position = Vec3{x, world.groundHeight(x, z), z};
    world.assemblies.push_back(build);
    world.nextAssemblyId = id + 1;
    const int32_t frame = firstPart;
    const auto add = [&](int32_t part, int32_t kind, const Vec3& position) -> Part& {
        Part p;
        p.id = part;
        p.kind = kind;
        p.assemblyId = id;
        p.position = position;
        p.parentPartId = part == frame ? 0 : frame;
        p.onRotatingFace = false;
        world.parts.push_back(p);
        return world.parts.back();
    };
    add(frame, 0, Vec3{0.0, 0.9, 0.0}).size = Vec3{1.4, 0.1, 3.0};
    add(frame + 1, 14, Vec3{0.0, 1.3, 0.3});
    add(frame + 2, 13, Vec3{0.0, 1.25, -0.9});
    add(frame + 3, 61, Vec3{0.4, 1.1, 1.0}).contents = FluidMixture{0.0f, 40.0f, 0.0f, 0.0f, true};
    for (const int32_t axle : {frame + 4, frame + 5}) {
        Part& part = add(axle, 5, Vec3{0.0, 0.592, axle == frame + 4 ? -1.2 : 1.2});
        part.flags = 3u;
        part.size = Vec3{1.6, 0.2, 0.2};
    }
    world.nextPartId = frame + 6;
    world.fuelLines.push_back(FuelLine{frame + 3, frame + 2, {}});
    world.mechanicalLinks.push_back(MechanicalLink{frame + 2, frame + 5, mechanicalDriveLink});
    notePartListChanged(world);
}

bool allLooseItemsRest(const World& world)
{
    return std::all_of(world.looseItems.begin(), world.looseItems.end(),
                       [](const LooseItem& item) { return item.resting || item.carrierPartId != 0; });
}

// Eight characters standing at the camp with no input: the tick's floor. Aim: under 2 %
// of a 16.7 ms frame. One iteration is one server update running exactly one tick.
void serverTickIdleAtCamp(benchmark::State& state)
{
    TickScene scene;
    World& world = scene.server.state().world;
    const Vec3 camp = world.campPosition;
    for (int32_t id = 1; id <= players; ++id) {
        const double x = camp.x - 3.5 + id;
        const double z = camp.z + 8.0;
        world.playerPosition = Vec3{x, world.groundHeight(x, z), z};
        scene.join(id);
    }
    scene.server.update(serverTickStep);  // settles the first periodic jobs
    // The camp's stores fall from where they were laid out when the first players come
    // near: that happens once, so the scene starts when everything lies at rest.
    for (int tick = 1; tick <= 1200 && !allLooseItemsRest(world); ++tick) {
        scene.server.update(serverTickStep);
        if (tick % 100 == 0) {
            scene.answerClients();
        }
    }
    scene.answerClients();
    scene.run(state);
}
BENCHMARK(serverTickIdleAtCamp)->Unit(benchmark::kMicrosecond);

// Eight characters each driving a car of its own at full throttle beside the camp.
// Aim: under 25 % of a 16.7 ms frame.
void serverTickDrivingBuilds(benchmark::State& state)
{
    TickScene scene;
    World& world = scene.server.state().world;
    const Vec3 camp = world.campPosition;
    for (int32_t id = 1; id <= players; ++id) {
        const int32_t car = static_cast<int32_t>(world.nextAssemblyId);
        const int32_t firstPart = world.nextPartId;
        addCar(world, car, firstPart, camp.x + 30.0 + 12.0 * id, camp.z + 20.0);
        world.clearPlayerSeat();
        world.inDriverSeat = true;
        world.seatAssemblyId = car;
        world.seatPartId = firstPart + 1;
        world.updateSeatedPlayer();
        scene.join(id);
    }
    world.clearPlayerSeat();
    for (auto& [id, record] : scene.server.state().roster) {
        record.inputMoveX = 1.0f;
    }
    scene.server.update(serverTickStep);
    for (auto& [id, record] : scene.server.state().roster) {
        record.inputAge = -1e6f;  // input stays fresh for the whole run
    }
    scene.run(state);
}
BENCHMARK(serverTickDrivingBuilds)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale::net
