#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "gfx/log.h"
#include "gfx/window.h"
#include "render/models/part_kind_model.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "world/world.h"

// The scene mesh uploads over 500 free-standing planks in 100 stacks of five, every
// upper plank cut where it lies on the one below, as a frame meets them after the
// part draw items are built (untimed). plankUploadsUnchanged: nothing moved (goal:
// median under 0.3 ms). plankUploadsOneMoved: one plank in the middle of a stack
// moved by 0.5 mm and back on alternate frames, so it and the plank above are cut
// again (goal: median under 20 ms). Run under xvfb-run (the software rasterizer).

namespace korvale {
namespace {

World plankStacks()
{
    World world;
    world.jeepPresent = false;
    world.campEnabled = false;
    Part plank;
    plank.kind = 0;
    const double height = partSize(plank).y;
    int32_t id = 1;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            for (int level = 0; level < 5; ++level) {
                plank.id = id++;
                plank.position = {column * 3.0 - 15.0, 0.5 + level * height, row * 3.0 - 15.0};
                world.parts.push_back(plank);
            }
        }
    }
    world.nextPartId = id;
    return world;
}

template <typename Frame>
void runUploads(benchmark::State& state, Frame frame)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    SetTraceLogLevel(LOG_ERROR);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "scene uploads bench");
    if (!IsWindowReady()) {
        state.SkipWithError("no window");
        return;
    }
    {
        Renderer renderer;
        Renderer::Impl& r = *renderer.impl;
        r.partKindModels[0].model = buildPartKindModel(0, 0);
        World world = plankStacks();
        r.cameraPosition = {0.0f, 2.0f, 0.0f};
        r.buildPartDrawItems(world);
        r.uploadSceneMeshes(world);
        int64_t step = 0;
        for (auto _ : state) {
            state.PauseTiming();
            frame(world, step++);
            r.buildPartDrawItems(world);
            state.ResumeTiming();
            r.uploadSceneMeshes(world);
            benchmark::DoNotOptimize(r.resolvedCount);
        }
        state.counters["resolved"] = r.resolvedCount;
        for (auto& [id, slot] : r.resolvedStock) {
            r.releaseSlot(slot);
        }
        r.resolvedStock.clear();
        r.releaseSlot(r.partKindModels[0]);
    }
    CloseWindow();
}

void plankUploadsUnchanged(benchmark::State& state)
{
    runUploads(state, [](World&, int64_t) {});
}

void plankUploadsOneMoved(benchmark::State& state)
{
    // Plank 3 of the stack in the grid's middle (stack 55).
    runUploads(state, [](World& world, int64_t step) {
        Part& plank = world.parts[55 * 5 + 2];
        plank.position.x += (step % 2 == 0) ? 0.0005 : -0.0005;
    });
}

BENCHMARK(plankUploadsUnchanged)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(plankUploadsOneMoved)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
