// One frame while a build is held: the world step without the held build and the move
// that carries it after the aim, with a 40-part build at the starting camp, beside the
// plain single-player step of the same world with nothing held. Goal: the held frame's
// median under twice the plain step's.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "sim/characters/player_input.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/build_paths.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float frameTime = 1.0f / 60.0f;

// The starting camp of seed 1977 with a 40-plank raft (5 x 8, touching) 6 m beside the
// player, who looks at the ground 4 m ahead; the raft's first plank's id.
int32_t campWithRaft(World& world)
{
    world.seed = 1977;
    world.setUpNewWorld(true);
    world.addInitialStock();
    const Vec3 at = world.playerPosition + Vec3{6.0, 0.0, 0.0};
    Assembly raft;
    raft.id = world.nextAssemblyId++;
    raft.position = {at.x, world.groundHeight(at.x, at.z), at.z};
    world.assemblies.push_back(raft);
    const int32_t first = world.nextPartId;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 5; ++column) {
            Part plank;
            plank.id = world.nextPartId++;
            plank.kind = 0;
            plank.assemblyId = raft.id;
            plank.size = {0.375, 0.125, 2.0};
            plank.position = {column * 0.375, 0.0625 + row * 0.125, 0.0};
            world.parts.push_back(plank);
        }
    }
    notePartListChanged(world);
    world.playerPitch = -0.4f;
    return first;
}

std::filesystem::path benchRoot()
{
    return std::filesystem::temp_directory_path() / ("korvale-held-bench-" + std::to_string(::getpid()));
}

void heldAssemblyFrameCampRaft(benchmark::State& state)
{
    const std::filesystem::path root = benchRoot();
    std::filesystem::create_directories(root / "saves");
    if (!IsWindowReady()) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(1440, 900, "held assembly bench");
    }
    {
        App app(root / "saves", root.string() + "/");
        app.renderer.load(korvale::test::assetsDir());
        app.screen = App::Screen::Playing;
        app.worldOpen = true;
        const int32_t plank = campWithRaft(app.world);
        app.heldRestoreWorld = app.world;
        std::string message;
        app.heldAssembly = app.world.grabBuild(plank, message);
        if (app.heldAssembly == 0) {
            state.SkipWithError(message.c_str());
        }
        app.hold.partId = plank;
        app.hold.distance = 4.0f;
        state.counters["parts"] = static_cast<double>(app.world.parts.size());
        for (auto _ : state) {
            app.stepWorldExcludingHeldAssembly(PlayerInput{}, frameTime);
            app.updateAssemblyMove();
            app.world.updateCargoItems();
            benchmark::DoNotOptimize(app.placement.valid);
        }
        state.counters["valid"] = app.placement.valid ? 1.0 : 0.0;
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(heldAssemblyFrameCampRaft)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void plainStepCampRaft(benchmark::State& state)
{
    World world;
    campWithRaft(world);
    state.counters["parts"] = static_cast<double>(world.parts.size());
    for (auto _ : state) {
        world.stepSinglePlayer(PlayerInput{}, true, frameTime);
        benchmark::DoNotOptimize(world.playerPosition);
    }
}
BENCHMARK(plainStepCampRaft)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
