#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "save/world_validator.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {


ItemRecord stones()
{
    ItemRecord item;
    item.kind = kindValue(ItemKind::Stone);
    item.count = 16;
    return item;
}

// Fills every cell of the grid with its own stack of stones.
void fillWithStones(InventoryGrid& grid)
{
    for (int32_t cell = 0; cell < grid.cellCount; ++cell) {
        grid.entries.push_back(
            InventoryEntry{grid.nextEntryId++, stones(), cell % grid.width, cell / grid.width, false, false});
    }
}

// The World at its part and container limits: 128 builds of 16 planks, each plank
// hanging on the one before; 2048 chests of side metres on the ground, 1 m apart; every
// grid, the pack's included, full.
World crowdedWorld(double side)
{
    World world;
    world.jeepComponentMask = maxJeepComponentMask;
    fillWithStones(world.pack);
    for (int32_t b = 0; b < 128; ++b) {
        Assembly build;
        build.id = world.nextAssemblyId++;
        build.position = {100.0 + 3.0 * b, 0.0, -100.0};
        world.assemblies.push_back(build);
        for (int32_t i = 0; i < 16; ++i) {
            Part plank;
            plank.id = world.nextPartId++;
            plank.kind = 0;
            plank.onJeep = false;
            plank.assemblyId = build.id;
            plank.parentPartId = i == 0 ? 0 : plank.id - 1;
            plank.position = {0.0, 0.1 * i, 0.0};
            world.parts.push_back(plank);
        }
    }
    for (int32_t c = 0; c < 2048; ++c) {
        Storage chest;
        chest.id = world.nextStorageId++;
        chest.minCorner = {static_cast<double>(c % 64), 0.0, 20.0 + static_cast<double>(c / 64)};
        chest.maxCorner = {chest.minCorner.x + side, side, chest.minCorner.z + side};
        chest.contents = gridShapeForCells(storageRegionCells(chest.minCorner, chest.maxCorner));
        fillWithStones(chest.contents);
        world.storages.push_back(std::move(chest));
    }
    return world;
}

// Runs before every save and checkpoint; arg 0 = chests of 8 cells, 1 = of 27 cells.
void validateWorldAtLimits(benchmark::State& state)
{
    const World world = crowdedWorld(state.range(0) == 0 ? 0.5 : 0.75);
    std::string message;
    if (!isValidWorld(world, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    std::size_t entries = world.pack.entries.size();
    for (const Storage& chest : world.storages) {
        entries += chest.contents.entries.size();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(validateWorld(world, message));
    }
    state.counters["parts"] = static_cast<double>(world.parts.size());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(validateWorldAtLimits)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
