#pragma once
// Which model draws a part or a lying item, at what scale and where; the choices
// that need the renderer's library are Renderer::Impl members (model_selection.cpp).

#include <cstdint>

#include "gfx/types.h"

namespace korvale {

struct Part;

// The built-in jeep component slot whose model shows the item kind (every wheel
// slot 0's), or -1.
int32_t jeepComponentSlotForItem(int32_t itemKind);

// Scale of a part's model: its size over its kind's default size, per axis.
Vector3 itemRenderExtents(const Part& part);

}  // namespace korvale
