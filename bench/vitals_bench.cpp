#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_pose.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int buildCount = 64;
constexpr int partsPerBuild = 32;

// A noon World of 2048 planks on 64 builds ringed 30 to 60 m around the player on open
// ground: no shelter, site room or part shades the player, so the shelter test runs
// every stage down to the last part's sun-ray test.
World crowdedYard()
{
    World world;
    world.timeOfDay = 12.0f;
    world.jeepPresent = false;
    const double ground = world.groundHeight(20.0, 20.0);
    world.playerPosition = {20.0, ground, 20.0};
    for (int b = 0; b < buildCount; ++b) {
        const double angle = 6.283185307179586 * b / buildCount;
        const double radius = 30.0 + 30.0 * (b % 2);
        Assembly build;
        build.id = world.nextAssemblyId++;
        build.position = {20.0 + radius * std::cos(angle), ground, 20.0 + radius * std::sin(angle)};
        build.yaw = static_cast<float>(angle);
        world.assemblies.push_back(build);
        for (int i = 0; i < partsPerBuild; ++i) {
            Part plank;
            plank.id = world.nextPartId++;
            plank.kind = kindValue(PartKind::WeatheredPlank);
            plank.assemblyId = build.id;
            plank.position = {0.0, 0.1 + 0.12 * (i / 8), -1.5 + 0.4 * (i % 8)};
            world.parts.push_back(plank);
        }
    }
    return world;
}

// What every survival substep pays when the player stands in the open; compare with
// computePartPosesCrowdedYard (the aim is at most 1.5 times its time).
void isPlayerShelteredCrowdedYard(benchmark::State& state)
{
    const World world = crowdedYard();
    if (world.isPlayerSheltered()) {
        state.SkipWithError("the player is sheltered: nothing falls through to the cover test");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.isPlayerSheltered());
    }
}
BENCHMARK(isPlayerShelteredCrowdedYard);

void computePartPosesCrowdedYard(benchmark::State& state)
{
    const World world = crowdedYard();
    for (auto _ : state) {
        std::vector<PartPose> poses = world.computePartPoses();
        benchmark::DoNotOptimize(poses.data());
    }
}
BENCHMARK(computePartPosesCrowdedYard);

}  // namespace
}  // namespace korvale
