#include <benchmark/benchmark.h>

#include <cstdint>

#include "render/mesh/mesh_builder.h"
#include "render/models/jeep_chassis_model.h"

namespace korvale {
namespace {

// The chassis list at perforation stage 0, 1 and 2 (seed 1, rust 0, 0.5, 0.8).
// Stage 2 is built on a model-cache miss in play, on the main thread: it should
// stay under 4 ms.
void jeepChassisByStage(benchmark::State& state)
{
    static const float rustByStage[] = {0.0f, 0.5f, 0.8f};
    Finish finish;
    finish.weatherSeed = 1;
    finish.wearB = rustByStage[state.range(0)];
    std::size_t triangles = 0;
    for (auto _ : state) {
        MeshBuilder builder;
        buildJeepChassisModel(builder, finish);
        triangles = builder.vertices.size() / 3;
        benchmark::DoNotOptimize(builder.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(jeepChassisByStage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
