#pragma once
// The models of generated sites, points of interest of kinds 4..13: the well with
// its tank and pump (4), the arched hoop frame over raised beds (7) and the
// rectangular buildings (5, 6, 8, 11, 12, 13). Kinds 9 and 10 have no model of
// their own. Frame: y up, origin on the ground at the site's centre, the open or
// entrance side toward +z, metres.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The kind's triangle list; empty for 9, 10 and any kind outside 4..13. Reduced
// nonzero changes only three things: the well tank's segments (12 for 24), the
// gabled house's chimney brick lines (left out) and the open metal building's
// fittings (left out). Pure.
MeshBuilder buildSiteMesh(int kind, int reduced);

// That list uploaded static in a one-mesh model the caller owns and unloads; the
// all-zero model for an empty list. Main thread only.
Model buildSiteModel(int kind, int reduced);

// Pitches of the corrugated roof across a building of that width: floor(width /
// 0.3 m), worked in double.
int corrugatedRoofPitches(float width);

}  // namespace korvale
