// What each client receives, in bytes per second of play, at the camp of a new world
// with eight characters joined: standing still, all walking circles, and one driving
// the jeep while the others stand. The server's clock moves with the ticks, so every
// once-a-second frame (metrics, probes) and the full snapshot every 5 s are counted as
// in a live run. Aim: at most 20 KB per client-second at the idle camp, the full
// snapshot being most of it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "bench/new_world_server.h"
#include "net/protocol/client_command.h"
#include "net/protocol/command_type.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"

namespace korvale::net {
namespace {

constexpr int32_t players = 8;
constexpr int ticksPerSecond = 60;

enum class Scene { Idle, Walking, Driving };

// The camp's jeep finished as players make it (every component fitted, its tank's fuel
// line to the engine) with character 1 in its driver seat, the engine running and the
// brake off.
void seatJeepDriver(NewWorldServer& scene)
{
    World& w = scene.world();
    w.jeepComponentMask = maxJeepComponentMask;
    w.jeepComponentCondition.fill(100.0f);
    for (const Part& p : w.parts) {
        if (p.onJeep && p.kind == kindValue(PartKind::FuelTank)) {
            w.fuelLines.push_back(FuelLine{p.id, 0, {}});
        }
    }
    PlayerState& driver = scene.player(1);
    driver.position = w.jeepPosition + Vec3{-1.5, 0.0, 0.0};
    ClientCommand take;
    take.type = commandNumber(CommandType::TakeJeepSeat);
    take.a0 = 0;  // the jeep's driver seat
    std::string message;
    driver.applyTo(w);
    if (!scene.server.applyCommand(driver, take, message)) {
        throw std::runtime_error("The jeep seat was refused: " + message);
    }
    driver.captureFrom(w);
    w.jeepParkingBrake.applied = false;
    w.jeepControls.engineState = EngineState::Running;
    if (!driver.driver || !w.enginesHaveUsableFuel(0)) {
        throw std::runtime_error("The jeep has no driver or no fuel.");
    }
}

// Sets every moving character's input for the coming tick.
void steer(NewWorldServer& scene, Scene kind, int tick)
{
    for (int32_t id = 1; id <= players; ++id) {
        PlayerState& r = scene.player(id);
        if (kind == Scene::Walking) {
            r.inputMoveX = 1.0f;
            r.yaw = std::remainder(0.5f * static_cast<float>(tick) / ticksPerSecond + static_cast<float>(id),
                                   2.0f * std::numbers::pi_v<float>);
            r.inputAge = 0.0f;
        } else if (kind == Scene::Driving && id == 1) {
            r.inputMoveX = 0.6f;
            r.inputMoveZ = 0.5f;
            r.inputAge = 0.0f;
        }
    }
}

// One iteration is one second of play; the counters are per client and second.
void run(benchmark::State& state, Scene kind)
{
    NewWorldServer scene(true);
    scene.joinAtCamp(players);
    scene.settle();
    if (kind == Scene::Driving) {
        seatJeepDriver(scene);
    }
    // A few seconds for the first full snapshots and the moving ones to get going.
    int tick = 0;
    for (; tick < 6 * ticksPerSecond; ++tick) {
        steer(scene, kind, tick);
        scene.tick();
    }
    const ReceivedBytes start = scene.total();
    const Vec3 jeepFrom = scene.world().jeepPosition;
    int64_t seconds = 0;
    for (auto _ : state) {
        for (int t = 0; t < ticksPerSecond; ++t, ++tick) {
            steer(scene, kind, tick);
            scene.tick();
        }
        ++seconds;
    }
    const ReceivedBytes end = scene.total();
    const double clientSeconds = static_cast<double>(seconds) * players;
    state.counters["all_B_per_client_s"] = static_cast<double>(end.all - start.all) / clientSeconds;
    state.counters["snapshots_B_per_client_s"] = static_cast<double>(end.snapshots - start.snapshots) / clientSeconds;
    state.counters["full_B_per_client_s"] =
        static_cast<double>(end.fullSnapshots - start.fullSnapshots) / clientSeconds;
    state.counters["loose_items"] = static_cast<double>(scene.world().looseItems.size());
    const Vec3 jeepTo = scene.world().jeepPosition;
    state.counters["jeep_travel_m"] = std::hypot(jeepTo.x - jeepFrom.x, jeepTo.z - jeepFrom.z);
    benchmark::DoNotOptimize(end.all);
}

void snapshotBandwidthIdleCamp(benchmark::State& state)
{
    run(state, Scene::Idle);
}
BENCHMARK(snapshotBandwidthIdleCamp)->Unit(benchmark::kMillisecond)->Iterations(20);

void snapshotBandwidthWalkingCamp(benchmark::State& state)
{
    run(state, Scene::Walking);
}
BENCHMARK(snapshotBandwidthWalkingCamp)->Unit(benchmark::kMillisecond)->Iterations(20);

void snapshotBandwidthDrivingJeep(benchmark::State& state)
{
    run(state, Scene::Driving);
}
BENCHMARK(snapshotBandwidthDrivingJeep)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace korvale::net
