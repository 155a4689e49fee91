#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/core/app.h"
#include "app/screens/hud_frame.h"
#include "app/state/hud.h"
#include "app/state/ui.h"
#include "gfx/gfx.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/records.h"

namespace korvale {
namespace {

using uitest::colourDistance;
using uitest::Shot;

constexpr Color light{242, 235, 216, 255};
constexpr Color amber{255, 214, 57, 255};
constexpr Color muted{145, 147, 133, 255};
constexpr Color airBlue{117, 220, 250, 255};
constexpr Color outlineColour{238, 178, 68, 255};
const std::pair<int, int> windowSizes[] = {{1280, 720}, {1920, 1080}};

// The HUD overlay with the generated atlas and flame, drawn over the cleared window.
class HudOverlayWindow : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        app->hud.loadTextures(korvale::test::assetsDir(), app->renderer);
        ASSERT_NE(app->hud.atlas.id, 0u);
        ASSERT_NE(app->hud.flame.id, 0u);
    }
    void TearDown() override
    {
        UnloadTexture(app->hud.atlas);
        UnloadTexture(app->hud.flame);
        app->hud = Hud{};
        UiWindow::TearDown();
    }
    // A quiet frame: nothing in the hotbar, no hints, comfortable vitals.
    static HudFrame quietFrame()
    {
        HudFrame frame;
        frame.hotbar = Hotbar{};
        frame.selectedSlot = 2;
        return frame;
    }
    Image draw(const HudFrame& hudFrame)
    {
        return frame([&] { app->hud.draw(hudFrame, app->ui.font); });
    }
    float s() const { return app->hud.scale; }
    // A frame at the size the set-up left takes in the window's answer to that resize
    // before the next one, so a late answer cannot undo the new size mid-test.
    void settleThenResize(int width, int height)
    {
        const Shot settled(draw(quietFrame()));
        resize(width, height);
    }
    // Window pixels of the reference box (x, y, w, h) within tolerance of colour.
    int count(const Shot& shot, float x, float y, float w, float h, Color colour, int tolerance) const
    {
        int n = 0;
        for (int py = static_cast<int>(y * s()); py < static_cast<int>((y + h) * s()); ++py) {
            for (int px = static_cast<int>(x * s()); px < static_cast<int>((x + w) * s()); ++px) {
                if (colourDistance(shot.at(static_cast<float>(px), static_cast<float>(py)), colour) <= tolerance) {
                    ++n;
                }
            }
        }
        return n;
    }
    // Window pixels of the reference box, as count walks them.
    int area(float x, float y, float w, float h) const
    {
        const int rows = static_cast<int>((y + h) * s()) - static_cast<int>(y * s());
        const int columns = static_cast<int>((x + w) * s()) - static_cast<int>(x * s());
        return rows * columns;
    }
    // Whether every window pixel of the reference box shows the cleared window.
    bool untouched(const Shot& shot, float x, float y, float w, float h) const
    {
        return count(shot, x, y, w, h, uiWindowClear, 3) == area(x, y, w, h);
    }
    // Window pixels of the reference box that differ from the cleared window.
    int changed(const Shot& shot, float x, float y, float w, float h) const
    {
        const int total = std::max(1, static_cast<int>(w * s())) * std::max(1, static_cast<int>(h * s()));
        return total - count(shot, x, y, w, h, uiWindowClear, 3);
    }
    // Whether the shot shows exactly this line at the reference point: the line is drawn
    // alone in the overlay's font and scale over the shot's local background, and the
    // text-coloured pixels of its box must agree (and be more than minimumInk).
    bool showsText(const Shot& shot, const std::string& line, float x, float y, float size, Color colour,
                   int minimumInk = 20)
    {
        const Font& font = app->ui.font;
        const Vector2 extent = MeasureTextEx(font, line.c_str(), size * s(), 0.5f * s());
        const Rectangle box{(x - 2.0f) * s(), (y - 2.0f) * s(), extent.x + 8.0f * s(), (size + 4.0f) * s()};
        const Color under = shot.at(box.x, box.y);
        const Shot reference(frame([&] {
            DrawRectangleRec(box, under);
            DrawTextEx(font, line.c_str(), Vector2{x * s(), y * s()}, size * s(), 0.5f * s(), colour);
        }));
        int ink = 0, differing = 0;
        for (int py = static_cast<int>(box.y) + 1; py < static_cast<int>(box.y + box.height); ++py) {
            for (int px = static_cast<int>(box.x) + 1; px < static_cast<int>(box.x + box.width); ++px) {
                const bool want = colourDistance(reference.at(px, py), colour) <= 25;
                const bool have = colourDistance(shot.at(px, py), colour) <= 25;
                ink += want ? 1 : 0;
                differing += want != have ? 1 : 0;
            }
        }
        // One pixel in twenty may differ, and two on the smallest lines.
        return ink > minimumInk && differing * 20 <= std::max(ink, 40);
    }
    float referenceWidth() const { return static_cast<float>(GetScreenWidth()) / s(); }
    float referenceHeight() const { return static_cast<float>(GetScreenHeight()) / s(); }
};

