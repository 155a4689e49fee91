#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/drivetrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// The reference bus as the game spawns it (80 parts, its links and fuel line), with a
// driver and two passengers aboard.
World referenceBusWorld(int32_t& bus)
{
    World world;
    world.jeepPresent = false;
    bus = world.spawnReferenceBus(0.0f, 100.0f, Vec3{40.0, world.groundHeight(40.0, 40.0), 40.0});
    int32_t seat = 0;
    int32_t bench = 0;
    for (const Part& part : world.parts) {
        if (part.assemblyId != bus) {
            continue;
        }
        if (part.kind == kindValue(PartKind::DriverSeat) && seat == 0) {
            seat = part.id;
        }
        if (part.kind == kindValue(PartKind::BusBench)) {
            bench = part.id;
        }
    }
    world.inDriverSeat = true;
    world.seatAssemblyId = bus;
    world.seatPartId = seat;
    world.seatOccupants.push_back(SeatOccupancy{2, bus, bench, false, 80.0f, 0});
    world.seatOccupants.push_back(SeatOccupancy{3, bus, bench, false, 65.0f, 1});
    return world;
}

// A running game or server has long since freed large blocks (World copies), which
// makes the C library keep freed heap instead of handing it back to the kernel on
// every free; a fresh benchmark process has not, and would time page faults instead.
void settleAllocator()
{
    std::vector<char> block(std::size_t{8} << 20, 1);
    benchmark::DoNotOptimize(block.data());
}

// The physics rebuilds this several times per build and step; the goal is well within
// 1 % of the 16.7 ms tick.
void fullDrivetrainModelOfBus(benchmark::State& state)
{
    settleAllocator();
    int32_t bus = 0;
    const World world = referenceBusWorld(bus);
    // As in a physics substep, the model in use stays alive while the next is built.
    DrivetrainModel previous = world.buildDrivetrainModel(bus, true);
    for (auto _ : state) {
        DrivetrainModel model = world.buildDrivetrainModel(bus, true);
        benchmark::DoNotOptimize(model);
        std::swap(previous, model);
    }
    const DrivetrainModel& model = previous;
    state.counters["parts"] = static_cast<double>(world.parts.size());
    state.counters["wheels"] = static_cast<double>(model.wheels.size());
    state.counters["corners"] = static_cast<double>(model.contactPoints.size());
}
BENCHMARK(fullDrivetrainModelOfBus)->Unit(benchmark::kMicrosecond);

void lightDrivetrainModelOfBus(benchmark::State& state)
{
    int32_t bus = 0;
    const World world = referenceBusWorld(bus);
    for (auto _ : state) {
        DrivetrainModel model = world.buildDrivetrainModel(bus);
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(lightDrivetrainModelOfBus)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
