#pragma once

#include <cstdint>

#include "world/vec.h"

// Opening a hinged part turns its stored pose about a hinge fixed in its own frame, so
// the pose always shows the part at its current opening. The swing and the snapping
// setters are members of Part and World (sim/construction/part.h, world/world.h):
// Part::isOpen, Part::openFraction, Part::rotateAboutHinge, Part::setOpen,
// World::startHingeSwing, World::toggleHingedPart, the load fix-ups
// World::fixLegacyOpenBusDoors, World::fixLegacyOpenRoadsterLids and
// World::fixLegacyCouplerLinks, and the jeep bonnet's proxy World::jeepHoodAsPart.

namespace korvale {

struct Part;

// Hood, bus bonnet, bus entry door, trailer tailgate, bus compartment door, the
// roadster's bonnet, doors, boot lid and soft top.
bool isHingedPartKind(int32_t kind);

// The open bit of a part of the kind within Part::flags: 2 for the bus bonnet, else 1.
uint32_t hingeOpenBit(int32_t kind);

// How a part of its kind swings: about which of its own axes, through which point of
// its own frame, and by how much from closed to fully open.
struct HingeGeometry {
    bool swings = false;  // false for kinds that fold instead (bus entry door, soft top) or have no hinge
    int32_t axis = 0;     // 0 x (pitch), 1 y (yaw), 2 z (roll)
    Vec3 hinge;           // metres, in the part's frame
    float fullAngle = 0.0f;  // radians
};
HingeGeometry hingeGeometry(const Part& part);

}  // namespace korvale
