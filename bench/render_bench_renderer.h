#pragma once

// The renderer the render benchmarks draw and pick with: loaded once, from the build's
// assets as the game loads its own, in whatever window the program opened first, and
// kept to the end of the process as that window is. The path is absolute so that the
// shaders are found from any working directory (one made from __FILE__ is relative
// under the compiler cache, and without its shaders the renderer draws unlit).

#include "render/renderer/renderer.h"
#include "tests/support/build_paths.h"

namespace korvale {

inline Renderer& benchRenderer()
{
    static Renderer* renderer = [] {
        auto* made = new Renderer();
        made->load(korvale::test::assetsDir());
        return made;
    }();
    return *renderer;
}

}  // namespace korvale
