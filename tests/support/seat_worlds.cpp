/*
 * Builds a parked car with many kinds of seat and a standing player, and a bus whose player is
 * already seated. Each world gets its assembly first and its parts after, because the parts refer
 * to the assembly by id. The seated player's position is then read from the finished bus, so it
 * follows the lift and yaw.
 */
#include "tests/support/seat_worlds.h"

#include <numbers>

#include "sim/collision/posture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/seats.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"

namespace korvale {

World seatsWorld()
{
    using namespace seatrig;
    World world;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    Assembly build;
    build.id = car;
    build.position = {openGroundX, ground, openGroundZ};
    build.yaw = std::numbers::pi_v<float> / 2.0f;
    world.assemblies.push_back(build);
    world.nextAssemblyId = car + 1;

    // The returned reference is for changing the new part at once; another push_back may leave it
    // dangling.
    auto add = [&world](int32_t id, PartKind kind, const Vec3& position) -> Part& {
        world.parts.push_back(test::partOf(id, kindValue(kind), car, position));
        return world.parts.back();
    };
    add(driverSeat, PartKind::DriverSeat, {0.0, 0.5, -1.0});
    add(lowSeat, PartKind::PassengerSeat, {1.0, 0.5, 0.0}).size = {0.46, 0.58, 0.59};
    add(bench, PartKind::BusBench, {0.0, 0.5, 2.0});
    add(pedestal, PartKind::DriverSeat, {-1.0, 0.7, 0.0}).size = {0.67, 1.4, 0.81};
    add(chair, PartKind::DiningChair, {1.0, 0.5, 1.0});
    add(plank, PartKind::WeatheredPlank, {0.0, 0.1, 0.0});
    add(brokenSeat, PartKind::PassengerSeat, {-1.0, 0.5, 1.0}).condition = 0.0f;
    Part& onJeep = add(jeepSeat, PartKind::DriverSeat, {0.0, 1.2, 1.5});
    // The helper has just put the part in the car. Clearing the assembly and setting onJeep moves
    // it over, so its position counts in the jeep's frame.
    onJeep.assemblyId = 0;
    onJeep.onJeep = true;
    world.nextPartId = jeepSeat + 1;

    // At yaw pi/2 the car's forward is world -x, so the jeep stands 3 m ahead of it, facing the
    // same way.
    world.jeepPosition = {openGroundX - 3.0, ground, openGroundZ};
    world.jeepYaw = std::numbers::pi_v<float> / 2.0f;
    world.jeepComponentMask = maxJeepComponentMask;
    world.playerPosition = build.position;
    return world;
}

World busSeatWorld(double floorLength, bool crates, double lift)
{
    using namespace busrig;
    World world;
    world.jeepPresent = false;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    Assembly build;
    build.id = bus;
    build.position = {openGroundX, ground + lift, openGroundZ};
    build.yaw = 0.7f;
    world.assemblies.push_back(build);
    world.nextAssemblyId = bus + 1;

    auto add = [&world](int32_t id, PartKind kind, const Vec3& position, const Vec3& size) {
        Part part = test::partOf(id, kindValue(kind), bus, position);
        part.size = size;
        world.parts.push_back(part);
    };
    add(floorPanel, PartKind::PlywoodPanel, {0.0, 1.0, 0.0}, {0.8, 0.1, floorLength});
    // Half the seat's height is added to the floor's top at 1.05 m, so the seat rests exactly on
    // the panel.
    add(seat, PartKind::PassengerSeat, {0.0, 1.05 + 0.8103563 / 2.0, 0.0}, {0.67, 0.8103563, 0.8109345});
    if (crates) {
        // A length of 1.15 m centred 1.025 m ahead spans 0.45 to 1.6 m, and the height spans 1.05
        // to 2.55 m, starting at the floor. The seat reaches about 0.405 m, leaving some 4 cm
        // free.
        add(frontCrate, PartKind::PlywoodPanel, {0.0, 1.8, -1.025}, {0.8, 1.5, 1.15});
        add(rearCrate, PartKind::PlywoodPanel, {0.0, 1.8, 1.025}, {0.8, 1.5, 1.15});
    }
    world.nextPartId = 5;

    // The flag, both ids, the position and the sitting posture describe one state and must agree;
    // change them together.
    world.inPassengerSeat = true;
    world.seatAssemblyId = bus;
    world.seatPartId = seat;
    world.playerPosition = world.seatPose(bus, seat, 0).seatPosition;
    world.playerYaw = 0.2f;
    world.character.posture = Posture::Sitting;
    return world;
}

}  // namespace korvale
