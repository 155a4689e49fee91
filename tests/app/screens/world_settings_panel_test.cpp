/*
 * Drives the world settings panel through simulated mouse and keyboard input and checks both the
 * values it writes back and the text and colours it draws. The fixture keeps one set of values
 * that draw hands to the panel on each frame, so what a click or drag changed is still there for
 * the next. Positions are given in layout units and turned into window pixels through app->ui.
 * Input must be set before the frame that is to see it, and drawn text is judged by counting the
 * pixels that differ from a reference frame.
 */
#include "app/screens/world_settings_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "tests/app/screens/ui_fixture.h"

namespace korvale {
namespace {

using uitest::colourDistance;
using uitest::moveMouse;
using uitest::setButton;
using uitest::Shot;
using uitest::typeText;
using uitest::UiWindow;

// The tests lean on these defaults: the first dragged values differ from cycle and night, and the
// toggles start on, so a control that does nothing fails.
struct Settings {
    std::string name = "Wanderer";
    std::string seed = "1977";
    int32_t heat = 2;
    float cycle = 48.0f;
    float night = 0.5f;
    bool camp = true;
    bool hunger = true;
    bool thirst = true;
};

// A layout rectangle that, on the panel, holds one line of text and nothing else.
struct Region {
    float x, y, width, height;
};
constexpr Region summaryRegion{96.0f, 718.0f, 600.0f, 32.0f};
constexpr Region balanceRegion{780.0f, 711.0f, 620.0f, 30.0f};
constexpr Region fixedSeedRegion{104.0f, 436.0f, 560.0f, 36.0f};

// One test compares these three by pointer, so a case must name the constant and not repeat its
// text.
constexpr const char* alwaysDay = "Always daylight. Time and growth keep moving.";
constexpr const char* alwaysNight = "Always night. Moon phases continue; no dawn or dusk.";
constexpr const char* dawnAndDusk = "Dawn and dusk follow the selected day/night balance.";

class WorldSettingsPanel : public UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        moveMouse(2.0f, 2.0f);
    }
    Image draw(bool editable = true)
    {
        return frame([&] {
            app->drawWorldSettingsPanel(s.name, s.seed, s.heat, s.cycle, s.night, s.camp, s.hunger, s.thirst,
                                        editable);
        });
    }
    void step(bool editable = true) { Shot(draw(editable)); }
    // A left press at the layout point for one frame, then one frame released there (a
    // text field would take a move with the button down as a drag selection).
    void click(float x, float y, bool editable = true)
    {
        const Vector2 at = app->ui.toScreen(x, y);
        moveMouse(at.x, at.y);
        setButton(MOUSE_BUTTON_LEFT, true);
        step(editable);
        setButton(MOUSE_BUTTON_LEFT, false);
        step(editable);
        moveMouse(2.0f, 2.0f);
    }
    // Holds the left button on a 545-unit slider at layout x 100 where it reads value.
    void drag(float sliderY, float value, float min, float max)
    {
        // Turns a value into a place along the track: 60 in 10..96 is 50/86 of 545, about 317
        // units, so layout x 417. The pointer lands on a whole pixel, so an exact 60.0 also
        // depends on the panel rounding what it reads.
        const Vector2 at = app->ui.toScreen(100.0f + 545.0f * (value - min) / (max - min), sliderY + 2.0f);
        // The track's right edge itself lies outside it.
        const float lastPixel = std::ceil(app->ui.toScreen(645.0f, 0.0f).x) - 1.0f;
        // The limit matters at the top of the range: for a right edge at pixel 430.0 the last
        // pixel is 429, and the panel has to read the full value there.
        moveMouse(std::min(std::round(at.x), lastPixel), at.y);
        setButton(MOUSE_BUTTON_LEFT, true);
        step();
        // No released frame is drawn here, unlike in click, so the release waits for the next
        // frame, and a second drag straight after presses again without one in between.
        setButton(MOUSE_BUTTON_LEFT, false);
        moveMouse(2.0f, 2.0f);
    }
    // Pixels of the region that differ, beyond a small tolerance, from the same region
    // of a frame holding nothing but this text drawn as the panel draws free text. The
    // muted colour lies close to the window's clear colour, so the tolerance is small.
    int differingPixels(const Shot& panel, Region r, const std::string& text, float x, float y, float size, Color colour)
    {
        const Shot reference(frame([&] { app->ui.text(text, x, y, size, colour, false); }));
        const Rectangle px = app->ui.toScreen(Rectangle{r.x, r.y, r.width, r.height});
        int differing = 0;
        for (int py = static_cast<int>(px.y); py < static_cast<int>(px.y + px.height); ++py) {
            for (int qx = static_cast<int>(px.x); qx < static_cast<int>(px.x + px.width); ++qx) {
                if (colourDistance(panel.at(qx, py), reference.at(qx, py)) > 3) {
                    ++differing;
                }
            }
        }
        return differing;
    }
    // Position, size and colour have to equal the panel's own for this line; if its layout moves,
    // these numbers and summaryRegion move with it.
    int summaryDiff(const Shot& panel, const std::string& text)
    {
        return differingPixels(panel, summaryRegion, text, 100.0f, 722.0f, 19.0f, uiCream);
    }
    int balanceDiff(const Shot& panel, const std::string& text)
    {
        return differingPixels(panel, balanceRegion, text, 785.0f, 715.0f, 18.0f, uiMuted);
    }
    Settings s;
};

