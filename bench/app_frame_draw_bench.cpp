// Whole frames of App::draw at 1280 x 720 over the starting camp, with the renderer
// loaded from the build's assets: in play (the world alone) and on the main menu
// over an open journey (the world and the menu). Counters: the median and the 99th
// percentile of the frame and the mean interface time (ui_submit_ms), whose aim is
// under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer_reports.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

struct ScratchDirectory {
    fs::path path;
    ScratchDirectory()
    {
        std::string pattern = (fs::temp_directory_path() / "korvale-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// One App for the program: the renderer loads once per window.
struct CampApp {
    ScratchDirectory data;
    std::unique_ptr<App> app;
    bool ready = false;

    CampApp()
    {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(1280, 720, "frame draw bench");
        SetExitKey(KEY_NULL);
        SetTargetFPS(0);
        fs::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->ui.font = LoadFontEx(KORVALE_ASSETS_DIR "/fonts/Barlow-Regular.ttf", 48, nullptr, 0);
        app->ui.titleFont = LoadFontEx(KORVALE_ASSETS_DIR "/fonts/BarlowCondensed-SemiBold.ttf", 144, nullptr, 0);
        app->ui.skin = LoadTexture(KORVALE_ASSETS_DIR "/hud/survival-atlas.png");
        app->renderer.load(KORVALE_ASSETS_DIR);
        ready = app->ui.font.texture.id != 0 && app->ui.titleFont.texture.id != 0 && app->ui.skin.id != 0 &&
                app->renderer.loaded();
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
