// Fonts keep their glyph bitmaps on the CPU beside the atlas texture, so text
// can also be drawn into images. The default font's CPU side is built on first
// use; its texture is made when a GL context exists and forgotten when it goes.

#include "gfx/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "gfx/color.h"
#include "gfx/default_font.h"
#include "gfx/draw2d.h"
#include "gfx/gl_core.h"
#include "gfx/image.h"
#include "gfx/log.h"
#include "gfx/rlgl.h"
#include "stb_rect_pack.h"
#include "stb_truetype.h"

namespace {

// Lays out UTF-8 text glyph by glyph and draws or measures it, from fonts built out of embedded
// rows or rasterised from TrueType files. Both kinds of font end up as gray-alpha glyph bitmaps
// that packAtlas copies into one texture image while filling the rectangles. Measuring, drawing
// quads and drawing into images all go through the same layout walk, so they agree on pen
// positions and line breaks. The line spacing below is shared by every font and read at each
// newline, so text must be measured and drawn under the same value for the sizes to match.
int lineSpacing = 2;

// One instance lives for the whole program. Copies of its Font share the glyph and rectangle
// arrays, which is why UnloadFont must leave them alone. The texture id is the one part that comes
// and goes, independently of built.
struct DefaultFont {
    Font font{};
    bool built = false;
};

DefaultFont& defaultFont()
{
    static DefaultFont f;
    return f;
}

// Atlas from glyph bitmaps (GRAY_ALPHA) packed with a gap around each glyph.
// Fills font.recs and returns the atlas image.
Image packAtlas(Font& font, int gap)
{
    // Each rectangle includes the gap on all four sides, so two neighbouring glyphs end up at
    // least 2 * gap texels apart. The id carries the glyph index through the packer.
    std::vector<stbrp_rect> rects(static_cast<std::size_t>(font.glyphCount));
    long area = 0;
    for (int i = 0; i < font.glyphCount; ++i) {
        rects[i].id = i;
        rects[i].w = font.glyphs[i].image.width + 2 * gap;
        rects[i].h = font.glyphs[i].image.height + 2 * gap;
        area += static_cast<long>(rects[i].w) * rects[i].h;
    }
    int width = 64;
    // Picks the smallest power of two from 64 up whose square leaves about 30% spare room for
    // packing waste. An area of 10000 needs 13000 texels: 64 * 64 = 4096 is too small, 128 * 128 =
    // 16384 is enough.
    while (static_cast<long>(width) * width < area * 13 / 10) {
        width *= 2;
    }
    int height = width;
    for (;;) {
        // The packer is set up again for each attempt, because a failed one leaves its state used
        // up. Having as many nodes as the atlas is wide lets stb_rect_pack place rectangles at any
        // x without rounding widths. Only the height grows on failure, so width stays valid as the
        // row stride.
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
        stbrp_context context;
        stbrp_init_target(&context, width, height, nodes.data(), width);
        if (stbrp_pack_rects(&context, rects.data(), font.glyphCount) == 1) {
            break;
        }
        height *= 2;
    }
    Image atlas{nullptr, width, height, 1, PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA};
    atlas.data = MemAlloc(static_cast<unsigned int>(width * height * 2));
    auto* out = static_cast<unsigned char*>(atlas.data);
    // Gray is white everywhere, gaps included, so filtering across a glyph's edge fades the alpha
    // without darkening the tint. The alpha of the gaps is not written here or below: it has to
    // come zeroed from MemAlloc.
    for (int i = 0; i < width * height; ++i) {
        out[i * 2] = 255;
    }
    for (const stbrp_rect& r : rects) {
        const Image& g = font.glyphs[r.id].image;
        const int x0 = r.x + gap;
        const int y0 = r.y + gap;
        const auto* in = static_cast<const unsigned char*>(g.data);
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // Only the alpha byte is copied, since gray is already 255. Two bytes per pixel
                // make the offset * 2, and + 1 selects alpha.
                out[((y0 + y) * width + x0 + x) * 2 + 1] = in[(y * g.width + x) * 2 + 1];
            }
        }
        // The rectangle leaves the gap out, so its size equals the glyph bitmap's. DrawTextEx
        // widens it again when it wants to sample the gap.
        font.recs[r.id] = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(g.width),
                           static_cast<float>(g.height)};
    }
    return atlas;
}