TEST_F(WorldSettingsPanel, SlidersSetCycleAndNightShareAndTheLinesFollow)
{
    for (const auto& size : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        // The values outlive the first window size, which ends with a cycle of 96 and a night
        // share of 0.01.
        s = Settings{};
        drag(614.0f, 60.0f, 10.0f, 96.0f);
        EXPECT_EQ(s.cycle, 60.0f);
        drag(697.0f, 25.0f, 0.0f, 100.0f);
        EXPECT_EQ(s.night, 0.25f);
        {
            const Shot panel(draw());
            EXPECT_EQ(summaryDiff(panel, "Daylight 45.0 min   /   Night 15.0 min"), 0);
            // The swapped line must differ, which shows that the comparison can fail and the
            // region holds real text.
            EXPECT_GT(summaryDiff(panel, "Daylight 15.0 min   /   Night 45.0 min"), 0);
            EXPECT_EQ(balanceDiff(panel, dawnAndDusk), 0);
        }

        struct Case {
            float percent;
            float share;
            const char* summary;
            const char* balance;
        };
        // The cycle is still 60 here, so 1 percent is 0.6 minutes of night. Only the exact ends
        // take the constant-light lines; 1 percent already has dawn and dusk.
        const Case cases[] = {
            {0.0f, 0.0f, "Daylight 60.0 min   /   Night 0.0 min", alwaysDay},
            {100.0f, 1.0f, "Daylight 0.0 min   /   Night 60.0 min", alwaysNight},
            {1.0f, 0.01f, "Daylight 59.4 min   /   Night 0.6 min", dawnAndDusk},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.percent);
            drag(697.0f, c.percent, 0.0f, 100.0f);
            EXPECT_EQ(s.night, c.share);
            const Shot panel(draw());
            EXPECT_EQ(summaryDiff(panel, c.summary), 0);
            for (const char* line : {alwaysDay, alwaysNight, dawnAndDusk}) {
                if (line == c.balance) {
                    EXPECT_EQ(balanceDiff(panel, line), 0);
                } else {
                    EXPECT_GT(balanceDiff(panel, line), 20) << line;
                }
            }
        }
        // The slider ends hold the cycle to 10..96 minutes.
        drag(614.0f, 10.0f, 10.0f, 96.0f);
        EXPECT_EQ(s.cycle, 10.0f);
        drag(614.0f, 96.0f, 10.0f, 96.0f);
        EXPECT_EQ(s.cycle, 96.0f);
    }
}

