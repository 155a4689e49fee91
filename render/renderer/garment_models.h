#pragma once
// The loose models of the twelve clothing item kinds (29 to 40), as the world items,
// icons and thumbnails show them. Pure: CPU lists only.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// The garment on its own in the avatar's rest frame: boots and gloves are cut out of
// a body wearing only them (no skin; gloves where |x| > 0.27 m below 0.837 m, boots
// below 0.26 m, judged by each triangle's centroid); the other kinds are the worn
// item's own mesh (nothing for sandals). Then the garment's details. Empty for a
// kind outside 29..40.
MeshBuilder buildGarmentMesh(int32_t itemKind);

}  // namespace korvale