TEST_F(HudOverlayWindow, ReticleAndSelectedSlotAtBothSizes)
{
    for (const auto& [width, height] : windowSizes) {
        SCOPED_TRACE(width);
        resize(width, height);
        HudFrame hudFrame = quietFrame();
        const Shot shot(draw(hudFrame));
        EXPECT_FLOAT_EQ(s(), std::min(width / 1920.0f, height / 1080.0f));
        const float cx = referenceWidth() / 2.0f;
        const float cy = referenceHeight() / 2.0f;
        EXPECT_GT(changed(shot, cx - 15.0f, cy - 14.82f, 30.0f, 29.64f), 20);
        // Nothing else near the centre.
        EXPECT_EQ(changed(shot, cx - 40.0f, cy - 40.0f, 80.0f, 20.0f), 0);
        EXPECT_EQ(changed(shot, cx - 40.0f, cy + 20.0f, 80.0f, 20.0f), 0);

        // The selected slot's outline on its left edge, and not on its neighbour's.
        const float top = referenceHeight() - 16.0f - 104.0f;
        const float slotX = cx - 388.0f + 22.0f + 106.0f * 2.0f;
        EXPECT_GT(count(shot, slotX, top + 30.0f, 4.0f, 40.0f, outlineColour, 40), 0);
        EXPECT_EQ(count(shot, slotX + 106.0f, top + 30.0f, 4.0f, 40.0f, outlineColour, 40), 0);
    }
}

TEST_F(HudOverlayWindow, StatusPanelAndCompass)
{
    for (const auto& [width, height] : windowSizes) {
        SCOPED_TRACE(width);
        resize(width, height);
        HudFrame hudFrame = quietFrame();
        hudFrame.day = 4;
        hudFrame.heading = 0.0f;
        const Shot north(draw(hudFrame));
        const float dayWidth = MeasureTextEx(app->ui.font, "Day", 24.0f, 0.5f).x;
        EXPECT_GT(count(north, 85.0f, 30.0f, dayWidth, 20.0f, light, 30), 10);

        // Heading 10: "N" 50 units left of the strip's centre, none at the centre.
        const float c = referenceWidth() / 2.0f;
        hudFrame.heading = 10.0f;
        const Shot turned(draw(hudFrame));
        const int northAtCentre = count(north, c - 7.0f, 33.0f, 14.0f, 14.0f, light, 40);
        const int northLeft = count(north, c - 57.0f, 33.0f, 14.0f, 14.0f, light, 40);
        const int turnedAtCentre = count(turned, c - 7.0f, 33.0f, 14.0f, 14.0f, light, 40);
        const int turnedLeft = count(turned, c - 57.0f, 33.0f, 14.0f, 14.0f, light, 40);
        EXPECT_GT(northAtCentre, northLeft + 5);
        EXPECT_GT(turnedLeft, turnedAtCentre + 5);
        EXPECT_NEAR(turnedLeft, northAtCentre, northAtCentre / 3 + 2);
    }
}

