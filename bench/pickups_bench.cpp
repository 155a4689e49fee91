#include <benchmark/benchmark.h>

#include "world/points_of_interest.h"
#include "world/trees_boulders.h"
#include "world/world.h"

namespace korvale {
namespace {

World benchWorld(int generation)
{
    World world;
    world.seed = 1977;
    world.generation = generation;
    world.contentRevision = 6;
    return world;
}

// Everything a player could pick up within the largest radius, warm caches.
void worldItemsNear1200Warm(benchmark::State& state)
{
    const World world = benchWorld(static_cast<int>(state.range(0)));
    const Vec3 at{0.0, 0.0, 0.0};
    world.worldItemsNear(1200.0f, at);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.worldItemsNear(1200.0f, at));
    }
}
BENCHMARK(worldItemsNear1200Warm)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The boulders within the largest radius the query accepts (about 23,000 cells).
void bouldersNear1200Warm(benchmark::State& state)
{
    const World world = benchWorld(static_cast<int>(state.range(0)));
    const Vec3 at{0.0, 0.0, 0.0};
    world.bouldersNear(1200.0f, at);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.bouldersNear(1200.0f, at));
    }
}
BENCHMARK(bouldersNear1200Warm)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
