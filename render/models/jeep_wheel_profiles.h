#pragma once
// The closed profiles the jeep's wheels are turned from (x = axial offset from the
// wheel centre along +x, y = radius; metres), with their colours and kinds.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// 16 points: a tyre 0.426 m wide, 0.57 m in outer radius.
const std::vector<Vector2>& jeepTyreProfile();
// 8 points: the rim's shell inside the tyre.
const std::vector<Vector2>& jeepRimProfile();

constexpr uint32_t jeepTyreColor = packColor(31, 33, 30);
constexpr uint32_t jeepRimColor = packColor(125, 124, 109);

}  // namespace korvale
