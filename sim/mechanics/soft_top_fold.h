#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

// The roadster's folding soft top in its top frame (metres; x toward the car's right,
// y up, z toward the rear); the soft-top part's frame is this frame moved so that
// (0, 0.98, 0.18) is its origin. Fold fractions are clamped to 0 (raised) .. 1
// (folded rearward); bows are 0 (front), 1 and 2 (rear).

// Where a point fixed to the bow, lying at point when the top is raised, goes.
Vec3 softTopBowPoint(int32_t bow, float fold, const Vec3& point);

// The side arm of the bow on side -1 (left) or +1 (right): side pivot, knee, bow end.
std::vector<Vec3> softTopSideLinkage(int32_t side, int32_t bow, float fold);

// Where the fabric point lying at point when the top is raised goes.
Vec3 softTopFabricPoint(float fold, const Vec3& point);

}  // namespace korvale
