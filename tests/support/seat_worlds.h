#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of seatsWorld. Positions are in the car's frame, whose yaw of pi/2 turns its
// x axis to world -z and its forward (-z) to world -x.
namespace seatrig {
constexpr int32_t car = 1;         // build on open ground, yaw pi/2
constexpr int32_t driverSeat = 1;  // driver seat of the default size at (0, 0.5, -1)
constexpr int32_t lowSeat = 2;     // passenger seat 0.46 x 0.58 x 0.59 at (1, 0.5, 0)
constexpr int32_t bench = 3;       // two-person bench 0.83 m wide at (0, 0.5, 2)
constexpr int32_t pedestal = 4;    // driver seat 1.4 m tall at (-1, 0.7, 0)
constexpr int32_t chair = 5;       // dining chair at (1, 0.5, 1)
constexpr int32_t plank = 6;       // a plank, no seat, at (0, 0.1, 0)
constexpr int32_t brokenSeat = 7;  // passenger seat of condition 0 at (-1, 0.5, 1)
constexpr int32_t jeepSeat = 8;    // driver seat part mounted on the jeep at (0, 1.2, 1.5) of its frame
}  // namespace seatrig

// Open ground holding the car above, with the jeep (every component, yaw pi/2) parked
// 3 m from the car along -x; the player stands unseated at the car's origin, within
// reach of every seat.
World seatsWorld();

// Ids of busSeatWorld.
namespace busrig {
constexpr int32_t bus = 1;         // build on open ground, yaw 0.7
constexpr int32_t floorPanel = 1;  // floor 0.8 m wide and 0.1 m thick, top 1.05 m above the bus origin
constexpr int32_t seat = 2;        // passenger seat facing the bus's forward, on the floor at the origin
constexpr int32_t frontCrate = 3;  // 1.5 m tall crates on the floor filling 0.45..1.6 m ahead
constexpr int32_t rearCrate = 4;   // and behind the seat
}  // namespace busrig

// A bus (no jeep nearby) whose floor runs floorLength metres along the bus and is too
// narrow to stand beside the seat; the player sits in the seat with a seat-relative yaw
// of 0.2, at rest. With crates the floor is blocked up to 1.6 m ahead and behind; lift
// raises the whole bus (metres) above the ground.
World busSeatWorld(double floorLength, bool crates, double lift);

}  // namespace korvale
