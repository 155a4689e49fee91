#pragma once
// The upholstered cushions of the two-person bus bench: a rounded block 0.83 m
// long, made of four stacked rounded-rectangle outlines whose outer two are drawn
// in by 24 mm so the faces get rounded shoulders.

#include <array>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// 28 points (x, y) of a rounded rectangle w by d centred on the origin: for each
// corner centre (ex, ey), (-ex, ey), (-ex, -ey), (ex, -ey) with ex = w/2 - r and
// ey = d/2 - r, seven points of radius r stepping 15 degrees from that corner's
// start angle. Not closed. With r = 0 each corner is one point seven times.
std::array<Vector2, 28> roundedRectPoints(float width, float depth, float radius);

// One cushion of material kind 23. A local point (a, b, h) (a along the 0.83 m
// length, b across the depth d, h through the 0.15 m thickness) goes to
// transformPoint(placement, (a, b, h)) + centre, the placement read as three rows
// r0 r1 r2 t (elements m0 m4 m8 m12 and so on); a placement whose third column is
// shorter than 1 makes the cushion thinner. r is the corner radius of the full
// outline.
void addBenchCushion(MeshBuilder& builder, uint32_t color, Vector3 centre, float depth, float radius,
                     const Matrix& placement);

}  // namespace korvale
