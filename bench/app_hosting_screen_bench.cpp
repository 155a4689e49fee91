// One frame of the hosting screen's list view with 30 hosted servers, drawn in a hidden
// window with the UI fonts, presented. Goal: median < 3 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;

void hostingScreenThirtyServers(benchmark::State& state)
{
    // The process id keeps the directories of benchmarks running at the same time apart.
    const fs::path root = fs::temp_directory_path() / ("korvale-hosting-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "saves");
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(1440, 900, "hosting bench");
    {
        // The inner block ends the App's life before the window closes and its directory is
        // removed.
        korvale::App app(root / "saves", root.string() + "/");
        app.ui.font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48, nullptr, 0);
        app.ui.titleFont = LoadFontEx(korvale::test::assetFile("fonts/BarlowCondensed-SemiBold.ttf").c_str(), 144, nullptr, 0);
        for (int i = 0; i < 30; ++i) {
            korvale::net::ServerSettings settings;
            settings.name = "Server world number " + std::to_string(i) + " of the long dune sea";
            korvale::ManagedServer server;
            std::string message;
            if (!app.hostingManager.createServer(settings, server, message)) {
                state.SkipWithError(message.c_str());
                // Leaves only the creation loop. After SkipWithError the timed loop below runs no
                // iterations, and the clean-up is still reached.
                break;
            }
        }
        app.openHostingScreen();
        app.hostedListPage = 2;
        for (auto _ : state) {
            app.ui.beginFrame();
            app.drawHostServerScreen();
            // Inside the timed loop, so each measured frame includes its presentation.
            EndDrawing();
            benchmark::DoNotOptimize(app.hostedListPage);
        }
        UnloadFont(app.ui.font);
        UnloadFont(app.ui.titleFont);
        // The unloaded fonts' handles are dropped while the App still lives, so its destruction
        // meets a bare Ui.
        app.ui = korvale::Ui{};
    }
    CloseWindow();
    fs::remove_all(root);
}
// Each repetition calls the function anew, with its own window, directory and servers; only
// aggregates such as the median are reported.
BENCHMARK(hostingScreenThirtyServers)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
