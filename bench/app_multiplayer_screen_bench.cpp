// One frame of the Multiplayer screen with a long public list at 1280 x 720: the rows
// rebuilt and sorted, the visible ones drawn, the details panel and the bottom bar, the
// frame presented. The aim is under 4 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"

namespace korvale {
namespace {

void multiplayerScreenFrame200PublicRows(benchmark::State& state)
{
    openBenchWindow(1280, 720, "multiplayer screen bench");
    ScratchDirectory data;
    std::unique_ptr<App> app = scratchApp(data);
    if (!loadUiAssets(app->ui)) {
        state.SkipWithError("the build's assets are missing");
        return;
    }
    app->refreshSuspended = true;
    app->directorySettingLoaded = true;
    app->screen = App::Screen::Multiplayer;
    for (int i = 0; i < 200; ++i) {
        BrowserRow row;
        char id[65];
        std::snprintf(id, sizeof id, "%064x", i + 1);
        row.key = std::string("public:") + id;
        row.name = "Desert server number " + std::to_string(i) + " of the long western plateau";
        row.address = "203.0.113." + std::to_string(i % 250 + 1) + ":27840";
        row.listing.online = true;
        row.listing.statusKnown = true;
        row.listing.players = i % 5;
        row.listing.maxPlayers = i % 3 == 0 ? 0 : 4;
        row.listing.pingMs = 20 + i % 90;
        row.listing.campLabel = i % 2 == 0 ? "Wasteland" : "Experimental camp";
        row.listing.passwordRequired = i % 4 == 0;
        row.statusChecked = true;
        app->publicRows.push_back(row);
    }
    app->sortColumn = 4;
    app->selectedServerKey = app->publicRows[7].key;
    for (auto _ : state) {
        app->ui.beginFrame();
        app->drawMultiplayerScreen();
        EndDrawing();
        benchmark::DoNotOptimize(app->listScroll);
    }
    unloadUiAssets(app->ui);
}
BENCHMARK(multiplayerScreenFrame200PublicRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
}  // namespace korvale
