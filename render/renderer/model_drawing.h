#pragma once
// The paints bodywork is drawn in; the drawing primitives themselves are
// Renderer::Impl members (model_drawing.cpp).

#include <cstdint>

#include "gfx/types.h"
#include "render/renderer/renderer.h"

namespace korvale {

// The paint of a bodywork key (1..3 jeep, 4..999 bus and roadster parts, 1000..1999
// the flagged door, 2000 and up sheet metal) for a finish identity.
Color bodyworkPaintColor(int32_t key, uint32_t identity);

// The bodywork key of a model the renderer knows as bodywork (a library slot or a
// cached sheet); 0 for any other model.
int32_t bodyworkModelKey(const Renderer::Impl& r, const Model* model);

}  // namespace korvale
