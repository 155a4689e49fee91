/*
 * Checks how text panels wrap, size and paint themselves. The layout tests compare the App's
 * wrapped lines, heights and title sizes with widths measured in the same font, all in layout
 * units. The drawing tests render a panel into the hidden window and compare pixels with colours
 * worked out by blending the panel's tints over the clear colour. Layout points go through
 * toScreen before a pixel is read.
 */
#include "app/screens/text_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/hud_atlas.h"
#include "app/state/ui.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

using uitest::blended;
using uitest::colourDistance;
using uitest::modulated;
using uitest::moveMouse;
using uitest::near;
using uitest::Shot;
using uitest::UiWindow;
using Lines = std::vector<std::string>;

class TextPanels : public UiWindow {
protected:
    // Measures in layout units, without the window scale, using a letter spacing of 0.5. Body text
    // is measured at size 17 and titles from size 20 down.
    float width(const std::string& text, float size) const
    {
        return MeasureTextEx(app->ui.font, text.c_str(), size, 0.5f).x;
    }
    // The panel atlas face's middle texel under the panel tint, over the clear colour.
    static Color skinnedBody(Color under = uiWindowClear)
    {
        // Reads the atlas from disk as an image, so the expected colour does not depend on the
        // texture being drawn.
        Image atlas = LoadImage(korvale::test::assetFile("hud/survival-atlas.png").c_str());
        const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
        const Color texel = GetImageColor(atlas, r.x + r.width / 2, r.y + r.height / 2);
        UnloadImage(atlas);
        // The tint multiplies the texel first, then its alpha mixes the result with what lies
        // under it. An opaque texel with red 100 becomes 100 * 145 / 255, rounded to 57, at alpha
        // 245.
        return blended(modulated(texel, Color{145, 151, 140, 245}), under);
    }
};

TEST_F(TextPanels, WordsWrapAtTheWidthAndParagraphsStayApart)
{
    // The blank paragraph yields no line, and tabs, newlines and runs of spaces count as one space
    // between words.
    TextPanel panel{"Card", {"alpha beta gamma delta", "  ", "solitary", "tab\tand\nbreak   spaced"}};
    // Room for "alpha beta", "gamma delta" and "tab and break" but not for one more word.
    const float max = width("alpha beta gamma", 17.0f) - 1.0f;
    // These conditions tie the expected lines to the font: with other glyph widths the test stops
    // here instead of reporting a wrong wrap.
    ASSERT_LE(width("gamma delta", 17.0f), max);
    ASSERT_LE(width("tab and break", 17.0f), max);
    ASSERT_GT(width("tab and break spaced", 17.0f), max);
    EXPECT_EQ(app->wrapText(panel, max),
              (Lines{"alpha beta", "gamma delta", "solitary", "tab and break", "spaced"}));

    // A word wider than the width stands alone, unbroken, and moves the rest down.
    panel.lines = {"a incomprehensibilities b"};
    // The limit is narrower than the long word, so neither neighbour can share its line.
    EXPECT_EQ(app->wrapText(panel, width("incomprehen", 17.0f)), (Lines{"a", "incomprehensibilities", "b"}));

    // Every wrapped line that holds two words or more fits.
    panel.lines = {"The quick brown fox jumps over the lazy dog while the jackrabbits watch from the scrub"};
    for (const float max : {120.0f, 200.0f, 333.0f}) {
        const Lines wrapped = app->wrapText(panel, max);
        std::string joined;
        for (const std::string& line : wrapped) {
            joined += (joined.empty() ? "" : " ") + line;
            // Single-word lines are exempt because a word wider than the limit is left whole.
            // Joining the lines with spaces must give back the source, so no word is lost,
            // repeated or moved.
            if (line.find(' ') != std::string::npos) {
                EXPECT_LE(width(line, 17.0f), max) << line;
            }
        }
        EXPECT_EQ(joined, panel.lines[0]);
    }
}

TEST_F(TextPanels, WrappingAndHeightIgnoreTheWindowSize)
{
    const TextPanel panel{"Card", {"Condition: 72% and some words that go on long enough to wrap twice or more"}};
    resize(1280, 720);
    const Lines small = app->wrapText(panel, 200.0f);
    const float smallHeight = app->textPanelHeight(panel, 248.0f);
    resize(1920, 1080);
    EXPECT_EQ(app->wrapText(panel, 200.0f), small);
    EXPECT_EQ(app->textPanelHeight(panel, 248.0f), smallHeight);
    EXPECT_GE(small.size(), 3u);
    // A panel 248 wide has 24 units of padding on both sides, which leaves the 200 used for
    // wrapping. Three lines would give 66 + 63 = 129.
    EXPECT_EQ(smallHeight, 66.0f + 21.0f * static_cast<float>(small.size()));

    // The empty paragraph adds no height: one line gives 66 + 21 = 87, and no lines leave the bare
    // 66.
    EXPECT_EQ(app->textPanelHeight(TextPanel{"A", {"A", ""}}, 300.0f), 87.0f);
    EXPECT_EQ(app->textPanelHeight(TextPanel{"A", {}}, 300.0f), 66.0f);
}