// The status panel fills the reference box (16, 16) to (276, 106) and nothing beside
// it; the day and clock sit on its upper line, the air temperature and the weather on
// its lower one, behind the clock icon and the thermometer.
TEST_F(HudOverlayWindow, StatusPanelHoldsItsLinesInItsBox)
{
    for (const auto& [width, height] : windowSizes) {
        SCOPED_TRACE(width);
        resize(width, height);
        HudFrame hudFrame = quietFrame();
        hudFrame.day = 12;
        hudFrame.hour = 7;
        hudFrame.minute = 5;
        hudFrame.airTemperature = 30.6f;
        hudFrame.weather = "Clear";
        hudFrame.heading = 180.0f;
        const Shot shot(draw(hudFrame));

        // The panel's four edges, just inside and just outside.
        EXPECT_GT(changed(shot, 17.0f, 40.0f, 4.0f, 40.0f), 0);
        EXPECT_GT(changed(shot, 271.0f, 40.0f, 4.0f, 40.0f), 0);
        EXPECT_GT(changed(shot, 100.0f, 17.0f, 60.0f, 4.0f), 0);
        EXPECT_GT(changed(shot, 100.0f, 101.0f, 60.0f, 4.0f), 0);
        EXPECT_TRUE(untouched(shot, 0.0f, 0.0f, 14.0f, 130.0f));
        EXPECT_TRUE(untouched(shot, 0.0f, 0.0f, 300.0f, 14.0f));
        EXPECT_TRUE(untouched(shot, 279.0f, 0.0f, 30.0f, 130.0f));
        EXPECT_TRUE(untouched(shot, 0.0f, 109.0f, 300.0f, 30.0f));

        EXPECT_TRUE(showsText(shot, "Day 12", 85.0f, 28.0f, 24.0f, light));
        EXPECT_TRUE(showsText(shot, "07:05", 178.0f, 28.0f, 24.0f, light));
        EXPECT_TRUE(showsText(shot, "31 C", 85.0f, 68.0f, 24.0f, amber));
        EXPECT_TRUE(showsText(shot, "Clear", 178.0f, 68.0f, 24.0f, light));

        // The thermometer's stem and bulb left of the temperature.
        const Color thermometer{237, 229, 209, 255};
        EXPECT_GT(count(shot, 43.0f, 68.0f, 2.0f, 16.0f, thermometer, 30), 0);
        EXPECT_GT(count(shot, 42.0f, 86.0f, 4.0f, 4.0f, thermometer, 30), 0);
        EXPECT_EQ(count(shot, 50.0f, 64.0f, 20.0f, 30.0f, thermometer, 30), 0);
        // The clock icon left of the day, over the panel's plain middle.
        const Color plain = shot.at(70.0f * s(), 60.0f * s());
        const int icon = area(30.0f, 26.0f, 28.0f, 26.0f) - count(shot, 30.0f, 26.0f, 28.0f, 26.0f, plain, 40);
        EXPECT_GT(icon, area(30.0f, 26.0f, 28.0f, 26.0f) / 4);
        EXPECT_EQ(count(shot, 62.0f, 26.0f, 20.0f, 26.0f, plain, 40), area(62.0f, 26.0f, 20.0f, 26.0f));
    }
}

