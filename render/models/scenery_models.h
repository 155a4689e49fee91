#pragma once
// Scenery built once at set-up: the camp's fire pit with the flame sheets drawn
// over it while it burns, and the bare desert tree with its stump. Frame: y up,
// origin on the ground at the centre, metres.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Variant 0: the pit (a ring of fourteen stones, six crossed logs, an ash bed;
// 2,352 vertices). Any other variant: the flame, five white vertical sheets of
// material kind 8 turned 36 degrees apart (30 vertices). Pure.
MeshBuilder buildFirePitMesh(int variant);

// The tree (stump 0) or its stump (nonzero); detailed nonzero gives 11 tube
// segments instead of 6 and two extra twigs on each of the five branches.
// Detailed tree 3,156 vertices, simple tree 1,296, detailed stump 924. Pure.
MeshBuilder buildDeadTreeMesh(int detailed, int stump);

// Those lists uploaded static in a one-mesh model the caller owns and unloads.
// Main thread only.
Model buildFirePitModel(int variant);
Model buildDeadTreeModel(int detailed, int stump);

}  // namespace korvale
