#include <benchmark/benchmark.h>

#include <string>

#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// The fuel station of seed 1977 with its lights switched on, and placed lights
// around it (half standing free, half in one build turned a quarter) among 200
// planks of a larger build.
struct LitSite {
    World world;
    Vec3 point;
};

LitSite litSite(int32_t lightCount)
{
    LitSite lit;
    World& world = lit.world;
    PointOfInterest station;
    for (const PointOfInterest& site : fixedLandmarks(world.seed, world.generation)) {
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            station = site;
        }
    }
    lit.point = {station.x, station.y, station.z};
    std::string message;
    world.toggleBuildingSwitch(station, message);
    int32_t build = 0;
    createAssembly(world, build, message, lit.point + Vec3{0.0, 0.0, 20.0});
    world.assemblies.back().yaw = 1.5707964f;
    const int32_t kinds[] = {kindValue(PartKind::DomeLight), kindValue(PartKind::StoneFirePit),
                             kindValue(PartKind::HangingCampLamp), kindValue(PartKind::FluorescentTroffer)};
    for (int32_t i = 0; i < lightCount; ++i) {
        Part light;
        light.id = world.nextPartId++;
        light.kind = kinds[i % 4];
        light.flags = 1;
        light.assemblyId = i % 2 == 0 ? 0 : build;
        const Vec3 offset{static_cast<double>(i % 8) * 4.0 - 14.0, 2.5, static_cast<double>(i / 8) * 4.0 - 10.0};
        light.position = light.assemblyId == 0 ? lit.point + offset : offset;
        if (light.kind == kindValue(PartKind::FluorescentTroffer)) {
            light.tubeCondition = {90.0f, 80.0f, -1.0f, 60.0f};
        }
        world.parts.push_back(light);
    }
    for (int32_t i = 0; i < 200; ++i) {
        Part plank;
        plank.id = world.nextPartId++;
        plank.assemblyId = build;
        plank.position = {static_cast<double>(i % 20) * 0.5, 0.2, static_cast<double>(i / 20) * 0.5};
        world.parts.push_back(plank);
    }
    notePartListChanged(world);
    return lit;
}

// What the renderer asks every frame at a lit building; the argument is the number
// of placed lights.
void lightSourcesNear60AtLandmark(benchmark::State& state)
{
    const LitSite lit = litSite(static_cast<int32_t>(state.range(0)));
    lit.world.lightSourcesNear(60.0f, lit.point);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lit.world.lightSourcesNear(60.0f, lit.point));
    }
}
BENCHMARK(lightSourcesNear60AtLandmark)->Arg(0)->Arg(4)->Arg(12)->Arg(48)->Unit(benchmark::kMicrosecond);

// The yardstick: the site query the light query makes, at its widened radius.
void pointsOfInterestNear80Warm(benchmark::State& state)
{
    const LitSite lit = litSite(0);
    lit.world.pointsOfInterestNear(80.0f, lit.point);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lit.world.pointsOfInterestNear(80.0f, lit.point));
    }
}
BENCHMARK(pointsOfInterestNear80Warm)->Unit(benchmark::kMicrosecond);

// A viewer walking through the site: the point moves a centimetre a frame (over 256
// frames, then back to the start), so nothing kept for one point answers the next.
Vec3 walkingPoint(const Vec3& start, int32_t frame) { return start + Vec3{0.01 * (frame % 256), 0.0, 0.0}; }

void lightSourcesNear60Walking(benchmark::State& state)
{
    const LitSite lit = litSite(static_cast<int32_t>(state.range(0)));
    int32_t frame = 0;
    lit.world.lightSourcesNear(60.0f, lit.point);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lit.world.lightSourcesNear(60.0f, walkingPoint(lit.point, ++frame)));
    }
}
BENCHMARK(lightSourcesNear60Walking)->Arg(0)->Arg(4)->Arg(12)->Arg(48)->Unit(benchmark::kMicrosecond);

// The yardstick for the walking viewer.
void pointsOfInterestNear80Walking(benchmark::State& state)
{
    const LitSite lit = litSite(0);
    int32_t frame = 0;
    lit.world.pointsOfInterestNear(80.0f, lit.point);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lit.world.pointsOfInterestNear(80.0f, walkingPoint(lit.point, ++frame)));
    }
}
BENCHMARK(pointsOfInterestNear80Walking)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
