#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of parkedJeepWorld.
namespace jeeprig {
constexpr int32_t tank = 1;  // fuel tank on the jeep holding 20 L of gasoline, feeding its engine
constexpr double flatX = 5.0;    // nearly level open ground of seed 1977, no collider within 14 m
constexpr double flatZ = -20.0;
constexpr double slopeX = 20.0;  // open ground of seed 1977 rising about 10 degrees towards -z
constexpr double slopeZ = 55.0;
}  // namespace jeeprig

// A default World whose jeep has every component and a fuelled tank, standing level at
// rest (valid motion) on the level ground at (flatX, flatZ), heading -z, with its
// origin at ground height; the player stands on foot 3 m to its right.
World parkedJeepWorld();

// parkedJeepWorld moved to (x, z), its origin at the ground there.
World parkedJeepWorldAt(double x, double z);

// parkedJeepWorld with the jeep lying at rest on its right side (roll -pi/2) on the
// ground, a part (id 2, a plywood panel) mounted on it at (0, 1.2, 0.5) of its frame.
World overturnedJeepWorld();

// The acting player takes the jeep's driver seat and its engine runs.
void seatJeepDriver(World& world);

// parkedJeepWorld moved in front of the seed-1977 fuel station's shop, 6 m from its
// front wall and heading into it at speed m/s with nobody aboard.
World jeepBeforeFuelStationWorld(float speed);

}  // namespace korvale
