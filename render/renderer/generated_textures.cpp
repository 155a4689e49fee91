/*
 * Paints sign and glow pictures in CPU memory and turns pictures and boards into GPU resources.
 * The paint functions return images the caller owns; uploadMipmappedTexture takes such an image
 * and frees it. Scratches come from a seeded generator local to the call, so no state carries over
 * between paintings.
 */
#include "render/renderer/generated_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gfx/image.h"
#include "gfx/text.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

namespace {

constexpr int scratchCount = 350;
constexpr uint32_t scratchSeed = 78431;

// The state must not be 0, since shifts and exclusive-ors of 0 give 0 for ever.
uint32_t nextXorshift(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The low 24 bits over 16777215, so 1.0 is reachable.
double fraction24(uint32_t value)
{
    return static_cast<double>(value & 0xFFFFFFu) / 16777215.0;
}

}  // namespace

Image paintStationSignImage()
{
    Image image = GenImageColor(stationSignWidth, stationSignHeight, Color{173, 159, 119, 255});
    ImageDrawRectangle(&image, 8, 8, 1008, 164, Color{107, 61, 45, 255});
    ImageDrawRectangle(&image, 15, 15, 994, 150, Color{169, 152, 110, 255});
    ImageDrawText(&image, "LAST LIGHT", 124, 25, 94, Color{83, 58, 43, 255});
    ImageDrawText(&image, "FUEL  /  SERVICE  /  WATER", 212, 125, 30, Color{93, 74, 49, 255});
    uint32_t state = scratchSeed;
    for (int i = 0; i < scratchCount; ++i) {
        // Three draws per scratch, in the order x, y, length. Adding or reordering draws changes
        // the remaining scratches.
        const uint32_t s1 = nextXorshift(state);
        const uint32_t s2 = nextXorshift(state);
        const uint32_t s3 = nextXorshift(state);
        const int x = static_cast<int>(fraction24(s1) * stationSignWidth);
        const int y = static_cast<int>(fraction24(s2) * stationSignHeight);
        // Truncated to whole pixels: a fraction of 0.5 gives a length of 9.
        const int length = static_cast<int>(fraction24(s3) * 18.0);
        ImageDrawLine(&image, x, y, x + length, y, Color{150, 132, 91, 255});
    }
    return image;
}

Image paintDinerSignImage()
{
    Image image = GenImageColor(dinerSignWidth, dinerSignHeight, Color{132, 64, 43, 255});
    ImageDrawRectangleLines(&image, Rectangle{5.0f, 5.0f, 758.0f, 102.0f}, 3, Color{214, 192, 143, 255});
    ImageDrawText(&image, "DUSTBOWL  DINER", 39, 19, 63, Color{218, 204, 164, 255});
    return image;
}

Image paintGlowImage()
{
    Image image = GenImageColor(glowSize, glowSize, Color{255, 255, 255, 255});
    auto* pixels = static_cast<Color*>(image.data);
    for (int y = 0; y < glowSize; ++y) {
        for (int x = 0; x < glowSize; ++x) {
            // Measured from the pixel's centre. The literal 32 is half of glowSize and has to
            // follow it if the size changes.
            const double dx = (x + 0.5 - 32.0) / 32.0;
            const double dy = (y + 0.5 - 32.0) / 32.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double t = std::clamp(1.0 - d, 0.0, 1.0);
            // A smoothstep of the closeness t: 16 pixels out, t is 0.5 and the alpha is 255 x 0.25
            // x 2 = 127.5, stored as 127. The slope is zero at both ends, so the glow has no
            // visible rim.
            pixels[y * glowSize + x].a = static_cast<unsigned char>(255.0 * t * t * (3.0 - 2.0 * t));
        }
    }
    return image;
}

Model buildSignBoardModel(Vector3 lowerLeft, Vector3 lowerRight, Vector3 upperRight, Vector3 upperLeft)
{
    MeshBuilder board;
    board.addQuad(packColor(255, 255, 255), kindValue(MaterialKind::Gloss), lowerLeft, lowerRight, upperRight,
                  upperLeft);
    // Image rows run top to bottom: v = 0 must be the upper edge.
    for (MeshVertex& vertex : board.vertices) {
        vertex.uv.y = 1.0f - vertex.uv.y;
    }
    return board.toModel(false);
}

Texture2D uploadMipmappedTexture(Image image)
{
    Texture2D texture = LoadTextureFromImage(image);
    // The mipmaps must exist before the filter is set, because trilinear filtering blends between
    // mip levels.
    GenTextureMipmaps(&texture);
    SetTextureFilter(texture, TEXTURE_FILTER_TRILINEAR);
    // The parameter is a copy of the struct, but its pixel buffer is the caller's, so the caller
    // must not use or unload the image afterwards.
    UnloadImage(image);
    return texture;
}

}  // namespace korvale
