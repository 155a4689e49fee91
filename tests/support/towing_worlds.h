#pragma once

#include <cstdint>

#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {

// Ids of the towing fixtures, which start from parkedJeepWorld (jeep heading -z on the
// level ground, its fuel tank part 1). Each trailer is a ready-made utility trailer,
// yaw 0, behind the one before: bed, tailgate, trailer axle (no wheel bits set), two
// wheels of radius 0.5 m on the axle 2.4 m apart, a coupler at the front and a ball
// hitch at the rear, seven parts in that order.
namespace towrig {
constexpr int32_t trailerA = 1;
constexpr int32_t trailerB = 2;
constexpr int32_t partsPerTrailer = 7;
// The part of that kind of the nth trailer (1 based), in the order above.
constexpr int32_t bedOf(int32_t trailer) { return 2 + partsPerTrailer * (trailer - 1); }
constexpr int32_t axleOf(int32_t trailer) { return bedOf(trailer) + 2; }
constexpr int32_t leftWheelOf(int32_t trailer) { return bedOf(trailer) + 3; }
constexpr int32_t rightWheelOf(int32_t trailer) { return bedOf(trailer) + 4; }
constexpr int32_t couplerOf(int32_t trailer) { return bedOf(trailer) + 5; }
constexpr int32_t ballOf(int32_t trailer) { return bedOf(trailer) + 6; }
}  // namespace towrig

// parkedJeepWorld with trailers utility trailers behind it, unhitched and at rest, each
// standing level with its coupler's hitch point gap metres straight behind the ball of
// the vehicle before it (the jeep for the first).
World trailersBehindJeepWorld(int32_t trailers, double gap);

// The same trailers hitched in a chain, jeep -> 1 -> 2 -> ..., settled by a towing step
// without time.
World towedChainWorld(int32_t trailers);

// Hitches the build to the vehicle's ball (0, 0 = the jeep's own) with its coupler by
// setting the towing fields, nothing else.
void setHitched(World& world, int32_t trailer, int32_t vehicle, int32_t coupler, int32_t ball);

}  // namespace korvale
