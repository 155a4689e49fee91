#pragma once

namespace korvale {

struct Part;

// Turns a part's stored pose (position, attach point, orientation) about the bearing's
// axis through the bearing's stored position by the bearing's turn angle, so that the
// pose no longer depends on that bearing; used when the bearing is removed.
void bakeBearingTurn(const Part& bearing, Part& part);

}  // namespace korvale