// Fills everything except the atlas rectangles and the texture, which defaultFontWithTexture adds.
// It needs no GL context, and repeated calls return at once.
void buildDefaultFont()
{
    using namespace korvale::detail;
    DefaultFont& d = defaultFont();
    if (d.built) {
        return;
    }
    Font& font = d.font;
    font.baseSize = defaultFontSize;
    font.glyphCount = defaultFontCount;
    font.glyphPadding = 0;
    font.glyphs = static_cast<GlyphInfo*>(MemAlloc(sizeof(GlyphInfo) * defaultFontCount));
    font.recs = static_cast<Rectangle*>(MemAlloc(sizeof(Rectangle) * defaultFontCount));
    for (int i = 0; i < defaultFontCount; ++i) {
        GlyphInfo& g = font.glyphs[i];
        g.value = defaultFontFirst + i;
        g.offsetX = 0;
        g.offsetY = 0;
        g.advanceX = defaultGlyphWidth;
        g.image = {nullptr, defaultGlyphWidth, defaultFontSize, 1, PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA};
        auto* px = static_cast<unsigned char*>(MemAlloc(defaultGlyphWidth * defaultFontSize * 2));
        const char* rows = defaultGlyphRows(i);
        for (int row = 0; row < 8; ++row) {
            unsigned int bits = 0;
            // Each row is two hex digits in a string without separators, hence the step of 2 and
            // the width limit in the format.
            std::sscanf(rows + row * 2, "%2x", &bits);
            for (int x = 0; x < defaultGlyphWidth; ++x) {
                // The leftmost pixel is the highest of the used bits. With glyphs 5 wide, x = 0
                // tests bit 4, so a row of 0x11 (binary 10001) lights columns 0 and 4.
                const bool on = (bits >> (defaultGlyphWidth - 1 - x)) & 1u;
                // The 8 stored rows land on rows 1 to 8 of the cell, leaving row 0 and the rows
                // after 8 blank. The loop after this one gives those rows their white gray value
                // too.
                unsigned char* p = px + ((row + 1) * defaultGlyphWidth + x) * 2;
                p[0] = 255;
                p[1] = on ? 255 : 0;
            }
        }
        for (int j = 0; j < defaultGlyphWidth * defaultFontSize; ++j) {
            px[j * 2] = 255;
        }
        g.image.data = px;
    }
    d.built = true;
}

// Can be called at any time: the texture is added on the first call that finds GL ready, and again
// after forgetDefaultFontTexture has cleared the id. Packing the same glyphs again gives the same
// rectangles, so repeating it is harmless to the metrics.
const Font& defaultFontWithTexture()
{
    buildDefaultFont();
    DefaultFont& d = defaultFont();
    if (d.font.texture.id == 0 && korvale::detail::glCoreReady()) {
        Image atlas = packAtlas(d.font, 1);
        d.font.texture = LoadTextureFromImage(atlas);
        // The CPU copy of the atlas is not needed after upload; image drawing reads the separate
        // glyph bitmaps.
        UnloadImage(atlas);
    } else if (d.font.recs[0].height == 0.0f) {
        // Texture-less use (images only) still needs the rectangles.
        Image atlas = packAtlas(d.font, 1);
        UnloadImage(atlas);
    }
    return d.font;
}

// Compares the glyph array's address, so any copy of the default font is recognised whatever its
// texture id. The built test matters: before the build the stored pointer is null and would match
// an empty Font.
bool isDefault(const Font& font)
{
    return defaultFont().built && font.glyphs == defaultFont().font.glyphs;
}

// The result is in baseSize pixels; callers multiply it by the scale. With no stored advance, a
// rectangle 7 wide at offset 1 advances the pen by 8.
float advanceOf(const Font& font, int index)
{
    const GlyphInfo& g = font.glyphs[index];
    return g.advanceX != 0 ? static_cast<float>(g.advanceX) : font.recs[index].width + static_cast<float>(g.offsetX);
}

