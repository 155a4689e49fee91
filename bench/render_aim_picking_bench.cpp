// Aim picking at the starting camp with a 5 m reach, looking at the jeep from beside
// it: a direct query (aim under 0.5 ms) and a memo hit inside the HUD bracket (aim
// under 5 us). Needs a display (run under xvfb-run); without one nothing is measured.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "gfx/gfx.h"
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

Renderer& benchRenderer()
{
    static Renderer* renderer = [] {
        auto* made = new Renderer();
        made->load((std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string());
        return made;
    }();
    return *renderer;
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

BENCHMARK(pickAimTargetCampDirect)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(pickAimTargetCampMemoHit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
