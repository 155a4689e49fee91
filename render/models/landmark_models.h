#pragma once
// The fixed landmarks' models: the diner and the junkyard's open shed at full
// detail, and a simplified stand-in for each landmark kind (0 gas station, 1
// diner, 2 water tower, 3 junkyard) for the reduced-detail tables. Frame: y up,
// origin on the ground at the landmark's centre, front toward +z, metres.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Variant 0 is the older furnished diner (serving counter and booth tables),
// 11,904 vertices; any other variant leaves those out, 10,272. Pure.
MeshBuilder buildDinerMesh(int variant);
// Variant 0 adds a pile of bent pipes (7,296 vertices against 5,856). Pure.
MeshBuilder buildJunkyardShedMesh(int variant);
// Kinds 0..3 (372, 168, 576 and 132 vertices); empty for any other kind. Pure.
MeshBuilder buildLandmarkProxyMesh(int kind);

// Those lists uploaded static in a one-mesh model the caller owns and unloads;
// the all-zero model for an empty list. Main thread only.
Model buildDinerModel(int variant);
Model buildJunkyardShedModel(int variant);
Model buildLandmarkProxyModel(int kind);

}  // namespace korvale
