/*
 * Checks number formatting, the fit of the layout to the window, and the look and response of
 * buttons, sliders, the pointer and the screen header. The widget tests set the mouse first, then
 * run a frame that draws the widget and read single pixels back through a Shot. Sample points are
 * written in layout units and mapped to window pixels by toScreen, so one test can run at two
 * window sizes. State carries over between frames: a held button clicks only in the first frame
 * that sees it down, and requestedCursor goes back to the default when a frame is set up.
 */
#include "app/state/ui.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/hud_atlas.h"
#include "platform/audio.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/platform/recording_playback.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

using uitest::blended;
using uitest::colourDistance;
using uitest::modulated;
using uitest::moveMouse;
using uitest::near;
using uitest::setButton;
using uitest::Shot;
using uitest::UiWindow;

// A decimal comma, as a German or French process locale would give.
struct CommaPoint : std::numpunct<char> {
    // Digits are grouped in threes as well, so a conversion that used this facet would write
    // 12345.7 as "12.345,7".
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(FormatFixed, RoundsLikeTheFixedConversionWithAPointInAnyLocale)
{
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // 2.5, 72.5 and 0.375 are exact in binary, so they are true ties and go to the even digit: 2,
    // 72 and 0.38. A negative that rounds to zero keeps its sign, and thousands are not grouped.
    const Case cases[] = {
        {3.14159f, 2, "3.14"}, {2.5f, 0, "2"},     {7.0f, 0, "7"},           {-0.004f, 2, "-0.00"},
        {72.5f, 0, "72"},      {0.375f, 2, "0.38"}, {12345.678f, 1, "12345.7"},
    };
    // The new locale owns the facet, so nothing here deletes it. global() returns the locale it
    // replaced, which is kept for the end of the test.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // The C library's own decimal comma too, where the system has such a locale.
    const bool cComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const bool comma : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (comma ? " under a decimal comma" : ""));
            EXPECT_EQ(formatFixed(c.value, c.decimals), c.text);
        }
        if (!comma) {
            std::locale::global(before);
            std::setlocale(LC_NUMERIC, cBefore.c_str());
            std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
            if (cComma) {
                std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
            }
        }
    }
    // Both locales are process-wide, so later tests would inherit a decimal comma. A failed EXPECT
    // does not leave the function, so the restore is still reached.
    std::locale::global(before);
    std::setlocale(LC_NUMERIC, cBefore.c_str());
}

