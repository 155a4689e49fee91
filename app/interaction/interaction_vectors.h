#pragma once
// Vector helpers the aim, placement and marker code share.

#include <cmath>

#include "world/vec.h"

namespace korvale {

// The vector scaled to unit length; the zero vector stays zero.
inline Vec3 unitOrZero(const Vec3& v)
{
    const double l = length(v);
    return l > 0.0 ? v * (1.0 / l) : Vec3{};
}

// Metres between the points seen from above (y ignored).
inline double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace korvale
