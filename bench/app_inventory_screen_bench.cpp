// One frame of the inventory screen at 1920 x 1080 on whatever GL the machine has: a
// full pack, a 24 x 24 storage full of stacks, every held slot in use, a selection
// whose ghost is tried under the pointer over the storage and the hover card, with
// the item thumbnails drawn by the loaded renderer. The aim is under 16 ms.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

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
    const int32_t kinds[] = {
        kindValue(ItemKind::WeatheredPlank), kindValue(ItemKind::WaterBottle), kindValue(ItemKind::CannedFood),
        kindValue(ItemKind::Jerky),          kindValue(ItemKind::DryWood),     kindValue(ItemKind::Stone),
        kindValue(ItemKind::BuckshotShells), kindValue(ItemKind::Wrench),      kindValue(ItemKind::DomeLight)};
    bool placed = true;
    while (placed) {
        placed = false;
        for (const int32_t kind : kinds) {
            if (grid.addItems(stack(kind, kind == kindValue(ItemKind::Wrench) ? 1 : 3))) {
                placed = true;
            }
        }
    }
}

void inventoryScreenFrameFullPackAndStorage(benchmark::State& state)
{
    openBenchWindow(1920, 1080, "inventory screen bench");
    if (GetScreenWidth() != 1920 || GetScreenHeight() != 1080) {
        state.SkipWithError("the window is not 1920 x 1080");
        return;
    }
    ScratchDirectory data;
    std::unique_ptr<App> app = scratchApp(data);
    if (!loadUiAssets(app->ui)) {
        state.SkipWithError("the build's assets are missing");
        return;
    }
    app->renderer.load(korvale::test::assetsDir());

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
        w.hotbar[static_cast<std::size_t>(slot)] = stack(kindValue(ItemKind::WaterBottle), 2 + slot);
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
    unloadUiAssets(app->ui);
}
BENCHMARK(inventoryScreenFrameFullPackAndStorage)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
}  // namespace korvale
