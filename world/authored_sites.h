#pragma once

#include <vector>

#include "world/pickup_placement.h"

namespace korvale {
struct WorldProp;
}

namespace korvale::detail {

// True when the site carries hand-placed stock at the world's content revision: the
// fuel station (kind 0) from revision 4, the diner (1) and the junkyard (3) from 5.
bool hasAuthoredLayout(const World& world, const PointOfInterest& site);

// Appends the site's hand-placed stock in row order; nothing unless hasAuthoredLayout.
// untakenProps: the props within 22 m of the site as if nothing had been taken (the
// fuel station's shelves, tables and pallet are found there).
void appendAuthoredPickups(const PickupSite& at, const std::vector<WorldProp>& untakenProps,
                           std::vector<WorldItem>& out);

}  // namespace korvale::detail
