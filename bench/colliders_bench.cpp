#include <benchmark/benchmark.h>

#include <vector>

#include "sim/collision/colliders.h"
#include "sim/collision/posture_tables.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// The fuel station of seed 1977 with its props, the jeep fully fitted on the forecourt
// and a free-standing plank on the floor; the point is inside the shop by its door.
struct BusySite {
    World world;
    Vec3 feet;
};

BusySite busySite()
{
    BusySite busy;
    World& world = busy.world;
    Vec3 site;
    for (const PointOfInterest& poi : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (poi.kind == 0) {
            site = {poi.x, poi.y, poi.z};
            break;
        }
    }
    world.jeepPosition = site + Vec3{2.0, 0.0, 3.0};
    world.jeepComponentMask = maxJeepComponentMask;
    Part plank;
    plank.id = world.nextPartId++;
    plank.kind = 0;
    plank.position = site + Vec3{-2.0, 0.06, -7.0};
    world.parts.push_back(plank);
    busy.feet = site + Vec3{-1.5, 0.0115, -6.0};
    return busy;
}

// What every walking substep gathers: everything within 8 m of the feet.
void gatherCollidersBusySite(benchmark::State& state)
{
    const BusySite busy = busySite();
    for (auto _ : state) {
        benchmark::DoNotOptimize(busy.world.gatherColliders(nullptr, true, 8.0f, busy.feet));
    }
    state.counters["boxes"] =
        static_cast<double>(busy.world.gatherColliders(nullptr, true, 8.0f, busy.feet).size());
}
BENCHMARK(gatherCollidersBusySite);

// The standing body swept one walking substep against every gathered box.
void bodySweepBusySite(benchmark::State& state)
{
    const BusySite busy = busySite();
    const std::vector<CollisionBox> boxes = busy.world.gatherColliders(nullptr, true, 8.0f, busy.feet);
    const double halfHeight = static_cast<double>(bodyHeightForPosture(0)) / 2.0;
    const Vec2 footprint = bodyFootprintHalfExtents(0, 0.0f);
    const Vec3 motion{0.05, -0.01, -0.03};
    for (auto _ : state) {
        SweepHit first;
        for (const CollisionBox& box : boxes) {
            const SweepHit hit = bodySweepAgainstCollider(box, busy.feet, motion, footprint.x, halfHeight, footprint.y);
            if (hit.hit && hit.fraction < first.fraction) {
                first = hit;
            }
        }
        benchmark::DoNotOptimize(first);
    }
    state.counters["boxes"] = static_cast<double>(boxes.size());
}
BENCHMARK(bodySweepBusySite);

// Body clearance at the same point: gathering plus the overlap test.
void isBodyBlockedBusySite(benchmark::State& state)
{
    const BusySite busy = busySite();
    for (auto _ : state) {
        benchmark::DoNotOptimize(busy.world.isBodyBlocked(busy.feet));
    }
}
BENCHMARK(isBodyBlockedBusySite);

}  // namespace
}  // namespace korvale