// The vitals panel spans (14, H - 266) to (396, H - 16) and the hotbar
// (W/2 - 388, H - 120) to (W/2 + 388, H - 16), each anchored to the bottom edge.
TEST_F(HudOverlayWindow, VitalsAndHotbarPanelsSitInTheirBoxes)
{
    for (const auto& [width, height] : windowSizes) {
        SCOPED_TRACE(width);
        resize(width, height);
        const Shot shot(draw(quietFrame()));
        const float h = referenceHeight();
        const float c = referenceWidth() / 2.0f;
        struct Box {
            const char* name;
            float left, top, right, bottom;
        };
        const Box boxes[] = {
            {"vitals", 14.0f, h - 266.0f, 396.0f, h - 16.0f},
            {"hotbar", c - 388.0f, h - 120.0f, c + 388.0f, h - 16.0f},
        };
        for (const Box& b : boxes) {
            SCOPED_TRACE(b.name);
            const float midY = (b.top + b.bottom) / 2.0f;
            const float midX = (b.left + b.right) / 2.0f;
            EXPECT_GT(changed(shot, b.left + 1.0f, midY - 20.0f, 4.0f, 40.0f), 0);
            EXPECT_GT(changed(shot, b.right - 5.0f, midY - 20.0f, 4.0f, 40.0f), 0);
            EXPECT_GT(changed(shot, midX - 20.0f, b.top + 1.0f, 40.0f, 4.0f), 0);
            EXPECT_GT(changed(shot, midX - 20.0f, b.bottom - 5.0f, 40.0f, 4.0f), 0);
            EXPECT_TRUE(untouched(shot, b.left - 12.0f, b.top, 10.0f, b.bottom - b.top));
            EXPECT_TRUE(untouched(shot, b.right + 3.0f, b.top, 10.0f, b.bottom - b.top));
            EXPECT_TRUE(untouched(shot, b.left, b.top - 13.0f, b.right - b.left, 10.0f));
            EXPECT_TRUE(untouched(shot, b.left, b.bottom + 3.0f, b.right - b.left, 10.0f));
        }
    }
}

// The seven slots stand 106 apart in two groups, 1-4 and 5-7, with 16 more between
// the groups and the divider there; the selected one carries the outline.
TEST_F(HudOverlayWindow, HotbarSlotsStandInTwoGroups)
{
    settleThenResize(1920, 1080);
    const float top = 1080.0f - 16.0f - 104.0f;
    const float left = 960.0f - 388.0f;
    for (int32_t slot = 0; slot < 7; ++slot) {
        SCOPED_TRACE(slot);
        HudFrame hudFrame = quietFrame();
        hudFrame.selectedSlot = slot;
        const Shot shot(draw(hudFrame));
        const float x = left + 22.0f + 106.0f * static_cast<float>(slot) + (slot >= 4 ? 16.0f : 0.0f);
        // The outline's left and right sides, and nothing of it 8 units further out.
        EXPECT_GT(count(shot, x, top + 30.0f, 3.0f, 40.0f, outlineColour, 40), 20);
        EXPECT_GT(count(shot, x + 77.0f, top + 30.0f, 3.0f, 40.0f, outlineColour, 40), 20);
        EXPECT_EQ(count(shot, x - 9.0f, top + 30.0f, 3.0f, 40.0f, outlineColour, 40), 0);
        EXPECT_EQ(count(shot, x + 86.0f, top + 30.0f, 3.0f, 40.0f, outlineColour, 40), 0);
    }
    const Shot shot(draw(quietFrame()));
    const Color divider{235, 220, 188, 255};
    EXPECT_GT(count(shot, left + 443.0f, top + 20.0f, 2.0f, 60.0f, divider, 20), 60);
    EXPECT_EQ(count(shot, left + 433.0f, top + 20.0f, 4.0f, 60.0f, divider, 20), 0);
    EXPECT_EQ(count(shot, left + 450.0f, top + 20.0f, 4.0f, 60.0f, divider, 20), 0);
}

