#pragma once

#include <vector>

#include "sim/vehicles/roadster_panels.h"

namespace korvale {

struct Part;

// The collision shape of a hollow or shaped vehicle body part: boxes in the part's own
// frame, scaled per axis from the kind's default size to the part's size. Bus and
// trailer body kinds 31..36, 38, 39, 41, 42, 51 and 79 come from their own lists; the
// roadster panels 84..92 and 95..97 from roadsterPanelGeometry. Every other kind,
// including engines, hitches, the roadster engine and wheel, gives an empty list, and
// so do the bus entry door (37) and the roadster soft top (98), whose shapes follow
// their open state.
std::vector<LocalBox> bodyPartColliderBoxes(const Part& part);

// The reference bus frame's fixed lists at its default size, shared with its model:
// the 8 floor plates; the 17 rails, crossmembers, bumpers and hitch plate; the 8
// stepwell treads, risers and landing; the 144 wheel-arch slats and fillers.
std::vector<LocalBox> referenceBusFrameMembers();
std::vector<LocalBox> referenceBusFrameRails();
std::vector<LocalBox> referenceBusStepwellBoxes();
std::vector<LocalBox> referenceBusWheelArchBoxes();

}  // namespace korvale
