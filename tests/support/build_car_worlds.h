#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of buildCarWorld.
namespace buildcar {
constexpr int32_t car = 1;        // simulated build, origin on the ground, heading -z
constexpr int32_t frame = 1;      // plank 1.4 x 0.1 x 3 m at (0, 0.9, 0)
constexpr int32_t seat = 2;       // driver seat facing -z
constexpr int32_t engine = 3;     // 1.6 L gasoline engine, running, driving the rear axle
constexpr int32_t tank = 4;       // fuel tank holding 40 L of gasoline, feeding the engine
constexpr int32_t frontAxle = 5;  // trailer axle 1.6 m wide, both wheels fitted, at z = -1.2
constexpr int32_t rearAxle = 6;   // the same at z = 1.2
constexpr double axleHeight = 0.592;  // one wheel radius: where the wheels rest
}  // namespace buildcar

// Level ground at height 0 everywhere.
float flatGround(uint32_t seed, double x, double z);

// A World without its jeep holding one small car on two trailer axles, standing at rest
// at the origin on flatGround; nobody aboard. Next part id 10.
World buildCarWorld();

// buildCarWorld with the acting player in the car's driver seat.
World drivenCarWorld();

}  // namespace korvale
