#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/busy_site.h"
#include "sim/characters/player_input.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "world/world.h"

namespace korvale {
namespace {

// A 20-part car standing at the point: a frame with driver seat, steering, engine, fuel
// tank, two steered front wheels on bearings, a driven rear trailer axle with both
// wheels, and ten body planks; simulated, its engine running. Returns the seat's id.
int32_t addCar(World& world, const Vec3& at)
{
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = Vec3{at.x, world.groundHeight(at.x, at.z), at.z};
    build.simulated = true;
    build.controls.engineState = EngineState::Running;
    world.assemblies.push_back(build);
    const int32_t id = build.id;
    const auto add = [&world, id](int32_t kind, int32_t parent, const Vec3& position) -> Part& {
        Part part;
        part.id = world.nextPartId++;
        part.kind = kind;
        part.assemblyId = id;
        part.parentPartId = parent;
        part.onRotatingFace = false;
        part.position = position;
        world.parts.push_back(part);
        return world.parts.back();
    };
    Part& framePart = add(0, 0, Vec3{0.0, 0.9, 0.0});
    framePart.size = Vec3{1.4, 0.1, 3.0};
    const int32_t frame = framePart.id;
    const int32_t seat = add(14, frame, Vec3{0.0, 1.3, 0.3}).id;
    const int32_t steering = add(18, frame, Vec3{0.0, 1.5, -0.2}).id;
    const int32_t engine = add(13, frame, Vec3{0.0, 1.25, -0.9}).id;
    Part& tankPart = add(61, frame, Vec3{0.4, 1.1, 1.0});
    tankPart.contents = FluidMixture{0.0f, 40.0f, 0.0f, 0.0f, true};
    const int32_t tank = tankPart.id;
    for (const double side : {-1.0, 1.0}) {
        Part& bearing = add(20, frame, Vec3{0.7 * side, 0.592, -1.2});
        bearing.bearingMode = bearingModeSteering;
        const int32_t bearingId = bearing.id;
        Part& wheel = add(12, bearingId, Vec3{0.85 * side, 0.592, -1.2});
        wheel.onRotatingFace = true;
        wheel.size = Vec3{0.25, 1.184, 1.184};
        world.mechanicalLinks.push_back(MechanicalLink{steering, bearingId, mechanicalSteeringLink});
    }
    Part& axle = add(5, frame, Vec3{0.0, 0.592, 1.2});
    axle.flags = 3u;
    axle.size = Vec3{1.6, 0.2, 0.2};
    const int32_t axleId = axle.id;
    for (int i = 0; i < 10; ++i) {
        Part& panel = add(0, frame, Vec3{i % 2 == 0 ? -0.65 : 0.65, 1.3, -1.2 + 0.6 * (i / 2)});
        panel.size = Vec3{0.05, 0.7, 0.5};
    }
    world.fuelLines.push_back(FuelLine{tank, engine, {}});
    world.mechanicalLinks.push_back(MechanicalLink{seat, steering, mechanicalDriverLink});
    world.mechanicalLinks.push_back(MechanicalLink{engine, axleId, mechanicalDriveLink});
    return seat;
}

// Eight cars in two rows on the fuel station's forecourt among its pumps and canopy,
// the player driving the first at full throttle; one stepBuildVehicles call of a
// server tick (two substeps). The aim is at most a quarter of the 16.7 ms tick.
void stepBuildVehiclesFuelStation(benchmark::State& state)
{
    BusySite busy = busySite();
    World& world = busy.world;
    const Vec3 site = world.jeepPosition - Vec3{2.0, 0.0, 3.0};
    int32_t driverSeat = 0;
    for (int i = 0; i < 8; ++i) {
        const int32_t seat = addCar(world, site + Vec3{-7.0 + 4.0 * (i % 4), 0.0, 12.0 + 7.0 * (i / 4)});
        if (i == 0) {
            driverSeat = seat;
        }
    }
    notePartListChanged(world);
    world.playerPosition = site + Vec3{0.0, 0.0, 10.0};
    world.inDriverSeat = true;
    world.seatAssemblyId = world.findPart(driverSeat)->assemblyId;
    world.seatPartId = driverSeat;
    PlayerInput input;
    input.forward = 1.0f;
    for (int i = 0; i < 30; ++i) {
        world.stepBuildVehicles(input, nullptr, true, -1, 1.0f / 60.0f);
    }
    const std::vector<Assembly> assemblies = world.assemblies;
    const std::vector<Part> parts = world.parts;
    for (auto _ : state) {
        world.assemblies = assemblies;
        world.parts = parts;
        world.vehicleImpacts.clear();
        world.stepBuildVehicles(input, nullptr, true, -1, 1.0f / 60.0f);
        benchmark::DoNotOptimize(world.assemblies.front().position);
    }
}
BENCHMARK(stepBuildVehiclesFuelStation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
