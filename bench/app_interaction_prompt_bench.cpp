// The line under the reticle at the starting camp, looking at the jeep from beside it
// with the wrench in hand: each group alone (the HUD cache spreads them over frames and
// gives all its phases 1.5 ms a frame, so one group should stay well under that), and
// all four in a row. Needs a display (run under xvfb-run); without one nothing is measured.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"

namespace korvale {
namespace {

App* campApp()
{
    static App* app = []() -> App* {
        App* made = campBenchApp(640, 360, "prompt bench", "korvale-prompt-bench");
        if (made == nullptr) {
            return nullptr;
        }
        made->selectedHotbarSlot = 0;  // the new world's wrench
        const Vec3 jeep = made->world.jeepPosition;
        made->world.playerPosition = Vec3{jeep.x + 3.0, made->world.groundHeight(jeep.x + 3.0, jeep.z), jeep.z};
        const Vec3 d = jeep + Vec3{0.0, 1.0, 0.0} - (made->world.playerPosition + Vec3{0.0, 1.6, 0.0});
        made->world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
        made->world.playerPitch = static_cast<float>(std::asin(d.y / length(d)));
        return made;
    }();
    return app;
}

void interactionPromptCampJeep(benchmark::State& state)
{
    App* app = campApp();
    if (app == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const int32_t group = static_cast<int32_t>(state.range(0));
    state.SetLabel(app->interactionPrompt(group));
    for (auto _ : state) {
        benchmark::DoNotOptimize(app->interactionPrompt(group));
    }
}
BENCHMARK(interactionPromptCampJeep)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
