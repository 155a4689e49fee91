#include <benchmark/benchmark.h>

#include <vector>

#include "bench/busy_site.h"
#include "sim/collision/colliders.h"
#include "sim/collision/posture_tables.h"
#include "world/world.h"

namespace korvale {
namespace {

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

// The same with the feet creeping a millimetre per query, as characters standing idle
// and items at rest do from tick to tick: no two queries ask about the same point.
void gatherCollidersBusySiteCreeping(benchmark::State& state)
{
    const BusySite busy = busySite();
    int step = 0;
    for (auto _ : state) {
        const Vec3 feet = busy.feet + Vec3{0.001 * (step % 500), 0.0, 0.0};
        ++step;
        benchmark::DoNotOptimize(busy.world.gatherColliders(nullptr, true, 8.0f, feet));
    }
}
BENCHMARK(gatherCollidersBusySiteCreeping);

// Every part, storage and the jeep as one list of colliders.
void allCollidersBusySite(benchmark::State& state)
{
    const BusySite busy = busySite();
    std::vector<Collider> colliders;
    for (auto _ : state) {
        busy.world.allCollidersInto(colliders);
        benchmark::DoNotOptimize(colliders.data());
    }
    state.counters["boxes"] = static_cast<double>(colliders.size());
}
BENCHMARK(allCollidersBusySite);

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
