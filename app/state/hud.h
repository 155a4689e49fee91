#pragma once
// The HUD's GPU resources (the survival atlas, the flame icon and one rendered icon per
// item kind) and the overlay drawn from them. The App owns the textures; start-up loads
// them and shutdown unloads them.

#include <array>
#include <string>

#include "gfx/types.h"

namespace korvale {

class Renderer;
struct HudFrame;

constexpr int hudItemIconCount = 117;  // one per item kind 0..116; kind 0 is never filled

struct Hud {
    Texture2D atlas{};  // "hud/survival-atlas.png", bilinear; id 0 while not loaded
    Texture2D flame{};  // "hud/flame.png" at 96 x 96, bilinear; id 0 while not loaded
    std::array<RenderTexture2D, hudItemIconCount> itemIcons{};  // id 0 = empty
    float scale = 1.0f;  // of the 1920 x 1080 reference, set by each drawing call
    Font font{};         // copy of the font last handed to a drawing call

    // Loads the flame and the atlas from assetsDirectory (no trailing separator) and
    // renders the icon of every item kind 1..116 (none while the renderer is not loaded).
    // A missing file leaves that texture at id 0. Main thread, window open.
    void loadTextures(const std::string& assetsDirectory, Renderer& renderer);
    // The "Screenshot Saved" toast at the top right of the window, scaled from the
    // 1920 x 1080 reference; the caller decides whether it runs. Main thread.
    void drawScreenshotToast(const Font& uiFont);

    // The play overlay from the frame: status panel, compass, vitals, hotbar, key hints
    // and reticle, scaled from the 1920 x 1080 reference; stores the scale and the font.
    void draw(const HudFrame& frame, const Font& uiFont);
    // bottomCentre in reference units.
    void drawHotbar(const HudFrame& frame, Vector2 bottomCentre);
    // width and height: the screen in reference units. Nothing without hints.
    void drawHints(const HudFrame& frame, float width, float height);
    // glyph 1 left button, 2 right, 3 wheel, 4 drag; topLeft in reference units.
    void drawMouseGlyph(int glyph, Vector2 topLeft);
};

}  // namespace korvale
