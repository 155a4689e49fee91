#include <benchmark/benchmark.h>

#include "bench/busy_site.h"
#include "sim/characters/player_input.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float oneSubstep = 1.0f / 60.0f;

PlayerInput walkingForward()
{
    PlayerInput input;
    input.forward = 1.0f;
    return input;
}

// One walking substep from the same feet each time: the player's own fields are put
// back, so every iteration gathers, pushes out, sweeps and links alike.
void runSubsteps(benchmark::State& state, World& world, const Vec3& feet)
{
    world.playerPosition = feet;
    const PlayerInput input = walkingForward();
    for (auto _ : state) {
        world.playerPosition = feet;
        world.verticalSpeed = 0.0f;
        world.platformOwner = -1;
        world.stepWalking(input, oneSubstep);
        benchmark::DoNotOptimize(world.playerPosition);
    }
}

// Among the shop's walls, floor, shelves, the fitted jeep and a plank; compare with
// bodySweepBusySite (the aim is at most 6 times its time).
void stepWalkingBusySite(benchmark::State& state)
{
    BusySite busy = busySite();
    runSubsteps(state, busy.world, busy.feet);
}
BENCHMARK(stepWalkingBusySite);

// Open desert with nothing to collide with within 8 m.
void stepWalkingOpenGround(benchmark::State& state)
{
    World world;
    const Vec3 feet{20.0, static_cast<double>(world.groundHeight(20.0, 20.0)), 20.0};
    runSubsteps(state, world, feet);
}
BENCHMARK(stepWalkingOpenGround);

}  // namespace
}  // namespace korvale
