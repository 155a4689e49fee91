#include <benchmark/benchmark.h>

#include <cstdint>

#include "render/mesh/mesh_builder.h"
#include "render/models/fixture_models.h"
#include "render/models/furnishing_models.h"
#include "render/models/lettered_part_model.h"

namespace korvale {
namespace {

// The lettered part lists, built once per kind at renderer set-up on the main
// thread: the speedometer (the largest gauge) and the diesel engine. Together with
// the other set-up models they should stay well under a millisecond each.
void letteredPartMeshBuild(benchmark::State& state)
{
    const int32_t kind = static_cast<int32_t>(state.range(0));
    std::size_t triangles = 0;
    for (auto _ : state) {
        MeshBuilder builder = buildLetteredPartMesh(kind);
        triangles = builder.vertices.size() / 3;
        benchmark::DoNotOptimize(builder.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(letteredPartMeshBuild)->Arg(43)->Arg(40)->Unit(benchmark::kMicrosecond);

// The dew collector, the largest furnishing, and the troffer, the largest fixture.
void furnishingAndFixtureMeshBuild(benchmark::State& state)
{
    std::size_t triangles = 0;
    for (auto _ : state) {
        MeshBuilder builder;
        if (state.range(0) == 0) {
            builder = buildFurnishingMesh(46);
        } else {
            addFixtureModel(builder, 25);
        }
        triangles = builder.vertices.size() / 3;
        benchmark::DoNotOptimize(builder.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(furnishingAndFixtureMeshBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
