#pragma once

#include "render/mesh/mesh_builder.h"

namespace korvale {

struct SkinnedMeshBuilder;

// Splits triangle (a, b, c) depth times by its edge midpoints (4^depth triangles,
// each wound like the parent) and appends them to out with one binding per vertex by
// its rest height, to the arm joints of side (-1 left, +1 right): rigid to the hand at
// or below 0.815 m, then blending forearm and hand, upper arm and forearm, chest and
// upper arm going up. Midpoints average position, uv and blend, sum the normals and
// take kind, colour and extra from the triangle's first corner. blends are the driver
// blend values of a, b and c.
void subdivideHandTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, float blendA,
                           float blendB, float blendC, int side, int depth, SkinnedMeshBuilder& out);

// Rewrites the avatar body mesh once so that each triangle lying wholly in one hand
// (every corner below 0.84 m and beyond |x| = 0.28 on the same side) becomes 16; every
// other triangle and its bindings pass through unchanged.
void refineAvatarHands(SkinnedMeshBuilder& body);

}  // namespace korvale
