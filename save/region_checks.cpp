#include "save/region_checks.h"

#include <algorithm>

namespace korvale {

namespace {

// 0.001 in single precision, widened: an overlap of exactly 1 mm worked out in doubles
// (1 - 0.999 gives 0.0010000000000000009) still counts as touching.
constexpr double overlapTolerance = static_cast<double>(0.001f);

bool axisOverlaps(double a0, double a1, double b0, double b1)
{
    const double overlap = std::min(std::max(a0, a1), std::max(b0, b1)) - std::max(std::min(a0, a1), std::min(b0, b1));
    return overlap > overlapTolerance;
}

}  // namespace

bool storageRegionsOverlap(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1)
{
    return axisOverlaps(a0.x, a1.x, b0.x, b1.x) && axisOverlaps(a0.y, a1.y, b0.y, b1.y)
        && axisOverlaps(a0.z, a1.z, b0.z, b1.z);
}

}  // namespace korvale
