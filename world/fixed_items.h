#pragma once

#include <cstdint>
#include <vector>

#include "world/points_of_interest.h"

namespace korvale {

// Number of fixed items of the first layout; their ids are 0..fixedItemCount - 1.
constexpr int32_t fixedItemCount = 39;

// The first layout's fixed items in id order: planks and sheets around the two camps,
// the jeep's scattered components, a chest hardware kit and a small stack at each
// landmark. Only the heights and the paint wear depend on the seed. Pure; rebuilt on
// every call. What was taken is recorded in World::collectedMask, not filtered here.
std::vector<WorldItem> legacyWorldItems(uint32_t seed);

}  // namespace korvale
