#pragma once
// The weathered pieces of the jeep's hood: the skin surface, its corrosion holes
// from the hood's finish and the paint scratches that stay clear of them. The skin
// spans z from -1.84 (front edge) to -0.71 (rear edge) in the jeep frame; u runs
// along the cross-section from the lower left edge over the crown to the lower
// right edge, v from the front edge to the rear edge.

#include <cstdint>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/perforated_patch.h"
#include "world/finish.h"

namespace korvale {

// The hood's holes in skin parameters: none for seed 0 or a rust level (wearB)
// below 0.43, one small hole near the front edge up to 0.72, four from 0.72.
// Depends only on the seed hash's low three bits and the stage.
std::vector<CorrosionHole> hoodCorrosionHoles(const Finish& finish);

// The surface callback: outer face 0, inner face 1 0.018 m inside it; extra is the
// rust value from the holes.
MeshVertex hoodSurfaceVertex(const std::vector<CorrosionHole>& holes, float u, float v, int face);

// The holed skin through the perforated patch routine: 5 rows by 8 columns, then
// the border bands. Appends nothing for an empty list (the plain skin is drawn by
// the jeep model builder from the same surface).
void addPerforatedHoodSkin(MeshBuilder& builder, const std::vector<CorrosionHole>& holes);

// One thin scratch on the outer face at jeep-frame (x, z); nothing where x over
// the skin's taper lies outside [-0.77, 0.77) or within 0.05 of a hole.
void placeHoodBlotch(MeshBuilder& builder, const std::vector<CorrosionHole>& holes, int seed, float x, float z);

// The hood's nine scratches: seven along the front edge, two near the rear edge.
void placeHoodBlotches(MeshBuilder& builder, const std::vector<CorrosionHole>& holes);

}  // namespace korvale
