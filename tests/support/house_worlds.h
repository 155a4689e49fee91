#pragma once

#include <cstddef>
#include <cstdint>

#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

// A generation-4 World (content revision 8, seed as given) and one of its timber-house
// sites within 1200 m of the origin.
struct HouseSite {
    World world;
    PointOfInterest site;
};

// The first timber-house site of that variant found over seeds 1, 2, 3, ... (at most 64).
HouseSite houseSiteOfVariant(uint32_t variant);

// A timber-house site (kind 14, id siteId) that the generator did not make, on open
// ground of the World whose nine samples 2 m apart spread between minSpread and
// maxSpread metres; its y is the highest sample plus 0.125 like a generated site's.
PointOfInterest houseSiteOnSpread(const World& world, uint64_t siteId, float minSpread, float maxSpread);

// The highest of the nine terrain samples 2 m apart around (x, z), metres.
float houseSiteTop(const World& world, double x, double z);

// Appends count loose planks (no build) in a row along x from start, 0.5 m apart.
void addLoosePlanks(World& world, std::size_t count, const Vec3& start);

}  // namespace korvale
