#pragma once
// Radar screen labels: small text textures kept first in, first out.

#include <string>

#include "gfx/types.h"

namespace korvale {

struct LabelTexture {
    std::string text;
    Texture2D texture{};  // owned by the renderer
};

}  // namespace korvale
