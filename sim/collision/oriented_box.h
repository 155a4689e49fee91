#pragma once

#include <array>

#include "world/vec.h"

namespace korvale {

// A box in world space: centre, half extents along its own axes and those three unit
// axes (axis i belongs to half extent i), all doubles.
struct OrientedBox {
    Vec3 centre;
    Vec3 halfExtents;  // metres, not negative
    std::array<Vec3, 3> axes{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};

    // Separating-axis test. A positive margin (metres) lets boxes up to that far apart
    // count as overlapping; a negative one demands that much interpenetration.
    bool overlaps(const OrientedBox& other, float margin) const;

    bool operator==(const OrientedBox&) const = default;
};

}  // namespace korvale
