/*
 * Builds one car in which seats, steering assemblies and bearings are tied together by mechanical
 * links, not by where they stand. Both driver seats lead to a steering assembly, but only the
 * compact one leads on to bearings.
 */
#include "tests/support/steering_worlds.h"

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "tests/support/records.h"

namespace korvale {

World twoDriverSeatWorld()
{
    using namespace steerrig;
    World world;
    test::addBuild(world, car, {20.0, 0.0, 20.0}).yaw = 0.4f;
    auto add = [&world](int32_t id, PartKind kind, const Vec3& position) -> Part& {
        world.parts.push_back(test::partOf(id, kindValue(kind), car, position));
        return world.parts.back();
    };
    add(leftSeat, PartKind::DriverSeat, {-0.4, 0.5, 0.0});
    add(compactWheel, PartKind::SteeringAssembly, {-0.4, 0.9, -0.5}).size = {0.34, 0.32, 0.48};
    add(rightSeat, PartKind::DriverSeat, {0.4, 0.5, 0.0});
    add(fullWheel, PartKind::SteeringAssembly, {0.4, 0.9, -0.5});
    // Both bearings keep the default mode, steer ratio and angle, so a change of those defaults
    // alters this world.
    add(frontLeft, PartKind::Bearing, {-0.7, 0.3, -1.2});
    add(frontRight, PartKind::Bearing, {0.7, 0.3, -1.2});
    add(passengerSeat, PartKind::PassengerSeat, {0.0, 0.5, 1.0});
    world.nextPartId = passengerSeat + 1;
    // Each link names parts by id, from the controlling part to the one it acts on: seat 1 to
    // wheel 2, then wheel 2 to bearings 5 and 6.
    world.mechanicalLinks = {
        {leftSeat, compactWheel, mechanicalDriverLink},
        {rightSeat, fullWheel, mechanicalDriverLink},
        {compactWheel, frontLeft, mechanicalSteeringLink},
        {compactWheel, frontRight, mechanicalSteeringLink},
    };
    world.jeepPosition = {10.0, 0.0, 20.0};
    world.jeepYaw = 0.3f;
    world.jeepComponentMask = maxJeepComponentMask;
    return world;
}

}  // namespace korvale
