#pragma once
// The stone fire pit and the lighting parts: hanging camp lamp, four-tube
// fluorescent troffer, T8 tube and wall light switch, at true size, y up; and the
// points of the dome light's lens. Glowing glass is material kind 12.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends kind 23 (fire pit), 24 (camp lamp), 25 (troffer, lamps facing -y), 26
// (tube along z) or 27 (switch facing +z); nothing for any other kind.
void addFixtureModel(MeshBuilder& builder, int32_t partKind);

// Point (i, j) of the dome lens, longitude i of 40 and latitude j of 8 (0 at the
// rim): a half ellipsoid of semi-axes 0.05, 0.038, 0.1 m whose base lies 0.00675 m
// below the origin; its normal the ellipsoid's, uv (i / 40, j / 8), white, kind 12.
MeshVertex domeLensVertex(int i, int j);

}  // namespace korvale
