#pragma once
// The roadster's four corner panels: the torpedo front wings with headlamp pods and
// circular arches (kinds 86 right, 95 left) and the rear quarters with square
// arches and rounded tails (kinds 88 right, 96 left). Each pair shares one model
// with the side sign (+1 right, -1 left) multiplying every lateral coordinate and
// reversing every face's corners, so both sides face outward.
// Frames: a wing's origin is body (x, 0.48, -1.015), a quarter's body (x, 0.48, 1.085).

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the front wing's 2,880 triangles for side +1 or -1.
void addRoadsterFrontWing(MeshBuilder& mesh, float side);
// Appends the rear quarter's 1,896 triangles for side +1 or -1.
void addRoadsterRearQuarter(MeshBuilder& mesh, float side);

}  // namespace korvale
