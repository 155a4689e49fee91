#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/vehicles/roadster_panels.h"

namespace korvale {

struct Part;

// The collision shape of a hollow or shaped vehicle body part: boxes in the part's own
// frame, scaled per axis from the kind's default size to the part's size. Bus and
// trailer body kinds 31..36, 38, 39, 41, 42, 51 and 79 come from their own lists; the
// roadster panels 84..92 and 95..98 from roadsterPanelGeometry, the soft top's
// following its fold. Every other kind, including engines, hitches, the roadster
// engine and wheel, gives an empty list. The bus entry door (37) gives its two leaves,
// folded by Part::openFraction.
std::vector<LocalBox> bodyPartColliderBoxes(const Part& part);

// bodyPartColliderBoxes of the part, kept per thread by the part's exact bytes (any
// difference in any field makes them again): a soft top's folded shape costs far more
// than the lookup, and collision, shade and the drivetrain ask for unchanged parts
// many times a tick.
std::shared_ptr<const std::vector<LocalBox>> keptBodyPartColliderBoxes(const Part& part);

// The kinds above whose shape is a set of body boxes rather than one solid box.
bool hasBodyBoxes(int32_t partKind);

// Where a leaf of the bus's bi-fold entry door sits in the door's own frame.
struct DoorLeafPose {
    double x = 0.0;     // metres
    double y = 0.0;
    double z = 0.0;
    float angle = 0.0f; // radians about the door's vertical axis
    bool operator==(const DoorLeafPose&) const = default;
};

// Leaf 0 turns about the hinge line at z -0.55; leaf 1 hangs on its free edge with its
// far edge kept on the door line. The fraction is clamped to 0..1 (85 degrees open).
DoorLeafPose doorSwingOffset(int32_t leaf, float fraction);

// The reference bus frame's fixed lists at its default size, shared with its model:
// the 8 floor plates; the 17 rails, crossmembers, bumpers and hitch plate; the 8
// stepwell treads, risers and landing; the 144 wheel-arch slats and fillers.
std::vector<LocalBox> referenceBusFrameMembers();
std::vector<LocalBox> referenceBusFrameRails();
std::vector<LocalBox> referenceBusStepwellBoxes();
std::vector<LocalBox> referenceBusWheelArchBoxes();

}  // namespace korvale
