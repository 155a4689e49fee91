#pragma once

#include <cstdint>

namespace korvale {

struct SkinnedMeshBuilder;

// Adds one worn item with a binding per new vertex. Canvas cap (29), wide-brim hat
// (30), goggles (39) and desert scarf (40) are appended. A work shirt (31), field
// jacket (32), cargo shorts (33) or work trousers (34) replace the builder's whole
// content by its non-skin triangles after a body wearing only that garment is added:
// what remains is the garment's shell. Any other kind leaves the builder unchanged.
// No vertex keeps cloth kind 5.
void addWornItemMesh(SkinnedMeshBuilder& builder, int32_t kind);

}  // namespace korvale
