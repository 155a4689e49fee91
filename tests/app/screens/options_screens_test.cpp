/*
 * Checks the options, graphics and audio screens at two levels. Plain functions such as
 * steppedSensitivity and chooseHeatLevel run against tables of cases; the screens themselves run
 * in the App, where simulated clicks at fixed layout positions drive frames. The outcome is then
 * read from the App's fields, from options.cfg loaded afresh, or from the pixels of a drawn frame.
 * The click positions repeat the screens' layout, so moving a button there means moving it here.
 */
#include "app/screens/options_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/core/app.h"
#include "app/core/screenshots.h"
#include "gfx/gfx.h"
#include "save/options.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/app/core/screen_pixels.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using uitest::AppFrames;
using uitest::Shot;

// PATH for one test, put back afterwards.
class PathOverride {
public:
    // Changes the environment of the whole process, so the tests keep the object in a small scope
    // around the one click that needs it.
    explicit PathOverride(const std::string& path)
    {
        // The value is copied into a string before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        const char* old = std::getenv("PATH");
        saved = old != nullptr ? old : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", saved.c_str(), 1); }
    // A copy would put PATH back a second time when destroyed, possibly while the original still
    // overrides it.
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    std::string saved;
};

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The desktop opener runs detached; its record shows up a moment later.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    // The minute is a ceiling for slow machines, not a delay: the loop polls about every 10 ms and
    // ends as soon as the predicate holds. The steady clock keeps the deadline free of system time
    // changes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The flat body of a selected button, not hovered, on a card of the graphics page.
const Color selectedBody = uitest::blended(
    Color{73, 91, 80, 235},
    uitest::blended(Color{25, 33, 30, 245}, uitest::blended(Color{15, 26, 26, 247}, uiWindowClear)));

TEST(OptionsChoices, SensitivityStepsStayWithinTheirBounds)
{
    struct Case {
        float from;
        int32_t direction;
        float to;
    };
    // One step is 0.02 and the range is 0.02 to 0.5. From 0.03 down, 0.01 is clamped to 0.02; from
    // 0.49 up, 0.51 is clamped to 0.5; from 0.1 both directions make a full step.
    const Case cases[] = {
        {0.03f, -1, 0.02f}, {0.02f, -1, 0.02f}, {0.1f, -1, 0.08f},
        {0.49f, 1, 0.5f},   {0.5f, 1, 0.5f},    {0.1f, 1, 0.12f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.direction));
        EXPECT_NEAR(steppedSensitivity(c.from, c.direction), c.to, 1e-6f);
    }
}

