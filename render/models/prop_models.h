#pragma once
// The salvageable world props by prop kind 0..8: "Empty steel barrel", "Wooden
// pallet", "Metal shelving", "Shack pallet wall", "Shack brace board",
// "Corrugated shack roof", "Battered cash register", "Salvaged table" and "Wooden
// storage crate". Frame: y up, origin at the model's centre, metres. The brace
// board (4) and the roof (5) fill the unit cube -0.5..0.5 and are scaled to each
// prop's size when drawn.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The kind's triangle list: 1 and 3 the pallet, 2, 6, 7 and 8 the furnishing of
// part kind 66, 48, 65 and 67; 0, 4 and 5 built here. Empty above 8. Pure.
MeshBuilder buildPropMesh(uint32_t propKind);

// That list uploaded static in a one-mesh model the caller owns and unloads; the
// all-zero model for an empty list. Main thread only.
Model buildPropModel(uint32_t propKind);

}  // namespace korvale
