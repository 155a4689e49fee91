#pragma once
// The bus's two-leaf folding entry door (part kind 37). Both leaves are built alike
// and posed by the door's leaf poses, so the list keeps one vertex count and order
// at every open fraction: a moving door is refreshed by rewriting only positions and
// normals.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

// Triangles of a door whose panels have no holes.
inline constexpr int busEntryDoorTriangles = 1468;

// The door in its own frame (x out of the bus, hinge line at z -0.55) at open
// fraction f (clamped to 0..1; 1 folds each leaf 85 degrees into the bus); the
// finish's seed and second wear value rust the two lower panels. The part kind is
// not read. Pure; no graphics context needed.
MeshBuilder buildOpeningPartMesh(int partKind, float openFraction, const Finish& finish);

// That list uploaded as one static mesh in a one-mesh model the caller owns and
// unloads. Main thread only (it uploads).
Model buildOpeningPartModel(int partKind, float openFraction, const Finish& finish);

}  // namespace korvale
