#pragma once

#include <cstdint>
#include <vector>

#include "world/points_of_interest.h"

namespace korvale {

struct Part;
struct World;

// Timber-house sites are points of interest of kind SiteKind::TimberHouse. Variants:
// 0 intact, 1 worn, 2 ruined. The World members placeTimberHouse, stepTimberHouses and
// isTimberHouseBuilt live beside these functions.

// One house entry to place and the entry it is placed against (-1: none, the floor).
struct TimberHouseBuildStep {
    int32_t entryIndex = 0;   // into timberHouseParts()
    int32_t parentIndex = -1;
    bool operator==(const TimberHouseBuildStep&) const = default;
};

// The removed-resource key that marks a site's house as built: mix64 of the site id with
// its top four bits set to 1110. It stays after the house is taken apart.
uint64_t timberHouseBuiltKey(uint64_t siteId);

// The site's variant 0..2 and facing (a yaw of 0, 1, 2 or 3 quarter turns, radians),
// the same on every machine for the same world seed and site id.
uint32_t timberHouseVariant(uint32_t seed, uint64_t siteId);
float timberHouseFacing(uint32_t seed, uint64_t siteId);

// Condition of the worn parts of a variant: 100, 65 or 35 (100 beyond 2).
float timberHouseVariantCondition(uint32_t variant);

// The entries to build, parents first: every entry for variant 0; for the damaged
// variants the entries the site's draws keep, reached from the floor through touching
// kept entries. Empty for a variant above 2.
std::vector<TimberHouseBuildStep> timberHouseBuildOrder(uint32_t variant, uint64_t siteId);

// The unbuilt house at a site as the renderer previews it: world-frame records without
// ids, builds or parents. Empty for another kind of site, a built house, and while a
// part stands within 4 m of the site horizontally.
std::vector<Part> timberHousePreviewParts(const World& world, const PointOfInterest& site);

// What the renderer draws for a site: the preview while the house is unbuilt, afterwards
// the parts of the built house (found standing on the site unmoved) in world poses; empty
// for another kind of site or when the built house is gone or moved.
std::vector<Part> timberHousePreviewPoses(const World& world, const PointOfInterest& site);

// Builds the house of one site when it is due: a timber-house site, not yet built,
// clear of parts within 4 m and flat within 0.3 m over nine samples 2 m apart. True when
// it was built (its key recorded); otherwise the World is unchanged.
bool buildTimberHouseAtSite(World& world, const PointOfInterest& site);

}  // namespace korvale
