#pragma once

#include <cstdint>

namespace korvale {

// Site kinds that callers name; stored as a plain int32 in `PointOfInterest::kind`.
// The pallet shack's kind (10) stands with its layout, the timber house's (14) with
// its sites.
enum class SiteKind : int32_t {
    FuelStation = 0,
    Diner = 1,
    Landmark = 2,
    Junkyard = 3,
    GeneralStore = 6,
    Oasis = 9,
    FreightDepot = 11,  // the area sites are kinds 11..13
    FarmSupply = 12,
    Roadhouse = 13,
};

// The int32 stored for a site kind.
constexpr int32_t kindValue(SiteKind kind) { return static_cast<int32_t>(kind); }

}  // namespace korvale
