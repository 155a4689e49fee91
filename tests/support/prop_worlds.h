#pragma once

#include <cstdint>

#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

// Ids of the props of the first layout's fuel station, which stands at (48, 0, -65) in
// a default World: its main table from offset 3000, the shelves of content revision 4
// from offset 2720.
constexpr uint64_t landmarkPropBase = 0x2020000100000000ULL;
constexpr Vec3 fuelStationPosition{48.0, 0.0, -65.0};
constexpr uint64_t fuelStationBarrelId = landmarkPropBase | 3000;    // first barrel, local (6.3, -8.6)
constexpr uint64_t fuelStationPalletId = landmarkPropBase | 3002;    // local (-5, -11)
constexpr uint64_t fuelStationRegisterId = landmarkPropBase | 3003;  // local (-3.8, -13.95)
constexpr uint64_t fuelStationTableId = landmarkPropBase | 3004;     // local (-5.4, -13.9)
constexpr uint64_t fuelStationShelvingId = landmarkPropBase | 2720;  // revision 4, local (-5.2, -10.7)

// A pallet shack site (kind 10) at (100, 2, -50) whose id gives the decay variant 0..3.
PointOfInterest shackSite(int variant);

// A site of the kind at (300, 1, 200) with a cell site's id.
PointOfInterest siteOfKind(int32_t kind);

// A default World (content revision 4) with the acting player standing 2 m from the
// fuel station prop with that id (on the side away from the station's back wall),
// carrying the default wrench.
World besidePropWorld(uint64_t propId);

// besidePropWorld with the pack filled with full stacks of chest hardware and hotbar
// slots 4..6 holding full stacks of dry wood: nothing more fits anywhere.
World packedBesidePropWorld(uint64_t propId);

// A World (seed 1977, generation 2) at the content revision whose acting player stands
// on the first generated site of the kind found near the origin; site receives it.
World standingOnCellSiteWorld(int32_t kind, int contentRevision, PointOfInterest& site);

// Fills removedResources with n ids of untaken trees (tag 3) that no query lists.
void fillRemovedResources(World& world, std::size_t n);

}  // namespace korvale
