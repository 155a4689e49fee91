#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "gfx/log.h"
#include "gfx/model.h"
#include "gfx/window.h"
#include "render/models/jeep_model.h"
#include "world/finish.h"

// Without a window the drawing layer skips the GPU writes, so most of these time
// the main thread's CPU work: building the lists and converting them to meshes.
// The one named Uploaded opens a hidden window of its own (under xvfb-run, the
// software rasterizer) and closes it again, so the benchmarks after it still run
// without one.

namespace korvale {
namespace {

// The renderer's set-up: the shell and the eleven components, fresh, built once.
void jeepModelSetUpTwelve(benchmark::State& state)
{
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (int32_t component = -1; component <= 10; ++component) {
            Model model = buildJeepModel(component, {0, 0, 0}, Finish{});
            triangles += static_cast<std::size_t>(model.meshes[0].triangleCount);
            benchmark::DoNotOptimize(model.meshes);
            UnloadModel(model);
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(jeepModelSetUpTwelve)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A model-cache miss in play: a weathered shell (-1) or hood (7) of a rusted-through
// finish, built and converted on the main thread.
void jeepModelWeatheredCacheMiss(benchmark::State& state)
{
    Finish finish;
    finish.weatherSeed = 0x5eed;
    finish.wearA = 0.6f;
    finish.wearB = 0.85f;
    const int32_t component = static_cast<int32_t>(state.range(0));
    int triangles = 0;
    for (auto _ : state) {
        Model model = buildJeepModel(component, {0, 0, 0}, finish);
        triangles = model.meshes[0].triangleCount;
        benchmark::DoNotOptimize(model.meshes);
        UnloadModel(model);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(jeepModelWeatheredCacheMiss)
    ->Arg(-1)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The same cache miss with its upload to the GPU.
void jeepModelWeatheredCacheMissUploaded(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "jeep model bench");
    if (!IsWindowReady()) {
        state.SkipWithError("no window");
        return;
    }
    Finish finish;
    finish.weatherSeed = 0x5eed;
    finish.wearA = 0.6f;
    finish.wearB = 0.85f;
    const int32_t component = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        Model model = buildJeepModel(component, {0, 0, 0}, finish);
        benchmark::DoNotOptimize(model.meshes[0].vboId);
        UnloadModel(model);
    }
    CloseWindow();
}
BENCHMARK(jeepModelWeatheredCacheMissUploaded)
    ->Arg(-1)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