// GetGlyphIndex scans every glyph; measuring long text code point by code point made
// that scan most of the cost, so one layout remembers each ASCII answer it has found.
class GlyphLookup {
public:
    // Keeps a reference to the font, so a lookup must not outlive it. Real indices are never
    // negative, which leaves -1 free as the empty mark.
    explicit GlyphLookup(const Font& font) : font(font) { std::fill(std::begin(ascii), std::end(ascii), -1); }
    int index(int codepoint)
    {
        // Code points outside the table take the full scan each time; the test also keeps a
        // negative value from indexing the array.
        if (codepoint < 0 || codepoint >= 128) {
            return GetGlyphIndex(font, codepoint);
        }
        int& known = ascii[codepoint];
        if (known < 0) {
            known = GetGlyphIndex(font, codepoint);
        }
        return known;
    }

private:
    const Font& font;
    int ascii[128];  // glyph index per ASCII code point; -1 = not looked up yet
};

// A glyph quad thinner than a pixel (a hyphen or full stop at a small size) can fall
// between pixel centres and draw nothing; it becomes the one pixel its middle is in.
void coverAPixel(float& start, float& extent)
{
    if (extent < 1.0f) {
        // The middle decides the pixel, not the start: a start of 10.7 with extent 0.4 has its
        // middle at 10.9 and becomes pixel 10, from 10 to 11.
        start = std::floor(start + 0.5f * extent);
        extent = 1.0f;
    }
}

// Visits each glyph of the text with its pen position relative to the start.
template <typename Fn>
void layout(const Font& font, const char* text, float fontSize, float spacing, Fn fn)
{
    GlyphLookup glyphs(font);
    const float scale = fontSize / static_cast<float>(font.baseSize);
    float x = 0.0f;
    float y = 0.0f;
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length;) {
        int size = 0;
        const int codepoint = GetCodepointNext(text + i, &size);
        // GetCodepointNext reports a size of at least 1 even for malformed bytes, so the loop
        // always moves forward.
        i += static_cast<std::size_t>(size);
        if (codepoint == '\n') {
            x = 0.0f;
            y += fontSize + static_cast<float>(lineSpacing);
            continue;
        }
        const int index = glyphs.index(codepoint);
        fn(index, x, y, scale);
        // Spacing is added after every glyph, the last one too; MeasureTextEx therefore works from
        // the glyph's own right edge and not from the next pen position.
        x += advanceOf(font, index) * scale + spacing;
    }
}

}  // namespace

namespace korvale::detail {

// Clears the handle without a GL delete call, and keeps glyphs and rectangles. The next
// defaultFontWithTexture call with GL ready uploads a new atlas.
void forgetDefaultFontTexture()
{
    defaultFont().font.texture = Texture2D{};
}

}  // namespace korvale::detail

Font GetFontDefault()
{
    return defaultFontWithTexture();
}

