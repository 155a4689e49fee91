#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "sim/construction/loose_item.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// Open ground without camp or jeep: 200 cans of food dropped by the player 1 m above
// the ground over a 10 m square around them.
World droppedCansWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.playerPosition = {20.0, static_cast<double>(world.groundHeight(20.0, 20.0)), 20.0};
    std::string message;
    for (int i = 0; i < 200; ++i) {
        const double x = 15.0 + 10.0 * static_cast<double>(i % 14) / 13.0;
        const double z = 15.0 + 10.0 * static_cast<double>(i / 14) / 14.0;
        ItemRecord can;
        can.kind = 52;
        can.count = 1;
        world.hotbar[4] = can;
        const Vec3 at{x, static_cast<double>(world.groundHeight(x, z)) + 1.0, z};
        if (!world.dropItem(2, 4, 0, 1, message, 0.1f * static_cast<float>(i), 0.0f, 0.0f, at, true)) {
            break;
        }
    }
    return world;
}

// The first second after the drop, while the items fall, bounce and settle; every
// 60 steps the drop starts again (outside the timing).
void stepLooseItemsSettling(benchmark::State& state)
{
    const World dropped = droppedCansWorld();
    World world = dropped;
    int steps = 0;
    for (auto _ : state) {
        if (steps == 60) {
            state.PauseTiming();
            world = dropped;
            steps = 0;
            state.ResumeTiming();
        }
        world.stepLooseItems(1.0f / 60.0f);
        ++steps;
    }
    state.counters["items"] = static_cast<double>(world.looseItems.size());
}
BENCHMARK(stepLooseItemsSettling)->Unit(benchmark::kMicrosecond);

// The same 200 items once every one of them rests.
void stepLooseItemsAtRest(benchmark::State& state)
{
    World world = droppedCansWorld();
    for (int i = 0; i < 600; ++i) {
        world.stepLooseItems(1.0f / 60.0f);
    }
    int resting = 0;
    for (const LooseItem& item : world.looseItems) {
        resting += item.resting ? 1 : 0;
    }
    for (auto _ : state) {
        world.stepLooseItems(1.0f / 60.0f);
        benchmark::DoNotOptimize(world.looseItems.data());
    }
    state.counters["resting"] = resting;
}
BENCHMARK(stepLooseItemsAtRest)->Unit(benchmark::kMicrosecond);

// The first layout's diner at content revision 5: authored and generated pickups.
World dinerWorld()
{
    World world;
    world.seed = 1977;
    world.generation = 2;
    world.contentRevision = 5;
    world.playerPosition = {-115.0, 0.0, -85.0};
    return world;
}

// Turning the pickups within 24 m into loose items (a fresh World each time, not timed).
void materializePickupsNear24Warm(benchmark::State& state)
{
    const World start = dinerWorld();
    start.worldItemsNear(24.0f, start.playerPosition);
    World world = start;
    for (auto _ : state) {
        state.PauseTiming();
        world = start;
        state.ResumeTiming();
        world.materializePickupsNear(24.0f, world.playerPosition);
        benchmark::DoNotOptimize(world.looseItems.data());
    }
    state.counters["made"] = static_cast<double>(world.looseItems.size());
}
BENCHMARK(materializePickupsNear24Warm)->Unit(benchmark::kMicrosecond);

// The query it is measured against.
void worldItemsNear24Warm(benchmark::State& state)
{
    const World world = dinerWorld();
    world.worldItemsNear(24.0f, world.playerPosition);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.worldItemsNear(24.0f, world.playerPosition));
    }
}
BENCHMARK(worldItemsNear24Warm)->Unit(benchmark::kMicrosecond);

// A player walking a 12 m circle round centre: every call asks about a point not asked
// before.
void walkAround(benchmark::State& state, const World& world, const Vec3& centre)
{
    int step = 0;
    for (auto _ : state) {
        const double a = 0.01 * static_cast<double>(step % 628);
        const Vec3 at = centre + Vec3{12.0 * std::cos(a), 0.0, 12.0 * std::sin(a)};
        benchmark::DoNotOptimize(world.worldItemsNear(24.0f, at));
        ++step;
    }
}

void worldItemsNear24Walking(benchmark::State& state)
{
    const World world = dinerWorld();
    walkAround(state, world, world.playerPosition);
}
BENCHMARK(worldItemsNear24Walking)->Unit(benchmark::kMicrosecond);

// The same walk around the camp of a new world.
void worldItemsNear24WalkingAtCamp(benchmark::State& state)
{
    World world;
    world.setUpNewWorld(true);
    walkAround(state, world, world.campPosition);
}
BENCHMARK(worldItemsNear24WalkingAtCamp)->Unit(benchmark::kMicrosecond);

// The warm query in a World whose taken history holds state.range(0) ids of far trees:
// below and above the history the items keeper still compares.
void worldItemsNear24WarmLongHistory(benchmark::State& state)
{
    World world = dinerWorld();
    for (int64_t i = 0; i < state.range(0); ++i) {
        world.removedResources.insert((uint64_t{3} << 60) | (uint64_t{0x0abc} << 44) | static_cast<uint64_t>(i));
    }
    world.worldItemsNear(24.0f, world.playerPosition);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.worldItemsNear(24.0f, world.playerPosition));
    }
}
BENCHMARK(worldItemsNear24WarmLongHistory)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
