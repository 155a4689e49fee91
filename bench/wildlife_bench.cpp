/*
 * Times the work done for one animal: the obstacle query, a single behaviour step, and the posing
 * of its skeleton and its mesh. The benchmarks share one scene, built before the timed loop so
 * that its cost stays out of the result. The query and the step need the scene's World, while the
 * two posing benchmarks keep just the coyote and set its speed and gait phase by hand.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "sim/creatures/creature_skeleton.h"
#include "sim/creatures/wildlife.h"
#include "sim/creatures/wildlife_population.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// A patrolling coyote on clear ground just south of the fuel station of seed 1977, among
// the station's props and the site's footprint.
struct StationCoyote {
    World world;
    WildlifeAnimal coyote;
};

StationCoyote stationCoyote()
{
    StationCoyote scene;
    Vec3 site;
    // The first fuel station listed wins; if none is listed, site keeps its default and the coyote
    // is placed relative to that.
    for (const PointOfInterest& poi : scene.world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (poi.kind == kindValue(SiteKind::FuelStation)) {
            site = {poi.x, poi.y, poi.z};
            break;
        }
    }
    WildlifeAnimal& coyote = scene.coyote;
    coyote.id = 1;
    coyote.kind = coyoteKind;
    coyote.state = 5;
    coyote.speed = 1.2f;
    coyote.stateTimer = 10.0f;
    coyote.position = {site.x + 5.0, 0.0, site.z - 19.0};
    // The ground height depends on x and z, so it is sampled once they are set.
    coyote.position.y = scene.world.groundHeight(coyote.position.x, coyote.position.z);
    coyote.homeX = coyote.position.x;
    coyote.homeZ = coyote.position.z;
    coyote.targetX = coyote.position.x + 30.0;
    coyote.targetZ = coyote.position.z;
    coyote.heading = -1.5707964f;
    return scene;
}

void wildlifeObstaclesNearFuelStation(benchmark::State& state)
{
    const StationCoyote scene = stationCoyote();
    for (auto _ : state) {
        benchmark::DoNotOptimize(wildlifeObstacles(scene.world, scene.coyote.position));
    }
}
BENCHMARK(wildlifeObstaclesNearFuelStation);

// One frame of a near animal: timers and movement, no decision slice due.
void stepAnimalBehaviourMovingCoyote(benchmark::State& state)
{
    StationCoyote scene = stationCoyote();
    const std::vector<WildlifeObserver> observers;
    for (auto _ : state) {
        // Stepping a fresh copy keeps one iteration's changes to position and timers out of the
        // next.
        WildlifeAnimal coyote = scene.coyote;
        scene.world.stepAnimalBehaviour(coyote, observers, nullptr, 1.0f / 60.0f, 0.0f);
        benchmark::DoNotOptimize(coyote);
    }
}
BENCHMARK(stepAnimalBehaviourMovingCoyote);

void creatureSkeletonTrottingCoyote(benchmark::State& state)
{
    WildlifeAnimal coyote = stationCoyote().coyote;
    // Replaces the scene's speed of 1.2; the mesh benchmark below uses the same speed and phase,
    // so the two times can be compared.
    coyote.speed = 1.8f;
    coyote.gaitPhase = 1.0f;
    std::array<JointFrame, creatureJointCount> frames;
    for (auto _ : state) {
        creatureSkeleton(frames, coyote);
        benchmark::DoNotOptimize(frames);
    }
}
BENCHMARK(creatureSkeletonTrottingCoyote);

void posedCreatureMeshTrottingCoyote(benchmark::State& state)
{
    WildlifeAnimal coyote = stationCoyote().coyote;
    coyote.speed = 1.8f;
    coyote.gaitPhase = 1.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(posedCreatureMesh(coyote));
    }
}
BENCHMARK(posedCreatureMeshTrottingCoyote);

}  // namespace
}  // namespace korvale
