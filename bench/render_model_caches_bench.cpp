#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "gfx/log.h"
#include "gfx/window.h"
#include "render/models/part_kind_model.h"
#include "render/renderer/model_caches.h"
#include "render/renderer/model_library.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"

// A miss of the weathered-model cache as a frame meets it: the worn model built and
// uploaded, bounded, and both clustered distance copies made and uploaded. The base
// is the library's Hood (argument 16) or conventional bus bonnet (32); the cache is
// emptied, untimed, before each miss. Run under xvfb-run (the software rasterizer).
// Goal: median under 15 ms.

namespace korvale {
namespace {

void emptyWeatheredCache(Renderer::Impl& r)
{
    for (auto& entry : r.weatheredModels) {
        const auto pair = r.lodPairs.find(&entry->model);
        if (pair != r.lodPairs.end()) {
            r.releaseModel(pair->second.medium);
            r.releaseModel(pair->second.far);
            r.lodPairs.erase(pair);
        }
        r.releaseModel(entry->model);
    }
    r.weatheredModels.clear();
    r.modelBounds.clear();
}

void weatheredMissLibraryPart(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    SetTraceLogLevel(LOG_ERROR);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "model cache bench");
    if (!IsWindowReady()) {
        state.SkipWithError("no window");
        return;
    }
    {
        Renderer renderer;
        Renderer::Impl& r = *renderer.impl;
        const auto kind = static_cast<std::size_t>(state.range(0));
        r.partKindModels[kind].model = buildPartKindModel(static_cast<uint32_t>(kind), 0);
        Finish finish;
        finish.wearA = 0.4f;
        finish.wearB = 0.8f;
        for (auto _ : state) {
            state.PauseTiming();
            emptyWeatheredCache(r);
            ++finish.weatherSeed;
            state.ResumeTiming();
            benchmark::DoNotOptimize(r.cachedModel(&r.partKindModels[kind].model, finish));
        }
        state.counters["triangles"] = triangleCount(r.weatheredModels.back()->model);
        emptyWeatheredCache(r);
        r.releaseSlot(r.partKindModels[kind]);
    }
    CloseWindow();
}
BENCHMARK(weatheredMissLibraryPart)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
