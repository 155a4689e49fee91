#pragma once
// The jeep's hood component in the jeep frame: the hood sheet (holed by the
// finish's corrosion), its side rails, hold-down straps, hinges, rust patches and
// under-frame, and the grille, front bumper, tow brackets and grab handles that
// come off with it. The only jeep component whose shape depends on the finish.

#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

// Appends the hood for the finish (seed weatherSeed, rust level wearB). Without
// holes the sheet is 8 spans by 5 steps, outer face then underside per cell, then
// a front and a back edge quad per span, the side edges open; with holes it is
// the perforated hood skin. 4,375 triangles for any finish without holes.
void buildJeepHoodMesh(MeshBuilder& builder, const Finish& finish);

// The plain hood sheet alone (the part of buildJeepHoodMesh a finish without holes
// starts with): 192 triangles.
void addPlainHoodSheet(MeshBuilder& builder);

}  // namespace korvale
