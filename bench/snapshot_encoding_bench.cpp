#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "bench/new_world_server.h"
#include "net/server/player_state.h"
#include "net/server/snapshot_encoding.h"
#include "net/protocol/wire_messages.h"
#include "sim/characters/player_input.h"
#include "world/world.h"

namespace korvale::net {
namespace {

constexpr float snapshotStep = 0.05f;  // seconds between snapshots
constexpr int snapshotsPerSecond = 20;
constexpr double frameOverhead = 5.0 + 16.0;  // frame header and snapshot envelope, bytes

// The camp of seed 1977 exactly as a new world makes it (its vehicle stock, crates,
// furniture and the loose items laid out in it, come to rest), with the receiver and a
// second character standing in it, both joined.
struct Camp {
    World world;
    Roster roster;
    std::set<int32_t> joined{1, 2};
};

Camp camp()
{
    NewWorldServer scene(true);
    scene.joinAtCamp(2);
    scene.settle();
    Camp c;
    c.world = scene.world();
    c.roster = scene.server.state().roster;
    return c;
}

// One snapshot body for character 1, as the server builds it.
std::string encode(const Camp& c)
{
    const PlayerState& receiver = c.roster.at(1);
    World view = c.world;
    receiver.applyTo(view);
    removeDistantLooseItems(view, receiver.position);
    std::string body;
    std::string message;
    writeSnapshotBody(view, receiver, c.roster, c.joined, 0, 0, body, message);
    return body;
}

// An idle camp between two snapshots: the clock, the vitals and whatever settles.
void idle(Camp& c)
{
    PlayerState& receiver = c.roster.at(1);
    receiver.applyTo(c.world);
    c.world.stepPlayerSimple(PlayerInput{}, snapshotStep);
    c.world.advanceTime(snapshotStep);
    receiver.captureFrom(c.world);
}

void snapshotFullCamp(benchmark::State& state)
{
    const Camp c = camp();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = encode(c);
        const SnapshotForm form = chooseSnapshotForm(0, 0.0f, {}, body);
        bytes = form.data.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(snapshotFullCamp)->Unit(benchmark::kMillisecond);

// Encoding and delta of one snapshot against the previous one of an idle camp; the
// counters give the delta's size and the client's share of a second of snapshots
// (20 deltas and one metrics frame, with frame headers).
void snapshotDeltaIdleCamp(benchmark::State& state)
{
    Camp c = camp();
    for (int settle = 0; settle < 40; ++settle) {
        idle(c);
    }
    std::vector<std::string> bodies;
    for (int i = 0; i <= snapshotsPerSecond; ++i) {
        bodies.push_back(encode(c));
        idle(c);
    }
    double secondBytes = 5.0 + static_cast<double>(writeMetrics(ServerMetrics{}).size());
    for (int i = 1; i <= snapshotsPerSecond; ++i) {
        const SnapshotForm form = chooseSnapshotForm(static_cast<uint64_t>(i), 0.1f, bodies[i - 1], bodies[i]);
        secondBytes += static_cast<double>(form.data.size()) + frameOverhead;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = encode(c);
        const SnapshotForm form = chooseSnapshotForm(1, 0.1f, bodies.back(), body);
        bytes = form.data.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["clientBytesPerSecond"] = secondBytes;
}
BENCHMARK(snapshotDeltaIdleCamp)->Unit(benchmark::kMillisecond);

// One server round of snapshots at an idle camp: eight characters standing in it, each
// sent its body as a delta against its previous one, the camp stepped between rounds.
// The bodies share most of their save text, and the camp at rest changes little.
void snapshotRoundEightIdleCamp(benchmark::State& state)
{
    constexpr int32_t receivers = 8;
    Camp c = camp();
    for (int32_t id = 3; id <= receivers; ++id) {
        PlayerState r = c.roster.at(1);
        r.characterId = id;
        r.name = "Camper " + std::to_string(id);
        r.position.x += 0.75 * (id - 1);
        c.roster.emplace(id, r);
        c.joined.insert(id);
    }
    for (int settle = 0; settle < 40; ++settle) {
        idle(c);
    }
    std::vector<std::string> previous(receivers + 1);
    std::size_t bytes = 0;
    uint64_t sequence = 0;
    for (auto _ : state) {
        idle(c);
        ++sequence;
        bytes = 0;
        for (int32_t id = 1; id <= receivers; ++id) {
            const PlayerState& receiver = c.roster.at(id);
            receiver.applyTo(c.world);
            std::string body;
            std::string message;
            writeSnapshotBody(c.world, receiver, c.roster, c.joined, 0, 0, body, message);
            const SnapshotForm form = chooseSnapshotForm(sequence, 0.1f, previous[id], body);
            bytes += form.data.size();
            previous[id] = std::move(body);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(snapshotRoundEightIdleCamp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale::net
