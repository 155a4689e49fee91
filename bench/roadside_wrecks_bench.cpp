#include <benchmark/benchmark.h>

#include "world/points_of_interest.h"
#include "world/roadside_wrecks.h"
#include "world/world.h"

namespace korvale {
namespace {

// A generation-4 World of seed 1977 at its first fuel station or junkyard near the
// origin, every site within the wreck radius already decided: what the client pays on
// each 64 m square it enters once the wrecks about it stand.
struct DecidedSites {
    World world;
    Vec3 at;
};

DecidedSites decidedSites()
{
    DecidedSites decided;
    World& world = decided.world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;
    for (const PointOfInterest& site : world.pointsOfInterestNear(1200.0f, Vec3{})) {
        if (site.kind == kindValue(SiteKind::FuelStation) || site.kind == kindValue(SiteKind::Junkyard)) {
            decided.at = {site.x, site.y, site.z};
            break;
        }
    }
    world.spawnRoadsideWrecks(decided.at);
    for (const PointOfInterest& site : world.pointsOfInterestNear(roadsideWreckRadius, decided.at)) {
        world.discoveredVehicles.insert(site.id);
    }
    return decided;
}

void spawnRoadsideWrecksDecided(benchmark::State& state)
{
    DecidedSites decided = decidedSites();
    for (auto _ : state) {
        decided.world.spawnRoadsideWrecks(decided.at);
        benchmark::DoNotOptimize(decided.world.discoveredVehicles.size());
    }
}
BENCHMARK(spawnRoadsideWrecksDecided);

void pointsOfInterestNearWreckRadius(benchmark::State& state)
{
    const DecidedSites decided = decidedSites();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decided.world.pointsOfInterestNear(roadsideWreckRadius, decided.at));
    }
}
BENCHMARK(pointsOfInterestNearWreckRadius);

}  // namespace
}  // namespace korvale
