#include <benchmark/benchmark.h>

#include "render/mesh/mesh_builder.h"
#include "render/models/bus_bonnet.h"
#include "render/models/bus_entry_door.h"
#include "render/models/jeep_hood_panel.h"
#include "world/finish.h"

namespace korvale {
namespace {

Finish rustyFinish(float wear)
{
    Finish finish;
    finish.weatherSeed = 2024;
    finish.wearB = wear;
    return finish;
}

// A door in motion: the renderer rebuilds the list on every fraction change and
// rewrites the uploaded positions and normals. Goal: under 0.5 ms a rebuild.
void openingPartMeshMoving(benchmark::State& state)
{
    const Finish finish = state.range(0) != 0 ? rustyFinish(0.8f) : Finish{};
    int step = 0;
    for (auto _ : state) {
        MeshBuilder door = buildOpeningPartMesh(37, static_cast<float>(step % 61) / 60.0f, finish);
        benchmark::DoNotOptimize(door.vertices.data());
        ++step;
    }
}
BENCHMARK(openingPartMeshMoving)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A weathered bonnet's cache miss: the skin cut by the hood's four holes and every
// panel by its own two. Goal: under 4 ms a build.
void busBonnetFourHoles(benchmark::State& state)
{
    const Finish finish = rustyFinish(0.8f);
    if (hoodCorrosionHoles(finish).size() != 4) {
        state.SkipWithError("the finish does not give the skin four holes");
        return;
    }
    for (auto _ : state) {
        MeshBuilder bonnet;
        addBusBonnet(bonnet, finish);
        benchmark::DoNotOptimize(bonnet.vertices.data());
    }
}
BENCHMARK(busBonnetFourHoles)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