Font LoadFontEx(const char* fileName, int fontSize, const int* codepoints, int codepointCount)
{
    std::vector<unsigned char> data;
    if (fileName != nullptr) {
        if (std::FILE* f = std::fopen(fileName, "rb")) {
            unsigned char buffer[65536];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
                data.insert(data.end(), buffer, buffer + n);
            }
            std::fclose(f);
        }
    }
    stbtt_fontinfo info;
    // The order of the tests matters: empty data must be ruled out before stb_truetype reads the
    // buffer. The font info keeps pointing into data, so the vector has to stay alive and
    // unchanged until the last glyph is rasterised.
    if (data.empty() || fontSize <= 0 ||
        stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) == 0) {
        TraceLog(LOG_WARNING, "FONT: [%s] Failed to load font, using the default font",
                 fileName != nullptr ? fileName : "");
        // The caller gets a usable font with its own baseSize, not fontSize, and may still pass it
        // to UnloadFont, which ignores it.
        return GetFontDefault();
    }
    std::vector<int> wanted;
    if (codepoints != nullptr && codepointCount > 0) {
        wanted.assign(codepoints, codepoints + codepointCount);
    } else {
        for (int c = 32; c <= 126; ++c) {
            wanted.push_back(c);
        }
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(fontSize));
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    Font font{};
    font.baseSize = fontSize;
    font.glyphCount = static_cast<int>(wanted.size());
    font.glyphs = static_cast<GlyphInfo*>(MemAlloc(static_cast<unsigned int>(sizeof(GlyphInfo) * wanted.size())));
    font.recs = static_cast<Rectangle*>(MemAlloc(static_cast<unsigned int>(sizeof(Rectangle) * wanted.size())));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        GlyphInfo& g = font.glyphs[i];
        g.value = wanted[i];
        int w = 0;
        int h = 0;
        int xoff = 0;
        int yoff = 0;
        // A glyph without an outline, such as a space, gives a null bitmap and zero size. The copy
        // loop then runs zero times, and the glyph still has its advance.
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, scale, scale, wanted[i], &w, &h, &xoff, &yoff);
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info, wanted[i], &advance, &bearing);
        g.advanceX = static_cast<int>(std::lround(advance * scale));
        g.offsetX = xoff;
        // stb_truetype gives yoff from the baseline, negative upwards, while the layer measures
        // from the line top. A scaled ascent of 24.6 rounds to 25, and with yoff -18 the glyph
        // starts 7 pixels below the line top.
        g.offsetY = static_cast<int>(std::lround(ascent * scale)) + yoff;
        g.image = {nullptr, std::max(w, 0), std::max(h, 0), 1, PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA};
        const std::size_t pixels = static_cast<std::size_t>(g.image.width) * g.image.height;
        // At least one pixel is requested, so an empty glyph does not ask for a zero-sized block.
        auto* px = static_cast<unsigned char*>(MemAlloc(static_cast<unsigned int>(std::max<std::size_t>(pixels, 1) * 2)));
        for (std::size_t p = 0; p < pixels; ++p) {
            px[p * 2] = 255;
            px[p * 2 + 1] = bitmap[p];
        }
        g.image.data = px;
        stbtt_FreeBitmap(bitmap, nullptr);
    }
    // Wide enough that the footprint taps of minified text stay off the neighbours.
    font.glyphPadding = 6;
    // The atlas gap and glyphPadding must stay the same value: DrawTextEx relies on glyphPadding
    // to know how far it may sample outside a glyph's rectangle.
    Image atlas = packAtlas(font, font.glyphPadding);
    font.texture = LoadTextureFromImage(atlas);
    UnloadImage(atlas);
    return font;
}

Font LoadFont(const char* fileName)
{
    return LoadFontEx(fileName, 32, nullptr, 0);
}

// The texture is not checked, so a font without one still passes and can be measured or drawn into
// images.
bool IsFontValid(Font font)
{
    return font.baseSize > 0 && font.glyphCount > 0 && font.glyphs != nullptr && font.recs != nullptr;
}

// Copies of a Font share these arrays, so unload only one of them and use none afterwards. The
// bitmaps go first because their pointers are stored in the glyph array.
void UnloadFont(Font font)
{
    if (isDefault(font) || font.glyphs == nullptr) {
        return;
    }
    for (int i = 0; i < font.glyphCount; ++i) {
        MemFree(font.glyphs[i].image.data);
    }
    UnloadTexture(font.texture);
    MemFree(font.glyphs);
    MemFree(font.recs);
}

void SetTextLineSpacing(int spacing)
{
    lineSpacing = spacing;
}

