#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of twoDriverSeatWorld.
namespace steerrig {
constexpr int32_t car = 1;            // build at (20, 0, 20), yaw 0.4
constexpr int32_t leftSeat = 1;       // driver seat at (-0.4, 0.5, 0), linked to compactWheel
constexpr int32_t compactWheel = 2;   // steering assembly 0.34 x 0.32 x 0.48 at (-0.4, 0.9, -0.5)
constexpr int32_t rightSeat = 3;      // driver seat at (0.4, 0.5, 0), linked to fullWheel
constexpr int32_t fullWheel = 4;      // steering assembly of the default size at (0.4, 0.9, -0.5); no bearing
constexpr int32_t frontLeft = 5;      // steering bearings (mode 1) linked to compactWheel,
constexpr int32_t frontRight = 6;     // steer ratio 0.6, unturned, at (-+0.7, 0.3, -1.2)
constexpr int32_t passengerSeat = 7;  // passenger seat at (0, 0.5, 1)
}  // namespace steerrig

// A build with two driver seats, each linked to its own steering assembly, beside the
// built-in jeep with every component (yaw 0.3, level); nobody seated.
World twoDriverSeatWorld();

}  // namespace korvale
