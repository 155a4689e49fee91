#pragma once
// Pure pieces of part drawing: the dial and odometer layouts and the practice
// dummy's rocking, shared by the draw and what checks it. The draw itself is
// Renderer::Impl::drawPart (part_drawing.cpp).

#include <array>
#include <cstdint>

#include "gfx/types.h"

namespace korvale {

struct Part;
struct World;

// The vehicle a part belongs to: its build's id, 0 for the jeep, -1 for neither.
int32_t vehicleOf(const Part& part);
// The "brakeLampEmission" and "reverseLampEmission" (x, y) a vehicle's lamps give at a
// lamp condition: 1.4 braking, else 0.22 with the lamps on, else 0; 1.4 reversing,
// else 0. Vehicle 0 is the jeep, -1 none: (0, 0).
Vector2 vehicleLampEmissions(const World& world, int32_t vehicle, float lampCondition);
// Those its vehicle gives a part at the part's condition; (0, 0) for a part of no vehicle.
Vector2 partLampEmissions(const World& world, const Part& part);

// The needle's turn about the dial's z axis (radians) at a needle fraction: +135
// degrees at 0 through 0 at 0.5 to -135 degrees at 1.
float gaugeNeedleAngle(float fraction);
// The six digits an odometer row shows for a reading in metres, leftmost first: whole
// hundreds of metres modulo 1,000,000; negative readings as 0.
std::array<int32_t, 6> odometerDigits(double metres);
// The dummy's rocking angle (radians) for its wobble value: at most 0.065 either way.
float dummyRockAngle(float wobble);

}  // namespace korvale
