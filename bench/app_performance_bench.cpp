// The performance overlay and the recording measure the game while it runs, so they must
// cost little themselves. The overlay's first page in a hidden 1920 x 1080 window with
// the UI fonts, full rings and a stocked World: the whole presented frame, and the
// overlay's own submit work alone; goal: median < 1 ms. One CSV row of the recording,
// written and flushed; goal: median < 0.2 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"

namespace {

namespace fs = std::filesystem;

fs::path benchRoot(const char* name)
{
    const fs::path root = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::create_directories(root / "saves");
    return root;
}

// Full rings and a World with some of everything the overlay counts.
void stock(korvale::App& app)
{
    for (int frame = 0; frame < 300; ++frame) {
        app.performance.beginFrame(16.0 + frame % 7);
        app.performance.addScopeTime(korvale::PerformanceScope::Update, 3.0 + frame % 3);
        app.performance.commitFrame();
        app.performance.decodeRing.push(0.4 + 0.01 * (frame % 11));
    }
    app.sampleProcessStats();
    app.world.parts.resize(400);
    app.world.looseItems.resize(60);
}

void performanceOverlayPageZero(benchmark::State& state, bool wholeFrame)
{
    const fs::path root = benchRoot("korvale-performance-bench-");
    korvale::openBenchWindow(1920, 1080, "performance bench");
    {
        korvale::App app(root / "saves", root.string() + "/");
        korvale::loadUiAssets(app.ui);
        stock(app);
        app.performanceOverlayVisible = true;
        app.performancePage = 0;
        for (auto _ : state) {
            if (!wholeFrame) {
                state.PauseTiming();
            }
            app.ui.beginFrame();
            if (!wholeFrame) {
                state.ResumeTiming();
            }
            app.drawPerformanceOverlay();
            if (!wholeFrame) {
                state.PauseTiming();
            }
            EndDrawing();
            if (!wholeFrame) {
                state.ResumeTiming();
            }
            benchmark::DoNotOptimize(app.performancePage);
        }
        korvale::unloadUiAssets(app.ui);
    }
    CloseWindow();
    fs::remove_all(root);
}

void performanceOverlayFrame(benchmark::State& state)
{
    performanceOverlayPageZero(state, true);
}
BENCHMARK(performanceOverlayFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void performanceOverlaySubmit(benchmark::State& state)
{
    performanceOverlayPageZero(state, false);
}
BENCHMARK(performanceOverlaySubmit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void performanceRecordingRow(benchmark::State& state)
{
    const fs::path root = benchRoot("korvale-recording-bench-");
    {
        korvale::App app(root / "saves", root.string() + "/");
        stock(app);
        app.togglePerformanceRecording();
        if (!app.performanceRecording.is_open()) {
            state.SkipWithError(app.notice.c_str());
        }
        for (auto _ : state) {
            // A second has passed since the last row.
            app.lastRecordingRowTime -= 1'000'000'000;
            app.updatePerformanceRecording();
        }
        if (!app.performanceRecording.is_open()) {
            state.SkipWithError(app.notice.c_str());
        }
        app.togglePerformanceRecording();
    }
    fs::remove_all(root);
}
BENCHMARK(performanceRecordingRow)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
