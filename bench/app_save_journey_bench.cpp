// Saving the open journey runs on the main thread between two frames: the starting
// camp of a new experimental world, written as an autosave (the store keeps the three
// newest, so the directory stays the same size however long it runs).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/app.h"

namespace korvale {
namespace {

void saveJourneyCampAutosave(benchmark::State& state)
{
    char pattern[] = "/tmp/korvale-save-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::filesystem::path root = std::filesystem::path(made) / "saves";
    std::filesystem::create_directories(root);
    {
        App app(root, std::string(made) + "/");
        app.world.seed = 1977;
        app.world.setUpNewWorld(true);
        app.world.addInitialStock();
        app.journeyId = SaveStore{root}.createWorld("Bench camp");
        app.worldOpen = !app.journeyId.empty();
        if (!app.saveJourney(true)) {
            state.SkipWithError(app.notice.c_str());
        } else {
            state.counters["parts"] = static_cast<double>(app.world.parts.size());
            int64_t failed = 0;
            for (auto _ : state) {
                const bool saved = app.saveJourney(true);
                benchmark::DoNotOptimize(saved);
                failed += saved ? 0 : 1;
            }
            state.counters["failed"] = static_cast<double>(failed);
        }
    }
    std::filesystem::remove_all(made);
}
BENCHMARK(saveJourneyCampAutosave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
