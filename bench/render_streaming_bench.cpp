// Terrain streaming: the build on its thread for a generation-4 world (a coarse
// change with four new tiles and the rings, a fine change), and the main thread's
// step while a batch is held (one chunk upload; the last upload with the
// publication). Aims: a build under 50 ms, the main thread's step under 2 ms. The
// uploads reach the GPU only when a display is there (run under xvfb-run).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/stream_batch.h"

namespace korvale {
namespace {

World benchWorld()
{
    World world;
    world.seed = 1977;
    world.generation = 4;
    world.campEnabled = true;
    world.campPosition = Vec3{2738.7, -0.5, 710.5};
    return world;
}

bool openHiddenWindow()
{
    static const bool opened = [] {
        if (std::getenv("DISPLAY") != nullptr) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(320, 240, "streaming bench");
        }
        return IsWindowReady();
    }();
    return opened;
}

// The twelve tiles coarse region (7, 2) shares with region (8, 2).
std::vector<TileIndex> sharedTiles()
{
    std::vector<TileIndex> tiles;
    for (int32_t z = 0; z <= 3; ++z) {
        for (int32_t x = 6; x <= 8; ++x) {
            tiles.emplace_back(x, z);
        }
    }
    return tiles;
}

void buildStreamBatchCoarseChange(benchmark::State& state)
{
    const World world = benchWorld();
    const std::vector<TileIndex> present = sharedTiles();
    for (auto _ : state) {
        auto batch = buildStreamBatch(world, 8, 2, 21, 6, true, false, present);
        benchmark::DoNotOptimize(batch->chunks.data());
    }
}
BENCHMARK(buildStreamBatchCoarseChange)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)
    ->DisplayAggregatesOnly(true);

void buildStreamBatchFineChange(benchmark::State& state)
{
    const World world = benchWorld();
    for (auto _ : state) {
        auto batch = buildStreamBatch(world, 7, 2, 22, 6, false, true, {});
        benchmark::DoNotOptimize(batch->chunks.data());
    }
}
BENCHMARK(buildStreamBatchFineChange)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// A renderer streamed at coarse region (7, 2) and its camera there.
struct Streamed {
    World world = benchWorld();
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
    Renderer::Impl& r = *renderer->impl;
    double clock = 1.0;

    Streamed() { r.updateWorldStream(world, Vec3{384.0 * 7, 0.0, 384.0 * 2}, clock); }

    // Holds a batch for coarse region cx with every chunk but the last `left` uploaded.
    Vec3 holdBatch(int32_t cx, std::size_t left)
    {
        std::vector<TileIndex> present;
        const Model& tiles = r.streamModels[0].model;
        for (int i = 0; i < tiles.meshCount; ++i) {
            const Vec3 o = r.meshOrigin(tiles.meshes[i]);
            present.emplace_back(static_cast<int32_t>(o.x / 384.0), static_cast<int32_t>(o.z / 384.0));
        }
        r.heldBatch = buildStreamBatch(world, cx, 2, r.fineRegionX, r.fineRegionZ, true, false, present);
        StreamBatch& batch = *r.heldBatch;
        while (batch.uploadedCount + left < batch.chunks.size()) {
            UploadMesh(&batch.chunks[batch.uploadedCount].mesh, false);
            batch.chunks[batch.uploadedCount].uploaded = true;
            ++batch.uploadedCount;
        }
        return Vec3{384.0 * cx, 0.0, 384.0 * 2};
    }
};

void streamStepOneUpload(benchmark::State& state)
{
    openHiddenWindow();
    Streamed s;
    Vec3 camera{};
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.r.heldBatch || s.r.heldBatch->uploadedCount + 2 >= s.r.heldBatch->chunks.size()) {
            camera = s.holdBatch(s.r.coarseRegionX == 7 ? 8 : 7, 1000);
        }
        state.ResumeTiming();
        s.r.updateWorldStream(s.world, camera, s.clock);
    }
    state.counters["uploadMs"] = s.r.streamStats.lastUploadMs;
}
BENCHMARK(streamStepOneUpload)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)
    ->DisplayAggregatesOnly(true);

void streamStepPublication(benchmark::State& state)
{
    openHiddenWindow();
    Streamed s;
    for (auto _ : state) {
        state.PauseTiming();
        const Vec3 camera = s.holdBatch(s.r.coarseRegionX == 7 ? 8 : 7, 1);
        state.ResumeTiming();
        s.r.updateWorldStream(s.world, camera, s.clock);
        benchmark::DoNotOptimize(s.r.streamStats.completedBuilds);
    }
    state.counters["publicationMs"] = s.r.streamStats.lastPublicationMs;
}
BENCHMARK(streamStepPublication)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace
}  // namespace korvale
