#pragma once
// The roadster's body tub (part kind 84): floor and chassis members, front
// suspension mounts, cockpit, scuttle, rear deck, sills, nose with its slatted
// grille, bumpers and wing mirrors. Frame: the body frame lowered by 0.4 m (a body
// height h is tub y = h - 0.4).

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Rear rim line across x (body height at the rear of the cockpit).
float roadsterRearRimLine(float x);

// Appends the tub's 7,812 triangles.
void addRoadsterBodyTub(MeshBuilder& mesh);

}  // namespace korvale
