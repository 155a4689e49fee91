/*
 * Times the fitting-slot query for a wheel in a World holding one compact bus, and the building of
 * box lists for two roadster panels, with the inputs made before each timed loop so that only the
 * queries are measured.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "sim/vehicles/roadster_panels.h"
#include "world/world.h"

namespace korvale {
namespace {

// The slots the renderer asks for every frame while a wheel is held over a compact bus.
void factoryFittingSlotsCompactBusWheel(benchmark::State& state)
{
    World world;
    world.jeepPresent = false;
    world.spawnCompactBus(0.4f, 100.0f, {12.0, 1.0, -6.0});
    // The result is dropped: the call is here so that any first-use set-up of the catalog falls
    // outside the timed loop.
    builtInVehicleCatalog();
    Part wheel;
    // There is no break, so the last wheel in the part list is kept, as a copy independent of
    // world.parts.
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::Wheel)) {
            wheel = part;
        }
    }
    for (auto _ : state) {
        // The vector is made and destroyed in each iteration, so its allocation counts in the
        // time.
        std::vector<FittingSlot> slots = world.factoryFittingSlots(wheel);
        benchmark::DoNotOptimize(slots.data());
    }
}
BENCHMARK(factoryFittingSlotsCompactBusWheel)->Unit(benchmark::kMicrosecond);

Part roadsterPart(PartKind kind, float fold)
{
    // Fields other than the kind and the fold keep their defaults; no World is needed.
    Part part;
    part.kind = kindValue(kind);
    part.openAnimation = fold;
    return part;
}

// The soft top's list half folded, against the floor's 301 fixed-formula boxes.
void roadsterPanelGeometrySoftTopHalfFolded(benchmark::State& state)
{
    const Part top = roadsterPart(PartKind::RoadsterSoftTop, 0.5f);
    for (auto _ : state) {
        std::vector<LocalBox> boxes = roadsterPanelGeometry(top);
        benchmark::DoNotOptimize(boxes.data());
    }
}
BENCHMARK(roadsterPanelGeometrySoftTopHalfFolded)->Unit(benchmark::kMicrosecond);

void roadsterPanelGeometryFloor(benchmark::State& state)
{
    const Part floor = roadsterPart(PartKind::RoadsterFloor, -1.0f);
    for (auto _ : state) {
        std::vector<LocalBox> boxes = roadsterPanelGeometry(floor);
        benchmark::DoNotOptimize(boxes.data());
    }
}
BENCHMARK(roadsterPanelGeometryFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
