#pragma once
// One bucket seat of the built-in jeep, in the jeep frame: canvas cushion and
// reclined backrest with ribbed panels and piping on a metal pan, floor runners
// carrying the backrest frame, an adjuster lever and a small stitched tag.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Seat index 0 is the driver's (centred at x = -0.43), 1 the passenger's
// (x = +0.43); the two differ only by that shift and the tag, which is mirrored
// about x = 0. 2,204 triangles.
void buildJeepSeatModel(MeshBuilder& builder, int seatIndex);

}  // namespace korvale
