#include <benchmark/benchmark.h>

#include <cstdint>

#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_tiles.h"

namespace korvale {
namespace {

// One terrain query on a warm thread (seed cache filled), per generator.
void terrainHeightWarm(benchmark::State& state)
{
    const int generation = static_cast<int>(state.range(0));
    double x = -3000.0;
    terrainHeight(1977, generation, x, 0.0);
    for (auto _ : state) {
        x += 1.37;
        if (x > 3000.0) {
            x = -3000.0;
        }
        benchmark::DoNotOptimize(terrainHeight(1977, generation, x, x * 0.61 + 250.0));
    }
}
BENCHMARK(terrainHeightWarm)->Arg(2)->Arg(3)->Arg(4);

// A cell never asked for before: its sites and the reference queries they need.
void cellDataCold(benchmark::State& state)
{
    // Walks a grid inside the world's bounds (terrain is flat 0 beyond 1e6 m).
    int64_t i = 0;
    for (auto _ : state) {
        ++i;
        const int32_t cx = static_cast<int32_t>(i % 3800) - 1900;
        const int32_t cz = static_cast<int32_t>((i / 3800) % 3800) - 1900;
        benchmark::DoNotOptimize(cellData(1977, 4, cx, cz));
    }
}
BENCHMARK(cellDataCold)->Unit(benchmark::kMicrosecond);

// A tile never asked for before on this thread.
void worldTileContentCold(benchmark::State& state)
{
    const int generation = static_cast<int>(state.range(0));
    int64_t i = 0;
    for (auto _ : state) {
        ++i;
        const int32_t tx = static_cast<int32_t>(i % 7600) - 3800;
        const int32_t tz = static_cast<int32_t>((i / 7600) % 7600) - 3800;
        benchmark::DoNotOptimize(&worldTileContent(1977, tx, tz, generation));
    }
}
BENCHMARK(worldTileContentCold)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

World newestWorld()
{
    World world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;
    world.campPosition = {2738.72998046875, -0.45620891, 710.45849609375};
    return world;
}

// The largest site query at a place visited before (cells and areas cached;
// 169 tiles exceed the per-thread tile cache, so tiles are regenerated).
void pointsOfInterestNearWarm(benchmark::State& state)
{
    const World world = newestWorld();
    const Vec3 at{2600.0, 0.0, 900.0};
    world.pointsOfInterestNear(1200.0f, at);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.pointsOfInterestNear(1200.0f, at));
    }
}
BENCHMARK(pointsOfInterestNearWarm)->Unit(benchmark::kMillisecond);

// The largest site query somewhere new each time.
void pointsOfInterestNearCold(benchmark::State& state)
{
    const World world = newestWorld();
    int64_t i = 0;
    for (auto _ : state) {
        ++i;
        const double x = static_cast<double>(i % 200) * 9000.0 - 900000.0;
        const double z = static_cast<double>((i / 200) % 200) * 9000.0 - 900000.0;
        benchmark::DoNotOptimize(world.pointsOfInterestNear(1200.0f, {x, 0.0, z}));
    }
}
BENCHMARK(pointsOfInterestNearCold)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
