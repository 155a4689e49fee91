#pragma once
// Every renderer model of the built-in jeep: the body shell (the rolling chassis)
// and the eleven removable components in their slot order (wheels 0..3, engine 4,
// driver seat 5, passenger seat 6, hood 7, roll bar 8, steering assembly 9, radar
// screen 10). The same component models serve the loose jeep parts.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "world/finish.h"
#include "world/vec.h"

namespace korvale {

// The triangle list of one jeep model.
// - component < 0: the shell in the jeep frame for the finish; size is ignored.
// - 0..10: the component built in the jeep frame, moved so that its mount point
//   (jeepComponentOffset) is the origin, then, when size.x > 0, its bounds mapped
//   exactly onto size (metres), centred on the origin; the engine (4) then gets its
//   fuel inlet at fuelPortLocalOffset. Only the hood (7) reads the finish.
// - above 10: empty.
// Every vertex has extra value 0 and alpha 255.
MeshBuilder buildJeepMesh(int32_t component, const Vec3& size, const Finish& finish);

// That list uploaded as one static mesh in a one-mesh model the caller owns and
// unloads; the all-zero model, nothing uploaded, when the list is empty. Main
// thread only (it uploads).
Model buildJeepModel(int32_t component, const Vec3& size, const Finish& finish);

}  // namespace korvale
