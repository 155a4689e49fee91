#include <benchmark/benchmark.h>

#include "render/models/roadster_part_model.h"
#include "render/models/roadster_soft_top.h"

namespace korvale {
namespace {

// The renderer rebuilds the top's list on every fold change while it moves; the
// goal is under 2 ms a rebuild at half fold.
void roadsterTopMeshHalfFolded(benchmark::State& state)
{
    for (auto _ : state) {
        MeshBuilder top = buildRoadsterTopMesh(0.5f);
        benchmark::DoNotOptimize(top.vertices.data());
    }
}
BENCHMARK(roadsterTopMeshHalfFolded)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A fold in motion: a new fraction every rebuild, as frames step the animation.
void roadsterTopMeshFolding(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state) {
        MeshBuilder top = buildRoadsterTopMesh(static_cast<float>(step % 61) / 60.0f);
        benchmark::DoNotOptimize(top.vertices.data());
        ++step;
    }
}
BENCHMARK(roadsterTopMeshFolding)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The set-up's one-off build of the largest fixed part, the body tub.
void roadsterBodyTubMesh(benchmark::State& state)
{
    for (auto _ : state) {
        MeshBuilder tub = buildRoadsterPartMesh(84);
        benchmark::DoNotOptimize(tub.vertices.data());
    }
}
BENCHMARK(roadsterBodyTubMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
