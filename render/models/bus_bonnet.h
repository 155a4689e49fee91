#pragma once
// The conventional bus's bonnet (part kind 32): a rounded sheet-steel skin that
// rusts through like the jeep's hood, the grille face, two wings with their wheel
// arches, lamps and the latched, louvred side panels. It has no open state.

#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/perforated_patch.h"
#include "world/finish.h"

namespace korvale {

// Triangles of a bonnet without holes; the skin alone is bonnetSkinTriangles.
inline constexpr int busBonnetTriangles = 7376;
inline constexpr int bonnetSkinTriangles = 992;

// The skin point (u across the profile from the left edge, v from the front end to
// the rear) on face 0 (paint) or 1 (inside, 0.022 m in); kind 20, uv (u, v), extra
// the rust value over the holes.
MeshVertex bonnetSkinVertex(const std::vector<CorrosionHole>& holes, Vector2 point, int face);

// Appends the whole bonnet in its part frame (x -1.25..1.25, y -0.5..0.55, z
// -0.992..0.941 without holes). The skin's holes are the jeep hood's for the same
// finish; the eight body panels rust from its seed and second wear value.
void addBusBonnet(MeshBuilder& builder, const Finish& finish);

}  // namespace korvale
