#pragma once
// The HUD's GPU resources: the survival atlas, the flame icon and one rendered icon per
// item kind. The App owns them; start-up loads them and shutdown unloads them.

#include <array>
#include <string>

#include "gfx/types.h"

namespace korvale {

class Renderer;

constexpr int hudItemIconCount = 117;  // one per item kind 0..116; kind 0 is never filled

struct Hud {
    Texture2D atlas{};  // "hud/survival-atlas.png", bilinear; id 0 while not loaded
    Texture2D flame{};  // "hud/flame.png" at 96 x 96, bilinear; id 0 while not loaded
    std::array<RenderTexture2D, hudItemIconCount> itemIcons{};  // id 0 = empty
    float scale = 1.0f;  // of the 1920 x 1080 reference, set by each drawing call
    Font font{};         // copy of the font last handed to a drawing call

    // Loads the flame and the atlas from assetsDirectory (no trailing separator) and
    // the item icons the renderer can render. A missing file leaves that texture at id
    // 0. Main thread, window open, renderer loaded.
    void loadTextures(const std::string& assetsDirectory, Renderer& renderer);
    // The "Screenshot Saved" toast at the top right of the window, scaled from the
    // 1920 x 1080 reference; the caller decides whether it runs. Main thread.
    void drawScreenshotToast(const Font& uiFont);
};

}  // namespace korvale
