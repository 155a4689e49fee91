// One frame of the inventory screen at 1920 x 1080 on whatever GL the machine has: a
// full pack, a 24 x 24 storage full of stacks, every held slot in use, a selection
// whose ghost is tried under the pointer over the storage and the hover card, with
// the item thumbnails drawn by the loaded renderer. The aim is under 16 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "world/world.h"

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

ItemRecord stack(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

// Fills the grid with stacks of the kinds in turn until none fits any more.
void fill(InventoryGrid& grid)
{
    const int32_t kinds[] = {1, 51, 52, 72, 14, 44, 77, 4, 28};
    bool placed = true;
    while (placed) {
        placed = false;
        for (const int32_t kind : kinds) {
            if (grid.addItems(stack(kind, kind == 4 ? 1 : 3))) {
                placed = true;
            }
        }
    }
}

void inventoryScreenFrameFullPackAndStorage(benchmark::State& state)
{
    if (!IsWindowReady()) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(1920, 1080, "inventory screen bench");
        SetExitKey(KEY_NULL);
    }
    if (GetScreenWidth() != 1920 || GetScreenHeight() != 1080) {
        state.SkipWithError("the window is not 1920 x 1080");
        return;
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
    app->renderer.load(KORVALE_ASSETS_DIR);

    World& w = app->world;
    w.pack = InventoryGrid{};
    fill(w.pack);
    Storage storage;
    storage.id = 5;
    storage.minCorner = Vec3{1.0, 0.0, 8.0};
    storage.maxCorner = Vec3{4.0, 1.0, 11.0};  // 24 x 8 x 24 units: 576 cells
    storage.contents = gridShapeForCells(576);
    fill(storage.contents);
    w.storages.push_back(storage);
    w.nextStorageId = 6;
    for (int32_t slot = 0; slot < 4; ++slot) {
        w.hotbar[static_cast<std::size_t>(slot)] = stack(4 + slot % 2, 1);
    }
    for (int32_t slot = 4; slot < 7; ++slot) {
        w.hotbar[static_cast<std::size_t>(slot)] = stack(51, 2 + slot);
    }
    app->screen = App::Screen::Inventory;
    app->openStorageId = storage.id;
    app->selectInventoryStack(InventoryGridKind::Pack, w.pack.entries.front().id, false, true);
    app->ui.layOut(1920, 1080);
    const Vector2 pointer = app->ui.toScreen(1000.0f, 400.0f);
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_POSITION,
                                        {static_cast<int>(pointer.x), static_cast<int>(pointer.y), 0, 0}});
    state.counters["packStacks"] = static_cast<double>(w.pack.entries.size());
    state.counters["storageStacks"] = static_cast<double>(w.storages.front().contents.entries.size());

    for (auto _ : state) {
        app->ui.beginFrame();
        app->drawInventoryScreen();
        EndDrawing();
        benchmark::DoNotOptimize(app->hoverCard);
    }
    UnloadTexture(app->ui.skin);
    UnloadFont(app->ui.font);
    UnloadFont(app->ui.titleFont);
    app->ui = Ui{};
}
BENCHMARK(inventoryScreenFrameFullPackAndStorage)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
}  // namespace korvale
