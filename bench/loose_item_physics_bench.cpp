#include <benchmark/benchmark.h>

#include <algorithm>

#include "net/protocol/server_config.h"
#include "sim/construction/loose_item.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float pickupRadius = 24.0f;  // metres around each character, as the server tick uses

// A new server world with the camp, its stores fallen to rest around eight characters
// standing beside the camp: the loose items' share of an idle server tick.
World restingCampWorld()
{
    World world;
    world.seed = net::ServerConfig{}.seed;
    world.setUpNewWorld(true);
    world.addInitialStock();
    world.placeWeaponsCrate();
    const Vec3 camp = world.campPosition;
    const auto allRest = [&] {
        return std::all_of(world.looseItems.begin(), world.looseItems.end(),
                           [](const LooseItem& item) { return item.resting || item.carrierPartId != 0; });
    };
    world.activePlayerPositionsInUse = true;
    for (int id = 1; id <= 8; ++id) {
        const double x = camp.x - 3.5 + id;
        const double z = camp.z + 8.0;
        world.activePlayerPositions.push_back(Vec3{x, static_cast<double>(world.groundHeight(x, z)), z});
    }
    for (int tick = 0; tick == 0 || (tick < 1200 && !allRest()); ++tick) {
        for (const Vec3& at : world.activePlayerPositions) {
            world.materializePickupsNear(pickupRadius, at);
        }
        world.advanceTime(1.0f / 60.0f);
    }
    return world;
}

constexpr int stepsPerRecheck = 15;  // a resting item's support is tested every 15 fixed steps

// Kept out of line so that an instruction count can be taken of the steps alone.
[[gnu::noinline]] void stepOneRecheckPeriod(World& world)
{
    for (int k = 0; k < stepsPerRecheck; ++k) {
        world.stepLooseItems(1.0f / 60.0f);
    }
}

// The fixed steps of the loose items with every item at rest, one re-check period per
// iteration so that each iteration does the same work.
void stepLooseItemsRestingAtCamp(benchmark::State& state)
{
    World world = restingCampWorld();
    int resting = 0;
    for (const LooseItem& item : world.looseItems) {
        resting += item.resting ? 1 : 0;
    }
    for (auto _ : state) {
        stepOneRecheckPeriod(world);
        benchmark::DoNotOptimize(world.looseItems.data());
    }
    state.counters["items"] = static_cast<double>(world.looseItems.size());
    state.counters["resting"] = resting;
    state.SetItemsProcessed(state.iterations() * stepsPerRecheck);
}
BENCHMARK(stepLooseItemsRestingAtCamp)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
