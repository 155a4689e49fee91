#pragma once
// The roadster's flatter panels, authored closed: the bowed bonnet (kind 85; own
// frame, hinge end at +z), the doors (87 right, 97 left; side sign +1 or -1), the
// boot lid (89; origin body (0, 0.7, 1.1), hinge end at -z) and the tail panel
// with lamp clusters and number plate (90; origin body (0, 0.46, 1.655)).

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the bonnet's 560 triangles.
void addRoadsterBonnet(MeshBuilder& mesh);
// Appends the door's 440 triangles for side +1 (right) or -1 (left).
void addRoadsterDoor(MeshBuilder& mesh, float side);
// Appends the boot lid's 612 triangles.
void addRoadsterBootLid(MeshBuilder& mesh);
// Appends the tail panel's 1,224 triangles.
void addRoadsterTailPanel(MeshBuilder& mesh);

// Body height of the boot lid's rear edge across x, where the tail panel's top strip
// starts (body z 1.649).
float roadsterBootLidEdgeHeight(float x);

}  // namespace korvale
