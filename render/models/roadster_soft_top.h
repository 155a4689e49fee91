#pragma once
// The roadster's folding soft top (part kind 98): a vinyl hood on a three-bow
// frame, always authored raised with the same triangles in the same order; the
// fold only moves vertices, so a renderer may rewrite the uploaded positions and
// normals in place. Model frame: the body frame moved so that body (0, 0.98, 0.18)
// is the origin.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Triangles of the top at every fold fraction (14,148 vertices).
constexpr int roadsterTopTriangles = 4716;

// The top's triangle list at fold fraction f (clamped to 0 raised .. 1 folded;
// a NaN counts as 0), with flat normals. Pure; no graphics context needed.
MeshBuilder buildRoadsterTopMesh(float fold);

// That list uploaded as one static mesh in a one-mesh model the caller owns and
// unloads. Main thread only (it uploads).
Model buildRoadsterTopModel(float fold);

}  // namespace korvale
