#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/timber_house_sites.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// A generation-4 World of seed 1977 around its first timber-house site, holding
// partCount parts in builds of buildSize scattered up to 150 m from the site (each part
// hangs from another of its build, a few levels deep), the last part a plank lying 3 m
// from the site so that the site is in reach but cannot be built.
struct BlockedSite {
    World world;
    PointOfInterest site;
    Vec3 at;
};

BlockedSite blockedSite(std::size_t partCount, std::size_t buildSize)
{
    BlockedSite blocked;
    World& world = blocked.world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;
    for (const PointOfInterest& site : world.pointsOfInterestNear(1200.0f, Vec3{})) {
        if (site.kind == kindValue(SiteKind::TimberHouse)) {
            blocked.site = site;
            blocked.at = {site.x, site.y, site.z};
            break;
        }
    }
    std::string message;
    int32_t buildId = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i + 1 < partCount; ++i) {
        if (i % buildSize == 0) {
            const double angle = 0.7 * static_cast<double>(i / buildSize);
            const double reach = 10.0 + static_cast<double>(i % 1500) / 10.0;
            const Vec3 origin = blocked.at + Vec3{reach * std::cos(angle), 0.0, reach * std::sin(angle)};
            createAssembly(world, buildId, message, origin);
            first = i;
        }
        Part part;
        part.id = world.nextPartId++;
        part.kind = 0;
        part.assemblyId = buildId;
        part.position = {0.1 * static_cast<double>(i - first), 0.0, 0.0};
        if (i > first) {
            part.parentPartId = world.parts[first + (i - first - 1) / 2].id;
        }
        world.parts.push_back(part);
    }
    Part blocker;
    blocker.id = world.nextPartId++;
    blocker.kind = 0;
    blocker.position = blocked.at + Vec3{3.0, 0.0, 0.0};
    world.parts.push_back(blocker);
    return blocked;
}

// The server's per-player step at a site it cannot build; 2000 parts is past the room a
// house needs (the step stops at once), 1960 the most that still looks at the site.
// Arguments: parts, parts per build.
void stepTimberHousesBlockedSite(benchmark::State& state)
{
    BlockedSite blocked =
        blockedSite(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    blocked.world.stepTimberHouses(blocked.at);
    for (auto _ : state) {
        blocked.world.stepTimberHouses(blocked.at);
        benchmark::DoNotOptimize(blocked.world.parts.data());
    }
    if (blocked.world.isTimberHouseBuilt(blocked.site)
        || blocked.world.parts.size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the blocked site was built");
    }
}
BENCHMARK(stepTimberHousesBlockedSite)
    ->Args({2000, 50})
    ->Args({1960, 50})
    ->Args({1960, 1})
    ->Unit(benchmark::kMicrosecond);

// The yardstick: the warm site query the step starts with, at the same point.
void pointsOfInterestNear160Warm(benchmark::State& state)
{
    const BlockedSite blocked = blockedSite(static_cast<std::size_t>(state.range(0)), 50);
    blocked.world.pointsOfInterestNear(160.0f, blocked.at);
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocked.world.pointsOfInterestNear(160.0f, blocked.at));
    }
}
BENCHMARK(pointsOfInterestNear160Warm)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
