#pragma once
// The four hand tools the player carries: hammer, scrap axe, hand saw and assembly
// tool, each at its own nominal size. Frame: the tool lies flat, y up through its
// thickness, x across it, the handle along +z and the working end toward -z;
// metres. Kinds: 2 wood, 3 metal and paint, 4 rubber grip and cable, 9 the
// assembly tool's screen.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The triangle lists: 528, 300, 654 and 1,668 vertices. Pure; no graphics context.
MeshBuilder buildHammerMesh();
MeshBuilder buildScrapAxeMesh();
MeshBuilder buildHandSawMesh();
MeshBuilder buildAssemblyToolMesh();

// Those lists uploaded as one static mesh in a one-mesh model the caller owns and
// unloads. Main thread only (they upload).
Model buildHammerModel();
Model buildScrapAxeModel();
Model buildHandSawModel();
Model buildAssemblyToolModel();

}  // namespace korvale
