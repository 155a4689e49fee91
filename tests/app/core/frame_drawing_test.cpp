/*
 * Draws frames of the app and checks the pixels, the chosen camera and the state that a frame
 * leaves behind. Tests set fields of the app directly, then either call draw() and read colours
 * from a Shot, or call step() and look at the monitor, the recording or the held part. Many pixel
 * checks use a bare screen, where whatever differs from the clear colour must come from the strip
 * or panel under test. Positions are in layout units of a 1440 by 900 area, except where a test
 * works in window pixels.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/frame_view.h"
#include "gfx/gfx.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::bareScreen;
using uitest::blended;
using uitest::near;
using uitest::Shot;

// The strip is slightly transparent, so a screenshot holds its colour mixed with the background,
// not the colour it is drawn with.
const Color noticeStrip = blended(Color{17, 35, 32, 244}, uiWindowClear);

class FrameDrawing : public AppFrames {};

TEST_F(FrameDrawing, TheLayoutFollowsTheWindowSize)
{
    struct Case {
        int width, height;
        float scale, x, y;
    };
    // The scale is the smaller of width / 1440 and height / 900, and the spare room is split
    // evenly. For 1280 by 720 that is min(0.889, 0.8) = 0.8, and x = (1280 - 1440 * 0.8) / 2 = 64.
    // The last two rows leave spare room at the sides and then above and below.
    const Case cases[] = {
        {1280, 720, 0.8f, 64.0f, 0.0f},
        {1920, 1080, 1.2f, 96.0f, 0.0f},
        {2880, 900, 1.0f, 720.0f, 0.0f},
        {1440, 1800, 1.0f, 0.0f, 450.0f},
    };
    app->screen = bareScreen;
    app->showNotice("Layout");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        const Shot shot(draw());
        EXPECT_NEAR(app->ui.scale, c.scale, 1e-5f);
        EXPECT_NEAR(app->ui.offset.x, c.x, 1e-3f);
        EXPECT_NEAR(app->ui.offset.y, c.y, 1e-3f);
        // The strip's bottom edge at layout y 44, centred on layout x 720.
        const float bottom = c.y + 44.0f * c.scale;
        // At 1280 by 720 this gives 64 + 576 = 640, the middle of the window, with the strip's
        // bottom edge at 35.2. The samples lie 3 pixels to either side of that edge, clear of its
        // smoothing.
        const float centre = c.x + 720.0f * c.scale;
        EXPECT_TRUE(near(shot.at(centre, bottom - 3.0f), noticeStrip, 6));
        EXPECT_TRUE(near(shot.at(centre, bottom + 3.0f), uiWindowClear, 2));
    }
    resize(1280, 720);
}

TEST_F(FrameDrawing, TheNoticeStripShowsOnMenusOnlyAndStopsAt1250Units)
{
    app->screen = bareScreen;
    // Far wider than the strip may grow, so the width limit decides. Centred on 720, the strip
    // spans 720 - 625 = 95 to 720 + 625 = 1345.
    app->showNotice(std::string(200, 'W'));
    {
        const Shot shot(draw());
        // 1250 wide: from 95 to 1345, text cut by nothing.
        EXPECT_TRUE(near(pixel(shot, 97.0f, 3.0f), noticeStrip, 6));
        EXPECT_TRUE(near(pixel(shot, 1343.0f, 3.0f), noticeStrip, 6));
        // Four units outside the strip, where the samples above were two units inside it.
        EXPECT_TRUE(near(pixel(shot, 91.0f, 3.0f), uiWindowClear, 2));
        EXPECT_TRUE(near(pixel(shot, 1349.0f, 3.0f), uiWindowClear, 2));
    }
    app->showNotice("Saved");
    {
        const Shot shot(draw());
        EXPECT_TRUE(near(pixel(shot, 720.0f, 3.0f), noticeStrip, 6));
        // A short text gives a short strip: 120 units left of the centre is already background.
        EXPECT_TRUE(near(pixel(shot, 600.0f, 3.0f), uiWindowClear, 2));
    }
    app->screen = App::Screen::Playing;
    {
        const Shot shot(draw());
        EXPECT_TRUE(near(pixel(shot, 720.0f, 3.0f), uiWindowClear, 2));
    }
    app->screen = bareScreen;
    // With no time left the notice is gone from the menu too, where it showed before.
    app->noticeTime = 0.0f;
    {
        const Shot shot(draw());
        EXPECT_TRUE(near(pixel(shot, 720.0f, 3.0f), uiWindowClear, 2));
    }
}

TEST_F(FrameDrawing, TheToastShowsUnlessCapturedOrTheHudIsHiddenInPlay)
{
    useSkin();
    app->hud.atlas = skin;
    app->screenshotToastTime = 2.0f;
    // The toast's panel at the window's top right, in window pixels.
    const Rectangle toast{static_cast<float>(GetScreenWidth()) - 60.0f, 14.0f, 40.0f, 30.0f};
    // Counts the pixels in the toast's area that clearly differ from the clear colour. The
    // comparison adds 1 or 0 to the count.
    const auto toastPixels = [&](const Shot& shot) {
        int count = 0;
        for (int y = static_cast<int>(toast.y); y < static_cast<int>(toast.y + toast.height); ++y) {
            for (int x = static_cast<int>(toast.x); x < static_cast<int>(toast.x + toast.width); ++x) {
                count += uitest::colourDistance(shot.at(static_cast<float>(x), static_cast<float>(y)),
                                                uiWindowClear) > 10;
            }
        }
        return count;
    };
    struct Case {
        const char* name;
        App::Screen screen;
        bool hudHidden;
        bool shown;
    };
    // Hiding the HUD matters in play alone: the second row hides it on a menu and the toast still
    // shows.
    const Case cases[] = {
        {"menu", bareScreen, false, true},
        {"menu, HUD hidden", bareScreen, true, true},
        {"play", App::Screen::Playing, false, true},
        {"play, HUD hidden", App::Screen::Playing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->screen = c.screen;
        app->hudHidden = c.hudHidden;
        const Shot shot(draw());
        if (c.shown) {
            // The area holds 40 * 30 = 1200 pixels, so more than half of them must be covered.
            EXPECT_GT(toastPixels(shot), 600);
        } else {
            EXPECT_EQ(toastPixels(shot), 0);
        }
    }
    // Back on the menu with the HUD shown, the timer is the one thing left that can hide the
    // toast.
    app->screenshotToastTime = 0.0f;
    app->screen = bareScreen;
    app->hudHidden = false;
    const Shot shot(draw());
    EXPECT_EQ(toastPixels(shot), 0);
}

TEST_F(FrameDrawing, DrawsWithoutUpdateCommitZeroFrames)
{
    app->screen = bareScreen;
    PerformanceMonitor& monitor = app->performance;
    // The ring is filled with a value no frame here produces, so the zeros below must have been
    // written by the two steps.
    monitor.frameRing.values.fill(99.0);
    step();
    step();
    EXPECT_EQ(monitor.frameRing.count, 2u);
    EXPECT_EQ(monitor.frameRing.next, 2u);
    EXPECT_EQ(monitor.frameRing.values[0], 0.0);
    EXPECT_EQ(monitor.frameRing.values[1], 0.0);
    EXPECT_FALSE(monitor.samplePending);
    for (std::size_t i = 0; i < performanceScopeCount; ++i) {
        SCOPED_TRACE(i);
        // The scope rings advance together with the frame ring, so the same index means the same
        // frame in both.
        EXPECT_EQ(monitor.scopeRings[i].count, 2u);
    }
    // The frame's own timings went into the draw's three scopes, nowhere else.
    EXPECT_GT(monitor.scopeRings[static_cast<std::size_t>(PerformanceScope::PresentWait)].values[1], 0.0);
    EXPECT_EQ(monitor.scopeRings[static_cast<std::size_t>(PerformanceScope::Update)].values[1], 0.0);

    // A frame that an update opened keeps its frame time.
    monitor.current.fill(0.0);
    // Sets up by hand what an update leaves behind: a pending sample whose 16 ms already sits in
    // slot 2. The step must then add no frame time, so the frame ring stays at 3, while the scope
    // rings catch up from 2 to 3.
    monitor.samplePending = true;
    monitor.frameRing.values[2] = 16.0;
    monitor.frameRing.next = 3;
    monitor.frameRing.count = 3;
    step();
    EXPECT_EQ(monitor.frameRing.count, 3u);
    EXPECT_EQ(monitor.scopeRings[0].count, 3u);
}

TEST_F(FrameDrawing, TheMainMenuWithoutAJourneyLooksAtTheCampFromAFixedPoint)
{
    WorldCamera player;
    // Position, target and field of view differ from the fixed menu view, so using the wrong
    // camera would show.
    player.position = Vec3{500.0, 40.0, -300.0};
    player.target = Vec3{501.0, 40.0, -300.0};
    player.fovy = 74.0f;

    app->world.playerPosition = Vec3{500.0, 40.0, -300.0};
    app->screen = App::Screen::MainMenu;
    const FrameView menu = chooseFrameView(*app, player);
    EXPECT_EQ(menu.camera.position, (Vec3{23.0, 8.0, 25.0}));
    EXPECT_EQ(menu.camera.target, (Vec3{3.0, 0.5, -5.0}));
    EXPECT_EQ(menu.camera.up, (Vec3{0.0, 1.0, 0.0}));
    EXPECT_FLOAT_EQ(menu.camera.fovy, 55.0f);
    EXPECT_EQ(menu.camera.projection, 0);
    EXPECT_FALSE(menu.previewShown);
    EXPECT_TRUE(menu.thirdPerson);

    struct Case {
        const char* name;
        App::Screen screen;
        bool worldOpen;
        bool hudHidden;
        float thirdPersonDistance;
        bool preview;
        bool thirdPerson;
    };
    // These rows use the player's camera, even on the main menu, because a journey is open. The
    // preview follows the HUD, and a distance above zero means third person.
    const Case cases[] = {
        {"menu over an open journey", App::Screen::MainMenu, true, false, 0.0f, true, false},
        {"play in first person", App::Screen::Playing, true, false, 0.0f, true, false},
        {"play behind the player", App::Screen::Playing, true, false, 4.0f, true, true},
        {"play with the HUD hidden", App::Screen::Playing, true, true, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->screen = c.screen;
        app->worldOpen = c.worldOpen;
        app->hudHidden = c.hudHidden;
        app->thirdPersonDistance = c.thirdPersonDistance;
        const FrameView view = chooseFrameView(*app, player);
        // The position is the one passed in even at distance 4, so chooseFrameView does not move
        // the camera back itself.
        EXPECT_EQ(view.camera.position, player.position);
        EXPECT_FLOAT_EQ(view.camera.fovy, 74.0f);
        EXPECT_EQ(view.previewShown, c.preview);
        EXPECT_EQ(view.thirdPerson, c.thirdPerson);
    }
}

TEST_F(FrameDrawing, ScreenValuesPastTheLastDrawNoBody)
{
    // The cast makes a value beyond the known screens. The whole layout area must then stay the
    // clear colour.
    app->screen = static_cast<App::Screen>(28);
    const Shot shot(draw());
    EXPECT_EQ(pixelsUnlike(shot, Rectangle{0.0f, 0.0f, 1440.0f, 900.0f}, uiWindowClear, 2), 0);
}


// Empty fields are kept, so "a,,b" gives three and an empty line gives one. Quotes have no meaning
// here. The field counts and fixed indexes below rely on this.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

TEST_F(FrameDrawing, TheRecordingWritesItsRowAfterTheFrame)
{
    app->screen = uitest::bareScreen;
    app->togglePerformanceRecording();
    ASSERT_TRUE(app->performanceRecording.is_open()) << app->notice;
    // Ten updated frames of 1 to 10 ms, the tenth drawn a second after the start. A row
    // is kept from falling due before the tenth however slowly the frames are drawn.
    for (int i = 1; i <= 10; ++i) {
        app->performance.beginFrame(static_cast<double>(i));
        // For the first nine frames the last row lies further ahead than any clock reading, so
        // none is due. For the tenth it is put 1100000000 ns, or 1.1 s, before the start, which
        // makes exactly one row due.
        app->lastRecordingRowTime =
            i == 10 ? app->recordingStartTime - 1100000000 : std::numeric_limits<int64_t>::max();
        step();
    }
    // Ends the recording before the file is read.
    app->togglePerformanceRecording();
    const std::string text = test::readFile(app->performanceRecordingPath);
    const std::size_t headerEnd = text.find('\n');
    ASSERT_NE(headerEnd, std::string::npos);
    const std::string row = text.substr(headerEnd + 1);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.back(), '\n');
    EXPECT_EQ(row.find('\n'), row.size() - 1);  // one row
    const std::vector<std::string> fields = splitFields(row.substr(0, row.size() - 1));
    ASSERT_EQ(fields.size(), 87u);
    // The header must have as many columns as the row, or the values would stand under the wrong
    // names.
    EXPECT_EQ(splitFields(text.substr(0, headerEnd)).size(), 87u);
    EXPECT_EQ(fields[1], "0.7.43");
    EXPECT_EQ(fields[2], "0");
    // The frames took 1 to 10 ms, so the mean is 55 / 10 = 5.5.
    EXPECT_EQ(fields[3], "5.500");   // mean
    EXPECT_EQ(fields[4], "10.000");  // p95: the largest of ten
    EXPECT_EQ(fields[5], "10.000");  // p99
    EXPECT_EQ(fields[6], "10.000");  // peak
    EXPECT_EQ(fields[63], "0");      // no server statistics offline
}


TEST_F(FrameDrawing, AHeldVesselIsPreviewedInPlayOnly)
{
    app->worldOpen = true;
    app->world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.2f, 0.0f, 0.0f, 0.0f, false});
    app->world.hotbar[5] = test::itemOf(kindValue(ItemKind::WeatheredPlank));
    struct Case {
        const char* name;
        App::Screen screen;
        int32_t slot;
        bool buildMode;
        bool posed;
    };
    // The first row is the one that poses the vessel. Each of the others changes one condition:
    // build mode, the screen or the item held.
    const Case cases[] = {
        {"bottle in play", App::Screen::Playing, 4, false, true},
        {"bottle in build mode", App::Screen::Playing, 4, true, false},
        {"bottle on the pause menu", App::Screen::Pause, 4, false, false},
        {"plank in play", App::Screen::Playing, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so a part left by the row before cannot count as posed.
        app->heldVesselPart = Part{};
        app->screen = c.screen;
        app->selectedHotbarSlot = c.slot;
        app->buildMode = c.buildMode;
        step();
        EXPECT_EQ(app->heldVesselPart.kind == kindValue(PartKind::WaterBottle), c.posed);
    }
    app->buildMode = false;
    // The last row left the plank selected, so the bottle is chosen again. The step must come
    // before the preview, which is expected to carry the part that the step posed.
    app->selectedHotbarSlot = 4;
    app->screen = App::Screen::Playing;
    step();
    const PlacementPreview preview = heldVesselPreview(*app);
    EXPECT_TRUE(preview.active);
    EXPECT_TRUE(preview.solid);
    EXPECT_EQ(preview.itemKind, kindValue(ItemKind::WaterBottle));
    EXPECT_EQ(preview.part, app->heldVesselPart);
    // The part's kind must also agree with the general mapping from items to parts.
    EXPECT_EQ(preview.part.kind, partKindForItem(kindValue(ItemKind::WaterBottle)));
}

// Play draws the HUD over the world unless F10 hid it: the hotbar fills the bottom centre.
TEST_F(FrameDrawing, PlayDrawsTheHudUnlessHidden)
{
    useSkin();
    app->hud.atlas = skin;
    app->worldOpen = true;
    app->screen = App::Screen::Playing;
    // Samples every second pixel each way in a band of 300 by 50 pixels, which makes 150 * 25 =
    // 3750 samples. The 500 asked for below is about an eighth of them.
    const auto hotbarPixels = [&](const Shot& shot) {
        int count = 0;
        const int w = GetScreenWidth();
        const int h = GetScreenHeight();
        for (int y = h - 60; y < h - 10; y += 2) {
            for (int x = w / 2 - 150; x < w / 2 + 150; x += 2) {
                count += uitest::colourDistance(shot.at(static_cast<float>(x), static_cast<float>(y)),
                                                uiWindowClear) > 10;
            }
        }
        return count;
    };
    app->hudHidden = false;
    const Shot shown(draw());
    EXPECT_GT(hotbarPixels(shown), 500);
    app->hudHidden = true;
    const Shot hidden(draw());
    // No sample may differ, so hiding the HUD has to leave plain background in the whole band.
    EXPECT_EQ(hotbarPixels(hidden), 0);
    app->hudHidden = false;
    app->screen = bareScreen;
}

}  // namespace
}  // namespace korvale