// text must point at a readable byte; a terminator decodes as 0 with size 1, so callers check for
// the end themselves. The bytes C3 A9 give (3 << 6) | 0x29 = 233 with size 2.
int GetCodepointNext(const char* text, int* codepointSize)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int size = 1;
    int codepoint = '?';
    // A terminating zero is not a continuation byte, and the checks stop at the first failure, so
    // a sequence cut off by the end of the string is never read past its terminator.
    auto continuation = [&s](int i) { return (s[i] & 0xC0) == 0x80; };
    if (s[0] < 0x80) {
        codepoint = s[0];
    } else if ((s[0] & 0xE0) == 0xC0 && continuation(1)) {
        codepoint = ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        // A value that would fit a shorter form is overlong and is rejected by setting size 1,
        // which the test below turns into '?'. C0 80 therefore decodes as two '?', one for each
        // byte.
        size = codepoint >= 0x80 ? 2 : 1;
    } else if ((s[0] & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        codepoint = ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        size = codepoint >= 0x800 ? 3 : 1;
    } else if ((s[0] & 0xF8) == 0xF0 && continuation(1) && continuation(2) && continuation(3)) {
        codepoint = ((s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        size = (codepoint >= 0x10000 && codepoint <= 0x10FFFF) ? 4 : 1;
    }
    if (size == 1 && s[0] >= 0x80) {
        codepoint = '?';
    }
    if (codepointSize != nullptr) {
        *codepointSize = size;
    }
    return codepoint;
}

int GetGlyphIndex(Font font, int codepoint)
{
    // Without a '?' glyph the fallback is glyph 0. When a code point is listed twice, the first
    // entry wins.
    int fallback = 0;
    for (int i = 0; i < font.glyphCount; ++i) {
        if (font.glyphs[i].value == codepoint) {
            return i;
        }
        if (font.glyphs[i].value == '?') {
            fallback = i;
        }
    }
    return fallback;
}

// With the default font at size 20, spacing 2 and line spacing 2, "A\nBC" has scale 2: A ends at
// 10, C starts at 12 and ends at 22. The result is 22 wide and 20 + 22 = 42 high.
Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing)
{
    if (text == nullptr || !IsFontValid(font) || text[0] == '\0') {
        return {0.0f, 0.0f};
    }
    float widest = 0.0f;
    float lineRight = 0.0f;
    float lastY = 0.0f;
    layout(font, text, fontSize, spacing, [&](int index, float x, float y, float scale) {
        if (y != lastY) {
            lineRight = 0.0f;
            lastY = y;
        }
        lineRight = x + advanceOf(font, index) * scale;
        widest = std::max(widest, lineRight);
    });
    int lines = 1;
    // Newlines are counted from the text because layout does not report them, so empty lines and a
    // trailing newline still add height.
    for (const char* p = text; *p != '\0'; ++p) {
        lines += *p == '\n' ? 1 : 0;
    }
    const float height = fontSize + static_cast<float>(lines - 1) * (fontSize + static_cast<float>(lineSpacing));
    return {widest, height};
}

void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing, Color tint)
{
    if (text == nullptr || !IsFontValid(font)) {
        return;
    }
    // A copy of the default font taken before GL was ready has no texture; this swaps in the
    // current one.
    if (font.texture.id == 0 && isDefault(font)) {
        font = GetFontDefault();
    }
    // Only minified text needs the footprint taps; text at or above its atlas size
    // keeps the plain bilinear tap.
    const bool gathered = fontSize < static_cast<float>(font.baseSize) && korvale::detail::beginGlyphSampling();
    layout(font, text, fontSize, spacing, [&](int index, float x, float y, float scale) {
        const Rectangle rec = font.recs[index];
        if (rec.width <= 0.0f || rec.height <= 0.0f) {
            return;
        }
        const GlyphInfo& g = font.glyphs[index];
        Rectangle dest{position.x + x + static_cast<float>(g.offsetX) * scale,
                       position.y + y + static_cast<float>(g.offsetY) * scale, rec.width * scale, rec.height * scale};
        coverAPixel(dest.x, dest.width);
        coverAPixel(dest.y, dest.height);
        if (gathered) {
            // A stroke on the glyph's edge lends coverage to pixels whose centres lie
            // just outside the quad, so the quad grows by about a pixel into the
            // empty gap around the glyph.
            const float pad = std::min(1.0f / scale, static_cast<float>(std::max(font.glyphPadding - 1, 0)));
            const Rectangle grown{rec.x - pad, rec.y - pad, rec.width + 2.0f * pad, rec.height + 2.0f * pad};
            // Taken from dest rather than from scale, because coverAPixel may have stretched the
            // quad; source and destination must grow in the same proportion or the glyph would
            // shift.
            const float sx = dest.width / rec.width;
            const float sy = dest.height / rec.height;
            DrawTexturePro(font.texture, grown,
                           {dest.x - pad * sx, dest.y - pad * sy, dest.width + 2.0f * pad * sx,
                            dest.height + 2.0f * pad * sy},
                           {0.0f, 0.0f}, 0.0f, tint);
            return;
        }
        DrawTexturePro(font.texture, rec, dest, {0.0f, 0.0f}, 0.0f, tint);
    });
    if (gathered) {
        korvale::detail::endGlyphSampling();
    }
}

