#pragma once
// The jeep's radar screen in the jeep frame, on the dashboard's right before the
// passenger and facing the seats (+z): a housing with its screen (kind 9), bezel,
// two knobs, corner screws and rear vents, on a bracket arm with pivot and foot.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the radar screen. 1,520 triangles.
void buildJeepRadarScreenMesh(MeshBuilder& builder);

}  // namespace korvale
