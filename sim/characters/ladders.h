#pragma once

#include <cstdint>

#include "world/vec.h"

// Finding, using and climbing ladders are World members (world/world.h):
// World::laddersNear, World::usableLadder, World::stepLadderClimb and
// World::isClimbPathClear.

namespace korvale {

// The climbable ladder of a fixed site: the landmark tower (SiteKind::WaterTower) or the fuel
// station's shop roof (SiteKind::FuelStation). World metres.
struct Ladder {
    uint64_t siteId = 0;  // the point of interest's id
    Vec3 foot;            // foot of the ladder line; y = its bottom
    Vec3 top;             // upper end of the ladder line
    Vec3 exit;            // where a climber stepping off at the top is put
    Vec3 facing;          // unit, horizontal: from the ladder towards the climber's side
    bool operator==(const Ladder&) const = default;
};

}  // namespace korvale
