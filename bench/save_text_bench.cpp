#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "tests/support/part_limit_world.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::partLimitWorld;

// Runs for every snapshot the server sends and every checkpoint.
void saveTextWritePartLimit(benchmark::State& state)
{
    const World world = partLimitWorld();
    std::string message;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = writeWorldText(world, message);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(saveTextWritePartLimit)->Unit(benchmark::kMillisecond);

// A save and a load of the same World; goal: together under 50 ms.
void saveTextWriteReadPartLimit(benchmark::State& state)
{
    const World world = partLimitWorld();
    std::string message;
    World read;
    if (!readWorldText(writeWorldText(world, message), read, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        const std::string text = writeWorldText(world, message);
        benchmark::DoNotOptimize(readWorldText(text, read, message));
    }
    state.counters["parts"] = static_cast<double>(read.parts.size());
}
BENCHMARK(saveTextWriteReadPartLimit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
