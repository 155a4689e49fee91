#pragma once

#include <cstdint>

#include "world/road_regions.h"
#include "world/vec.h"

namespace korvale {

// The polyline of one road from a to b, owned by region (regionX, regionZ).
// Generations up to 3 bend a Bezier curve towards easier ground; later ones
// search a 64 m terrain grid for the cheapest way and smooth it. Every point
// gets its half-width (by roadClass: 0 main, 1 primary spur, 2 secondary spur)
// and fade (sites, steep stretches, and the last 13 m when spurEnd is set).
// startDirection is zero for links, the junction normal for spurs. Ends less
// than 12 m apart give a path without points. Pure and deterministic.
RoadPath routeRoad(uint32_t seed, int generation, int32_t regionX, int32_t regionZ, int32_t mode,
                   const RoadEnd& a, const RoadEnd& b, int32_t roadClass, bool spurEnd,
                   const Vec3& startDirection);

}  // namespace korvale
