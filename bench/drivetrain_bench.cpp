#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "world/world.h"

namespace korvale {
namespace {

// An 80-part bus made with the prefab helpers, standing in for the reference bus: the
// reference frame, two steered and two powered wheels on bearings, a diesel engine and
// drive shaft, driver seat and steering, windshield, bonnet, rear panel, entry door,
// 6 roof sections, 10 window panels, 4 skirt compartments, 4 wheel arches and 39 bus
// benches, all on the frame, with their driver, steering and drive links; a driver
// and two passengers aboard.
World eightyPartBusWorld(int32_t& bus)
{
    World world;
    world.jeepPresent = false;
    std::string message;
    createAssembly(world, bus, message, Vec3{40.0, world.groundHeight(40.0, 40.0), 40.0});
    const auto add = [&world, bus](PartKind kind, int32_t parent, const Vec3& position) {
        return world.addPrefabPart(bus, kindValue(kind), parent, 100.0f, 0.0f, position, Vec3{});
    };
    const int32_t frame = add(PartKind::ReferenceBusFrame, 0, {0.0, 0.9, 0.0});
    int32_t bearings[4] = {};
    for (int i = 0; i < 4; ++i) {
        const double side = i % 2 == 0 ? -1.0 : 1.0;
        const double z = i < 2 ? -3.8 : 3.2;
        bearings[i] = add(PartKind::Bearing, frame, {1.1 * side, 0.55, z});
        Part& bearing = *world.findPart(bearings[i]);
        bearing.bearingMode = i < 2 ? bearingModeSteering : bearingModePowered;
        bearing.roll = -1.5707964f;
        bearing.onRotatingFace = false;
        add(PartKind::Wheel, bearings[i], {1.3 * side, 0.55, z});
    }
    const int32_t engine = add(PartKind::DieselEngine7600, frame, {0.0, 1.0, -4.0});
    const int32_t shaft = add(PartKind::DriveShaft, frame, {0.0, 0.5, 0.0});
    const int32_t seat = add(PartKind::DriverSeat, frame, {-0.8, 1.5, -4.2});
    const int32_t steering = add(PartKind::SteeringAssembly, frame, {-0.8, 1.9, -4.7});
    add(PartKind::BusWindshield, frame, {0.0, 2.0, -5.3});
    add(PartKind::BusBonnet, frame, {0.0, 1.4, -5.6});
    add(PartKind::BusRearPanel, frame, {0.0, 2.0, 5.3});
    add(PartKind::BusEntryDoor, frame, {1.2, 1.6, -3.6});
    for (int i = 0; i < 6; ++i) {
        add(PartKind::BusRoofSection, frame, {0.0, 3.0, -4.5 + 1.8 * i});
    }
    for (int i = 0; i < 10; ++i) {
        add(PartKind::BusWindowPanel, frame, {i % 2 == 0 ? -1.2 : 1.2, 2.2, -2.5 + 1.6 * (i / 2)});
    }
    for (int i = 0; i < 4; ++i) {
        add(PartKind::BusSkirtCompartment, frame, {i % 2 == 0 ? -1.1 : 1.1, 0.7, -1.0 + 2.0 * (i / 2)});
        add(PartKind::BusWheelArch, frame, {i % 2 == 0 ? -1.1 : 1.1, 1.0, i < 2 ? -3.8 : 3.2});
    }
    while (world.parts.size() < 80) {
        const int i = static_cast<int>(world.parts.size());
        add(PartKind::BusBench, frame, {i % 2 == 0 ? -0.6 : 0.6, 1.4, -2.8 + 0.2 * (i % 40)});
    }
    world.connectMechanical(seat, steering, mechanicalDriverLink, message);
    world.connectMechanical(steering, bearings[0], mechanicalSteeringLink, message);
    world.connectMechanical(steering, bearings[1], mechanicalSteeringLink, message);
    world.connectMechanical(engine, shaft, mechanicalDriveLink, message);
    world.connectMechanical(shaft, bearings[2], mechanicalDriveLink, message);
    world.connectMechanical(shaft, bearings[3], mechanicalDriveLink, message);
    world.inDriverSeat = true;
    world.seatAssemblyId = bus;
    world.seatPartId = seat;
    world.seatOccupants.push_back(SeatOccupancy{2, bus, world.parts.back().id, false, 80.0f, 0});
    world.seatOccupants.push_back(SeatOccupancy{3, bus, world.parts.back().id, false, 65.0f, 1});
    return world;
}

// A running game or server has long since freed large blocks (World copies), which
// makes the C library keep freed heap instead of handing it back to the kernel on
// every free; a fresh benchmark process has not, and would time page faults instead.
void settleAllocator()
{
    std::vector<char> block(std::size_t{8} << 20, 1);
    benchmark::DoNotOptimize(block.data());
}

// The physics rebuilds this several times per build and step; the goal is well within
// 1 % of the 16.7 ms tick.
void fullDrivetrainModelOfBus(benchmark::State& state)
{
    settleAllocator();
    int32_t bus = 0;
    const World world = eightyPartBusWorld(bus);
    // As in a physics substep, the model in use stays alive while the next is built.
    DrivetrainModel previous = world.buildDrivetrainModel(bus, true);
    for (auto _ : state) {
        DrivetrainModel model = world.buildDrivetrainModel(bus, true);
        benchmark::DoNotOptimize(model);
        std::swap(previous, model);
    }
    const DrivetrainModel& model = previous;
    state.counters["parts"] = static_cast<double>(world.parts.size());
    state.counters["wheels"] = static_cast<double>(model.wheels.size());
    state.counters["corners"] = static_cast<double>(model.contactPoints.size());
}
BENCHMARK(fullDrivetrainModelOfBus)->Unit(benchmark::kMicrosecond);

void lightDrivetrainModelOfBus(benchmark::State& state)
{
    int32_t bus = 0;
    const World world = eightyPartBusWorld(bus);
    for (auto _ : state) {
        DrivetrainModel model = world.buildDrivetrainModel(bus);
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(lightDrivetrainModelOfBus)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
