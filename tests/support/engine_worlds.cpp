/*
 * Builds vehicles part by part for engine and drivetrain tests, plus a world that holds large
 * numbers of stored batteries. The truck worlds form a chain: the service rig is the base, the
 * fueled truck adds a fuel line to it, and the running truck adds a seat, a bonnet and motion to
 * that. Parts and builds carry fixed ids so that tests can name them, which means the world's id
 * counters have to be moved past them by hand.
 */
#include "tests/support/engine_worlds.h"

#include "sim/construction/part_kind.h"
#include "tests/support/records.h"

#include <numbers>
#include <string>

namespace korvale {

namespace {

using test::partOf;

// Uses the id it is given and leaves the world's counter alone, so the caller must set
// nextAssemblyId afterwards.
Assembly buildAt(int32_t id, const Vec3& position)
{
    Assembly build;
    build.id = id;
    build.position = position;
    return build;
}

}  // namespace

World serviceRigWorld()
{
    using namespace servicerig;
    World world;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;

    world.assemblies.push_back(buildAt(truck, Vec3{10.0, 0.0, 0.0}));
    world.assemblies.push_back(buildAt(bus, Vec3{-30.0, 0.0, 0.0}));
    world.assemblies.push_back(buildAt(bare, Vec3{0.0, 0.0, 40.0}));
    // Builds 1 to 3 are taken, and a lower value would hand out one of their ids again.
    world.nextAssemblyId = 4;

    world.parts.push_back(partOf(truckEngine, kindValue(PartKind::GasolineEngine1600), truck, Vec3{0.0, 1.0, -2.0}));
    Part tank = partOf(truckTank, kindValue(PartKind::FuelTank), truck, Vec3{0.0, 1.0, 0.0});
    // The second amount is the gasoline, 40 L here; the first is water, which the radiator below
    // uses for its 5 L.
    tank.contents = FluidMixture{0.0f, 40.0f, 0.0f, 0.0f, true};
    world.parts.push_back(tank);
    Part battery = partOf(truckBattery, kindValue(PartKind::Battery45Ah), truck, Vec3{0.8, 1.0, -2.0});
    battery.batteryCharge = 50.0f;
    world.parts.push_back(battery);
    Part radiator = partOf(truckRadiator, kindValue(PartKind::CompactRadiator), truck, Vec3{0.8, 1.0, -2.7});
    radiator.contents = FluidMixture{5.0f, 0.0f, 0.0f, 0.0f, true};
    world.parts.push_back(radiator);

    world.parts.push_back(partOf(busFrame, kindValue(PartKind::ReferenceBusFrame), bus, Vec3{0.0, 0.5, 0.0}));
    world.parts.push_back(partOf(busWindshield, kindValue(PartKind::BusWindshield), bus, Vec3{0.0, 1.5, -5.5}));
    world.parts.push_back(partOf(busEngine, kindValue(PartKind::DieselEngine7600), bus, Vec3{0.0, 1.0, -4.0}));
    Part wheel = partOf(busWheel, kindValue(PartKind::Wheel), bus, Vec3{1.2, 0.5, -4.0});
    wheel.condition = 80.0f;
    world.parts.push_back(wheel);
    Part roadWheel = partOf(busRoadWheel, kindValue(PartKind::SpokedRoadWheel), bus, Vec3{-1.2, 0.5, -4.0});
    roadWheel.condition = 80.0f;
    world.parts.push_back(roadWheel);

    world.parts.push_back(partOf(plank, kindValue(PartKind::WeatheredPlank), bare, Vec3{0.0, 0.5, 0.0}));
    // The highest id used here is 31. The gap below 50 leaves room for runningTruckWorld to add
    // parts 40 and 41 without clashing with ids issued later.
    world.nextPartId = 50;
    return world;
}

World fueledTruckWorld()
{
    World world = serviceRigWorld();
    // The line names its two ends by part id, the tank first and the engine it feeds second.
    world.fuelLines.push_back(FuelLine{servicerig::truckTank, servicerig::truckEngine, {}});
    return world;
}

World runningTruckWorld()
{
    using servicerig::truck;
    World world = fueledTruckWorld();
    world.parts.push_back(partOf(40, kindValue(PartKind::DriverSeat), truck, {0.0, 1.0, 1.0}));
    Part bonnet = partOf(41, kindValue(PartKind::BusBonnet), truck, {0.0, 1.0, -3.0});
    bonnet.flags = 1u;  // headlights
    world.parts.push_back(bonnet);
    // Dereferenced without a check because serviceRigWorld put this build in the list. The running
    // state is then written straight into it, with no start sequence.
    Assembly& build = *world.findAssembly(truck);
    build.speed = 50.0f;
    build.controls.rpm = 3000.0f;
    build.controls.odometer = 12345.0;
    return world;
}

World drivetrainRigWorld()
{
    using namespace drivetrainrig;
    World world;
    world.jeepPresent = false;
    world.assemblies.push_back(buildAt(car, Vec3{0.0, 0.0, 0.0}));
    world.nextAssemblyId = 2;

    // Returns a reference to the part just stored, so the caller can adjust it in place. The next
    // add may reallocate the list and leave that reference dangling, so finish with one part
    // before adding another.
    auto add = [&world](int32_t id, int32_t kind, int32_t parent, const Vec3& position) -> Part& {
        Part part = partOf(id, kind, car, position);
        part.parentPartId = parent;
        part.onRotatingFace = false;
        world.parts.push_back(part);
        return world.parts.back();
    };
    // Parent 0 marks the frame as the root; the parts below hang from it directly or through a
    // bearing.
    add(frame, 0, 0, Vec3{0.0, 0.5, 0.0});
    add(seat, 14, frame, Vec3{0.0, 0.9, 0.3});
    add(steering, 18, frame, Vec3{0.0, 1.0, -0.3});
    add(engine, 13, frame, Vec3{0.0, 0.8, -1.2});
    add(shaft, 22, frame, Vec3{0.0, 0.4, 0.0});
    Part& axleBearing = add(rearBearing, 20, frame, Vec3{-0.8, 0.4, 1.0});
    axleBearing.bearingMode = 0;
    axleBearing.roll = -std::numbers::pi_v<float> / 2.0f;  // turns about the build's x axis
    Part& rear = add(rearWheel, 12, rearBearing, Vec3{-1.0, 0.4, 1.0});
    // Overrides the false set by add, so the wheel goes round with the bearing's face and not with
    // its fixed side.
    rear.onRotatingFace = true;
    rear.size = Vec3{0.25, 0.7, 0.7};
    add(frontBearing, 20, frame, Vec3{-0.8, 0.4, -1.0}).bearingMode = 0;
    Part& front = add(frontWheel, 12, frontBearing, Vec3{-1.0, 0.4, -1.0});
    front.onRotatingFace = true;
    front.size = Vec3{0.25, 0.7, 0.7};
    Part& trailerAxle = add(axle, 5, frame, Vec3{0.0, 0.4, 2.0});
    // Both low bits are set, which fits both wheels on the axle.
    trailerAxle.flags = 3u;
    trailerAxle.size = Vec3{1.6, 0.2, 0.2};
    world.nextPartId = 20;

    std::string message;
    // Links name parts by id, so they are made once all the parts are listed. Two chains result:
    // seat to steering to front bearing, and engine through shaft to rear bearing.
    world.connectMechanical(seat, steering, mechanicalDriverLink, message);
    world.connectMechanical(steering, frontBearing, mechanicalSteeringLink, message);
    world.connectMechanical(engine, shaft, mechanicalDriveLink, message);
    world.connectMechanical(shaft, rearBearing, mechanicalDriveLink, message);
    return world;
}

World storedBatteriesWorld(std::size_t count)
{
    constexpr std::size_t perStorage = 1700;
    World world;
    int32_t storageId = 1;
    // Fills one storage after another: a count of 4000 gives grids of 1700, 1700 and 600
    // batteries. A count of 0 adds no storage and leaves the next storage id at 1.
    while (count > 0) {
        Storage storage;
        storage.id = storageId++;
        const std::size_t here = count < perStorage ? count : perStorage;
        for (std::size_t index = 0; index < here; ++index) {
            InventoryEntry entry;
            // Entry ids start again at 1 in each storage, so a battery is identified by storage id
            // and entry id together.
            entry.id = static_cast<int32_t>(index) + 1;
            entry.item.kind = kindValue(ItemKind::Battery45Ah);
            entry.item.count = 1;
            entry.item.charge = 75.0f;
            storage.contents.entries.push_back(entry);
        }
        storage.contents.nextEntryId = static_cast<int32_t>(here) + 1;
        world.storages.push_back(storage);
        count -= here;
    }
    world.nextStorageId = storageId;
    return world;
}

}  // namespace korvale