TEST(UiLayout, FitsTheReferenceLayoutCentred)
{
    struct Case {
        int width, height;
        float scale, x, y;
    };
    // The expected values fit a 1440 by 900 layout: the smaller of the two ratios is the scale,
    // and the space left over is split evenly. For 1280 x 720 the ratios are 0.889 and 0.8, so the
    // scale is 0.8, the layout is 1152 pixels wide and x starts at (1280 - 1152) / 2 = 64.
    const Case cases[] = {
        {2880, 1800, 2.0f, 0.0f, 0.0f},  {1920, 900, 1.0f, 240.0f, 0.0f}, {1440, 1800, 1.0f, 0.0f, 450.0f},
        {1280, 720, 0.8f, 64.0f, 0.0f},  {1920, 1080, 1.2f, 96.0f, 0.0f}, {1440, 900, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Ui ui;
        ui.layOut(c.width, c.height);
        EXPECT_FLOAT_EQ(ui.scale, c.scale);
        EXPECT_NEAR(ui.offset.x, c.x, 0.001f);
        EXPECT_NEAR(ui.offset.y, c.y, 0.001f);
        // A position takes the scale and the offset, a size the scale alone. At 1280 x 720 this
        // rectangle lands at 144, 40 and measures 8 by 16.
        const Rectangle r = ui.toScreen(Rectangle{100.0f, 50.0f, 10.0f, 20.0f});
        EXPECT_NEAR(r.x, c.x + 100.0f * c.scale, 0.001f);
        EXPECT_NEAR(r.y, c.y + 50.0f * c.scale, 0.001f);
        EXPECT_FLOAT_EQ(r.width, 10.0f * c.scale);
        EXPECT_FLOAT_EQ(r.height, 20.0f * c.scale);
    }
}

// Points from at() depend on the scale and offset of the moment, so a test that resizes the window
// has to look them up again.
class UiWidgets : public UiWindow {
protected:
    // Window pixel at a layout point.
    Vector2 at(float x, float y) const { return app->ui.toScreen(x, y); }
};

// Layout rectangle of the test button and a body sample clear of its label and outline.
constexpr Rectangle buttonBox{300.0f, 200.0f, 320.0f, 64.0f};
// 24 units in from the right edge and halfway down: layout point 596, 232, which is about pixel
// 540, 185 at 1280 x 720.
constexpr float bodyX = 300.0f + 320.0f - 24.0f;
constexpr float bodyY = 200.0f + 32.0f;

TEST_F(UiWidgets, ButtonsShowTheirStateAndClickOnceAtBothWindowSizes)
{
    // The body colours are translucent, so the pixel read back is a mix with the clear colour
    // behind the button.
    const Color normal = blended(Color{31, 40, 39, 225}, uiWindowClear);
    const Color hot = blended(Color{68, 74, 66, 250}, uiWindowClear);
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        resize(width, height);
        const Vector2 body = at(bodyX, bodyY);
        const Rectangle labelBox = app->ui.toScreen(Rectangle{buttonBox.x + 17.0f, buttonBox.y + 20.0f, 120.0f, 23.0f});
        // Each call is one whole frame. The click result comes back through the reference, because
        // the button runs inside the frame's callback.
        auto draw = [&](bool enabled, bool& clicked) {
            return Shot(frame([&] {
                clicked = app->ui.button("PLAY", buttonBox.x, buttonBox.y, buttonBox.width, buttonBox.height,
                                         enabled, false);
            }));
        };
        // The label's colour where glyphs are solid: the pixel closest to want.
        auto labelNearest = [&](const Shot& shot, Color want) {
            // Glyph edges are mixed with the body, so only the best match counts. Starting from
            // 255 makes a box without pixels fail the "at most 12" checks.
            int best = 255;
            for (int y = static_cast<int>(labelBox.y); y < static_cast<int>(labelBox.y + labelBox.height); ++y) {
                for (int x = static_cast<int>(labelBox.x); x < static_cast<int>(labelBox.x + labelBox.width); ++x) {
                    best = std::min(best, colourDistance(shot.at(x, y), want));
                }
            }
            return best;
        };
        // Starts true so that the first EXPECT_FALSE shows the button's result really was written.
        bool clicked = true;

        moveMouse(5.0f, 5.0f);
        {
            Shot shot = draw(true, clicked);
            EXPECT_FALSE(clicked);
            EXPECT_TRUE(near(shot.at(body.x, body.y), normal, 2));
            EXPECT_LE(labelNearest(shot, uiCream), 12);
            EXPECT_EQ(requestedCursor, MOUSE_CURSOR_DEFAULT);
        }
        moveMouse(body.x, body.y);
        {
            Shot shot = draw(true, clicked);
            EXPECT_FALSE(clicked);  // hovered, not pressed
            EXPECT_TRUE(near(shot.at(body.x, body.y), hot, 2));
            EXPECT_LE(labelNearest(shot, Color{255, 255, 255, 255}), 12);
            EXPECT_EQ(requestedCursor, MOUSE_CURSOR_POINTING_HAND);
        }
        setButton(MOUSE_BUTTON_LEFT, true);
        static_cast<void>(draw(true, clicked));
        EXPECT_TRUE(clicked);
        EXPECT_EQ(requestedCursor, MOUSE_CURSOR_POINTING_HAND);
        static_cast<void>(draw(true, clicked));
        EXPECT_FALSE(clicked);  // still held: the press was last frame
        setButton(MOUSE_BUTTON_LEFT, false);
        // This frame sees the button up. Without it the next press would be the old one still
        // held, and the disabled button would be silent for the wrong reason.
        static_cast<void>(draw(true, clicked));

        // Disabled under a fresh press: normal body, grey label, no cursor, no click.
        setButton(MOUSE_BUTTON_LEFT, true);
        {
            Shot shot = draw(false, clicked);
            EXPECT_FALSE(clicked);
            EXPECT_TRUE(near(shot.at(body.x, body.y), normal, 2));
            EXPECT_LE(labelNearest(shot, uiGrey), 12);
            // One grey pixel satisfies the check above, and the soft edges of a cream label could
            // supply it, so cream itself must be absent too.
            EXPECT_GT(labelNearest(shot, uiCream), 40);
            EXPECT_EQ(requestedCursor, MOUSE_CURSOR_DEFAULT);
        }
        setButton(MOUSE_BUTTON_LEFT, false);
        // An empty frame takes in the release before the next window size begins.
        Shot(frame([] {}));
    }
}