TEST_F(TextPanels, TitleShrinksToFitThenOverflowsAt13)
{
    const std::string title = "Heavy-duty radiator, salvaged";
    struct Case {
        float inner;
        float size;
    };
    // An exact fit keeps its size, and half a unit less costs one step. The size stops falling at
    // 13, even where the title is far wider than the 10 units offered.
    const Case cases[] = {
        {width(title, 20.0f), 20.0f},
        {width(title, 20.0f) - 0.5f, 19.0f},
        {width(title, 15.0f), 15.0f},
        {width(title, 16.0f) - 0.5f, 15.0f},
        {width(title, 14.0f) - 0.5f, 13.0f},
        {10.0f, 13.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textPanelTitleSize(app->ui.font, title, c.inner), c.size) << c.inner;
    }
}

TEST_F(TextPanels, BackgroundIsFlatSkinnedOrBackedByTheSizeAndSkin)
{
    useSkin();
    const Color flat = blended(Color{21, 30, 27, 245}, uiWindowClear);
    const Color skinned = skinnedBody();
    // The two looks must differ by more than the tolerance of 4 used below, or a match would not
    // tell them apart.
    ASSERT_GT(colourDistance(flat, skinned), 10);
    const TextPanel twoLines{"Jerry can", {"Contents: 10.00 / 20.00 L (50% full)", "Gasoline: 5.00 L (50%)"}};
    const TextPanel oneLine{"A", {"A", ""}};
    const TextPanel untitled{"", {"Lines without a title", "are not drawn"}};
    // Already tall enough for the skin, so the 200 wide case is flat because of its width alone.
    // The 87 high case is the reverse: wide enough, but under 90.
    ASSERT_GE(app->textPanelHeight(twoLines, 200.0f), 90.0f);
    moveMouse(2.0f, 2.0f);

    struct Case {
        const char* name;
        TextPanel panel;
        float width;
        Color body;
    };
    const Case cases[] = {
        {"200 wide", twoLines, 200.0f, flat},
        {"220 wide, 90 high or more", twoLines, 220.0f, skinned},
        {"87 high", oneLine, 300.0f, flat},
        {"no title", untitled, 300.0f, uiWindowClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float height = app->textPanelHeight(c.panel, c.width);
        // Right middle of the panel, clear of its text.
        const Vector2 body = app->ui.toScreen(100.0f + c.width - 8.0f, 100.0f + height * 0.5f);
        Shot shot(frame([&] { app->drawTextPanel(c.panel, 100.0f, 100.0f, c.width); }));
        EXPECT_TRUE(near(shot.at(body.x, body.y), c.body, 4));
        if (c.panel.title.empty()) {
            // Nothing at all where the title and the lines would be.
            for (float y = 100.0f; y < 100.0f + height; y += 3.0f) {
                for (float x = 100.0f; x < 100.0f + c.width; x += 3.0f) {
                    const Vector2 p = app->ui.toScreen(x, y);
                    // Tolerance 0: a panel without a title must leave the clear colour untouched,
                    // sampled every three units.
                    ASSERT_TRUE(near(shot.at(p.x, p.y), uiWindowClear, 0));
                }
            }
        }
    }

    // A full-screen panel: a dark backdrop with the skin inset by 22.
    TextPanel tall{"Field guide", {}};
    for (int i = 0; i < 40; ++i) {
        tall.lines.push_back("Line");
    }
    // Forty lines give 66 + 840 = 906, enough for the full-screen form.
    ASSERT_GE(app->textPanelHeight(tall, 1400.0f), 880.0f);
    Shot shot(frame([&] { app->drawTextPanel(tall, 20.0f, 0.0f, 1400.0f); }));
    // At y 10 the point is above the inset skin and shows the backdrop alone. The other point lies
    // within the skin, right of the short lines, so its colour is the skin blended over the
    // backdrop.
    const Vector2 backdrop = app->ui.toScreen(1400.0f, 10.0f);
    const Vector2 inside = app->ui.toScreen(1000.0f, 450.0f);
    const Color dark = blended(Color{9, 14, 14, 215}, uiWindowClear);
    EXPECT_TRUE(near(shot.at(backdrop.x, backdrop.y), dark, 2));
    EXPECT_TRUE(near(shot.at(inside.x, inside.y), skinnedBody(dark), 4));
}

TEST_F(TextPanels, TitleIsCreamAndBodySage)
{
    const TextPanel panel{"WWWW", {"MMMM MMMM"}};
    moveMouse(2.0f, 2.0f);
    resize(1920, 1080);
    Shot shot(frame([&] { app->drawTextPanel(panel, 100.0f, 100.0f, 400.0f); }));
    // Returns the smallest colour distance found in a layout box. Glyph edges are antialiased, so
    // the test looks for a pixel of nearly pure text colour instead of relying on a fixed one; the
    // broad letters and the larger window help to provide it.
    auto nearest = [&](Rectangle layout, Color want) {
        const Rectangle r = app->ui.toScreen(layout);
        int best = 255;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                best = std::min(best, colourDistance(shot.at(x, y), want));
            }
        }
        return best;
    };
    const Rectangle titleBox{124.0f, 118.0f, width("WWWW", 20.0f), 20.0f};
    const Rectangle bodyBox{124.0f, 148.0f, width("MMMM MMMM", 17.0f), 17.0f};
    EXPECT_LE(nearest(titleBox, uiCream), 12);
    EXPECT_LE(nearest(bodyBox, uiSage), 12);
    // Rules out cream in the body box, so the sage match cannot come from a tolerance that accepts
    // both colours.
    EXPECT_GT(nearest(bodyBox, uiCream), 30);
}

}  // namespace
}  // namespace korvale
