#pragma once
// Two-sided sheet surfaces with ragged corrosion holes. A surface is described by
// a callback mapping a parameter point (u, v) of the unit square and a face to a
// finished vertex, and by holes in the same parameter square; the routines here
// clip parameter triangles against the holes, emit both faces and close the shell
// with bands along the sheet's borders and the holes' rims.

#include <functional>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// One hole, in parameter units of its surface.
struct CorrosionHole {
    float centreU = 0;
    float centreV = 0;
    float radiusU = 0;  // half extent along u, > 0
    float radiusV = 0;  // half extent along v, > 0
    float phase = 0;    // radians of the ragged outline; callers draw it in 0..6
};

// Below 0 inside a hole; never above 1; exactly 1 without holes. Float throughout.
float holeDistance(const std::vector<CorrosionHole>& holes, float u, float v);
// clamp(1 - holeDistance / 0.035, 0, 1): 1 on a rim, 0 on sound metal.
float rustValue(const std::vector<CorrosionHole>& holes, float u, float v);

// What the routines are given for one surface. The callback, for a parameter point
// and face (0 front, 1 back), returns: the surface point (the back one moved by the
// thickness against the front normal); the unit outward normal (negated on the
// back); uv = (u, v); kind 20; the face's colour; the rust value as extra.
struct PatchSurface {
    const std::vector<CorrosionHole>& holes;
    std::function<MeshVertex(Vector2 point, int face)> vertex;
    MeshBuilder& builder;
};

// Keeps the part of the parameter triangle (a, b, c) outside every hole and emits
// it on both faces, fronts along the surface normal and backs against it, plus a
// rust band along the rim when a hole crosses the triangle.
void addPerforatedPatch(const PatchSurface& surface, Vector2 a, Vector2 b, Vector2 c);

// Two triangles joining the front and back faces along the parameter segment a-b,
// with one flat normal; rust colour and kind 25 when rust is set.
void stripBuilderAddBand(const PatchSurface& surface, bool rust, Vector2 a, Vector2 b);

// The whole surface: rows x columns cells (those under a hole's box refined 4 x 4),
// each cell as two parameter triangles, then the bands along the four borders.
void samplePerforatedSurface(const PatchSurface& surface, int rows, int columns);

}  // namespace korvale
