#pragma once
// The models of the assembled buses' parts and the utility trailer's, by part kind,
// each in its part's frame; the reference roadster's parts go to their own builder.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

// The kind's triangle list: 31..39, 41, 42, 51 and 79 their bus or trailer part
// (37 the entry door, fully open when bit 0 of variant is set, else closed), 84..92
// and 95..98 the roadster's; empty for any other kind, 40 and 43..50 and the
// roadster's engine and wheel (93, 94) included. The finish rusts painted panels.
// Pure; no graphics context needed.
MeshBuilder buildBusPartMesh(int kind, uint32_t variant, const Finish& finish);

// That list as a model the caller owns and unloads: one static mesh, or exactly the
// roadster builder's model for its kinds; the all-zero model, nothing uploaded, for
// kinds without geometry. Main thread only (it uploads).
Model buildBusPartModel(int kind, uint32_t variant, const Finish& finish);

}  // namespace korvale
