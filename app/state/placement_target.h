#pragma once
// Where a placement aims: the surface point (or a point in the air) a preview is put
// against, the factory-slot search that may replace it, the surfaces along the aim and
// the axle end a held wheel would take.

#include <cstdint>
#include <vector>

#include "sim/construction/part.h"
#include "world/vec.h"

namespace korvale {

struct PlacementTarget {
    Vec3 point;                  // world
    Vec3 normal{0.0, 1.0, 0.0};  // unit; (0, 1, 0) when nothing was hit
    int32_t partId = 0;          // part under the aim or owning the chosen slot; 0 none
    bool hitSurface = false;     // the aim hit a surface, or a slot was chosen
    bool hitJeep = false;        // the built-in jeep was hit (for a slot: its build is jeep-mounted)
    bool operator==(const PlacementTarget&) const = default;
};

// What the factory-slot search carries from build to build.
struct FittingSlotSearch {
    Part candidate;              // the held item as a part
    Vec3 rayOrigin;              // world
    Vec3 rayDirection;           // unit
    bool aimHit = false;         // the aim ray met a surface
    float hitDistance = 0.0f;    // metres, when aimHit
    int32_t hitPartId = 0;       // World part the aim met; 0 none
    bool hitJeep = false;        // the aim met the built-in jeep
    double bestScore = 1e9;      // squared ray distance + t^2 x 1e-5 of the best slot
    PlacementTarget best;
};

// What a preview may be put against along the aim ray within a reach: the surfaces it
// meets, nearest first, and whether one of them is a vehicle the held build joins
// without the jeep-mount toggle (the built-in jeep's body).
struct PlacementCandidates {
    std::vector<PlacementTarget> candidates;
    bool automaticVehicleTarget = false;
};

// The trailer axle end a held wheel would be fitted to; partId 0 = none.
struct AxleWheelSocket {
    int32_t partId = 0;
    int32_t side = 0;  // -1 the -x end, +1 the +x end
};

}  // namespace korvale
