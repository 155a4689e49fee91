#pragma once
// Surfaces of revolution about an axis parallel to x, the axle direction of every
// wheel in the jeep frame.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Turns the closed profile (x = axial offset along +x, y = radius; the last point
// joins the first) about the axis through centre in 40 steps: 2 x 40 x n
// triangles, nothing for fewer than three points. Normals are smooth around the
// axis and along the profile; a profile running clockwise in (axial, radius)
// faces outward.
void addWheelLathe(MeshBuilder& builder, const std::vector<Vector2>& profile, uint32_t color, int kind, Vector3 centre);

}  // namespace korvale
