#pragma once
// The roadster's 60-spoke 13-inch wire wheel on its tyre (part kind 94). Frame:
// origin at the hub centre, x along the axle toward the spinner side, y and z
// radial; angles around the axle run from +y toward +z.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the wheel's 2,944 triangles: tyre, two rim beads, the 60 uncapped spokes
// (8 triangles each), hub barrel, the two spinner ears, spinner boss, 72 tread blocks.
void addRoadsterWireWheel(MeshBuilder& mesh);

}  // namespace korvale
