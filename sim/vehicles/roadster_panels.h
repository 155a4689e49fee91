#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct Part;

// One collision box in a part's own frame (origin at the part's centre, axes the
// part's axes), axis-aligned there; users pose it through the part's pose.
struct LocalBox {
    Vec3 centre;  // metres
    Vec3 size;    // full extents along the part's x, y, z, metres
    bool operator==(const LocalBox&) const = default;
};

// Default extents of the roadster kinds 84..98 in metres; (0, 0, 0) for any other kind.
Vec3 roadsterPartDefaultSize(int32_t kind);

// The collision boxes of a roadster part in its own frame, scaled to the part's size:
// the procedural panel slabs of kinds 84..92 and 95..97, one box of the default size
// for the engine (93) and the wheel (94), one zero box for a kind outside 84..98; the
// soft top (98) gives its 392 boxes at its open fraction (folded = open). Reads only
// the part's kind, size and, for the soft top, its opening.
std::vector<LocalBox> roadsterPanelGeometry(const Part& part);

// Appends the axis-aligned bounds of the points (soft-top frame), moved into the soft
// top part's frame and grown by 0.016 m on each axis. Nothing for an empty point list.
void appendPointsBoundingBox(std::vector<LocalBox>& boxes, const std::vector<Vec3>& points);

}  // namespace korvale
