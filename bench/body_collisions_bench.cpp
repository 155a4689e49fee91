#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <set>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int parkedBuilds = 40;
constexpr int partsPerBuild = 50;
constexpr double spacing = 12.0;  // m between parked builds, so neighbours share cells

// Forty parked builds of fifty panels each (a 5 x 10 stack, 2 m x 1.2 m x 5 m) in an
// 8 x 5 grid, the jeep far away, and a compact bus rolling at 8 m/s towards -x,
// busOffsetX along x from the first build's origin.
struct ParkedLot {
    World world;
    int32_t bus = 0;
    Vec3 busStart;
};

ParkedLot parkedLot(double busOffsetX)
{
    ParkedLot lot;
    World& world = lot.world;
    world.jeepPosition = {-500.0, 0.0, -500.0};
    for (int b = 0; b < parkedBuilds; ++b) {
        Assembly build;
        build.id = world.nextAssemblyId++;
        build.position = {spacing * (b % 8), 0.0, spacing * (b / 8)};
        world.assemblies.push_back(build);
        for (int p = 0; p < partsPerBuild; ++p) {
            Part panel;
            panel.id = world.nextPartId++;
            panel.kind = kindValue(PartKind::PlywoodPanel);
            panel.assemblyId = build.id;
            panel.position = {0.4 * (p % 5) - 0.8, 0.6, 0.5 * (p / 5) - 2.25};
            panel.size = {0.4, 1.2, 0.5};
            world.parts.push_back(panel);
        }
    }
    lot.busStart = {busOffsetX, 0.0, 0.0};
    lot.bus = world.spawnCompactBus(0.0f, 100.0f, lot.busStart);
    Assembly& bus = *world.findAssembly(lot.bus);
    bus.simulated = true;
    bus.velocity = {-8.0, 0.0, 0.0};
    notePartListChanged(world);
    return lot;
}

// One substep; the bus is put back where it started so every iteration does the
// same work.
void runSubsteps(benchmark::State& state, ParkedLot lot)
{
    std::map<int32_t, Vec3> before = lot.world.vehiclePositions();
    before[lot.bus] = lot.busStart + Vec3{8.0 / 60.0, 0.0, 0.0};
    const std::set<int32_t> excluded;
    for (auto _ : state) {
        Assembly& bus = *lot.world.findAssembly(lot.bus);
        bus.position = lot.busStart;
        bus.velocity = {-8.0, 0.0, 0.0};
        bus.angularVelocity = {};
        lot.world.vehicleImpacts.clear();
        lot.world.stepVehicleAssemblies(before, excluded);
        benchmark::DoNotOptimize(lot.world.assemblies.data());
    }
    state.counters["parts"] = static_cast<double>(lot.world.parts.size());
    state.counters["impacts"] = static_cast<double>(lot.world.vehicleImpacts.size());
}

// The bus rolls through the lot between two builds, touching neither.
void stepVehicleAssembliesParkedLot(benchmark::State& state)
{
    runSubsteps(state, parkedLot(spacing / 2.0));
}
BENCHMARK(stepVehicleAssembliesParkedLot)->Unit(benchmark::kMicrosecond);

// The bus's side runs into the first parked build: a contact every substep.
void stepVehicleAssembliesContact(benchmark::State& state)
{
    runSubsteps(state, parkedLot(2.3));
}
BENCHMARK(stepVehicleAssembliesContact)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
