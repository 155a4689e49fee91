#pragma once
// The built-in jeep's road wheel: lathed tyre with chevron tread lugs, the rim,
// and on each face a dished disc with six holes, hub, wheel nuts, bead ring and
// valve stem. The axle runs along x; the wheel is symmetric but for the rust
// spots, ring shading and valve, which sit alike on both faces.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the wheel about its hub centre (metres, jeep frame or any frame whose
// x is the axle). 5,320 triangles.
void buildJeepWheelMesh(MeshBuilder& builder, Vector3 hub);

}  // namespace korvale
