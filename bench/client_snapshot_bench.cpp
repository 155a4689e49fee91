#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "net/client/snapshot_intake.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "world/world.h"

namespace korvale::net {
namespace {

// The body a lone player of a new camp world receives.
std::string campBody()
{
    World world;
    world.setUpNewWorld(true);
    std::string message;
    WireWriter w;
    w.quoted(serializeWorld(world, message)).unsignedInteger(0);
    return "0 0 0 -1 0 0 0 0\n" + w.text + "\ncombat_effects 1 1 0\nvehicle_crashes 1 1 0";
}

// What a client spends per kept snapshot: reading the body and decoding its World.
void clientSnapshotIntakeCamp(benchmark::State& state)
{
    const std::string body = campBody();
    for (auto _ : state) {
        PendingSnapshot pending;
        std::string reason;
        Snapshot snapshot;
        const bool ok = readSnapshotBody(body, pending, reason) && finishSnapshot(std::move(pending), snapshot, reason);
        if (!ok) {
            state.SkipWithError(reason.c_str());
            break;
        }
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(clientSnapshotIntakeCamp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale::net
