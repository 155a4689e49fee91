/*
 * Fills the HUD's textures from disk and from the renderer, and paints the screenshot toast. The
 * toast is laid out in units of a 1920 x 1080 reference and multiplied by one scale at the draw
 * calls. It needs the atlas only for its panel: while the atlas id is 0 the text is drawn alone.
 */
#include "app/state/hud.h"

#include <algorithm>

#include "app/screens/hud_atlas.h"
#include "gfx/draw2d.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "render/renderer/renderer.h"

namespace korvale {

void Hud::loadTextures(const std::string& assetsDirectory, Renderer& renderer)
{
    // The resize works on the CPU copy, so the upload is already 96 x 96; the image can then be
    // freed on both paths.
    Image flameImage = LoadImage((assetsDirectory + "/hud/flame.png").c_str());
    if (IsImageValid(flameImage)) {
        ImageResize(&flameImage, 96, 96);
        flame = LoadTextureFromImage(flameImage);
        SetTextureFilter(flame, TEXTURE_FILTER_BILINEAR);
    }
    UnloadImage(flameImage);
    atlas = LoadTexture((assetsDirectory + "/hud/survival-atlas.png").c_str());
    if (atlas.id != 0) {
        SetTextureFilter(atlas, TEXTURE_FILTER_BILINEAR);
    }
    if (!renderer.loaded()) {
        return;
    }
    for (int kind = 1; kind < hudItemIconCount; ++kind) {
        itemIcons[static_cast<std::size_t>(kind)] = renderer.renderItemIcon(kind);
    }
}

void Hud::drawScreenshotToast(const Font& uiFont)
{
    font = uiFont;
    // The smaller ratio wins: 2560 x 1080 gives min(1.33, 1.0) = 1.0, so nothing outgrows the
    // window's height.
    scale = std::min(static_cast<float>(GetScreenWidth()) / 1920.0f, static_cast<float>(GetScreenHeight()) / 1080.0f);
    const char* text = "Screenshot Saved";
    const float width = MeasureTextEx(font, text, 22.0f, 0.5f).x + 44.0f;
    // Dividing by scale turns the window width into reference units, which keeps the 16-unit right
    // margin at other aspect ratios.
    const float x = static_cast<float>(GetScreenWidth()) / scale - 16.0f - width;
    if (atlas.id != 0) {
        const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
        const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                         static_cast<float>(r.height)},
                               r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
        DrawTextureNPatch(atlas, patch, Rectangle{x * scale, 16.0f * scale, width * scale, 58.0f * scale},
                          Vector2{0.0f, 0.0f}, 0.0f, Color{145, 151, 140, 240});
    }
    DrawTextEx(font, text, Vector2{(x + 22.0f) * scale, 34.0f * scale}, 22.0f * scale, 0.5f * scale,
               Color{242, 235, 216, 255});
}

}  // namespace korvale
