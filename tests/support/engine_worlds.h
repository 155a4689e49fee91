#pragma once

#include <cstddef>
#include <cstdint>

#include "world/world.h"

namespace korvale {

// Part and build ids of serviceRigWorld.
namespace servicerig {
constexpr int32_t truck = 1;          // build at (10, 0, 0)
constexpr int32_t bus = 2;            // build at (-30, 0, 0)
constexpr int32_t bare = 3;           // build with one plank and no engine
constexpr int32_t truckEngine = 11;   // 1.6 L gasoline engine at (0, 1, -2)
constexpr int32_t truckTank = 12;     // fuel tank at (0, 1, 0) holding 40 L of gasoline
constexpr int32_t truckBattery = 13;  // 45 Ah battery, charge 50
constexpr int32_t truckRadiator = 14; // compact radiator holding its full 5 L of water
constexpr int32_t busFrame = 21;      // reference bus frame
constexpr int32_t busWindshield = 22; // bus windshield and dashboard
constexpr int32_t busEngine = 23;     // 7.6 L diesel engine at (0, 1, -4)
constexpr int32_t busWheel = 24;      // wheel, condition 80
constexpr int32_t busRoadWheel = 25;  // 60-spoke road wheel, condition 80
constexpr int32_t plank = 31;         // the bare build's plank
}  // namespace servicerig

// A World whose jeep has every component and no service parts, with a truck (engine,
// tank, battery, radiator), a bus without battery or radiator, and a build without an
// engine. No fuel lines are connected; next part id 50.
World serviceRigWorld();

// serviceRigWorld with the truck's tank feeding its engine through a fuel line: the
// truck starts (45 Ah at 50 percent, full sump, full radiator, 40 L of gasoline).
World fueledTruckWorld();

// fueledTruckWorld with a driver seat (part 40) and a bonnet with its headlights on
// (part 41) on the truck, which runs at 50 m/s and 3000 rpm with 12345 m on its
// odometer. The player is not seated.
World runningTruckWorld();

// Part ids of drivetrainRigWorld.
namespace drivetrainrig {
constexpr int32_t car = 1;            // build at the origin
constexpr int32_t frame = 1;          // plank, the root part
constexpr int32_t seat = 2;           // driver seat facing -z
constexpr int32_t steering = 3;       // steering assembly on the frame
constexpr int32_t engine = 4;         // 1.6 L engine
constexpr int32_t shaft = 5;          // drive shaft on the frame
constexpr int32_t rearBearing = 6;    // axle bearing driven through the shaft, so Powered
constexpr int32_t rearWheel = 7;      // on the rear bearing's rotating face, 0.7 m across
constexpr int32_t frontBearing = 8;   // upright Steering bearing turned by the steering assembly
constexpr int32_t frontWheel = 9;     // on the front bearing's rotating face
constexpr int32_t axle = 10;          // trailer axle 1.6 m wide, both wheels fitted
}  // namespace drivetrainrig

// A World without its jeep holding one small hand-made car: a seat linked to a
// steering assembly that steers the front bearing, an engine driving the rear bearing
// through a shaft, a wheel on each bearing and a trailer axle with two wheels. The
// links are in place; next part id 20.
World drivetrainRigWorld();

// A default World holding count 45 Ah batteries spread over storage grids; nothing
// else is valid about those grids beyond their entries.
World storedBatteriesWorld(std::size_t count);

}  // namespace korvale
