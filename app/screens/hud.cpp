#include "app/screens/hud.h"

#include "gfx/image.h"
#include "render/renderer/renderer.h"

namespace korvale {

void Hud::loadTextures(const std::string& assetsDirectory, Renderer& renderer)
{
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
    // The renderer has no item-icon pass to render with: every icon slot stays empty
    // and the HUD draws no icon for it.
    (void)renderer;
}

}  // namespace korvale
