#include <benchmark/benchmark.h>

#include "sim/characters/player_input.h"
#include "world/world.h"
#include "world/world_step.h"

namespace korvale {
namespace {

constexpr float oneSubstep = 1.0f / 60.0f;

// A new seed-1977 world with its camp built; the player walks forward 8 m from the
// camp point, at noon so that the heat update takes its sunlit path.
struct CampWalk {
    World world;
    Vec3 feet;
};

CampWalk campWalk()
{
    CampWalk walk;
    walk.world.setUpNewWorld(true);
    walk.world.timeOfDay = 12.0f;
    const Vec3 camp = walk.world.campPosition;
    walk.feet = {camp.x, static_cast<double>(walk.world.groundHeight(camp.x, camp.z + 8.0)), camp.z + 8.0};
    return walk;
}

PlayerInput walkingForward()
{
    PlayerInput input;
    input.forward = 1.0f;
    return input;
}

// The player's own fields are put back each time so every iteration does the same work.
void resetWalker(World& world, const Vec3& feet)
{
    world.playerPosition = feet;
    world.verticalSpeed = 0.0f;
    world.platformOwner = -1;
    world.heatStress = 50.0f;
    world.hunger = 100.0f;
    world.thirst = 100.0f;
}

// The server's per-player step of a 1/60 s tick; compare with stepWalkingAtCamp (the
// aim is at most 2 times its time).
void stepPlayerAtCamp(benchmark::State& state)
{
    CampWalk walk = campWalk();
    const PlayerInput input = walkingForward();
    for (auto _ : state) {
        resetWalker(walk.world, walk.feet);
        walk.world.stepPlayerSimple(input, oneSubstep);
        benchmark::DoNotOptimize(walk.world.playerPosition);
    }
}
BENCHMARK(stepPlayerAtCamp);

// The whole offline step of a 60 Hz frame at the new camp with its vehicle stock
// (vehicles, the player, the clock, creatures and pickups); the aim is under 4 ms, a
// quarter of the frame. Two
// seconds of walking first let the creatures and pickups near the camp appear and the
// caches fill; then each iteration walks the player from the same spot again.
void stepSinglePlayerAtCamp(benchmark::State& state)
{
    CampWalk walk = campWalk();
    walk.world.addInitialStock();
    const PlayerInput input = walkingForward();
    resetWalker(walk.world, walk.feet);
    for (int i = 0; i < 120; ++i) {
        walk.world.stepSinglePlayer(input, true, oneSubstep);
    }
    for (auto _ : state) {
        resetWalker(walk.world, walk.feet);
        walk.world.stepSinglePlayer(input, true, oneSubstep);
        benchmark::DoNotOptimize(walk.world.playerPosition);
    }
}
BENCHMARK(stepSinglePlayerAtCamp)->Unit(benchmark::kMillisecond);

void stepWalkingAtCamp(benchmark::State& state)
{
    CampWalk walk = campWalk();
    const PlayerInput input = walkingForward();
    for (auto _ : state) {
        resetWalker(walk.world, walk.feet);
        walk.world.stepWalking(input, oneSubstep);
        benchmark::DoNotOptimize(walk.world.playerPosition);
    }
}
BENCHMARK(stepWalkingAtCamp);

}  // namespace
}  // namespace korvale