TEST_F(UiWidgets, AClickPlaysTheClickOncePerPress)
{
    // The playback writes into this log, so the log is declared first and outlives the Audio
    // object.
    test::PlaybackLog log;
    Audio audio(std::make_unique<test::RecordingPlayback>(log));
    audio.init(korvale::test::assetsDir());
    app->ui.audio = &audio;
    const Vector2 body = at(bodyX, bodyY);
    moveMouse(body.x, body.y);
    auto press = [&](bool enabled) {
        Shot(frame([&] {
            app->ui.button("PLAY", buttonBox.x, buttonBox.y, buttonBox.width, buttonBox.height, enabled, false);
        }));
    };
    setButton(MOUSE_BUTTON_LEFT, true);
    press(true);
    press(true);  // held, not pressed again
    EXPECT_EQ(log.playedNames(), std::vector<std::string>{"click"});
    setButton(MOUSE_BUTTON_LEFT, false);
    press(true);
    // A fresh press, after a frame with the button up, so only the disabled state can keep it
    // silent. The count must stay at the one click from before.
    setButton(MOUSE_BUTTON_LEFT, true);
    press(false);  // a disabled button stays silent
    setButton(MOUSE_BUTTON_LEFT, false);
    press(false);
    EXPECT_EQ(log.played.size(), 1u);
    // The ui holds a plain pointer to a local object, so it is cleared before that object goes
    // away.
    app->ui.audio = nullptr;
    audio.shutdown();
}

TEST_F(UiWidgets, SkinnedButtonsTintTheAtlasFaceBySelection)
{
    useSkin();
    Image atlas = LoadImage(korvale::test::assetFile("hud/survival-atlas.png").c_str());
    ASSERT_NE(atlas.data, nullptr);
    const HudAtlasRect& face = hudAtlasRect(HudAtlasEntry::ButtonFace);
    // The face's own middle pixel stretches over the button's middle.
    const Color texel = GetImageColor(atlas, face.x + face.width / 2, face.y + face.height / 2);
    UnloadImage(atlas);

    moveMouse(2.0f, 2.0f);
    // The middle of each button: 300 + 320 / 2 = 460 across and 32 down from its top. The labels
    // are empty so that no glyph covers these pixels.
    const Vector2 normalPixel = at(460.0f, 150.0f + 32.0f);
    const Vector2 selectedPixel = at(460.0f, 400.0f + 32.0f);
    Shot shot(frame([&] {
        app->ui.button("", 300.0f, 150.0f, 320.0f, 64.0f, true, false);
        app->ui.button("", 300.0f, 400.0f, 320.0f, 64.0f, true, true);
    }));
    const Color normal = shot.at(normalPixel.x, normalPixel.y);
    const Color selected = shot.at(selectedPixel.x, selectedPixel.y);
    // The expected pixel is worked out in drawing order: the atlas texel is tinted first, then
    // laid over the clear colour by its alpha.
    EXPECT_TRUE(near(normal, blended(modulated(texel, Color{135, 145, 135, 240}), uiWindowClear), 4));
    EXPECT_TRUE(near(selected, blended(modulated(texel, Color{198, 195, 153, 255}), uiWindowClear), 4));
    EXPECT_GT(colourDistance(normal, selected), 10);
    // Neither is the flat body of a skinless button.
    EXPECT_GT(colourDistance(normal, blended(Color{31, 40, 39, 225}, uiWindowClear)), 10);
}

