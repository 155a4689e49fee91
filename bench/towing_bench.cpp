#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/towing.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

// Sloping, uneven desert of seed 1977 with no road or structure near.
constexpr double roughX = 20.0;
constexpr double roughZ = 55.0;

// The jeep at the spot heading -z with three ready-made utility trailers hitched in a
// chain behind it, settled.
World chainOfThree()
{
    World world;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    world.jeepPosition = {roughX, world.groundHeight(roughX, roughZ), roughZ};
    Vec3 ball = world.jeepHitchBallPosition();
    int32_t parent = 0;
    int32_t parentBall = 0;
    for (int n = 0; n < 3; ++n) {
        const int32_t id = world.spawnUtilityTrailer(0.0f, 100.0f, {});
        int32_t coupler = 0;
        int32_t rearBall = 0;
        for (const Part& part : world.parts) {
            if (part.assemblyId == id && part.kind == kindValue(PartKind::TrailerCoupler)) {
                coupler = part.id;
            } else if (part.assemblyId == id && part.kind == kindValue(PartKind::BallHitch)) {
                rearBall = part.id;
            }
        }
        Assembly& build = *world.findAssembly(id);
        build.position = ball - world.hitchPointPosition(*world.findPart(coupler));
        build.hitched = true;
        build.towParentId = parent;
        build.couplerPartId = coupler;
        build.hitchBallPartId = parentBall;
        ball = world.hitchPointPosition(*world.findPart(rearBall));
        parent = id;
        parentBall = rearBall;
    }
    world.stepTowing(nullptr, 0.0f);
    return world;
}

// One server tick of towing with the jeep driving a 15 m/s curve across the slope;
// every iteration starts from the same chain and jeep pose. The aim is at most 2 % of
// the 16.7 ms tick (334 us).
void stepTowingChainOfThree(benchmark::State& state)
{
    World world = chainOfThree();
    const float tick = 1.0f / 60.0f;
    // Drive a second first so that the chain trails in a turn.
    for (int i = 0; i < 60; ++i) {
        world.jeepPosition = world.jeepPosition + rotateYawPitchRoll(world.jeepYaw, 0.0f, 0.0f, {0.0, 0.0, -0.25});
        world.jeepPosition.y = world.groundHeight(world.jeepPosition.x, world.jeepPosition.z);
        world.jeepYaw += 0.01f;
        world.stepTowing(nullptr, tick);
    }
    const std::vector<Assembly> start = world.assemblies;
    const Vec3 jeepStart = world.jeepPosition;
    const float yawStart = world.jeepYaw;
    Vec3 next = jeepStart + rotateYawPitchRoll(yawStart, 0.0f, 0.0f, {0.0, 0.0, -0.25});
    next.y = world.groundHeight(next.x, next.z);
    std::vector<TowingSpeedReport> reports;
    for (auto _ : state) {
        world.assemblies = start;
        world.jeepPosition = next;
        world.jeepYaw = yawStart + 0.01f;
        reports.clear();
        world.stepTowing(&reports, tick);
        benchmark::DoNotOptimize(world.assemblies.data());
    }
}
BENCHMARK(stepTowingChainOfThree)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