// Each multiple of 45 degrees carries its label: facing 10 degrees past it, the label
// stands 50 units left of the strip's centre (cardinal points 7 more, the others 13),
// clear of the pointers.
TEST_F(HudOverlayWindow, CompassNamesEachBearing)
{
    settleThenResize(1920, 1080);
    const char* const labels[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(labels[i]);
        HudFrame hudFrame = quietFrame();
        hudFrame.heading = 45.0f * static_cast<float>(i) + 10.0f;
        const Shot shot(draw(hudFrame));
        const float x = 960.0f - 50.0f - (i % 2 == 0 ? 7.0f : 13.0f);
        // A single letter at size 20 inks only a dozen pixels.
        EXPECT_TRUE(showsText(shot, labels[i], x, 29.0f, 20.0f, light, 5));
        EXPECT_FALSE(showsText(shot, labels[(i + 4) % 8], x, 29.0f, 20.0f, light, 5));
    }
}

TEST_F(HudOverlayWindow, HungerOffShowsAnEmptyBarAndOff)
{
    resize(1920, 1080);
    const float y = 1080.0f - 266.0f;
    HudFrame enabledFull = quietFrame();
    HudFrame enabledEmpty = quietFrame();
    enabledEmpty.hunger = 0.0f;
    HudFrame disabled = quietFrame();
    disabled.hungerEnabled = false;
    const Shot full(draw(enabledFull));
    const Shot empty(draw(enabledEmpty));
    const Shot off(draw(disabled));
    // Beyond the "OFF" text, where only the fill can differ.
    const Vector2 fill{300.0f, y + 67.0f + 11.0f};
    EXPECT_LE(colourDistance(off.at(fill.x, fill.y), empty.at(fill.x, fill.y)), 3);
    EXPECT_GT(colourDistance(off.at(fill.x, fill.y), full.at(fill.x, fill.y)), 10);
    EXPECT_GT(count(off, 193.0f, y + 70.0f, 32.0f, 14.0f, muted, 25), 5);
    EXPECT_EQ(count(empty, 193.0f, y + 70.0f, 32.0f, 14.0f, muted, 25), 0);
    // The icon turns grey: fewer changes against the full frame elsewhere than at the icon.
    EXPECT_GT(colourDistance(off.at(48.0f, y + 79.0f), full.at(48.0f, y + 79.0f)) +
                  colourDistance(off.at(44.0f, y + 75.0f), full.at(44.0f, y + 75.0f)),
              10);
}

TEST_F(HudOverlayWindow, AirTemperatureMarkerStopsAtTheScaleEnds)
{
    for (const auto& [width, height] : windowSizes) {
        SCOPED_TRACE(width);
        resize(width, height);
        HudFrame cold = quietFrame();
        cold.airTemperature = -20.0f;
        HudFrame hot = quietFrame();
        hot.airTemperature = 80.0f;
        const Shot coldShot(draw(cold));
        const Shot hotShot(draw(hot));
        const float y = referenceHeight() - 266.0f;
        // The pointer triangle above the scale, in the air colour.
        EXPECT_GT(count(coldShot, 88.0f, y + 147.0f, 4.0f, 3.0f, airBlue, 40), 0);
        EXPECT_EQ(count(coldShot, 320.0f, y + 147.0f, 4.0f, 3.0f, airBlue, 40), 0);
        EXPECT_GT(count(hotShot, 320.0f, y + 147.0f, 4.0f, 3.0f, airBlue, 40), 0);
        EXPECT_EQ(count(hotShot, 88.0f, y + 147.0f, 4.0f, 3.0f, airBlue, 40), 0);
    }
}