TEST_F(UiWidgets, SliderStepsWholeValuesOnlyWhileHeldInsideIt)
{
    // 1280 x 720: a 500-unit slider at x 100 is 400 pixels from pixel 144.
    const float left = at(100.0f, 0.0f).x;
    const float y = at(0.0f, 400.0f).y;
    struct Case {
        const char* name;
        float mouseX, mouseY;
        bool held;
        float start, expected;
    };
    // The position along the slider is rounded to the nearest whole value: 136 of 400 pixels is
    // 3.4 and gives 3, 144 is 3.6 and gives 4. Pixel 399 gives 9.975, hence 10. Cases that must
    // change the value start away from the result, so a slider that did nothing would fail them.
    const Case cases[] = {
        {"34 %", left + 136.0f, y, true, 7.0f, 3.0f},
        {"36 %", left + 144.0f, y, true, 7.0f, 4.0f},
        {"left edge", left, y, true, 7.0f, 0.0f},
        {"right edge", left + 399.0f, y, true, 2.0f, 10.0f},
        {"below the hit area", left + 200.0f, at(0.0f, 423.0f).y, true, 7.0f, 7.0f},
        {"left of it", left - 2.0f, y, true, 7.0f, 7.0f},
        {"not held", left + 200.0f, y, false, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveMouse(c.mouseX, c.mouseY);
        setButton(MOUSE_BUTTON_LEFT, c.held);
        float value = c.start;
        Shot(frame([&] { app->ui.slider(value, 0.0f, 10.0f, 100.0f, 400.0f, 500.0f); }));
        EXPECT_EQ(value, c.expected);
        setButton(MOUSE_BUTTON_LEFT, false);
    }

    // Drawn: accent fill up to the knob, track beyond it, the cream knob between.
    moveMouse(2.0f, 2.0f);
    // The value 4 of 10 puts the knob at 100 + 0.4 * 500 = 300, so the samples at 150, 300 and 500
    // fall on fill, knob and track.
    float value = 4.0f;
    Shot shot(frame([&] { app->ui.slider(value, 0.0f, 10.0f, 100.0f, 400.0f, 500.0f); }));
    const float trackY = at(0.0f, 402.0f).y;
    EXPECT_TRUE(near(shot.at(at(150.0f, 0.0f).x, trackY), uiAccent, 2));
    EXPECT_TRUE(near(shot.at(at(500.0f, 0.0f).x, trackY), uiTrack, 2));
    EXPECT_TRUE(near(shot.at(at(300.0f, 0.0f).x, trackY), uiCream, 2));
}

TEST_F(UiWidgets, PointerScaleIsClampedAndOnlyTheHandIsAccent)
{
    const Vector2 tip{400.0f, 300.0f};
    moveMouse(tip.x, tip.y);
    // Middle of the arrow's body and of its tail, in pointer units.
    const Vector2 body{6.0f, 10.0f};
    const Vector2 tail{12.5f, 20.5f};
    // The pointer's units start at the mouse position and grow with the scale: at 1.2 the tail
    // sample is 15 pixels right of the tip and 24.6 below it.
    auto pixel = [&](const Shot& shot, Vector2 p, float s) { return shot.at(tip.x + p.x * s, tip.y + p.y * s); };
    struct Case {
        float scale;
        int cursor;
        float drawnAt;
        Color fill;
    };
    // 0.5 is raised to 0.85, 3.0 is cut to 1.75, and 1.2 lies between the limits and is used as it
    // is.
    const Case cases[] = {
        {0.5f, MOUSE_CURSOR_DEFAULT, 0.85f, uiCream},
        {3.0f, MOUSE_CURSOR_DEFAULT, 1.75f, uiCream},
        {1.2f, MOUSE_CURSOR_POINTING_HAND, 1.2f, uiAccent},
        {3.0f, MOUSE_CURSOR_POINTING_HAND, 1.75f, uiAccent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " cursor " + std::to_string(c.cursor));
        Shot shot(frame([&] {
            // Set inside the frame, because setting up the frame resets the cursor and would
            // discard an earlier value.
            requestedCursor = c.cursor;
            drawPointer(c.scale);
        }));
        EXPECT_TRUE(near(pixel(shot, body, c.drawnAt), c.fill, 2));
        EXPECT_TRUE(near(pixel(shot, tail, c.drawnAt), c.fill, 2));
        // Drawn any larger, the tail would reach these points.
        EXPECT_TRUE(near(pixel(shot, tail, c.drawnAt * 1.3f), uiWindowClear, 2));
        EXPECT_TRUE(near(pixel(shot, Vector2{-3.0f, 0.0f}, c.drawnAt), uiWindowClear, 2));
    }

    // The I-beam: a cream stem over a wider ink one, centred on the mouse.
    Shot shot(frame([] {
        requestedCursor = MOUSE_CURSOR_IBEAM;
        drawPointer(1.0f);
    }));
    EXPECT_TRUE(near(shot.at(tip.x, tip.y + 4.0f), uiCream, 2));
    EXPECT_TRUE(near(shot.at(tip.x - 2.0f, tip.y + 4.0f), uiInk, 2));
    EXPECT_TRUE(near(shot.at(tip.x + 6.0f, tip.y + 4.0f), uiWindowClear, 2));
}

TEST_F(UiWidgets, HeaderTitleLiesInItsScaledBox)
{
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        resize(width, height);
        const std::string title = "JOURNEYS";
        // Measured at the unscaled size of 65, since toScreen applies the scale to the whole box
        // on the next line.
        const Vector2 size = MeasureTextEx(app->ui.titleFont, title.c_str(), 65.0f, 0.5f);
        const Rectangle box = app->ui.toScreen(Rectangle{75.0f, 96.0f, size.x, size.y});
        moveMouse(2.0f, 2.0f);
        Shot shot(frame([&] { app->drawScreenHeader("KICKER", title, "A subtitle under it"); }));
        // Cream appears only in the title.
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < shot.image.height / 2; ++y) {
            for (int x = 0; x < shot.image.width; ++x) {
                if (colourDistance(shot.at(x, y), uiCream) > 10) {
                    continue;
                }
                // One pixel of slack on each side covers the rounding of the box to whole pixels.
                const bool in = x >= box.x - 1 && x <= box.x + box.width + 1 && y >= box.y - 1 &&
                                y <= box.y + box.height + 1;
                // The conditional picks the counter itself, not a copy, so the increment lands on
                // one of the two.
                ++(in ? inside : outside);
            }
        }
        // Without a minimum, a title that was not drawn at all would pass the check for stray
        // pixels.
        EXPECT_GT(inside, 200);
        EXPECT_EQ(outside, 0);
        // The rule under the header.
        const Vector2 rule = at(700.0f, 218.6f);
        EXPECT_TRUE(near(shot.at(rule.x, rule.y), blended(Color{116, 111, 90, 130}, uiWindowClear), 3));
    }
}

TEST_F(UiWidgets, FrameSetUpClearsAndResetsTheRequestedCursor)
{
    requestedCursor = MOUSE_CURSOR_IBEAM;
    resize(1920, 1080);
    Shot shot(frame([] {}));
    EXPECT_EQ(requestedCursor, MOUSE_CURSOR_DEFAULT);
    EXPECT_FLOAT_EQ(app->ui.scale, 1.2f);
    EXPECT_NEAR(app->ui.offset.x, 96.0f, 0.001f);
    // Both samples lie in the side margins, outside the layout's 96 to 1824 pixel span, so the
    // clear has to reach the whole window and match exactly.
    EXPECT_TRUE(near(shot.at(10, 10), uiWindowClear, 0));
    EXPECT_TRUE(near(shot.at(1900, 1070), uiWindowClear, 0));
}

}  // namespace
}  // namespace korvale
