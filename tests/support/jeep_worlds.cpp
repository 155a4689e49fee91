/*
 * Sets up jeep worlds for tests by starting from one parked jeep and changing it. The overturned
 * and moving worlds call the parked builder and then overwrite pose, speed or parts, so a change
 * to the parked jeep reaches them too. Seating a driver works on whichever world is passed in.
 */
#include "tests/support/jeep_worlds.h"

#include <numbers>

#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "tests/support/records.h"

namespace korvale {

World parkedJeepWorld()
{
    return parkedJeepWorldAt(jeeprig::flatX, jeeprig::flatZ);
}

World parkedJeepWorldAt(double x, double z)
{
    World world;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    world.jeepPosition = {x, world.groundHeight(x, z), z};
    world.jeepMotionValid = true;
    Part tank = test::partOf(jeeprig::tank, kindValue(PartKind::FuelTank), 0, {0.0, 1.0, 1.5});
    tank.onJeep = true;
    tank.contents = FluidMixture{0.0f, 20.0f, 0.0f, 0.0f, true};
    world.parts.push_back(tank);
    world.fuelLines.push_back(FuelLine{jeeprig::tank, 0, {}});
    world.nextPartId = jeeprig::tank + 1;
    // Ground height is sampled at the player's own x, so he stands on the surface even where the
    // ground slopes.
    world.playerPosition = {x + 3.0, world.groundHeight(x + 3.0, z), z};
    return world;
}

World overturnedJeepWorld()
{
    World world = parkedJeepWorld();
    world.jeepRoll = -std::numbers::pi_v<float> / 2.0f;
    world.jeepPosition.y += 0.9;
    world.jeepOnGround = true;
    Part panel = test::partOf(2, kindValue(PartKind::PlywoodPanel), 0, {0.0, 1.2, 0.5});
    panel.onJeep = true;
    world.parts.push_back(panel);
    world.nextPartId = 3;
    return world;
}

void seatJeepDriver(World& world)
{
    world.inDriverSeat = true;
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
    world.seatSlot = 0;
    world.jeepControls.engineState = EngineState::Running;
}

World jeepBeforeFuelStationWorld(float speed)
{
    // The shop's front wall runs along z = -70 from x = 40 to 46.6 beside its door.
    World world = parkedJeepWorldAt(43.3, -62.0);
    world.jeepSpeed = speed;
    // The parked builder marked the motion valid for a jeep at rest; with a speed written by hand
    // that mark is cleared.
    world.jeepMotionValid = false;
    return world;
}

}  // namespace korvale
