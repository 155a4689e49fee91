/*
 * Checks text measuring and drawing with the built-in font and with TrueType fonts. Expected
 * results come from fixed numbers, from a second, simpler width calculation, and from the pixels
 * that drawing lights. The default-font tests open no window themselves and draw into images in
 * memory, while the GfxText tests capture a rendered frame and read it back. Tests that need the
 * system font skip themselves when it is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gfx/window_fixture.h"
#include "tests/support/build_paths.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::sameColor;

TEST(GfxDefaultFont, FixedMetrics)
{
    struct Case {
        const char* text;
        int size;
        int width;
    };
    // Every glyph advances 5 pixels at size 10; spacing is size / 10.
    const Case cases[] = {
        {"Hello", 10, 29},       {"Hello", 20, 58},  {"", 20, 0},       {"A", 5, 5},
        {"Hi\nthere", 10, 29},   {"i i", 30, 51},    {"Korvale | 0.7.43", 10, 95},
    };
    // "Hello" at 20 is five advances of 10 plus four gaps of 2, so 58; no gap follows the last
    // glyph. "A" at size 5 expects the same 5 pixels as at size 10, so the width does not shrink
    // below the base size.
    for (const Case& c : cases) {
        EXPECT_EQ(MeasureText(c.text, c.size), c.width) << '"' << c.text << "\" at " << c.size;
    }
    const Font font = GetFontDefault();
    EXPECT_EQ(font.baseSize, 10);
    EXPECT_EQ(font.glyphCount, 95);
    const Vector2 one = MeasureTextEx(font, "ab", 20, 2);
    const Vector2 two = MeasureTextEx(font, "ab\ncd", 20, 2);
    // Two advances of 10 and one gap of 2.
    EXPECT_FLOAT_EQ(one.x, 22.0f);
    EXPECT_FLOAT_EQ(one.y, 20.0f);
    EXPECT_FLOAT_EQ(two.y, 42.0f);  // two lines, 2 pixels apart
}

TEST(GfxDefaultFont, UnknownCodePointsMeasureAndDrawAsQuestionMark)
{
    const Font font = GetFontDefault();
    const Vector2 unknown = MeasureTextEx(font, "\xC3\xA9t\xE2\x82\xAC", 10, 1);  // "é", "t", "€"
    const Vector2 known = MeasureTextEx(font, "?t?", 10, 1);
    // Both strings must count as three glyphs, although the first holds six bytes.
    EXPECT_FLOAT_EQ(unknown.x, known.x);
    EXPECT_EQ(GetGlyphIndex(font, 0x20AC), GetGlyphIndex(font, '?'));

    // Malformed UTF-8 consumes one byte per bad lead byte.
    int size = 0;
    // C3 opens a two-byte sequence that '(' cannot continue. A size of 1 leaves the '(' to be
    // decoded by the next call.
    EXPECT_EQ(GetCodepointNext("\xC3(", &size), '?');
    EXPECT_EQ(size, 1);
    EXPECT_EQ(GetCodepointNext("\xE2\x82\xAC", &size), 0x20AC);
    EXPECT_EQ(size, 3);

    Image a = GenImageColor(40, 12, BLACK);
    Image b = GenImageColor(40, 12, BLACK);
    ImageDrawText(&a, "\xC3\xA9t", 0, 0, 10, WHITE);
    ImageDrawText(&b, "?t", 0, 0, 10, WHITE);
    // From here the wrappers release the pixels, so a and b must not be unloaded as well.
    OwnedImage ownA(a);
    OwnedImage ownB(b);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_TRUE(colorIs(ownA.at(x, y), ownB.at(x, y))) << x << "," << y;
        }
    }
}

TEST(GfxDefaultFont, ImageTextIsRepeatableAndClipped)
{
    // Returns a plain Image, which the caller has to wrap or unload.
    auto sign = [] {
        Image img = GenImageColor(120, 30, Color{40, 30, 20, 255});
        ImageDrawText(&img, "Korvale 0.7.43", 4, 4, 20, Color{230, 220, 200, 255});
        // Starting at (100, 25) leaves 20 columns and 5 rows inside the 120 x 30 image.
        ImageDrawText(&img, "off the edge", 100, 25, 20, WHITE);  // mostly outside: clipped
        return img;
    };
    OwnedImage first(sign());
    OwnedImage second(sign());
    int lit = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            ASSERT_TRUE(colorIs(first.at(x, y), second.at(x, y)));
            lit += sameColor(first.at(x, y), Color{230, 220, 200, 255}) ? 1 : 0;
        }
    }
    // Two blank images would also match each other, so this shows that the text was really drawn.
    EXPECT_GT(lit, 100);
    // 'K' at size 20: its left stem covers glyph column 0, rows 1..7, scaled by 2.
    EXPECT_TRUE(colorIs(first.at(4, 4 + 2), (Color{230, 220, 200, 255})));
    // At scale 2, cell row 0 covers y 4 and 5, and row 1 starts at y 6, the pixel tested above.
    EXPECT_TRUE(colorIs(first.at(4, 4 + 1), (Color{40, 30, 20, 255})));  // cell row 0 is empty
}

// The tests that capture frames or load font files use this fixture, since its SetUp has the
// window ready before they run.
class GfxText : public korvale::gfxtest::WindowTest {};

TEST_F(GfxText, DrawnTextStaysInsideItsMeasuredBox)
{
    const char* label = "Korvale | 0.7.43";
    const int size = 20;
    const int width = MeasureText(label, size);
    // The 16 glyphs measure 16 * 10 + 15 * 2 = 190 pixels, so the box spans x 20..209 and y
    // 30..49, well within the frame.
    OwnedImage shot(captureFrame(BLACK, [&] { DrawText(label, 20, 30, size, WHITE); }));
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < shot.image.height; ++y) {
        for (int x = 0; x < shot.image.width; ++x) {
            if (!sameColor(shot.at(x, y), BLACK)) {
                const bool in = x >= 20 && x < 20 + width && y >= 30 && y < 30 + size;
                (in ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // The rightmost glyph ('3') reaches the last measured column.
    bool lastColumnLit = false;
    // One lit pixel anywhere in column 209 is enough. Together with the check for pixels outside,
    // this pins the measured width from both sides.
    for (int y = 30; y < 30 + size; ++y) {
        lastColumnLit = lastColumnLit || !sameColor(shot.at(20 + width - 1, y), BLACK);
    }
    EXPECT_TRUE(lastColumnLit);
}

TEST_F(GfxText, ScreenTextMatchesImageText)
{
    // "Wq3!" is 4 * 5 + 3 = 23 pixels wide and 10 high, so the 40 x 12 area compared below also
    // takes in background to the right and beneath. The match is exact and includes alpha.
    OwnedImage shot(captureFrame(BLACK, [] { DrawText("Wq3!", 0, 0, 10, WHITE); }));
    Image img = GenImageColor(40, 12, BLACK);
    ImageDrawText(&img, "Wq3!", 0, 0, 10, WHITE);
    OwnedImage drawn(img);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_TRUE(colorIs(shot.at(x, y), drawn.at(x, y))) << x << "," << y;
        }
    }
}

// Gives the first candidate path that exists, or null, in which case the caller skips its test.
// The path is a string literal, so it stays valid and is not freed.
const char* systemFont()
{
    static const char* const candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    for (const char* path : candidates) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return nullptr;
}

TEST_F(GfxText, TrueTypeFontScalesAndSpacesAsMeasured)
{
    const char* path = systemFont();
    if (path == nullptr) {
        GTEST_SKIP() << "no TrueType font installed";
    }
    Font font = LoadFontEx(path, 48, nullptr, 0);
    // A font that fails to load comes back as the default font with base size 10, so 48 shows that
    // the file was read.
    ASSERT_EQ(font.baseSize, 48);
    ASSERT_EQ(font.glyphCount, 95);
    ASSERT_NE(font.texture.id, 0u);
    SetTextureFilter(font.texture, TEXTURE_FILTER_BILINEAR);
    const char* word = "Wrap me";  // 7 glyphs
    const float at48 = MeasureTextEx(font, word, 48, 0).x;
    const float at24 = MeasureTextEx(font, word, 24, 0).x;
    const float spaced = MeasureTextEx(font, word, 24, 0.5f).x;
    EXPECT_GT(at24, 0.0f);
    // Spacing is 0 in both measurements, since a fixed gap would not double along with the font
    // size.
    EXPECT_FLOAT_EQ(at48, 2.0f * at24);
    // Seven glyphs have six gaps, so a spacing of 0.5 adds 3 pixels.
    EXPECT_FLOAT_EQ(spaced - at24, 0.5f * 6);
    // Prefix widths grow with the text, which caret placement depends on.
    EXPECT_LT(MeasureTextEx(font, "Wrap", 24, 0.5f).x, MeasureTextEx(font, "Wrap ", 24, 0.5f).x);

    const float measured = MeasureTextEx(font, "Hg", 48, 0.5f).x;
    OwnedImage shot(captureFrame(BLACK, [&] { DrawTextEx(font, "Hg", {10, 10}, 48, 0.5f, WHITE); }));
    int lit = 0;
    int beyond = 0;
    for (int y = 0; y < shot.image.height; ++y) {
        for (int x = 0; x < shot.image.width; ++x) {
            // The threshold keeps faint antialiased edges out of both counts. The limit below adds
            // 2 pixels of slack, and only on the right and at the bottom.
            if (shot.at(x, y).r > 100) {
                ++lit;
                beyond += (x >= 10 + static_cast<int>(measured) + 2 || y >= 10 + 48 + 2) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(beyond, 0);
    UnloadFont(font);
}

// Thin glyphs (a hyphen, a full stop) are less than a pixel high or wide at the small
// sizes the game's lists and pagers use; each must still light a pixel wherever the
// text lands between pixel rows.
TEST_F(GfxText, ThinGlyphsShowAtSmallSizes)
{
    Font font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48, nullptr, 0);
    ASSERT_EQ(font.baseSize, 48);
    ASSERT_NE(font.texture.id, 0u);
    SetTextureFilter(font.texture, TEXTURE_FILTER_BILINEAR);
    struct Case {
        const char* before;  // text ahead of the thin glyph
        const char* thin;
    };
    const Case cases[] = {{"1", "-"}, {"7", "."}, {"a", "'"}};
    for (const Case& c : cases) {
        for (float size : {9.0f, 11.0f, 12.0f, 14.0f, 16.0f}) {
            // Quarter-pixel steps in both x and y move the glyph across the pixel grid, so that
            // one lucky alignment cannot pass the test.
            for (float offset : {0.0f, 0.25f, 0.5f, 0.75f}) {
                SCOPED_TRACE(std::string(c.thin) + " at size " + std::to_string(size) + " offset " +
                             std::to_string(offset));
                const std::string text = std::string(c.before) + c.thin + "7";
                const Vector2 at{20.0f + offset, 20.0f + offset};
                OwnedImage shot(captureFrame(BLACK, [&] { DrawTextEx(font, text.c_str(), at, size, 0.5f, WHITE); }));
                // The thin glyph is located by the widths of the text up to it and through it,
                // which bound the columns searched below.
                const float from = at.x + MeasureTextEx(font, c.before, size, 0.5f).x;
                const float to = at.x + MeasureTextEx(font, (std::string(c.before) + c.thin).c_str(), size, 0.5f).x;
                int brightest = 0;
                for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + size) + 1; ++y) {
                    for (int x = static_cast<int>(from); x <= static_cast<int>(to); ++x) {
                        brightest = std::max(brightest, static_cast<int>(shot.at(x, y).r));
                    }
                }
                // White on black peaks at 255, so the brightest pixel needs a little under a
                // quarter of full brightness.
                EXPECT_GT(brightest, 60);
            }
        }
    }
    UnloadFont(font);
}

// A T's top bar is a few atlas rows thick; drawn a third of the atlas size or
// smaller, bilinear taps at pixel centres can step over it and leave a bare stem.
TEST_F(GfxText, TopBarsShowWhenTheAtlasIsMinified)
{
    Font font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48, nullptr, 0);
    ASSERT_EQ(font.baseSize, 48);
    SetTextureFilter(font.texture, TEXTURE_FILTER_BILINEAR);
    // The bar rows and the stem columns of the T in the atlas glyph.
    const int index = GetGlyphIndex(font, 'T');
    const GlyphInfo& glyph = font.glyphs[index];
    const auto* coverage = static_cast<const unsigned char*>(glyph.image.data);
    // Each texel takes two bytes in the glyph image, and the second one is read as its coverage.
    auto texel = [&](int x, int y) { return coverage[(y * glyph.image.width + x) * 2 + 1]; };
    int barTop = -1;
    int barEnd = 0;  // one past the bar's last row
    for (int y = 0; y < glyph.image.height; ++y) {
        int full = 0;
        for (int x = 0; x < glyph.image.width; ++x) {
            full += texel(x, y) > 128 ? 1 : 0;
        }
        // A row belongs to the bar when over half of its texels are solid. barTop keeps the first
        // such row, while barEnd moves on with each later one.
        if (full > glyph.image.width / 2) {
            barTop = barTop < 0 ? y : barTop;
            barEnd = y + 1;
        }
    }
    int stemLeft = glyph.image.width;
    int stemEnd = 0;
    for (int x = 0; x < glyph.image.width; ++x) {
        // Only the stem reaches the bottom row of a T, so that row alone gives the stem's columns.
        if (texel(x, glyph.image.height - 1) > 128) {
            stemLeft = std::min(stemLeft, x);
            stemEnd = x + 1;
        }
    }
    // The sampling below relies on this shape: a bar within the top third and an arm on each side
    // of the stem. A glyph of another shape stops the test here instead of having the wrong pixels
    // examined.
    ASSERT_GE(barTop, 0);
    ASSERT_LT(barEnd, glyph.image.height / 3);
    ASSERT_GT(stemLeft, 2);
    ASSERT_LT(stemEnd, glyph.image.width - 2);

    const std::string text = "DAYTIME HEAT";
    // 14 px is the Options label in a 1440 x 900 window; 12.15 and 12.4 are it fitted
    // into 1250 x 800 and 1280 x 820.
    for (float size : {14.0f, 12.4f, 12.15f}) {
        for (float offset : {0.0f, 0.25f, 0.5f, 0.75f}) {
            // The y offset runs at 0.6 of the x offset, giving 0, 0.15, 0.3 and 0.45, so the two
            // axes do not move in step.
            const Vector2 at{20.0f + offset, 20.0f + offset * 0.6f};
            OwnedImage shot(captureFrame(BLACK, [&] { DrawTextEx(font, text.c_str(), at, size, 0.5f, WHITE); }));
            // At 14 pixels the scale is about 0.29, so neighbouring pixel centres lie some 3.4
            // atlas rows apart; at 12.15 it is nearly 4.
            const float scale = size / 48.0f;
            // The text has a T at index 3 and at index 11.
            for (std::size_t t = text.find('T'); t != std::string::npos; t = text.find('T', t + 1)) {
                SCOPED_TRACE("T at " + std::to_string(t) + ", size " + std::to_string(size) + ", offset " +
                             std::to_string(offset));
                // A measured width leaves out the gap after its last glyph, so the spacing is
                // added to reach the T's pen position. This holds because text stands before each
                // T.
                const float pen = at.x + MeasureTextEx(font, text.substr(0, t).c_str(), size, 0.5f).x + 0.5f;
                const float left = pen + static_cast<float>(glyph.offsetX) * scale;
                const float top = at.y + static_cast<float>(glyph.offsetY) * scale;
                // Pixels whose centres lie over the bar, on one side of the stem.
                auto brightestOver = [&](int fromTexel, int toTexel) {
                    int brightest = 0;
                    // Pixel n has its centre at n + 0.5, hence the - 0.5. Rows are rounded
                    // outwards and columns inwards. A bar from y 22.7 to 23.9 searches rows
                    // 22..24, so either neighbouring row may carry it, while an arm from x 50.2 to
                    // 52.9 takes only columns 50..52, whose centres lie within it.
                    const int y0 = static_cast<int>(std::floor(top + barTop * scale - 0.5f));
                    const int y1 = static_cast<int>(std::ceil(top + barEnd * scale - 0.5f));
                    const int x0 = static_cast<int>(std::ceil(left + fromTexel * scale - 0.5f));
                    const int x1 = static_cast<int>(std::floor(left + toTexel * scale - 0.5f));
                    for (int y = y0; y <= y1; ++y) {
                        for (int x = x0; x <= x1; ++x) {
                            brightest = std::max(brightest, static_cast<int>(shot.at(x, y).r));
                        }
                    }
                    return brightest;
                };
                // The arms are tested apart and without the stem's columns, since a bright stem
                // would otherwise hide a missing bar.
                EXPECT_GT(brightestOver(0, stemLeft), 60) << "left arm";
                EXPECT_GT(brightestOver(stemEnd, glyph.image.width), 60) << "right arm";
            }
        }
    }
    UnloadFont(font);
}

// The width as the plain per-glyph sum: decode, look each code point up on its own,
// advance by the glyph plus spacing; the widest line counts.
float plainWidth(const Font& font, const std::string& text, float fontSize, float spacing)
{
    const float scale = fontSize / static_cast<float>(font.baseSize);
    float widest = 0.0f;
    float x = 0.0f;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0';) {
        int size = 0;
        const int codepoint = GetCodepointNext(text.c_str() + i, &size);
        // The loop ends only because decoding consumes at least one byte, even for malformed
        // input.
        i += static_cast<std::size_t>(size);
        // A line break restarts the pen without adding an advance or a gap; widest keeps the
        // longest line so far.
        if (codepoint == '\n') {
            x = 0.0f;
            continue;
        }
        const int index = GetGlyphIndex(font, codepoint);
        const GlyphInfo& g = font.glyphs[index];
        // A glyph with no advance of its own uses its atlas width plus its left offset.
        const float advance =
            g.advanceX != 0 ? static_cast<float>(g.advanceX) : font.recs[index].width + static_cast<float>(g.offsetX);
        // Taken before the spacing is added, so a gap after the last glyph is not counted. With
        // advances of 10 and a spacing of 2, two glyphs give 10, then 12 + 10 = 22.
        widest = std::max(widest, x + advance * scale);
        x += advance * scale + spacing;
    }
    return widest;
}

// Many strings of ASCII, whole and cut UTF-8 sequences, stray continuation bytes,
// control bytes, newlines and code points the font lacks; fixed seed.
std::vector<std::string> mixedStrings()
{
    // Joined at random, the fragments can also complete each other: E2 82 followed by 80 is a
    // valid three-byte sequence.
    const char* const pieces[] = {"a", "W", " ", "?", "~", "0", "\x7F", "\t", "\n", "\xC3\xA9", "\xE2\x82\xAC",
                                  "\xE2\x82", "\x80", "\xF0\x9F\x98\x80", "\xC3", "{", "Q", "\xCE\xA9"};
    const std::size_t pieceCount = sizeof(pieces) / sizeof(pieces[0]);
    std::vector<std::string> out{"", "?", "\xE2\x82\xAC", "plain text without anything unusual"};
    std::uint32_t state = 12345u;
    for (int n = 0; n < 400; ++n) {
        std::string s;
        state = state * 1664525u + 1013904223u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. The length counts pieces, 0 to 69, not bytes.
        const std::uint32_t length = (state >> 16) % 70u;
        for (std::uint32_t k = 0; k < length; ++k) {
            state = state * 1664525u + 1013904223u;
            s += pieces[(state >> 16) % pieceCount];
        }
        out.push_back(s);
    }
    return out;
}

// Compares 404 strings at three sizes and three spacings. A failed ASSERT returns from this helper
// only, so a caller still goes on to unload its font.
void expectMeasuresMatchPlainSum(const Font& font)
{
    for (const std::string& s : mixedStrings()) {
        for (const float size : {10.0f, 16.0f, 18.0f}) {
            for (const float spacing : {0.0f, 0.5f, 2.0f}) {
                // The floats must be equal exactly, so a change in the order of additions on
                // either side can fail here through rounding alone.
                ASSERT_EQ(MeasureTextEx(font, s.c_str(), size, spacing).x, plainWidth(font, s, size, spacing))
                    << '"' << s << "\" size " << size << " spacing " << spacing;
            }
        }
    }
}

TEST(GfxDefaultFont, MeasuredWidthsEqualThePlainPerGlyphSum)
{
    expectMeasuresMatchPlainSum(GetFontDefault());
}

TEST_F(GfxText, TrueTypeWidthsEqualThePlainPerGlyphSum)
{
    const char* path = systemFont();
    if (path == nullptr) {
        GTEST_SKIP() << "no TrueType font installed";
    }
    struct Case {
        const char* name;
        std::vector<int> codepoints;  // empty = the printable ASCII range
    };
    // The expected widths use GetGlyphIndex, so whichever glyph it picks for a duplicate or a
    // missing code point is the one whose advance MeasureTextEx must add.
    const Case cases[] = {
        {"printable ascii", {}},
        // Some letters missing, a code point listed twice, '?' after other glyphs.
        {"partial with duplicates", {'a', 'W', 0xE9, ' ', 'a', '0', 0x20AC, '?', '{', 0x1F600}},
        // No '?' glyph at all: unknown code points fall back to glyph 0.
        {"without question mark", {'Q', 'a', ' ', 0x3A9, '~'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font = c.codepoints.empty()
                        ? LoadFontEx(path, 32, nullptr, 0)
                        : LoadFontEx(path, 32, c.codepoints.data(), static_cast<int>(c.codepoints.size()));
        // Rules out the default font, whose base size is 10; with it, the comparison would pass
        // without testing the loaded glyphs.
        ASSERT_EQ(font.baseSize, 32);
        expectMeasuresMatchPlainSum(font);
        UnloadFont(font);
    }
}

TEST_F(GfxText, MissingFontFileFallsBackToTheDefaultFont)
{
    Font font = LoadFontEx("/nonexistent/font.ttf", 48, nullptr, 0);
    EXPECT_EQ(font.baseSize, 10);
    EXPECT_EQ(MeasureTextEx(font, "Hello", 10, 1).x, 29.0f);
    UnloadFont(font);  // never frees the default font
    // Measures with the default font again, to show that it survived the unload above.
    EXPECT_EQ(MeasureText("Hello", 10), 29);
}

}  // namespace
