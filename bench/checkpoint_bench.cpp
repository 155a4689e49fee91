/*
 * Times GameServer::saveCheckpoint on a server whose roster is filled directly in its state,
 * without any client joining. The benchmark creates the server on a fresh temporary directory,
 * fills it once and then saves over and over, so only the saves are timed. Afterwards it reports
 * the size of the checkpoint file and deletes the directory.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale::net {
namespace {


// A running camp's state: the new camp world of seed 1977 and 100 characters, each with
// a few stacks in the pack, spread around the camp.
void fillServer(GameServer::Impl& s)
{
    s.world.seed = 1977;
    s.world.setUpNewWorld(true);
    s.world.placeWeaponsCrate();
    for (int32_t id = 1; id <= 100; ++id) {
        PlayerState r;
        r.characterId = id;
        r.name = "Walker " + std::to_string(id);
        // The first digit is id / 16 and the other 63 are id % 16, which keeps tokens distinct up
        // to id 255: id 35 gives a 2 followed by 63 threes.
        r.identityToken = std::string(64, "0123456789abcdef"[id % 16]);
        r.identityToken[0] = "0123456789abcdef"[id / 16];
        r.captureFrom(s.world);
        r.position.x += 0.5 * id;
        ItemRecord planks;
        planks.kind = kindValue(ItemKind::WeatheredPlank);
        planks.count = 1 + id % 8;
        ItemRecord food;
        food.kind = kindValue(ItemKind::CannedFood);
        food.count = 1 + id % 5;
        r.pack.addItems(planks);
        r.pack.addItems(food);
        s.roster.emplace(id, r);
    }
    // Ids 1 to 100 are taken above, so the counter must start past them.
    s.nextCharacterId = 101;
}

void saveCheckpointCampHundredCharacters(benchmark::State& state)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/korvale-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::filesystem::path dir = made;
    ServerConfig config;
    config.worldDirectory = dir / "world";
    GameServer server = GameServer::create(config);
    fillServer(server.state());
    std::string message;
    for (auto _ : state) {
        const bool saved = server.saveCheckpoint(message);
        if (!saved) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(saved);
    }
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(config.worldDirectory / "checkpoint.kvs"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(saveCheckpointCampHundredCharacters)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale::net
