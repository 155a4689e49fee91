#pragma once
// The jeep's four wheel arches: curved sheet-metal mudguards over the wheels with
// rolled beading, paint blotches and two mounting brackets each, the only
// weathered pieces of the chassis. From the perforation stage on, ragged holes go
// through them; the beading breaks where the metal is gone and blotches that
// would fall into a hole are left out.

#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/perforated_patch.h"
#include "world/finish.h"

namespace korvale {

// One arch in the jeep frame. u runs across the jeep (x from centreX - 0.24 to
// centreX + 0.24), v around the wheel (angle 2v - 1 radians about the axle, 0
// straight above it).
struct JeepArch {
    float centreX = 0;  // metres; -1.04 left, +1.04 right
    float axleZ = 0;    // metres; -1.35 front, +1.35 rear
    std::vector<CorrosionHole> holes;
};

// The arch's holes, in its (u, v): none at stage 0; at stage 1 one hole on the two
// diagonally opposite arches the seed's hash picks, none on the others; at stage 2
// two on every arch, the second on its outer edge toward the rear. Depends only on
// the variant, the stage, the axle and the side.
std::vector<CorrosionHole> jeepArchHoles(const Finish& finish, bool rear, bool right);

// The surface callback: outer face 0 at radius 0.68 about the axle, inner face 1
// 0.017 inside it; extra is the rust value from the arch's holes.
MeshVertex archSurfaceVertex(const JeepArch& arch, float u, float v, int face);

// Appends the arch over the axle at axleZ on side -1 (left) or +1 (right), holed
// as the finish's seed and rust level (wearB) give.
void addJeepArch(MeshBuilder& builder, float axleZ, int side, const Finish& finish);

}  // namespace korvale
