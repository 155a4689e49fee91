#include <benchmark/benchmark.h>

#include <string>

#include "sim/construction/part.h"
#include "world/world.h"

namespace korvale {
namespace {

// The most a grab can gather: a full part list of loose planks laid end to end, listed
// from the far end so that every plank joins through the one listed after it.
World looseChainWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    for (std::size_t i = 0; i < maxParts; ++i) {
        Part plank;
        plank.id = world.nextPartId++;
        plank.kind = 0;
        plank.position = {40.0, 5.0, 40.0 + 2.0 * static_cast<double>(maxParts - 1 - i)};
        world.parts.push_back(plank);
    }
    return world;
}

void grabBuildFullLooseChain(benchmark::State& state)
{
    const World chain = looseChainWorld();
    std::string message;
    for (auto _ : state) {
        World world = chain;
        benchmark::DoNotOptimize(world.grabBuild(1, message));
    }
}
BENCHMARK(grabBuildFullLooseChain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
