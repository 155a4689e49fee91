#pragma once
// Hand-sized food and drink modelled like parts: the water bottle and the canned
// food standing on their axis, the tomato and the jerky pouch. Metres, y up.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The water bottle (kind 29) or the canned food (kind 30); empty for any other kind.
MeshBuilder buildProvisionMesh(int32_t partKind);
// That list uploaded static, the all-zero model for an empty one; main thread only.
Model buildProvisionModel(int32_t partKind);

// The tomato (kind 49) and the jerky pouch (kind 50), appended.
void addTomatoModel(MeshBuilder& builder);
void addJerkyModel(MeshBuilder& builder);

}  // namespace korvale
