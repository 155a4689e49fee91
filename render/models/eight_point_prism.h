#pragma once
// The eight-sided prism most furnishings, fixtures and mechanical parts are cut
// from: an outline in the x-z plane lifted between two heights.

#include <array>
#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Eight (x, z) points running from the -z edge toward +x, as chamferedRectangle
// gives them; the fan triangles then face up and down.
using PrismOutline = std::array<Vector2, 8>;

// The rectangle of width w (x) and depth d (z) with its corners cut by c, starting
// at (-w/2 + c, -d/2).
PrismOutline chamferedRectangle(float width, float depth, float chamfer);

// For each outline edge P(k-1)..P(k): the side quad, then the top and the bottom fan
// triangle about the centre. The outline and the centres are shifted by (dx, dz);
// y0 < y1. 32 triangles, all facing outward.
void addEightPointPrism(MeshBuilder& builder, uint32_t color, int kind, const PrismOutline& outline, float y0,
                        float y1, float dx, float dz);

}  // namespace korvale
