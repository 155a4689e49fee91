// The HUD at the starting camp of seed 1977, standing beside the jeep and facing it:
// each information-cache phase on its own inside the pick batch (aim under 1.5 ms),
// and the whole App::drawHud at 1920 x 1080 on a frame with the cache fresh and on
// one where every phase reruns (aim under 2 ms). CPU time of the calls; the frame's
// presentation is left out. Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"
#include "world/world.h"

namespace korvale {
namespace {

App* campApp()
{
    static App* app = []() -> App* {
        App* made = campBenchApp(1920, 1080, "hud bench", "korvale-hud-bench");
        if (made == nullptr) {
            return nullptr;
        }
        made->hud.loadTextures(korvale::test::assetsDir(), made->renderer);
        made->ui.font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48,
                                   nullptr, 0);
        made->ui.skin = made->hud.atlas;
        made->journeyId = "bench";
        made->selectedHotbarSlot = 4;
        World& world = made->world;
        const Vec3 jeep = world.jeepPosition;
        const double x = jeep.x + 3.0;
        const double z = jeep.z + 0.5;
        world.playerPosition = Vec3{x, world.groundHeight(x, z), z};
        for (int round = 0; round < 4; ++round) {
            const Vec3 eye = made->renderer.characterEyePoint(world, made->options.headBob);
            const Vec3 d{jeep.x - eye.x, jeep.y + 0.8 - eye.y, jeep.z - eye.z};
            world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
            world.playerPitch = static_cast<float>(std::asin(d.y / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
        }
        return made;
    }();
    return app;
}

void hudInformationPhase(benchmark::State& state)
{
    App* app = campApp();
    if (app == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const int32_t phase = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        app->renderer.beginAimCache();
        app->runHudInformationPhase(phase);
        app->renderer.endAimCache();
        benchmark::DoNotOptimize(app->hudInformation.aimedCard.title.data());
    }
    state.counters["card"] = app->hudInformation.aimedCard.title.empty() ? 0.0 : 1.0;
}
BENCHMARK(hudInformationPhase)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// refresh: every phase due again in each frame (the cache's worst frame).
void drawHudAt1920(benchmark::State& state, bool refresh)
{
    App* app = campApp();
    if (app == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (refresh) {
            app->hudInformation.nextRefreshTime = 0.0;
            app->hudInformation.phase = 0;
        }
        BeginDrawing();
        ClearBackground(Color{179, 181, 161, 255});
        state.ResumeTiming();
        app->drawHud();
        state.PauseTiming();
        EndDrawing();
        state.ResumeTiming();
    }
    state.counters["query_ms"] = app->hudQueryMs;
}

void drawHudFresh(benchmark::State& state)
{
    drawHudAt1920(state, false);
}
BENCHMARK(drawHudFresh)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void drawHudRefreshing(benchmark::State& state)
{
    drawHudAt1920(state, true);
}
BENCHMARK(drawHudRefreshing)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
