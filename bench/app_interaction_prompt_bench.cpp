// The line under the reticle at the starting camp, looking at the jeep from beside it
// with the wrench in hand: each group alone (the HUD cache spreads them over frames and
// gives all its phases 1.5 ms a frame, so one group should stay well under that), and
// all four in a row. Needs a display (run under xvfb-run); without one nothing is measured.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"

namespace korvale {
namespace {

App* campApp()
{
    static App* app = []() -> App* {
        if (std::getenv("DISPLAY") == nullptr) {
            return nullptr;
        }
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(640, 360, "prompt bench");
        if (!IsWindowReady()) {
            return nullptr;
        }
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "korvale-prompt-bench";
        std::filesystem::create_directories(root);
        auto* made = new App(root, root.string() + "/");
        made->renderer.load(KORVALE_ASSETS_DIR);
        made->world.seed = 1977;
        made->world.setUpNewWorld(true);
        made->worldOpen = true;
        made->screen = App::Screen::Playing;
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
