#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct Part;

// Default extents of the vehicle body kinds 31..39, 41, 42, 51, 79 and the roadster's
// 84..98; (0, 0, 0) for every other kind.
Vec3 bodyPanelSize(int32_t kind);

// Half the reference bus frame's default height (metres): its floor's top above the
// frame's centre, the datum of its sills, and the frame's centre above its build's origin
// in the ready-made bus.
constexpr double referenceBusFloorTop = 0.4930588235294118;

// A factory place on a vehicle floor, in the floor part's own frame: where the part of
// `kind` goes, how big it is, and where it meets the floor (hinge, sill, cradle, flange).
struct BodyAnchor {
    int32_t kind = 0;
    Vec3 position;     // metres, the fitted part's centre
    Vec3 size;         // metres, the fitted part's extents
    Vec3 anchorPoint;  // metres
    float yaw = 0.0f;  // radians; pitch and roll are always 0
    float pitch = 0.0f;
    float roll = 0.0f;
    const char* name = "";
    bool operator==(const BodyAnchor&) const = default;
};

// The anchors of the reference bus frame (79), compact bus frame (31) and utility
// trailer bed (38), in the order the bus builders fit parts, scaled per axis with the
// floor's size; the roadster floor's (84) fastener points unscaled; empty for every
// other kind.
std::vector<BodyAnchor> vehicleBodyAnchors(const Part& floor);

// Where the roof sections of a bus frame (31 or 79) go, in the frame's own frame;
// empty for every other kind.
std::vector<Vec3> roofSectionPositions(const Part& frame);

}  // namespace korvale
