#include <benchmark/benchmark.h>

#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/hinge_animation.h"
#include "world/world.h"

namespace korvale {
namespace {

const std::vector<MovableOccupant> fromWorld;
constexpr float substep = 0.016f;

constexpr int32_t car = 1;
constexpr int32_t door = 1;

// A car whose right door (part 1) sits among planks up to the part limit, the player
// standing just behind the door, clear of its swing.
World fullCarWorld()
{
    World world;
    Assembly build;
    build.id = car;
    build.position = {20.0, world.groundHeight(20.0, 20.0), 20.0};
    world.assemblies.push_back(build);
    world.nextAssemblyId = car + 1;
    Part doorPart;
    doorPart.id = door;
    doorPart.kind = kindValue(PartKind::RoadsterDoor);
    doorPart.assemblyId = car;
    doorPart.position = {0.8, 0.6, 0.0};
    world.parts.push_back(doorPart);
    world.nextPartId = door + 1;
    for (int32_t i = 0; world.parts.size() < maxParts; ++i) {
        Part plank;
        plank.id = world.nextPartId++;
        plank.assemblyId = car;
        plank.position = {static_cast<double>(i % 32) * 0.3 - 5.0, 0.2, static_cast<double>(i / 32) * 0.3 + 3.0};
        world.parts.push_back(plank);
    }
    world.playerPosition = world.assemblies[0].position + Vec3{1.2, 0.0, 0.9};
    return world;
}

void plainPassOverParts(benchmark::State& state)
{
    const World world = fullCarWorld();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Part& part : world.parts) {
            sum += part.openAnimation;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(plainPassOverParts);

void stepMovablePartsIdle(benchmark::State& state)
{
    World world = fullCarWorld();
    for (auto _ : state) {
        world.stepMovableParts(fromWorld, substep);
        benchmark::DoNotOptimize(world.parts.data());
    }
}
BENCHMARK(stepMovablePartsIdle);

// One substep per call; the door is sent back the other way whenever it comes to rest.
void stepMovablePartsOneDoorSwinging(benchmark::State& state)
{
    World world = fullCarWorld();
    world.toggleOpenablePart(door);
    for (auto _ : state) {
        world.stepMovableParts(fromWorld, substep);
        if (world.parts[0].openAnimation < 0.0f) {
            world.toggleOpenablePart(door);
        }
        benchmark::DoNotOptimize(world.parts.data());
    }
}
BENCHMARK(stepMovablePartsOneDoorSwinging)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
