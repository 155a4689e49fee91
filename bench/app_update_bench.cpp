// App::update of playing frames at the starting camp, offline, with the renderer loaded
// from the build's assets so that the aim queries pick as in the game: the frame's own
// work (prologue, audio, keys, tools, previews) without the World step and the 64 m
// cell refresh that it times into simulation_ms. Aim: under 1 ms a frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"
#include "world/item_kind.h"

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

struct PlayingCamp {
    ScratchDirectory data;
    std::unique_ptr<App> app;
    bool ready = false;

    PlayingCamp()
    {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(1280, 720, "update bench");
        SetExitKey(KEY_NULL);
        fs::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->renderer.load(korvale::test::assetsDir());
        ready = app->renderer.loaded();
        app->world.setUpNewWorld(true);
        app->world.installCampFurniture();
        app->world.addInitialStock();
        app->world.placeWeaponsCrate();
        app->worldOpen = true;
        app->journeyId = "bench";
        app->options.autosaveSeconds = 0;
        app->screen = App::Screen::Playing;
        // The first frames refresh the camp's cell and settle the player.
        for (int frame = 0; frame < 30; ++frame) {
            app->update(1.0f / 60.0f, false);
        }
    }
};

void appUpdatePlayingAtCamp(benchmark::State& state, int32_t heldItemKind)
{
    static PlayingCamp camp;
    if (!camp.ready) {
        state.SkipWithError("the build's assets are missing");
        return;
    }
    App& app = *camp.app;
    app.world.hotbar[4] = ItemRecord{};
    app.world.hotbar[4].kind = heldItemKind;
    app.world.hotbar[4].count = heldItemKind != kindValue(ItemKind::Empty) ? 1 : 0;
    app.selectedHotbarSlot = 4;
    double simulationMs = 0.0;
    for (auto _ : state) {
        app.update(1.0f / 60.0f, false);
        const auto& timings = app.performance.current;
        const double update = timings[static_cast<std::size_t>(PerformanceScope::Update)];
        const double simulation = timings[static_cast<std::size_t>(PerformanceScope::Simulation)];
        simulationMs += simulation;
        state.SetIterationTime((update - simulation) / 1000.0);
        benchmark::DoNotOptimize(app.world.playerPosition);
    }
    state.counters["simulation_ms"] = benchmark::Counter(simulationMs, benchmark::Counter::kAvgIterations);
}

void appUpdatePlayingEmptyHanded(benchmark::State& state)
{
    appUpdatePlayingAtCamp(state, 0);
}

void appUpdatePlayingWithHandSaw(benchmark::State& state)
{
    appUpdatePlayingAtCamp(state, 17);
}

}  // namespace

BENCHMARK(appUpdatePlayingEmptyHanded)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(appUpdatePlayingWithHandSaw)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace korvale
