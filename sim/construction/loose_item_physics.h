#pragma once

#include "sim/collision/oriented_box.h"
#include "world/vec.h"

namespace korvale {

struct LooseItem;

// The contact response of a moving item: pushed out along the unit normal by depth
// (metres) plus 1 mm, approaching speed reflected with 10 % rebound, sliding slowed
// by friction and spin damped, for a substep of u seconds.
void resolveLooseItemContact(LooseItem& item, float depth, float u, const Vec3& normal);

// Height (metres) of the item's centre above its box's lowest point, at its own yaw
// with the trial pitch and roll; its slope tips items onto their broad faces.
float tiltedHalfHeight(const LooseItem& item, float pitch, float roll);

// Half extent of the box along the direction, metres.
float boxProjectedRadius(const OrientedBox& box, const Vec3& direction);

}  // namespace korvale