TEST_F(WorldSettingsPanel, SeedTakesTenDigitsAndNoLetters)
{
    s.seed.clear();
    click(300.0f, 451.0f);
    EXPECT_EQ(app->focusedFieldId, worldSeedFieldId);
    // Twelve characters: the two letters are dropped and the ten digits fill the field exactly, so
    // the single digit typed next has no room.
    typeText("12ab34567890");
    step();
    EXPECT_EQ(s.seed, "1234567890");
    typeText("1");
    step();
    EXPECT_EQ(s.seed, "1234567890");

    // The name takes any printable text up to 64 bytes.
    s.name.clear();
    click(300.0f, 355.0f);
    EXPECT_EQ(app->focusedFieldId, worldNameFieldId);
    typeText("Dry Lake #2");
    step();
    EXPECT_EQ(s.name, "Dry Lake #2");
    // Offers 60 more bytes after the 11 already there; 64 - 11 = 53 fit, so the last round is cut
    // after 8.
    for (int i = 0; i < 4; ++i) {  // the typed-character queue holds 16 per frame
        typeText(std::string(15, 'x'));
        step();
    }
    EXPECT_EQ(s.name, "Dry Lake #2" + std::string(53, 'x'));
}

TEST_F(WorldSettingsPanel, AnExistingWorldKeepsItsSeedAndCampButNotItsName)
{
    s.seed = "4242";
    const Shot fixed(draw(false));
    EXPECT_EQ(differingPixels(fixed, fixedSeedRegion, "4242", 112.0f, 440.0f, 25.0f, uiMuted), 0);
    EXPECT_GT(differingPixels(fixed, fixedSeedRegion, "4243", 112.0f, 440.0f, 25.0f, uiMuted), 0);

    // The helpers draw editable frames by default, so false has to be passed on each call; one
    // editable frame would let the input through.
    click(300.0f, 451.0f, false);
    EXPECT_NE(app->focusedFieldId, worldSeedFieldId);
    typeText("7");
    step(false);
    EXPECT_EQ(s.seed, "4242");

    click(1000.0f, 375.0f, false);  // the camp button
    EXPECT_TRUE(s.camp);

    click(300.0f, 355.0f, false);
    typeText("!");
    step(false);
    EXPECT_EQ(s.name, "Wanderer!");
    click(900.0f, 622.0f, false);
    EXPECT_FALSE(s.hunger);
    click(100.0f + 140.0f * 3.0f + 60.0f, 546.0f, false);
    EXPECT_EQ(s.heat, 3);
}

TEST_F(WorldSettingsPanel, TogglesAndTheSelectedHeatButton)
{
    click(1000.0f, 375.0f);
    EXPECT_FALSE(s.camp);
    click(1000.0f, 375.0f);
    EXPECT_TRUE(s.camp);
    click(900.0f, 622.0f);
    click(1200.0f, 622.0f);
    EXPECT_FALSE(s.hunger);
    EXPECT_FALSE(s.thirst);
    click(1200.0f, 622.0f);
    EXPECT_TRUE(s.thirst);

    // A point inside each heat button, clear of its caption.
    auto bodyOf = [&](const Shot& shot, int i) {
        const Vector2 at = app->ui.toScreen(100.0f + 140.0f * static_cast<float>(i) + 124.0f, 563.0f);
        return shot.at(at.x, at.y);
    };
    // Starts from heat 2 and repeats no choice, so every click has to change the selection.
    for (int32_t chosen : {0, 3, 1}) {
        SCOPED_TRACE(chosen);
        click(100.0f + 140.0f * static_cast<float>(chosen) + 60.0f, 546.0f);
        EXPECT_EQ(s.heat, chosen);
        const Shot shot(draw());
        const Color selected = bodyOf(shot, chosen);
        // The next button round, 0 after 3, is always an unselected one and serves as the model
        // for the others.
        const Color other = bodyOf(shot, (chosen + 1) % 4);
        for (int i = 0; i < 4; ++i) {
            if (i != chosen) {
                EXPECT_GT(colourDistance(bodyOf(shot, i), selected), 20) << i;
                EXPECT_LE(colourDistance(bodyOf(shot, i), other), 2) << i;
            }
        }
    }
}

}  // namespace
}  // namespace korvale
