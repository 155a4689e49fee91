#pragma once
// The one model that stands for each part kind 0..98, in the part's own frame
// (metres, y up, centred on the part's origin unless its builder says otherwise).
// The renderer fills a slot per kind with variant 0 and builds the bearing's two
// halves (kind 20, variants 1 and 2) besides, so that it can turn the collar.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The kind's triangle list, the same vertices buildPartKindModel uploads. Kinds
// 5..11, 20..22 and 53..57 are stretched to exactly their default part size,
// centred. For the bearing (20) variant 1 keeps the fixed housing and 2 the
// turning collar; every other kind ignores the variant. Any kind without
// geometry, including every value from 99 up, gives an empty list. Pure.
MeshBuilder buildPartKindMesh(uint32_t partKind, int32_t variant);

// The kind's model, one static mesh the caller owns and unloads; the all-zero
// model, nothing uploaded, for an empty list. Main thread only (it uploads).
Model buildPartKindModel(uint32_t partKind, int32_t variant);

}  // namespace korvale