void DrawTextCodepoint(Font font, int codepoint, Vector2 position, float fontSize, Color tint)
{
    char utf8[5] = {0};
    if (codepoint < 0x80) {
        utf8[0] = static_cast<char>(codepoint);
    } else {
        utf8[0] = '?';
    }
    DrawTextEx(font, utf8, position, fontSize, 0.0f, tint);
}

void DrawText(const char* text, int posX, int posY, int fontSize, Color color)
{
    const int size = std::max(fontSize, korvale::detail::defaultFontSize);
    const int spacing = size / korvale::detail::defaultFontSize;
    DrawTextEx(GetFontDefault(), text, {static_cast<float>(posX), static_cast<float>(posY)},
               static_cast<float>(size), static_cast<float>(spacing), color);
}

// Clamps the size and derives the spacing exactly as DrawText does, so keep the two in step. The
// fraction is dropped: one glyph at size 25 is 12.5 wide and gives 12.
int MeasureText(const char* text, int fontSize)
{
    const int size = std::max(fontSize, korvale::detail::defaultFontSize);
    const int spacing = size / korvale::detail::defaultFontSize;
    buildDefaultFont();
    const Font& font = defaultFontWithTexture();
    return static_cast<int>(
        MeasureTextEx(font, text, static_cast<float>(size), static_cast<float>(spacing)).x);
}

void ImageDrawText(Image* dst, const char* text, int posX, int posY, int fontSize, Color color)
{
    const int size = std::max(fontSize, korvale::detail::defaultFontSize);
    const int spacing = size / korvale::detail::defaultFontSize;
    ImageDrawTextEx(dst, defaultFontWithTexture(), text, {static_cast<float>(posX), static_cast<float>(posY)},
                    static_cast<float>(size), static_cast<float>(spacing), color);
}

void ImageDrawTextEx(Image* dst, Font font, const char* text, Vector2 position, float fontSize, float spacing,
                     Color tint)
{
    if (dst == nullptr || !IsImageValid(*dst) || text == nullptr || !IsFontValid(font)) {
        return;
    }
    layout(font, text, fontSize, spacing, [&](int index, float x, float y, float scale) {
        const GlyphInfo& g = font.glyphs[index];
        if (g.image.data == nullptr || g.image.width <= 0 || g.image.height <= 0) {
            return;
        }
        const float left = position.x + x + static_cast<float>(g.offsetX) * scale;
        const float top = position.y + y + static_cast<float>(g.offsetY) * scale;
        // Rounding outwards covers every pixel the glyph touches. The gx and gy range checks then
        // drop border pixels whose centre lies outside it.
        const int x0 = static_cast<int>(std::floor(left));
        const int y0 = static_cast<int>(std::floor(top));
        const int x1 = static_cast<int>(std::ceil(left + g.image.width * scale));
        const int y1 = static_cast<int>(std::ceil(top + g.image.height * scale));
        const auto* px = static_cast<const unsigned char*>(g.image.data);
        for (int py = std::max(y0, 0); py < std::min(y1, dst->height); ++py) {
            // Nearest glyph pixel under this pixel's centre.
            const int gy = static_cast<int>(std::floor((static_cast<float>(py) + 0.5f - top) / scale));
            if (gy < 0 || gy >= g.image.height) {
                continue;
            }
            for (int pxl = std::max(x0, 0); pxl < std::min(x1, dst->width); ++pxl) {
                const int gx = static_cast<int>(std::floor((static_cast<float>(pxl) + 0.5f - left) / scale));
                if (gx < 0 || gx >= g.image.width) {
                    continue;
                }
                const unsigned char coverage = px[(gy * g.image.width + gx) * 2 + 1];
                if (coverage == 0) {
                    continue;
                }
                // Coverage scales the tint's alpha, rounding down: alpha 200 at coverage 128 gives
                // 25600 / 255 = 100.
                const Color src{tint.r, tint.g, tint.b,
                                static_cast<unsigned char>(tint.a * coverage / 255)};
                ImageDrawPixel(dst, pxl, py, ColorAlphaBlend(GetImageColor(*dst, pxl, py), src, WHITE));
            }
        }
    });
}
