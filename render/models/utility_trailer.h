#pragma once
// The utility trailer's bed (part kind 38), a plank deck on a steel frame with side
// and front boards, and its tailgate (kind 39).

#include "render/mesh/mesh_builder.h"

namespace korvale {

void addUtilityTrailerBed(MeshBuilder& builder);
void addUtilityTrailerTailgate(MeshBuilder& builder);

}  // namespace korvale
