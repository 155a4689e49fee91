// The vehicle inspection screen rebuilds its rows every frame: the full-length bus
// with every skirt compartment stocked.

#include <benchmark/benchmark.h>

#include "app/screens/vehicle_inspection.h"
#include "world/world.h"

namespace korvale {
namespace {

// Spawns one bus and stocks its storages before timing starts, so the timed loop holds nothing but
// the row building for that bus.
void vehicleInspectionRowsBusStocked(benchmark::State& state)
{
    World world;
    const int32_t bus = world.spawnReferenceBus(0.0f, 100.0f, Vec3{40.0, world.groundHeight(40.0, 40.0), 40.0});
    // Walks a copy of the part list, so the loop stays valid even if ensureCompartmentStorage
    // changes world.parts.
    for (const Part& part : std::vector<Part>(world.parts)) {
        if (part.assemblyId == bus) {
            world.ensureCompartmentStorage(part.id);
        }
    }
    for (Storage& storage : world.storages) {
        if (storage.assemblyId != bus) {
            continue;
        }
        // One item of each of five kinds per storage; addItems' result is ignored, so an item that
        // doesn't fit is simply left out.
        for (int32_t kind : {1, 51, 52, 71, 72}) {
            ItemRecord item;
            item.kind = kind;
            item.count = 1;
            storage.contents.addItems(item);
        }
    }
    // An extra untimed build supplies the counters.
    const VehicleInspection once = buildVehicleInspectionRows(world, bus);
    state.counters["rows"] = static_cast<double>(once.rows.size());
    state.counters["stacks"] = once.occupiedStacks;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildVehicleInspectionRows(world, bus));
    }
}
BENCHMARK(vehicleInspectionRowsBusStocked)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
