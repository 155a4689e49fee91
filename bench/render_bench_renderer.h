#pragma once

// The renderer the render benchmarks draw and pick with: loaded once, from the source
// tree's assets, in whatever window the program opened first, and kept to the end of
// the process as that window is.

#include <filesystem>

#include "render/renderer/renderer.h"

namespace korvale {

inline Renderer& benchRenderer()
{
    static Renderer* renderer = [] {
        auto* made = new Renderer();
        made->load((std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string());
        return made;
    }();
    return *renderer;
}

}  // namespace korvale
