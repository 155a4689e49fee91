#pragma once
// One 1 m module of the bus's curved roof (part kind 34): outer skin and ceiling on
// a nine-point profile 2.5 m wide, a bow under each end, a rain rail along each eave
// and five bolts along each side. Fixed shape, no finish.

#include "render/mesh/mesh_builder.h"

namespace korvale {

inline constexpr int busRoofSectionTriangles = 832;

// Appends the module in its part frame: origin mid-chord, z from -0.5 to 0.5.
void addBusRoofSection(MeshBuilder& builder);

}  // namespace korvale
