// Whole frames of App::draw at 1280 x 720 over the starting camp, with the renderer
// loaded from the build's assets: in play (the world alone) and on the main menu
// over an open journey (the world and the menu). Counters: the median and the 99th
// percentile of the frame and the mean interface time (ui_submit_ms), whose aim is
// under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer_reports.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

// One App for the program: the renderer loads once per window.
struct CampApp {
    ScratchDirectory data;
    std::unique_ptr<App> app;
    bool ready = false;

    CampApp()
    {
        openBenchWindow(1280, 720, "frame draw bench");
        SetTargetFPS(0);
        app = scratchApp(data);
        const bool uiLoaded = loadUiAssets(app->ui);
        app->renderer.load(korvale::test::assetsDir());
        ready = uiLoaded && app->renderer.loaded();
        app->world.setUpNewWorld(true);
        app->worldOpen = true;
        app->journeyId = "bench";
        app->screen = App::Screen::Playing;
        // Let the terrain around the camp stream in before anything is timed.
        for (int frame = 0; frame < 120; ++frame) {
            app->draw();
            const TerrainStreamStats stream = app->renderer.streamingStats();
            if (frame >= 10 && stream.pendingUploads == 0 && !stream.preparing) {
                break;
            }
        }
    }
};

CampApp& campApp()
{
    static CampApp loaded;
    return loaded;
}

void drawFrames(benchmark::State& state, App::Screen screen)
{
    CampApp& camp = campApp();
    if (!camp.ready) {
        state.SkipWithError("the build's assets are missing");
        return;
    }
    App& app = *camp.app;
    app.screen = screen;
    app.draw();
    std::vector<double> frames;
    const std::size_t uiSlot = static_cast<std::size_t>(PerformanceScope::UiSubmit);
    double uiTotal = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        app.draw();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const SampleRing& ui = app.performance.scopeRings[uiSlot];
        uiTotal += ui.values[(ui.next + sampleRingSize - 1) % sampleRingSize];
    }
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double share) {
        const std::size_t rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(frames.size())));
        return frames[std::min(frames.size() - 1, rank == 0 ? 0 : rank - 1)];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["ui_submit_ms"] = uiTotal / static_cast<double>(frames.size());
}

void appDrawCampPlaying(benchmark::State& state)
{
    drawFrames(state, App::Screen::Playing);
}
BENCHMARK(appDrawCampPlaying)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void appDrawCampMainMenu(benchmark::State& state)
{
    drawFrames(state, App::Screen::MainMenu);
}
BENCHMARK(appDrawCampMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace
}  // namespace korvale