TEST(OptionsChoices, HeatChangesClearTheStressOnlyWhenTheyAddHeatOrTurnItOff)
{
    struct Case {
        int32_t level;
        float stress;
    };
    // From the standard level 2 with stress 40.
    const Case cases[] = {{0, 0.0f}, {1, 40.0f}, {2, 40.0f}, {3, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        World world;
        world.heatSeverity = 2;
        world.heatStress = 40.0f;
        int32_t form = 2;
        chooseHeatLevel(&world, form, c.level);
        EXPECT_EQ(world.heatSeverity, c.level);
        EXPECT_EQ(world.heatStress, c.stress);
        // With a world given, the choice goes to the world and the form keeps its 2; the null
        // world below sends it to the form instead.
        EXPECT_EQ(form, 2);
    }
    int32_t form = 2;
    chooseHeatLevel(nullptr, form, 3);
    EXPECT_EQ(form, 3);
}

TEST(OptionsChoices, TitlesAndTheAntiAliasingLine)
{
    // A server-managed game takes its title from the first argument even when the second is true
    // as well.
    EXPECT_EQ(survivalPanelTitle(true, true), "SURVIVAL / SERVER MANAGED");
    EXPECT_EQ(survivalPanelTitle(false, true), "THIS WORLD / SURVIVAL");
    EXPECT_EQ(survivalPanelTitle(false, false), "NEW WORLD / SURVIVAL");
    struct Case {
        int32_t chosen;
        int32_t session;
        const char* text;
        bool accent;
    };
    // Equal levels describe the running session in the muted colour. A difference in either
    // direction asks for a restart in the accent colour.
    const Case cases[] = {
        {4, 4, "4x MSAA requested; depends on driver support.", false},
        {0, 0, "Anti-aliasing is disabled for this session.", false},
        {4, 0, "Restart to apply this selection.", true},
        {0, 4, "Restart to apply this selection.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AntiAliasingStatus status = antiAliasingStatus(c.chosen, c.session);
        EXPECT_EQ(status.text, c.text);
        EXPECT_TRUE(uitest::near(status.colour, c.accent ? uiAccent : uiMuted, 0));
    }
}

class OptionsScreens : public AppFrames {
protected:
    Options saved() const { return Options::load(app->saveRoot); }
    fs::path optionsFile() const { return app->saveRoot / "options.cfg"; }
};

TEST_F(OptionsScreens, SensitivityAndAutosaveAreSavedAsTheyChange)
{
    app->screen = App::Screen::OptionsMenu;
    // One step down from 0.03 would be 0.01, so the first click already lands on the lower bound
    // and the second must change nothing.
    app->options.sensitivity = 0.03f;
    click(132.0f, 480.0f);  // "-"
    EXPECT_NEAR(app->options.sensitivity, 0.02f, 1e-6f);
    click(132.0f, 480.0f);
    EXPECT_NEAR(app->options.sensitivity, 0.02f, 1e-6f);
    EXPECT_NEAR(saved().sensitivity, 0.02f, 1e-6f);
    app->options.sensitivity = 0.49f;
    click(212.0f, 480.0f);  // "+"
    EXPECT_NEAR(saved().sensitivity, 0.5f, 1e-6f);

    app->autosaveTimer = 120.0f;
    // The autosave buttons stand 110 apart, so this is the one at index 4; 10 minutes are stored
    // as 600 seconds.
    click(150.0f + 110.0f * 4.0f, 322.0f);  // 10 MIN
    EXPECT_EQ(app->options.autosaveSeconds, 600);
    EXPECT_EQ(saved().autosaveSeconds, 600);
    // The 120 seconds already counted are dropped, so the new interval runs from the moment of the
    // change.
    EXPECT_EQ(app->autosaveTimer, 0.0f);

    // The test enters the options by assigning the screen, so it names by hand the screen that
    // DONE leads back to.
    app->optionsReturnScreen = App::Screen::Pause;
    click(230.0f, 836.0f);  // DONE
    EXPECT_EQ(app->screen, App::Screen::Pause);
}

TEST_F(OptionsScreens, TheSurvivalButtonsEditTheWorldTheFormOrNothingOnline)
{
    // No journey open: the new-world form.
    app->screen = App::Screen::OptionsMenu;
    app->newHeatLevel = 2;
    // The heat buttons stand in a column 57 apart in the order of their levels: OFF at 358, MILD
    // at 415, HARSH (level 3) at 529.
    click(1083.0f, 358.0f + 57.0f * 3.0f);  // HARSH
    click(971.0f, 599.0f);                 // HUNGER
    EXPECT_EQ(app->newHeatLevel, 3);
    EXPECT_FALSE(app->newHunger);
    EXPECT_TRUE(app->newThirst);
    EXPECT_EQ(app->world.heatSeverity, 2);

    // The open world: MILD keeps the stress, OFF clears it.
    app->worldOpen = true;
    app->world.heatSeverity = 2;
    app->world.heatStress = 40.0f;
    click(1083.0f, 358.0f + 57.0f);  // MILD
    EXPECT_EQ(app->world.heatSeverity, 1);
    EXPECT_EQ(app->world.heatStress, 40.0f);
    click(1083.0f, 358.0f);  // OFF
    EXPECT_EQ(app->world.heatSeverity, 0);
    EXPECT_EQ(app->world.heatStress, 0.0f);
    click(1196.0f, 599.0f);  // THIRST
    EXPECT_FALSE(app->world.thirstEnabled);
    // Still 3 from the first part: with a world open, the buttons leave the form alone.
    EXPECT_EQ(app->newHeatLevel, 3);

    // Online the server decides: none of them acts.
    app->online = true;
    // Heat is already 0 here, so a click on OFF that wrongly acted would show only by clearing
    // this stress.
    app->world.heatStress = 40.0f;
    for (int i = 0; i < 4; ++i) {
        click(1083.0f, 358.0f + 57.0f * static_cast<float>(i));
    }
    click(971.0f, 599.0f);
    click(1196.0f, 599.0f);
    EXPECT_EQ(app->world.heatSeverity, 0);
    EXPECT_EQ(app->world.heatStress, 40.0f);
    EXPECT_TRUE(app->world.hungerEnabled);
    EXPECT_FALSE(app->world.thirstEnabled);
}

// Whether the glyph of the line at layout (x, y) that follows prefix shows a bar: some
// pixel row of its box is inked across most of its width. A 14 px cap bar is about one
// pixel high, the stroke that goes missing first when small text loses strokes.
bool glyphShowsItsBar(const Ui& ui, const Shot& shot, const std::string& prefix, const std::string& glyph, float x,
                      float y, float size)
{
    const float px = size * ui.scale;
    const float spacing = 0.5f * ui.scale;  // the UI's spacing between glyphs
    const Vector2 origin = ui.toScreen(x, y);
    // MeasureTextEx counts spacing between glyphs but not after the last one, so the gap between
    // prefix and glyph is added by hand. An empty prefix has no such gap.
    const float left = origin.x + (prefix.empty() ? 0.0f : MeasureTextEx(ui.font, prefix.c_str(), px, spacing).x + spacing);
    const float width = MeasureTextEx(ui.font, glyph.c_str(), px, spacing).x;
    // The ground colour is sampled 3 pixels left of the line's start, which must therefore be free
    // of ink.
    const Color background = shot.at(origin.x - 3.0f, origin.y);
    int widest = 0;
    for (int row = static_cast<int>(origin.y); row < static_cast<int>(origin.y + px); ++row) {
        int inked = 0;
        // One pixel is left out on each side so that the soft edges of neighbouring glyphs do not
        // count; the width - 2 in the result matches this.
        for (int column = static_cast<int>(left + 1.0f); column < static_cast<int>(left + width - 1.0f); ++column) {
            inked += uitest::colourDistance(shot.at(static_cast<float>(column), static_cast<float>(row)), background) > 40
                         ? 1
                         : 0;
        }
        widest = std::max(widest, inked);
    }
    // For a glyph 10 pixels wide the bar needs 0.6 * 8 = 4.8, so at least 5 inked pixels in one
    // row. An upright stem alone stays far below that.
    return static_cast<float>(widest) >= 0.6f * (width - 2.0f);
}

// "DAYTIME HEAT" (14 px, just above the OFF button) shows whole: the bars of its T and E
// glyphs, at the reference size and in a fitted window, from the menu and in play.
TEST_F(OptionsScreens, TheDaytimeHeatLabelShowsWholeAboveTheHeatButtons)
{
    useSkin();
    app->hud.atlas = skin;
    for (const auto& [width, height] : {std::pair{1440, 900}, std::pair{1250, 800}}) {
        for (bool journeyOpen : {false, true}) {
            SCOPED_TRACE(::testing::Message() << width << " x " << height << (journeyOpen ? " in play" : " menu"));
            resize(width, height);
            app->worldOpen = journeyOpen;
            app->screen = App::Screen::OptionsMenu;
            step();
            const Shot shot(draw());
            // Each glyph is found by measuring the text before it, so the prefixes must be exact
            // beginnings of "DAYTIME HEAT". Together they cover both T and both E glyphs.
            for (const auto& [prefix, glyph] : {std::pair<std::string, std::string>{"DAY", "T"},
                                                 {"DAYTIME HEA", "T"}, {"DAYTIM", "E"}, {"DAYTIME H", "E"}}) {
                SCOPED_TRACE(prefix + glyph);
                EXPECT_TRUE(glyphShowsItsBar(app->ui, shot, prefix, glyph, 865.0f, 317.0f, 14.0f));
            }
        }
    }
    app->worldOpen = false;
}

TEST_F(OptionsScreens, TheScreenshotsFolderGoesToTheDesktopOpener)
{
    const fs::path bin = data.path / "bin";
    fs::create_directories(bin);
    const fs::path opened = data.path / "opened.txt";
    test::plant(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
    // The shell script must be executable to be found and started through PATH.
    fs::permissions(bin / "xdg-open", fs::perms(0700));
    app->screen = App::Screen::OptionsMenu;
    {
        const PathOverride path(bin.string());
        click(637.0f, 774.0f);
    }
    EXPECT_EQ(app->notice, "");
    EXPECT_TRUE(fs::is_directory(screenshotsFolder(*app)));
    // The shell creates the output file before printf fills it, so waiting for existence alone
    // could read an empty record.
    EXPECT_TRUE(eventually([&] { return fs::exists(opened) && !readAll(opened).empty(); }));
    EXPECT_EQ(fs::path(readAll(opened)), screenshotsFolder(*app));

    // No opener on the path, then a file where the folder should be.
    const fs::path empty = data.path / "nothing";
    // An empty folder as the whole PATH also hides an opener installed on the machine running the
    // test.
    fs::create_directories(empty);
    {
        const PathOverride path(empty.string());
        click(637.0f, 774.0f);
    }
    EXPECT_EQ(app->notice, "Could not open screenshots folder.");
    app->notice.clear();
    // The record of the first click has to go, or its absence at the end could not show that the
    // opener was not started.
    fs::remove(opened);
    fs::remove_all(screenshotsFolder(*app));
    test::plant(screenshotsFolder(*app), "not a folder");
    {
        const PathOverride path(bin.string());
        click(637.0f, 774.0f);
    }
    EXPECT_EQ(app->notice, "Could not open screenshots folder.");
    EXPECT_FALSE(fs::exists(opened));
}

TEST_F(OptionsScreens, GraphicsPresetsAndTheRestartLine)
{
    // Session and choice start equal, so the restart line must be absent until 4x MSAA is picked.
    app->startupAntiAliasing = 0;
    app->options.antialiasing = 0;
    app->options.fpsLimit = 0;
    app->setScreen(App::Screen::GraphicsDisplay);
    EXPECT_EQ(app->fpsLimitText, "0");
    {
        const Shot shot(draw());
        // UNLIMITED (preset 8) is the selected one, 60 (preset 1) is not.
        EXPECT_TRUE(uitest::near(pixel(shot, 82.0f + 410.0f + 185.0f, 416.0f + 106.0f + 34.0f), selectedBody, 6));
        // The samples lie 185 right and 34 down from a preset's corner, while its centre is near
        // 97 and 22 (see the click on 30), which keeps them off the label.
        EXPECT_FALSE(uitest::near(pixel(shot, 82.0f + 205.0f + 185.0f, 416.0f + 34.0f), selectedBody, 6));
        EXPECT_EQ(uitest::pixelsNear(*app, shot, Rectangle{772.0f, 617.0f, 560.0f, 22.0f}, uiAccent, 12), 0);
    }
    click(1208.0f, 584.0f);  // 4x MSAA
    EXPECT_EQ(saved().antialiasing, 4);
    {
        const Shot shot(draw());
        EXPECT_GT(uitest::pixelsNear(*app, shot, Rectangle{772.0f, 617.0f, 560.0f, 22.0f}, uiAccent, 12), 20);
    }
    click(179.0f, 438.0f);  // 30
    EXPECT_EQ(app->options.fpsLimit, 30);
    EXPECT_EQ(saved().fpsLimit, 30);

    // The custom field: an empty text is refused, a number applied.
    app->fpsLimitText.clear();
    click(594.0f, 642.0f);  // APPLY
    EXPECT_EQ(app->notice, "Enter an FPS limit; 0 means unlimited.");
    // The refused empty text leaves the 30 that the preset button set.
    EXPECT_EQ(app->options.fpsLimit, 30);
    app->fpsLimitText = "75";
    click(594.0f, 642.0f);
    EXPECT_EQ(app->options.fpsLimit, 75);

    click(919.0f, 436.0f);  // shadows OFF
    EXPECT_EQ(saved().shadows, 0);
    click(277.0f, 815.0f);  // BACK TO OPTIONS
    EXPECT_EQ(app->screen, App::Screen::OptionsMenu);
}

TEST_F(OptionsScreens, ASliderDragIsWrittenOnceOnTheRelease)
{
    app->screen = App::Screen::AudioComfort;
    app->options.volume = 0.45f;
    // The checks below take the file's existence as the sign of a write, so it must not exist
    // beforehand.
    ASSERT_FALSE(fs::exists(optionsFile()));
    // Press on the master slider and drag right across it, frame by frame.
    const float y = 282.0f + 42.0f;
    float last = app->options.volume;
    // The pointer moves 120 layout units a frame, from 150 to 630, with the button held
    // throughout.
    for (int i = 0; i <= 4; ++i) {
        const Vector2 at = app->ui.toScreen(150.0f + 120.0f * static_cast<float>(i), y);
        uitest::moveMouse(at.x, at.y);
        uitest::setButton(MOUSE_BUTTON_LEFT, true);
        step();
        EXPECT_FALSE(fs::exists(optionsFile())) << "frame " << i;
        // The first frame is left out because the press near the left end may set a volume below
        // the starting 0.45; from then on each frame must raise it.
        if (i > 0) {
            EXPECT_GT(app->options.volume, last);
        }
        last = app->options.volume;
    }
    // The frame that sees the button go up is the one that writes the file, once, with the last
    // dragged value.
    uitest::setButton(MOUSE_BUTTON_LEFT, false);
    step();
    ASSERT_TRUE(fs::exists(optionsFile()));
    EXPECT_NEAR(saved().volume, last, 1e-6f);
    EXPECT_NEAR(last, 0.78f, 1e-6f);

    click(999.0f, 407.0f);  // head bob OFF
    EXPECT_EQ(saved().headBob, 0.0f);
    click(1225.0f, 407.0f);  // GENTLE
    EXPECT_NEAR(saved().headBob, 0.15f, 1e-6f);
    // A frame without a drag leaves the values exactly as they are.
    const Options before = app->options;
    step();
    // Compares the options exactly: recomputing a value from its slider position while idle could
    // shift it slightly.
    EXPECT_EQ(app->options, before);
}

}  // namespace
}  // namespace korvale
