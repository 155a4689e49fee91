/*
 * Checks how list text is fitted and how a list button draws its label. The first tests call
 * fitListText and measure its result with the interface font: addresses are hidden first, then the
 * text is cut until it fits with its ellipsis. The last test compares pixels, drawing the same
 * words directly at a known size and matching the box around the button's glyphs against them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "gfx/gfx.h"
#include "tests/app/screens/ui_fixture.h"

namespace korvale {
namespace {

using uitest::colourDistance;
using uitest::Shot;

class ListText : public uitest::UiWindow {
protected:
    // The letter spacing of 0.5 has to match the one fitListText measures with, or a result that
    // fits there could seem too wide here.
    float widthOf(const std::string& text, float size) const
    {
        return MeasureTextEx(app->ui.font, text.c_str(), size, 0.5f).x;
    }
};

TEST_F(ListText, FittingTextOnlyLosesItsAddresses)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Joined 10.0.0.7:27840 at 12:30.", "Joined [address hidden] at 12:30."},
        {"Desert server", "Desert server"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(app->fitListText(c.in, 1000.0f, 21.0f), c.out);
    }
}

TEST_F(ListText, WideTextIsCutToFitWithAnEllipsis)
{
    struct Case { std::string in; float width; float size; };
    const Case cases[] = {
        {"The longest running desert server on the whole continent", 200.0f, 21.0f},
        {"Relay at 192.168.1.20:27840 and a very long description after it", 160.0f, 18.0f},
        {std::string(80, 'W'), 300.0f, 14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string fitted = app->fitListText(c.in, c.width, c.size);
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
        EXPECT_LE(widthOf(fitted, c.size), c.width);
        // As much of the address-hidden text as fits: one byte more would not.
        const std::string kept = fitted.substr(0, fitted.size() - 3);
        const std::string hidden = hideAddresses(c.in);
        ASSERT_EQ(hidden.compare(0, kept.size(), kept), 0);
        // Fails if the text was cut shorter than needed, and also if nothing was cut, because the
        // substring would then be the whole text and would fit.
        EXPECT_GT(widthOf(hidden.substr(0, kept.size() + 1) + "...", c.size), c.width);
    }
    // Not even the dots fit into one pixel, yet they are still returned, so a row is not left
    // blank.
    EXPECT_EQ(app->fitListText("Anything at all", 1.0f, 21.0f), "...");
}

// Bounding box of the pixels brighter than the button body inside a window rectangle.
struct Glyphs {
    // The starting values are turned round, so the first pixel found replaces them all. If none is
    // found, bottom stays at -1, which the button test checks for.
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    int nearest = 255;  // smallest distance of a pixel there to the wanted colour
};

Glyphs glyphs(const Shot& shot, Rectangle area, Color want)
{
    Glyphs g;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
            const Color c = shot.at(static_cast<float>(x), static_cast<float>(y));
            if (c.r < 110) {
                continue;
            }
            g.top = std::min(g.top, y);
            g.bottom = std::max(g.bottom, y);
            g.left = std::min(g.left, x);
            g.right = std::max(g.right, x);
            g.nearest = std::min(g.nearest, colourDistance(c, want));
        }
    }
    return g;
}

TEST_F(ListText, LowButtonsLabelAtEighteenInLightOrGrey)
{
    resize(1440, 900);
    // Parked away from the button, so that no hover look changes its colours.
    uitest::moveMouse(5.0f, 5.0f);
    Shot(frame([] {}));  // the resized window settles
    const Rectangle box{300.0f, 300.0f, 260.0f, 39.0f};
    // Two units are taken off each side to keep the button's border out of the search.
    const Rectangle area = app->ui.toScreen(Rectangle{box.x + 2.0f, box.y + 2.0f, box.width - 4.0f, box.height - 4.0f});
    auto button = [&](bool enabled) {
        return Shot(frame([&] { app->listButton("HOME BASE", enabled, false, box); }));
    };
    // The same words drawn directly where the button puts a label of the given size.
    auto reference = [&](float size) {
        return Shot(frame([&] {
            DrawRectangleRec(app->ui.toScreen(box), Color{31, 40, 39, 255});
            app->ui.text("HOME BASE", box.x + 11.0f, box.y + (box.height - size) / 2.0f, size, uiCream, false);
        }));
    };
    const Glyphs at18 = glyphs(reference(18.0f), area, uiCream);
    const Glyphs at21 = glyphs(reference(21.0f), area, uiCream);
    ASSERT_GE(at18.bottom, 0);
    // If both sizes ended at the same column, the comparisons below could not show which one the
    // button used.
    ASSERT_NE(at18.right, at21.right);  // the two sizes are told apart

    const Glyphs light = glyphs(button(true), area, uiCream);
    EXPECT_NEAR(light.left, at18.left, 1);
    EXPECT_NEAR(light.right, at18.right, 1);
    EXPECT_NEAR(light.top, at18.top, 1);
    EXPECT_NEAR(light.bottom, at18.bottom, 1);
    EXPECT_LE(light.nearest, 12);

    const Glyphs grey = glyphs(button(false), area, uiMuted);
    EXPECT_NEAR(grey.right, at18.right, 1);
    EXPECT_LE(grey.nearest, 12);
    // A disabled label must not contain a single pixel close to the cream of an enabled one.
    EXPECT_GT(glyphs(button(false), area, uiCream).nearest, 40);

    // From 40 up the label is the larger size.
    const Rectangle tall{box.x, box.y, box.width, 40.0f};
    const Glyphs large = glyphs(Shot(frame([&] { app->listButton("HOME BASE", true, false, tall); })), area, uiCream);
    EXPECT_NEAR(large.right, at21.right, 1);
}

}  // namespace
}  // namespace korvale
