#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "world/random.h"
#include "world/road_mask.h"
#include "world/road_regions.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

World roadWorld()
{
    World world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;
    return world;
}

// Points spread over a 1.5 km square crossed by roads, fixed draws.
std::vector<Vec3> scatteredPoints()
{
    std::vector<Vec3> points;
    for (uint64_t i = 0; i < 4096; ++i) {
        points.push_back({800.0 + 1500.0 * frac24(2 * i), 0.0, 300.0 + 1500.0 * frac24(2 * i + 1)});
    }
    return points;
}

// A feet-sized walk along the centre of the roads near the square.
std::vector<Vec3> roadWalk(const World& world)
{
    std::vector<Vec3> points;
    for (const RoadSegment& segment : world.roadSegmentsNear(600.0f, {1500.0, 0.0, 1000.0})) {
        for (std::size_t i = 1; i < segment.points.size(); ++i) {
            const RoadPoint& a = segment.points[i - 1];
            const RoadPoint& b = segment.points[i];
            for (int k = 0; k < 16; ++k) {
                const double f = k / 16.0;
                points.push_back({a.x + (b.x - a.x) * f, 0.0, a.z + (b.z - a.z) * f});
            }
        }
    }
    return points;
}

// The terrain alone at the same points, for comparison.
void terrainHeightScatteredWarm(benchmark::State& state)
{
    const std::vector<Vec3> points = scatteredPoints();
    std::size_t i = 0;
    terrainHeight(1977, 4, points[0].x, points[0].z);
    for (auto _ : state) {
        const Vec3& p = points[i++ % points.size()];
        benchmark::DoNotOptimize(terrainHeight(1977, 4, p.x, p.z));
    }
}
BENCHMARK(terrainHeightScatteredWarm);

// Every query in another 64 m cell: the current cell is gathered from the
// cached regions each time.
void groundHeightScatteredWarm(benchmark::State& state)
{
    const World world = roadWorld();
    const std::vector<Vec3> points = scatteredPoints();
    for (const Vec3& p : points) {
        world.groundHeight(p.x, p.z);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = points[i++ % points.size()];
        benchmark::DoNotOptimize(world.groundHeight(p.x, p.z));
    }
}
BENCHMARK(groundHeightScatteredWarm);

void terrainHeightRoadWalkWarm(benchmark::State& state)
{
    const std::vector<Vec3> points = roadWalk(roadWorld());
    std::size_t i = 0;
    terrainHeight(1977, 4, points[0].x, points[0].z);
    for (auto _ : state) {
        const Vec3& p = points[i++ % points.size()];
        benchmark::DoNotOptimize(terrainHeight(1977, 4, p.x, p.z));
    }
}
BENCHMARK(terrainHeightRoadWalkWarm);

// Walking along roads: mostly the same 64 m cell as the query before.
void groundHeightRoadWalkWarm(benchmark::State& state)
{
    const World world = roadWorld();
    const std::vector<Vec3> points = roadWalk(world);
    for (const Vec3& p : points) {
        world.groundHeight(p.x, p.z);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = points[i++ % points.size()];
        benchmark::DoNotOptimize(world.groundHeight(p.x, p.z));
    }
}
BENCHMARK(groundHeightRoadWalkWarm);

// One region built from nothing (neighbour hubs and site lists included,
// other caches of this thread as warm as a moving player keeps them).
void roadRegionDataCold(benchmark::State& state)
{
    // Counts across every run and repetition of this benchmark: restarting it would
    // ask for regions an earlier run left in the region cache.
    static int32_t built = 0;
    for (auto _ : state) {
        ++built;
        benchmark::DoNotOptimize(roadRegionData(1977, 4, 100 + built % 400, 100 + built / 400));
    }
}
BENCHMARK(roadRegionDataCold)->Unit(benchmark::kMillisecond);

// One road mask of an area whose regions are cached.
void roadMaskForAreaWarm(benchmark::State& state)
{
    const World world = roadWorld();
    roadMaskForArea(world, 1500.0, 900.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(roadMaskForArea(world, 1500.0, 900.0));
    }
}
BENCHMARK(roadMaskForAreaWarm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
