// Rewrapping a full 65,536-byte log tail of long lines for the collapsed log panel with
// the UI font, as the main thread does whenever the followed log grows. Goal: median < 8 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "app/multiplayer/server_log_view.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"

namespace {

void serverLogRewrapCollapsed(benchmark::State& state)
{
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(640, 480, "log bench");
    const Font font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48, nullptr, 0);
    std::string log;
    for (int i = 0; log.size() < 65536; ++i) {
        log += "[tick " + std::to_string(i) + "] player connected from 127.0.0.1:2784" + std::to_string(i % 10) +
               " while the autosave wrote the region files of the dune sea and checked the storage" +
               std::string(200, static_cast<char>('a' + i % 26)) + "\n";
    }
    log.resize(65536);
    for (auto _ : state) {
        auto lines = korvale::wrapServerLog(log, 456.0f - 40.0f, [&](const std::string& t) {
            return MeasureTextEx(font, t.c_str(), 16.0f, 0.5f).x;
        });
        benchmark::DoNotOptimize(lines);
    }
    UnloadFont(font);
    CloseWindow();
}
BENCHMARK(serverLogRewrapCollapsed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
