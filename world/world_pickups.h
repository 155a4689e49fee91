#pragma once

#include <cstdint>

namespace korvale {

// Generated pickups of sites and the starting camp are World::pickupsNear: derived
// again on every query from the seed, the sites, their props and the content
// revision; a pickup whose id is recorded as taken is not produced again.

// Id of a fixed thing of the starting camp: the square gridKey(0, 0) with a tag
// (items 2, trees 3) and an index from 1000 up.
uint64_t campThingId(uint64_t tag, uint64_t index);

}  // namespace korvale
