/*
 * Times one full pass of building fixed models with a window open, and reports how many models and
 * vertices a pass makes. One function appends every model to a list; the benchmark empties that
 * list, has it filled under the clock, then stops the clock to count vertices and unload. The
 * window must be open before the first build and close only after the last unload, because the
 * models' GPU buffers belong to its context.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/log.h"
#include "gfx/model.h"
#include "gfx/window.h"
#include "render/models/furniture_small_part_models.h"
#include "render/models/hand_tool_models.h"
#include "render/models/landmark_models.h"
#include "render/models/part_kind_model.h"
#include "render/models/prop_models.h"
#include "render/models/scenery_models.h"
#include "render/models/site_models.h"
#include "sim/construction/part_kind.h"
#include "world/points_of_interest.h"

// The fixed models the renderer's set-up builds and uploads before the first
// frame: the 99 part-kind slots, the two bearing halves, the props, the scenery,
// the tools, the landmarks and sites, and the small furniture and steering
// pieces. It opens a hidden window of its own (under xvfb-run, the software
// rasterizer), so the uploads are real; the goal is under a second in all.

namespace korvale {
namespace {

// Appends to the caller's list without clearing it, and hands over every model: the caller must
// unload each one. The order of the calls doesn't matter to the benchmark, which only counts and
// sums.
void collectSetUpModels(std::vector<Model>& models)
{
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(partKindCount); ++kind) {
        models.push_back(buildPartKindModel(kind, 0));
    }
    models.push_back(buildPartKindModel(kindValue(PartKind::Bearing), 1));
    models.push_back(buildPartKindModel(kindValue(PartKind::Bearing), 2));
    // The bound is inclusive, so 0 to 8 gives nine props.
    for (uint32_t prop = 0; prop <= 8; ++prop) {
        models.push_back(buildPropModel(prop));
    }
    models.push_back(buildFirePitModel(0));
    models.push_back(buildFirePitModel(1));
    models.push_back(buildDeadTreeModel(1, 0));
    models.push_back(buildDeadTreeModel(0, 0));
    models.push_back(buildDeadTreeModel(1, 1));
    models.push_back(buildHammerModel());
    models.push_back(buildScrapAxeModel());
    models.push_back(buildHandSawModel());
    models.push_back(buildAssemblyToolModel());
    for (const int variant : {0, 1}) {
        models.push_back(buildDinerModel(variant));
        models.push_back(buildJunkyardShedModel(variant));
    }
    for (int kind = 0; kind <= kindValue(SiteKind::Junkyard); ++kind) {
        models.push_back(buildLandmarkProxyModel(kind));
    }
    // Both ends are included, and each kind adds two models, one per second argument. The loop
    // relies on the enum values between the two names being contiguous.
    for (int kind = kindValue(SiteKind::Well); kind <= kindValue(SiteKind::LongCounterBuilding); ++kind) {
        models.push_back(buildSiteModel(kind, 0));
        models.push_back(buildSiteModel(kind, 1));
    }
    models.push_back(buildCampShelterModel());
    models.push_back(buildCampShelterModel());
    models.push_back(buildDiningChairModel(1));
    models.push_back(buildSteeringAssemblyModel(1, true));
    models.push_back(buildSteeringAssemblyModel(1, false));
    models.push_back(buildSteeringAssemblyModel(2, false));
    for (int type = 0; type <= 2; ++type) {
        models.push_back(buildSteeringColumnModel(type));
    }
    for (const int side : {-1, 1}) {
        models.push_back(buildPivotKnuckleModel(side));
        models.push_back(buildSmallPivotKnuckleModel(side));
    }
}

void setUpModelsUploaded(benchmark::State& state)
{
    // Checked before any window call; after SkipWithError the function has to return by itself.
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    SetTraceLogLevel(LOG_WARNING);
    // The flag only affects a window created later, so it comes before InitWindow.
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "set-up models bench");
    if (!IsWindowReady()) {
        state.SkipWithError("no window");
        return;
    }
    std::vector<Model> models;
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Drops only the handles, which the previous pass has already unloaded.
        models.clear();
        collectSetUpModels(models);
        state.PauseTiming();
        // Reset on each pass, so the counter holds one pass's vertices and not a sum over the
        // iterations.
        vertices = 0;
        for (Model& model : models) {
            for (int m = 0; m < model.meshCount; ++m) {
                vertices += static_cast<std::size_t>(model.meshes[m].vertexCount);
            }
            UnloadModel(model);
        }
        state.ResumeTiming();
    }
    // The list still has its entries after the unload, so its size is the last pass's model count.
    state.counters["models"] = static_cast<double>(models.size());
    state.counters["vertices"] = static_cast<double>(vertices);
    CloseWindow();
}
// Each repetition calls the function afresh, with its own window opened and closed outside the
// timed loop; only aggregates such as the median are printed.
BENCHMARK(setUpModelsUploaded)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
