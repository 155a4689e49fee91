#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/vec.h"

// Towing fields of a build (Assembly): hitched is set while it is towed; towParentId
// names the towing vehicle (a build id, or 0 for the built-in jeep), couplerPartId its
// own Trailer coupler that hangs on the hitch, hitchBallPartId the Ball hitch on the
// towing vehicle (0 with towing parent 0 is the jeep's own ball). An unhitched build
// keeps all three at 0; a chain never loops and no ball or coupler serves two
// connections (World::validateTowing, sim/vehicles/towing.h).
//
// The geometry and the queries are World members (world/world.h): jeepHitchBallPosition,
// hitchPointPosition, towingHitchPoint, trailerWheels, checkTrailerGeometry,
// isHitchHardwareValid, towChainReaches, towRootSpeed, isHitchHardwareInUse and
// assignLegacyJeepCouplers.

namespace korvale {

struct Assembly;
struct Part;
struct World;

// A wheel a trailer stands on, from World::trailerWheels.
struct TrailerWheel {
    Vec3 centre;           // in the trailer's build frame, metres
    float radius = 0.0f;   // metres
    int32_t partId = 0;    // the wheel, or the trailer axle that carries it
    bool operator==(const TrailerWheel&) const = default;
};

// The jeep's own hitch ball in the jeep's frame, metres.
constexpr float jeepHitchBallX = 0.0f;
constexpr float jeepHitchBallY = 0.7f;
constexpr float jeepHitchBallZ = 2.6f;

// Radius of each wheel fitted to a Trailer axle, metres.
constexpr float trailerAxleWheelRadius = 0.592f;

// How fast a build moves as coupling reads it: the larger of its velocity's length and
// its signed speed, m/s in single precision.
float couplingSpeed(const Assembly& build);

// The point of a coupler or ball part that meets the other half of the hitch, in the
// part's own frame: down and forward of its centre in proportion to its size.
Vec3 hitchPointLocal(const Part& part);

// What a trailer stands on and hangs from, in its build frame.
struct TrailerLayout {
    std::vector<TrailerWheel> wheels;  // World::trailerWheels
    Vec3 wheelCentre;                  // mean of the wheel centres
    Vec3 couplerPoint;                 // the coupler's hitch point
};

// World::checkTrailerGeometry, also handing over what it measured; layout is filled
// only on success.
bool measureTrailer(const World& world, int32_t buildId, int32_t couplerPartId, TrailerLayout& layout,
                    std::string& message);

}  // namespace korvale
