#pragma once
// The models of the reference roadster's fifteen removable parts, part kinds 84 to
// 98, each built in its own frame (see the per-kind builders) from the shared
// palette and profile lines.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The kind's triangle list: 84..97 their panel or fitting, 98 the raised soft top;
// empty for any other kind. Pure; no graphics context needed.
MeshBuilder buildRoadsterPartMesh(int kind);

// That list uploaded as one static mesh in a one-mesh model the caller owns and
// unloads (kind 98 is the soft top's model at fold 0); the all-zero model, nothing
// uploaded, for any other kind. Main thread only (it uploads).
Model buildRoadsterPartModel(int kind);

}  // namespace korvale
