#pragma once
// Furnishings modelled for the part slots: the wooden pallet and the camp furniture,
// drawn from the very boxes their collision uses, and the tomato pot, dew
// collector, bedroll and cash register. The tomato and the jerky come through here
// too. Metres, y up, about the furnishing's own origin.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The pallet (kind 63) at its reference size 1.2 x 0.16 x 1.0 m: its 13 collision
// boxes, stringers first, the ten deck boards in three repeating shades.
MeshBuilder buildPalletMesh();
// That list uploaded static; main thread only.
Model buildPalletModel();

// Kinds 45..50 and 64..67 (camp furniture at its default size); empty for any
// other kind.
MeshBuilder buildFurnishingMesh(int32_t partKind);
// That list uploaded static, the all-zero model for an empty one; main thread only.
Model buildFurnishingModel(int32_t partKind);

}  // namespace korvale
