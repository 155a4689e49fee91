#pragma once
// The models of the factory components that carry lettering or stand alone in the
// part slots: the dashboard gauges, the diesel engines, the fuel tank and jerry
// can, the radiators and the batteries.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The triangle list of the kind (43, 44, 73..78 gauges; 40 and 80 engines; 61, 62,
// 69..72); empty for any other kind.
MeshBuilder buildLetteredPartMesh(int32_t partKind);

// That list uploaded static in a one-mesh model the caller owns and unloads; the
// all-zero model, nothing uploaded, for a kind without one. Main thread only.
Model buildLetteredPartModel(int32_t partKind);

}  // namespace korvale
