#pragma once
// Timber stock at its reference size, centred on the origin, y up, material kind 2:
// a chamfered plywood panel whose edges show the glue lines between its plies, and
// a deadwood log along z.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// The 1.0 x 0.125 x 1.0 m panel (kind 3): side bands alternating face and glue
// colour (seven 3 mm glue lines 17 mm apart), top and bottom fans of eight.
void buildPlywoodPanelModel(MeshBuilder& builder, uint32_t faceColor, uint32_t glueColor);

// Triangle (a, b, c) with its flat normal (zero when degenerate) and each corner's
// (x, z) as its texture coordinate, extra 0.
void addPlanarUvTriangle(MeshBuilder& builder, int kind, uint32_t color, Vector3 a, Vector3 b, Vector3 c);

// The log (kind 4) of radius 0.1875 m from z = -2 to 2: 18 bark sectors with radial
// normals, u the arc length and v = z; each end a bark rim and an end-grain fan.
// 144 triangles.
void buildDeadwoodLogModel(MeshBuilder& builder, uint32_t barkColor, uint32_t endGrainColor);

}  // namespace korvale
