#pragma once
// Reading back a texture of one float channel (PIXELFORMAT_UNCOMPRESSED_R32), which
// no Image holds: the shadow targets' depths.

#include <epoxy/gl.h>

#include <cstddef>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/rlgl.h"

namespace korvale::gfxtest {

// Every texel, in GL row order (bottom row first).
inline std::vector<float> floatTexels(const Texture2D& texture)
{
    rlDrawRenderBatchActive();
    const auto count = static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height);
    std::vector<float> texels(count, -1.0f);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texels;
}

}  // namespace korvale::gfxtest