TEST_F(HudOverlayWindow, HintPanelGrowsWithItsRows)
{
    resize(1920, 1080);
    HudFrame none = quietFrame();
    const Shot bare(draw(none));
    EXPECT_EQ(changed(bare, 1500.0f, 700.0f, 400.0f, 200.0f), 0);

    HudFrame hinted = quietFrame();
    hinted.hints = {{"E", "Leave", mouseGlyphNone}, {"", "Cut", mouseGlyphLeft}};
    const Shot two(draw(hinted));
    // Two rows: a panel 84 high ending 16 above the bottom and 16 left of the right edge.
    const float panelTop = 1080.0f - 16.0f - (26.0f * 2.0f + 32.0f);
    EXPECT_GT(changed(two, 1890.0f, panelTop + 20.0f, 10.0f, 40.0f), 100);
    EXPECT_EQ(changed(two, 1890.0f, panelTop - 30.0f, 10.0f, 20.0f), 0);
    EXPECT_EQ(changed(two, 1906.0f, panelTop + 20.0f, 12.0f, 40.0f), 0);
    // The left-button glyph's lit button beside "Cut" (no key: at the row's left).
    const Color glyph{242, 192, 94, 255};
    const float secondRow = panelTop + 16.0f + 26.0f;
    EXPECT_GT(count(two, 1600.0f, secondRow, 300.0f, 12.0f, glyph, 20), 5);
    hinted.hints[1].mouseGlyph = mouseGlyphNone;
    const Shot plain(draw(hinted));
    EXPECT_EQ(count(plain, 1600.0f, secondRow, 300.0f, 12.0f, glyph, 20), 0);

    // A long action wraps into more rows: the panel reaches higher.
    hinted.hints = {{"", "Filler disconnected / use Fuel Hose to connect its rear port to the tank fill opening",
                     mouseGlyphNone}};
    const Shot wrapped(draw(hinted));
    EXPECT_GT(changed(wrapped, 1890.0f, 1080.0f - 16.0f - 26.0f * 3.0f - 20.0f, 10.0f, 10.0f), 50);
}

TEST_F(HudOverlayWindow, ScaleFollowsTheSmallerRatio)
{
    const std::pair<int, int> sizes[] = {{1440, 900}, {960, 540}, {1600, 1200}};
    const float scales[] = {0.75f, 0.5f, 1600.0f / 1920.0f};
    for (int i = 0; i < 3; ++i) {
        resize(sizes[i].first, sizes[i].second);
        const Shot shot(draw(quietFrame()));
        EXPECT_FLOAT_EQ(s(), scales[i]);
        // The reticle stays at the centre at every scale.
        EXPECT_GT(changed(shot, referenceWidth() / 2.0f - 15.0f, referenceHeight() / 2.0f - 14.82f, 30.0f, 29.64f),
                  5);
    }
    // A 3840 x 2160 window doubles every size, where the display can hold one.
    SetWindowSize(3840, 2160);
    if (GetScreenWidth() != 3840 || GetScreenHeight() != 2160) {
        GTEST_SKIP() << "the display cannot hold a 3840 x 2160 window";
    }
    const Shot big(draw(quietFrame()));
    EXPECT_FLOAT_EQ(s(), 2.0f);
    EXPECT_GT(changed(big, 960.0f - 15.0f, 540.0f - 14.82f, 30.0f, 29.64f), 20);
}

TEST_F(HudOverlayWindow, ScreenshotToastSitsAtTheTopRight)
{
    resize(1280, 720);
    const Shot shot(frame([&] { app->hud.drawScreenshotToast(app->ui.font); }));
    EXPECT_NEAR(s(), 0.6667f, 1e-4f);
    const float right = 1280.0f - 16.0f * s();  // about 10.7 px from the edge
    const float middle = (16.0f + 29.0f) * s();
    EXPECT_GT(colourDistance(shot.at(right - 3.0f, middle), uiWindowClear), 10);
    EXPECT_LE(colourDistance(shot.at(right + 2.0f, middle), uiWindowClear), 3);
    EXPECT_LE(colourDistance(shot.at(right - 30.0f, 16.0f * s() - 2.0f), uiWindowClear), 3);
    EXPECT_GT(count(shot, 1920.0f - 16.0f - 200.0f, 34.0f, 180.0f, 22.0f, light, 30), 10);
}

}  // namespace
}  // namespace korvale
