// Aim picking at the starting camp with a 5 m reach, looking at the jeep from beside
// it: a direct query (aim under 0.5 ms) and a memo hit inside the HUD bracket (aim
// under 5 us). An inventory thumbnail the cache does not hold yet (aim under 2 ms).
// Needs a display (run under xvfb-run); without one nothing is measured.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>

#include "bench/render_bench_renderer.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer_impl.h"
#include "world/item.h"
#include "render/renderer/renderer.h"
#include "world/world.h"

namespace korvale {
namespace {

bool openWindow()
{
    static const bool opened = [] {
        if (std::getenv("DISPLAY") != nullptr) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 360, "aim bench");
        }
        return IsWindowReady();
    }();
    return opened;
}

const World& campWorld()
{
    static const World world = [] {
        World made;
        made.seed = 1977;
        made.setUpNewWorld(true);
        return made;
    }();
    return world;
}

void pickAt(benchmark::State& state, bool memo)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    Renderer& renderer = benchRenderer();
    const World& world = campWorld();
    const Vec3 eye = world.jeepPosition + Vec3{3.0, 1.5, 0.0};
    const Vec3 direction = world.jeepPosition + Vec3{0.0, 0.8, 0.0} - eye;
    if (memo) {
        renderer.beginAimCache();
    }
    for (auto _ : state) {
        bool jeep = false;
        int32_t part = 0;
        int32_t component = -1;
        uint64_t prop = 0;
        AimHit hit = renderer.pickAimTarget(world, true, &jeep, &part, 5.0f, eye, direction, -1, &component, &prop);
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(part);
    }
    if (memo) {
        renderer.endAimCache();
    }
}

void pickAimTargetCampDirect(benchmark::State& state) { pickAt(state, false); }
void pickAimTargetCampMemoHit(benchmark::State& state) { pickAt(state, true); }

// Every request is a plank of a length not asked for before, timed until the picture
// is finished on the GPU; the frame is presented, untimed, after each so that the
// cache trims back to its limit as in the game.
void renderItemThumbnailMiss(benchmark::State& state)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    Renderer& renderer = benchRenderer();
    ItemRecord plank;
    plank.kind = 1;
    plank.count = 1;
    plank.sizeY = 0.375f;
    plank.sizeZ = 0.125f;
    int step = 0;
    BeginDrawing();
    for (auto _ : state) {
        plank.sizeX = 0.5f + static_cast<float>(step++ % 1000) * 0.01f;
        const RenderTexture2D texture = renderer.renderItemThumbnail(plank);
        glFinish();
        benchmark::DoNotOptimize(texture.id);
        state.PauseTiming();
        EndDrawing();
        BeginDrawing();
        state.ResumeTiming();
    }
    EndDrawing();
    state.counters["cached"] = static_cast<double>(renderer.impl->thumbnails.size());
}

BENCHMARK(pickAimTargetCampDirect)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(pickAimTargetCampMemoHit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(renderItemThumbnailMiss)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
