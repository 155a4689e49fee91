#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/log.h"
#include "gfx/rlgl.h"
#include "gfx/window.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"

// The whole renderer set-up as the client runs it between the start-up stages
// "fonts_ready" and "renderer_ready": shaders, textures, shadow targets and the
// model library with its distance copies. Each run makes a fresh renderer and
// times only its load; run under xvfb-run (the software rasterizer). The assets
// folder is $KORVALE_ASSETS, else ./assets (the build folder's copy); without its
// shaders the default program stands in. Goal: median under 2 s.

namespace korvale {
namespace {

void rendererLoadWhole(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    SetTraceLogLevel(LOG_ERROR);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "renderer load bench");
    if (!IsWindowReady()) {
        state.SkipWithError("no window");
        return;
    }
    const char* fromEnvironment = std::getenv("KORVALE_ASSETS");
    const std::string assets = fromEnvironment != nullptr ? fromEnvironment : "assets";
    bool ownShaders = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = std::make_unique<Renderer>();
        state.ResumeTiming();
        renderer->load(assets);
        benchmark::DoNotOptimize(renderer->impl->modelBounds.data());
        state.PauseTiming();
        ownShaders = renderer->impl->worldShader.id != rlGetShaderIdDefault();
        renderer.reset();
        state.ResumeTiming();
    }
    state.counters["worldShaderFromAssets"] = ownShaders ? 1 : 0;
    CloseWindow();
}
BENCHMARK(rendererLoadWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
