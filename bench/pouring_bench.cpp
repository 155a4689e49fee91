#include <benchmark/benchmark.h>

#include <numbers>

#include "sim/construction/part.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/pouring.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"
#include "world/world_pickups.h"

namespace korvale {
namespace {

// The starting camp's fixed steel barrel (world-item index 1620).
const uint64_t campBarrelId = campThingId(itemTag, 1620);

// A player beside the camp's barrel holding a jerry can of water tipped 80 degrees with
// its mouth 0.1 m above the barrel's opening: every check of the pour runs.
struct CampPour {
    World world;
    ItemRecord can;
    Part pose;
    LiquidEndpoint barrel{endpointWorldItem, 0, 0, campBarrelId};
    Vec3 eye;
    Vec3 opening;
};

CampPour campPour()
{
    CampPour setup;
    World& world = setup.world;
    world.campEnabled = true;
    world.campPosition = Vec3{10.0, static_cast<double>(world.groundHeight(10.0, -5.0)), -5.0};
    const double x = 12.6;
    const double z = -5.6;
    world.playerPosition = Vec3{x, static_cast<double>(world.groundHeight(x, z)), z};
    setup.can.kind = 80;
    setup.can.count = 1;
    setup.can.contents = FluidMixture{10.0f, 0.0f, 0.0f, 0.0f, true};

    ItemRecord item;
    Part proxy;
    int32_t id = 0;
    world.resolveVesselObject(setup.barrel, item, proxy, id);
    setup.opening = partVesselGeometry(world, proxy).opening;
    const float tilt = 80.0f * std::numbers::pi_v<float> / 180.0f;
    setup.pose.roll = tilt;
    setup.pose.position = setup.opening + Vec3{0.0, 0.1, 0.0}
        - rotateYawPitchRoll(0.0f, 0.0f, tilt, vesselGeometry(setup.can).opening);
    setup.eye = world.playerPosition + Vec3{0.0, 1.62, 0.0};
    return setup;
}

// The client evaluates the plan every frame while a vessel is held.
void planPourRequestCampBarrel(benchmark::State& state)
{
    const CampPour setup = campPour();
    const PourPlan plan = setup.world.planPourRequest(setup.can, setup.pose, setup.barrel);
    if (!plan.ok) {
        state.SkipWithError(plan.message.c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.world.planPourRequest(setup.can, setup.pose, setup.barrel));
    }
}
BENCHMARK(planPourRequestCampBarrel)->Unit(benchmark::kMicrosecond);

// The yardstick: one sight line of the pour's longest reach at the same spot.
void isLineClearCampBarrel(benchmark::State& state)
{
    const CampPour setup = campPour();
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.world.isLineClear(0, 4.5f, setup.eye, setup.opening));
    }
}
BENCHMARK(isLineClearCampBarrel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
