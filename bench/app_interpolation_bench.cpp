// The online session's per-frame cost on a busy building site: the presented World
// blended between two snapshots, and the intake of one snapshot.

#include <benchmark/benchmark.h>

#include <deque>
#include <optional>

#include "app/core/network_session.h"
#include "app/core/snapshot_interpolation.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

// 60 builds of 30 parts (four wheels each), 40 bandits, 60 animals and 300 loose
// items, a third of them cargo; the newer snapshot has everything moved a little.
World busySite(double shift)
{
    World w;
    w.jeepSpeed = 12.0f;
    w.jeepGroundedWheels = 4;
    w.jeepPosition.x += shift;
    int32_t partId = 1;
    for (int32_t b = 1; b <= 60; ++b) {
        Assembly build;
        build.id = b;
        build.position = Vec3{b * 12.0 + shift, 0.0, -40.0};
        build.yaw = 0.01f * static_cast<float>(b) + static_cast<float>(shift);
        build.speed = 8.0f;
        build.groundedWheels = 4;
        build.velocity = Vec3{8.0, 0.0, 0.0};
        build.simulated = true;
        w.assemblies.push_back(build);
        for (int32_t i = 0; i < 30; ++i) {
            Part part;
            part.id = partId++;
            part.kind = i < 4 ? static_cast<int32_t>(PartKind::Wheel) : 1;
            part.assemblyId = b;
            part.position = Vec3{0.1 * i, 0.5, 0.0};
            part.spinAngle = static_cast<float>(shift) * 3.0f;
            w.parts.push_back(part);
        }
    }
    w.nextPartId = partId;
    for (int32_t i = 0; i < 40; ++i) {
        Bandit bandit;
        bandit.id = static_cast<uint64_t>(i + 1);
        bandit.position = Vec3{i * 3.0 + shift, 0.0, 30.0};
        bandit.state = BanditState::Patrol;
        w.bandits.push_back(bandit);
    }
    for (int32_t i = 0; i < 60; ++i) {
        WildlifeAnimal animal;
        animal.id = static_cast<uint64_t>(i + 1);
        animal.position = Vec3{i * 2.0 + shift, 0.0, 60.0};
        w.wildlife.push_back(animal);
    }
    for (int32_t i = 0; i < 300; ++i) {
        LooseItem item;
        item.id = i + 1;
        item.item.kind = 1;
        item.item.count = 1;
        item.position = Vec3{i * 0.5 + shift, 0.2, 80.0};
        if (i % 3 == 0) {
            item.carrierPartId = 5 + 30 * (i % 60);
            item.carrierOffset = Vec3{0.0, 0.3, 0.0};
        }
        w.looseItems.push_back(item);
    }
    w.updateCargoItems();
    return w;
}

void interpolateWorldBusySite(benchmark::State& state)
{
    const World older = busySite(0.0);
    const World newer = busySite(0.4);
    World presented = newer;
    float blend = 0.0f;
    for (auto _ : state) {
        interpolateWorld(presented, older, newer, 0, blend, 0.05f);
        blend = blend > 1.0f ? 0.0f : blend + 0.1f;
        benchmark::DoNotOptimize(presented.playerPosition);
    }
}
BENCHMARK(interpolateWorldBusySite)->Unit(benchmark::kMillisecond);

// One snapshot as the session takes it in: queued by copy, kept as the newest
// authoritative World by copy, and moved into the presented World.
void snapshotIntakeBusySite(benchmark::State& state)
{
    net::Snapshot incoming;
    incoming.world = busySite(0.4);
    std::deque<net::Snapshot> queue;
    std::optional<World> newest;
    World presented;
    double serverTime = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        net::Snapshot s = incoming;  // the client hands over a fresh World each time
        s.timing.serverTime = serverTime += 0.05;
        state.ResumeTiming();
        queueSnapshot(queue, s, false);
        newest = s.world;
        presented = std::move(s.world);
        benchmark::DoNotOptimize(presented.parts.data());
    }
}
BENCHMARK(snapshotIntakeBusySite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
