#pragma once
// The smaller models the renderer's set-up builds once each: the camp shelter, the
// modular dining chair and the pedestal seat, the built-in jeep's steering
// assembly pieces, the steering column of built vehicles and two pivot knuckles.
// Each in its own frame, metres, y up. (The roadster's soft top and the
// seven-segment digits have builders of their own.)

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The 8 x 6 m shade canopy on four guyed posts over the starting camp, relative
// to the camp position: 317 canopy quads (a corner of three cells torn away).
MeshBuilder buildCampShelterMesh();

// Variant 0 the modular dining chair, spanning exactly the default size of part
// kind 81; any other variant the pedestal seat (the jeep's seat on a floor
// pedestal), sized to the driver seat's default size. Both scaled about the origin.
MeshBuilder buildDiningChairMesh(int variant);

// The jeep's steering assembly, piece 1 the column, 2 the wheel (any other piece
// the whole assembly), moved so that the jeep's steering mount is the origin.
// The wheel is turned upright about x, out of the column's tilt; otherwise, with
// fit, the piece is stretched to the steering-assembly part's default size.
MeshBuilder buildSteeringAssemblyMesh(int piece, bool fit);

// The steering column of a steering-assembly part (kind 18): type 1 the column and
// its bracket, 2 the three-spoke wheel about its own hub (facing +z), 0 both, the
// wheel placed on the column's mount and the whole scaled to the part's default
// size.
MeshBuilder buildSteeringColumnMesh(int type);

// A pivot knuckle for side -1 (left) or +1 (right): block, vertical pivot and a
// stub axle reaching out on that side; the small one for light builds.
MeshBuilder buildPivotKnuckleMesh(int side);
MeshBuilder buildSmallPivotKnuckleMesh(int side);

// Those lists uploaded static in a one-mesh model the caller owns and unloads.
// Main thread only.
Model buildCampShelterModel();
Model buildDiningChairModel(int variant);
Model buildSteeringAssemblyModel(int piece, bool fit);
Model buildSteeringColumnModel(int type);
Model buildPivotKnuckleModel(int side);
Model buildSmallPivotKnuckleModel(int side);

}  // namespace korvale
