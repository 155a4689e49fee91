#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/perforated_patch.h"
#include "render/models/sheet_metal_model.h"

namespace korvale {
namespace {

Finish rusted(double width)
{
    Finish finish;
    finish.weatherSeed = 0x5eed;
    finish.wearB = 0.85f;
    finish.cropSize = {width, 1.0};
    return finish;
}

// The renderer's plain catalogue sheet: a corrugated metre without holes.
void sheetMetalPlainCorrugated(benchmark::State& state)
{
    for (auto _ : state) {
        MeshBuilder sheet = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, Finish{}, {1, 0.125, 1});
        benchmark::DoNotOptimize(sheet.vertices.data());
    }
}
BENCHMARK(sheetMetalPlainCorrugated)->Unit(benchmark::kMicrosecond);

// A rusted corrugated sheet with two holes, by width in metres (3 m is a full
// roofing sheet, 16 m the widest uncut sheet at 2048 columns).
void sheetMetalRustedCorrugated(benchmark::State& state)
{
    const double width = double(state.range(0));
    std::size_t vertices = 0;
    for (auto _ : state) {
        MeshBuilder sheet = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, rusted(1.0), {width, 0.125, 2});
        vertices = sheet.vertices.size();
        benchmark::DoNotOptimize(sheet.vertices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(sheetMetalRustedCorrugated)->Arg(1)->Arg(3)->Arg(16)->Unit(benchmark::kMillisecond);

// An offcut: the same rusted sheet cut to a window, so every triangle is clipped.
void sheetMetalRustedOffcut(benchmark::State& state)
{
    Finish finish = rusted(0.5);
    finish.cropOrigin = {0.25, 0.1};
    finish.cropSize = {0.5, 0.7};
    for (auto _ : state) {
        MeshBuilder sheet = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, finish, {1.5, 0.125, 1.4});
        benchmark::DoNotOptimize(sheet.vertices.data());
    }
}
BENCHMARK(sheetMetalRustedOffcut)->Unit(benchmark::kMillisecond);

// A large perforated patch: a flat panel sampled 64 x 64 with four holes.
void perforatedPatchLarge(benchmark::State& state)
{
    const std::vector<CorrosionHole> holes = {{0.2f, 0.3f, 0.06f, 0.08f, 1.0f},
                                              {0.7f, 0.25f, 0.1f, 0.07f, 2.5f},
                                              {0.45f, 0.7f, 0.05f, 0.05f, 4.0f},
                                              {0.85f, 0.85f, 0.08f, 0.12f, 5.5f}};
    auto vertex = [&holes](Vector2 p, int face) {
        MeshVertex v;
        v.position = {p.x * 2.0f, face == 0 ? 0.0f : -0.002f, p.y * 1.2f};
        v.normal = {0, face == 0 ? 1.0f : -1.0f, 0};
        v.uv = p;
        v.materialKind = 20;
        v.color = face == 0 ? packColor(139, 147, 139) : packColor(94, 101, 95);
        v.extra = rustValue(holes, p.x, p.y);
        return v;
    };
    std::size_t vertices = 0;
    for (auto _ : state) {
        MeshBuilder builder;
        samplePerforatedSurface(PatchSurface{holes, vertex, builder}, 64, 64);
        vertices = builder.vertices.size();
        benchmark::DoNotOptimize(builder.vertices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(perforatedPatchLarge)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
