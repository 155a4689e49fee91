// One frame of the Multiplayer screen with a long public list at 1280 x 720: the rows
// rebuilt and sorted, the visible ones drawn, the details panel and the bottom bar, the
// frame presented. The aim is under 4 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"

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

void multiplayerScreenFrame200PublicRows(benchmark::State& state)
{
    if (!IsWindowReady()) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(1280, 720, "multiplayer screen bench");
        SetExitKey(KEY_NULL);
    }
    ScratchDirectory data;
    fs::create_directories(data.path / "saves");
    auto app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
    app->ui.font = LoadFontEx(KORVALE_ASSETS_DIR "/fonts/Barlow-Regular.ttf", 48, nullptr, 0);
    app->ui.titleFont = LoadFontEx(KORVALE_ASSETS_DIR "/fonts/BarlowCondensed-SemiBold.ttf", 144, nullptr, 0);
    app->ui.skin = LoadTexture(KORVALE_ASSETS_DIR "/hud/survival-atlas.png");
    if (app->ui.font.texture.id == 0 || app->ui.titleFont.texture.id == 0 || app->ui.skin.id == 0) {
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
    UnloadTexture(app->ui.skin);
    UnloadFont(app->ui.font);
    UnloadFont(app->ui.titleFont);
    app->ui = Ui{};
}
BENCHMARK(multiplayerScreenFrame200PublicRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
}  // namespace korvale
