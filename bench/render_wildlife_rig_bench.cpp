#include <benchmark/benchmark.h>

#include "gfx/model.h"
#include "render/mesh/clustered_lod.h"
#include "render/models/coyote_rig.h"
#include "render/models/sheet_metal_model.h"
#include "sim/creatures/wildlife.h"
#include "world/finish.h"

// Without a window the drawing layer skips the GPU writes, so these time the CPU
// work of the main thread: skinning and the flat normals, and the clustering.

namespace korvale {
namespace {

// One drawn coyote whose pose key changed since the last frame: a trotting coyote
// a frame further on every iteration.
void coyoteApplyPoseChangedKey(benchmark::State& state)
{
    CreatureRig rig;
    buildCoyoteRig(rig);
    WildlifeAnimal animal;
    animal.kind = coyoteKind;
    animal.state = 1;
    animal.speed = 1.8f;
    for (auto _ : state) {
        animal.gaitPhase += 0.05f;
        if (animal.gaitPhase > 6.2831853f) {
            animal.gaitPhase -= 6.2831853f;
        }
        rig.applyPose(animal);
        benchmark::DoNotOptimize(rig.posedPositions.data());
    }
    state.counters["faces"] = double(rig.faces.size());
    UnloadModel(rig.parts[0].model);
}
BENCHMARK(coyoteApplyPoseChangedKey)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A model cache miss: the medium and far copies of a freshly built model of about
// 60,000 vertices (a rusted corrugated sheet with holes).
void clusteredLodPairCacheMiss(benchmark::State& state)
{
    Finish finish;
    finish.weatherSeed = 0x5eed;
    finish.wearB = 0.85f;
    Model source = buildSheetMetalModel(PartKind::CorrugatedMetalSheet, finish, {0.75, 0.125, 1});
    for (auto _ : state) {
        ModelEntry medium = makeClusteredLod(source, 0.045f);
        ModelEntry far = makeClusteredLod(source, 0.12f);
        benchmark::DoNotOptimize(medium.model.meshes);
        benchmark::DoNotOptimize(far.model.meshes);
        UnloadModel(medium.model);
        UnloadModel(far.model);
    }
    state.counters["vertices"] = double(source.meshes[0].vertexCount);
    UnloadModel(source);
}
BENCHMARK(clusteredLodPairCacheMiss)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
