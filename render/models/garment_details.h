#pragma once

#include <cstdint>

namespace korvale {

struct SkinnedMeshBuilder;

// Appends what makes a garment recognisable on top of the painted body: pockets,
// flaps, placket, buttons, collar points and cuffs (31, 32); cargo pockets, knee
// patches, belt and buckle (33, 34); sandal soles and straps (35); boot tongues,
// laces and sole studs (36); glove tabs and seams (37, 38). One binding per new
// vertex; cloth comes out as kind 15. Any other kind adds nothing.
void addGarmentDetails(SkinnedMeshBuilder& builder, int32_t kind);

}  // namespace korvale
