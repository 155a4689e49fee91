#pragma once
// The two bolt details that recur on the jeep's chassis and seats.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// A washer (12 segments, radius 1.35 r, over the first 0.2 h along the unit axis)
// under a hexagonal head (radius r to 0.94 r over the rest); kind 21. 72 triangles.
void addBoltHead(MeshBuilder& builder, Vector3 point, Vector3 axis, float radius, float height, uint32_t color);

// The hexagonal head alone, radius r to 0.94 r over length along the unit axis;
// kind 21. 24 triangles.
void addHexStud(MeshBuilder& builder, Vector3 point, Vector3 axis, float radius, float length, uint32_t color);

}  // namespace korvale
