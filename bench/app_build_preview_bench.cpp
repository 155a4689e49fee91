// One frame's build preview with a wheel held in build mode beside three factory
// builds (a compact bus, the reference bus and a utility trailer) and the jeep, all
// with free wheel slots near the aim: the target pick, the slot search over every
// build in reach with its line-of-sight picks, the face snap and the fit. The
// renderer is loaded so that the picks meet the drawn models. The aim is under 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"
#include "sim/construction/part_geometry.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "tests/support/build_paths.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

// Takes every part of the kind off the build, leaving its slots free.
void freeSlotsOfKind(World& world, int32_t build, int32_t kind)
{
    std::erase_if(world.parts, [&](const Part& p) { return p.assemblyId == build && p.kind == kind; });
}

void buildPreviewWheelNearThreeBuilds(benchmark::State& state)
{
    openBenchWindow(1440, 900, "build preview bench");
    ScratchDirectory data;
    std::unique_ptr<App> app = scratchApp(data);
    app->renderer.load(korvale::test::assetsDir());
    if (!app->renderer.loaded()) {
        state.SkipWithError("the renderer did not load");
        return;
    }
    World& world = app->world;
    auto ground = [&](double x, double z) { return Vec3{x, world.groundHeight(x, z), z}; };
    world.playerPosition = ground(world.jeepPosition.x + 2.5, world.jeepPosition.z + 4.0);
    const Vec3 player = world.playerPosition;
    const int32_t compact = world.spawnCompactBus(0.0f, 100.0f, ground(player.x - 6.0, player.z - 8.0));
    const int32_t reference = world.spawnReferenceBus(0.3f, 100.0f, ground(player.x + 7.0, player.z - 9.0));
    const int32_t trailer = world.spawnUtilityTrailer(0.0f, 100.0f, ground(player.x, player.z - 6.0));
    for (const int32_t build : {compact, reference, trailer}) {
        freeSlotsOfKind(world, build, 12);
        freeSlotsOfKind(world, build, 94);
    }
    world.jeepComponentMask &= ~1u;
    // The held wheel measures exactly like the jeep's free wheel slot.
    Part probe;
    probe.onJeep = true;
    Vec3 size;
    for (const FittingSlot& slot : world.factoryFittingSlots(probe)) {
        if (slot.componentSlot == 0) {
            size = partSize(slot.part);
        }
    }
    world.hotbar[4] = ItemRecord{};
    world.hotbar[4].kind = 6;
    world.hotbar[4].count = 1;
    world.hotbar[4].sizeX = static_cast<float>(size.z);
    world.hotbar[4].sizeY = static_cast<float>(size.x);
    world.hotbar[4].sizeZ = static_cast<float>(size.y);
    app->selectedHotbarSlot = 4;
    app->buildMode = true;
    const ViewRay ray = app->viewRay();
    const Vec3 look = world.jeepPointToWorld(jeepComponentOffset(0)) - ray.origin;
    world.playerYaw = static_cast<float>(std::atan2(-look.x, -look.z));
    world.playerPitch = static_cast<float>(std::asin(look.y / length(look)));

    for (auto _ : state) {
        app->updateBuildPreview();
        benchmark::DoNotOptimize(app->placement.valid);
    }
    state.counters["parts"] = static_cast<double>(world.parts.size());
    state.counters["active"] = app->placement.active ? 1.0 : 0.0;
    state.counters["slotSnapped"] = app->placement.slotSnapped ? 1.0 : 0.0;
}
BENCHMARK(buildPreviewWheelNearThreeBuilds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
