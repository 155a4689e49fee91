#pragma once

#include <cstdint>

#include "world/vec.h"

// Taking, riding and leaving seats are World members (world/world.h): the acting
// player is seated while inDriverSeat or inPassengerSeat is set, in the seat named by
// (seatAssemblyId, seatPartId, seatSlot); other players' seats are the seatOccupants
// list (sim/vehicles/seat.h). A seat reference is (vehicle, part, slot): vehicle 0 is
// the built-in jeep, whose own seats are part 0 (driver, component slot 5) and part -1
// (passenger, component slot 6) with slot 0; a seat part has its own id and slot 0,
// or 0 and 1 on a bench.

namespace korvale {

struct Part;

// Where a seat is, from World::seatPose; world coordinates.
struct SeatPose {
    bool valid = false;     // the seat exists and can be used
    bool driver = false;    // a driver seat
    int32_t assemblyId = 0; // the reference the pose was made for
    int32_t partId = 0;
    int32_t slot = 0;
    bool lowSeat = false;   // the seat part is a low seat (isLowSeatPart)
    Vec3 seatPosition;      // where a seated player's feet position is put
    Vec3 eyePoint;          // the seated player's anchor point
    Vec3 forward{0.0, 0.0, -1.0};  // seat forward axis, unit
    Vec3 up{0.0, 1.0, 0.0};        // seat up axis, unit
    bool operator==(const SeatPose&) const = default;
};

// One rider of a vehicle, for its mass and drivetrain.
struct SeatRider {
    Vec3 point;         // 0.15 m above the seat, in the vehicle's frame (the jeep's for vehicle 0)
    float mass = 0.0f;  // kg, 1..300
    bool operator==(const SeatRider&) const = default;
};

// Farthest a player may stand from a seat to take it, metres.
constexpr float seatReach = 5.0f;

// Places on a part of the kind: 1 for the driver and passenger seats and the dining
// chair, 2 for the bus bench, 0 for every other kind.
int32_t seatSlotCount(int32_t partKind);

// A driver or passenger seat whose stored size is 0.46 x 0.58 x 0.59 m within 1 mm.
bool isLowSeatPart(const Part& part);

// The place's offset across the part, in its own axes: -0.25 and +0.25 of the width
// for bench slots 0 and 1 (any slot but 0 is the right place); zero for other kinds.
Vec3 benchSlotOffset(const Part& part, int32_t slot);

// The seated player's anchor above the part's centre, in its own axes, metres.
Vec3 seatAnchorOffset(const Part& part);

// Offset of the seated avatar's hands and of the driver's controls, in the part's own
// axes, metres; for drawing.
Vec3 seatControlsOffset(const Part& part);

}  // namespace korvale
