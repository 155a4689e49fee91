#pragma once
// The combat items' models: part kind 58 machete, 59 12-gauge pump shotgun and 60
// practice dummy. Metres, +y up; the machete and the shotgun lie along z with the
// blade tip and the muzzle toward -z, the machete's flats facing +-y.
//
// Variants split the objects with a moving piece so the renderer can move it
// alone: the shotgun 0 whole, 1 without its pump, 2 the pump alone; the dummy 0
// whole, 1 the stand alone, 2 the body alone. The machete is the same for every
// variant; any variant but 1 and 2 is 0. Variants 1 and 2 appended in turn give
// exactly variant 0.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The triangle list of a combat model (PartKind::Machete, PumpShotgun or
// PracticeDummy); empty for any other part kind. The
// weapons' metal is kind 21 (vehicle metal); the dummy keeps its kinds (wood 2,
// canvas 5, its pivot pin 3).
MeshBuilder buildCombatMesh(int32_t partKind, int32_t variant);

// That list uploaded as one static mesh in a one-mesh model the caller owns and
// unloads; the all-zero model, nothing uploaded, for any other part kind. Main
// thread only (it uploads).
Model buildCombatModel(int32_t partKind, int32_t variant);

}  // namespace korvale
