/*
 * Drives the workstation screen with simulated mouse input and judges it by the text drawn, by
 * which buttons light up under the pointer and by the App and World fields that change. The base
 * fixture opens the plywood page at the workshop's station, and a derived one points the same
 * screen at a bearing it adds to that world. Clicks, hover probes and text checks all go through
 * one draw helper, so each of them runs the real screen code. Coordinates are layout points, which
 * is why the same numbers serve both window sizes.
 */
#include "app/screens/workbench_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "gfx/gfx.h"
#include "sim/construction/part_kind.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "tests/support/woodworking_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using uitest::moveMouse;
using uitest::Shot;

constexpr int32_t plankItem = 1;
constexpr float pi = std::numbers::pi_v<float>;
// Both sizes are 16:9, so the passes vary the scale and not the shape of the window.
const std::pair<int, int> windowSizes[] = {{1280, 720}, {1920, 1080}};

// The workstation screen on the workshop, driven by simulated mouse input.
class WorkbenchWindow : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the following lines already use app.
        UiWindow::SetUp();
        app->world = workshopWorld();
        app->workstationPartId = workshop::station;
        app->screen = App::Screen::Workbench;
        app->plywoodPageOpen = true;
        // Parks the pointer in the corner, so that no control starts out highlighted.
        moveMouse(2.0f, 2.0f);
    }
    Image draw()
    {
        return frame([&] { app->drawWorkbenchScreen(); });
    }
    void step() { const Shot shot(draw()); }
    // Press and release over a layout point, one frame each.
    void click(float x, float y)
    {
        clickWith(x, y, [this] { return draw(); });
        // Takes the pointer off the control again, so the next frame is not drawn with it still
        // hovered.
        moveMouse(2.0f, 2.0f);
    }
    // Whether hovering the layout point changes its pixel: enabled buttons light up.
    bool reactsToHover(float x, float y)
    {
        return hoverChanges(x, y, [this] { return draw(); });
    }
    // Looks the part up on each call instead of keeping a reference, so parts added in between
    // cannot leave a stale one. The station must exist, as the result is dereferenced unchecked.
    Part& station() { return *app->world.findPart(workshop::station); }
};

TEST_F(WorkbenchWindow, PlywoodDefaultsSlidersAndQuantity)
{
    for (const auto& size : windowSizes) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        // Set again for each window size, because the previous pass ends with a length of 1 and a
        // quantity of 99.
        app->plywoodLengthUnits = 16;
        app->plywoodWidthUnits = 16;
        app->plywoodQuantity = 1;
        {
            const Shot shot(draw());
            // 16 units of 0.125 m are 2 m, so the panel covers 4 m2, and 0.125 m3 of wood
            // corresponds to a thickness of 0.03125 m. The 0.2500 text must be missing here and
            // appear once the length has doubled, which also shows that the text check can tell
            // the two apart.
            EXPECT_TRUE(showsText(shot, "Batch wood: 0.1250 m3", 760.0f, 270.0f, 24.0f, uiSage));
            EXPECT_FALSE(showsText(shot, "Batch wood: 0.2500 m3", 760.0f, 270.0f, 24.0f, uiSage));
            EXPECT_TRUE(showsText(shot, "LENGTH / 2.000 m", 90.0f, 258.0f, 16.0f, uiAccent));
        }

        // The length slider's right end: 32 units of 0.125 m; its left end: one unit.
        click(648.0f, 304.0f);
        EXPECT_EQ(app->plywoodLengthUnits, 32);
        {
            const Shot shot(draw());
            EXPECT_TRUE(showsText(shot, "LENGTH / 4.000 m", 90.0f, 258.0f, 16.0f, uiAccent));
            EXPECT_TRUE(showsText(shot, "Batch wood: 0.2500 m3", 760.0f, 270.0f, 24.0f, uiSage));
        }
        click(91.0f, 304.0f);
        EXPECT_EQ(app->plywoodLengthUnits, 1);

        // "-" stops at one panel.
        EXPECT_FALSE(reactsToHover(122.0f, 677.0f));
        // The unlit button is clicked as well, since one that merely looked disabled could still
        // change the quantity.
        click(122.0f, 677.0f);
        EXPECT_EQ(app->plywoodQuantity, 1);
        app->plywoodQuantity = 2;
        EXPECT_TRUE(reactsToHover(122.0f, 677.0f));
        click(122.0f, 677.0f);
        EXPECT_EQ(app->plywoodQuantity, 1);

        // "+10" never passes 99.
        for (const auto& [from, to] : {std::pair{95, 99}, std::pair{89, 99}, std::pair{88, 98}}) {
            SCOPED_TRACE(from);
            // 95 + 10 would be 105 and is cut to 99, 89 + 10 lands exactly on the limit, and 88 +
            // 10 = 98 stays below it.
            app->plywoodQuantity = from;
            click(515.0f, 677.0f);
            EXPECT_EQ(app->plywoodQuantity, to);
        }
        app->plywoodQuantity = 99;
        EXPECT_FALSE(reactsToHover(515.0f, 677.0f));
        // The neighbouring button at x 412 must be dark at the limit too.
        EXPECT_FALSE(reactsToHover(412.0f, 677.0f));
    }
}

TEST_F(WorkbenchWindow, PlywoodLinksAndTheMakeButton)
{
    for (const auto& size : windowSizes) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        // Each pass ends with storage B linked and planks in the hotbar, so both are cleared
        // before the carried-stock case runs at the next size.
        station().workstationStorageA = 0;
        station().workstationStorageB = 0;
        app->world.hotbar = {};
        app->plywoodQuantity = 1;
        app->plywoodLengthUnits = 16;
        app->plywoodWidthUnits = 16;
        app->plywoodThicknessIndex = 2;
        {
            const Shot shot(draw());
            EXPECT_TRUE(showsText(shot, "IN: CARRIED STOCK", 760.0f, 365.0f, 20.0f, uiCream));
            EXPECT_TRUE(showsText(shot, "OUT: CARRIED INVENTORY", 760.0f, 402.0f, 20.0f, uiCream));
        }
        // Nothing carried: MAKE is disabled.
        EXPECT_FALSE(reactsToHover(245.0f, 784.0f));

        // Carried planks of exactly the batch's wood (2 x 0.25 x 0.125 m = 1/16 m3 each):
        // MAKE is enabled; one unit short it is not.
        ItemRecord plank = test::itemOf(plankItem, 2);
        plank.sizeX = 2.0f;
        plank.sizeY = 0.25f;
        plank.sizeZ = 0.125f;
        app->world.hotbar[3] = plank;
        // Confirms that the set-up sits exactly on the boundary: two planks of 0.0625 m3 give the
        // 0.125 m3 that a 2 x 2 m panel of thickness index 2 takes. Without this, the hover checks
        // could come out right for another reason.
        ASSERT_FLOAT_EQ(app->world.usableWoodForPanels(workshop::station, 16, 16, 2, false), 0.125f);
        EXPECT_TRUE(reactsToHover(245.0f, 784.0f));
        app->world.hotbar[3].count = 1;
        EXPECT_FALSE(reactsToHover(245.0f, 784.0f));

        // The output link alone serves both roles.
        station().workstationStorageB = workshop::output;
        // The expected text comes from the app's own label function, so the checks below are about
        // which storage each line names and not about the wording of the label.
        const std::string label = app->storageLinkLabel(workshop::output);
        const Shot shot(draw());
        EXPECT_TRUE(showsText(shot, "IN: " + label, 760.0f, 365.0f, 20.0f, uiCream));
        EXPECT_TRUE(showsText(shot, "OUT: " + label, 760.0f, 402.0f, 20.0f, uiCream));
        EXPECT_FALSE(showsText(shot, "IN: CARRIED STOCK", 760.0f, 365.0f, 20.0f, uiCream));
    }
}

TEST_F(WorkbenchWindow, ClearBothLinksNeedsALink)
{
    // The fixture leaves plywoodPageOpen set as well; the link page wins when both flags are on.
    app->storagePageOpen = true;
    EXPECT_FALSE(reactsToHover(970.0f, 352.0f));
    // One link out of two is enough to enable the button, and the click must then leave both at 0.
    station().workstationStorageB = workshop::output;
    EXPECT_TRUE(reactsToHover(970.0f, 352.0f));
    click(970.0f, 352.0f);
    EXPECT_EQ(station().workstationStorageA, 0);
    EXPECT_EQ(station().workstationStorageB, 0);
    EXPECT_EQ(app->notice, "Workstation uses carried stock again.");
}

// The bearing page offline, on a bearing of the workshop's build.
class BearingWindow : public WorkbenchWindow {
protected:
    void SetUp() override
    {
        WorkbenchWindow::SetUp();
        bearing = addPartAt(app->world, kindValue(PartKind::Bearing), workshop::build, Vec3{0.0, 0.125, -1.0});
        // The id is known only after the part has been added, so the station chosen by the base
        // fixture is replaced here.
        app->workstationPartId = bearing;
        app->plywoodPageOpen = false;
    }
    Part& part() { return *app->world.findPart(bearing); }
    int32_t bearing = 0;
};

TEST_F(BearingWindow, AStoredTravelBelowTheSliderStaysUntilDragged)
{
    part().bearingMode = 1;
    part().steerRatio = 3.0f * pi / 180.0f;
    // Compared exactly after each drawing: a page that wrote its slider position back would turn
    // the stored 3 degrees into the slider's minimum of 5.
    const float stored = part().steerRatio;
    for (const auto& size : windowSizes) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        const Shot shot(draw());
        EXPECT_TRUE(showsText(shot, "Travel: 3 degrees each side", 100.0f, 345.0f, 27.0f, uiSage));
        EXPECT_EQ(part().steerRatio, stored);
    }
    click(400.0f, 412.0f);  // the slider's middle
    const float degrees = part().steerRatio * 180.0f / pi;
    // Dragging snaps to whole degrees. The middle of a range from 5 to 80 is 42.5, so the
    // tolerance of 1 below admits both 42 and 43.
    EXPECT_NEAR(degrees, std::round(degrees), 1e-3f);
    EXPECT_NEAR(degrees, 42.5f, 1.0f);
    click(101.0f, 412.0f);
    EXPECT_NEAR(part().steerRatio * 180.0f / pi, 5.0f, 1e-4f);
}

TEST_F(BearingWindow, OfflineChangesGoStraightIntoTheWorld)
{
    part().bearingMode = 2;
    part().bearingSpeed = 4.0f;
    // No APPLY SETTINGS offline; the same frame online shows it.
    const auto showsApply = [&] {
        const Shot shot(draw());
        return showsText(shot, "APPLY SETTINGS", 382.0f, 798.0f, 23.0f, uiCream);
    };
    EXPECT_FALSE(showsApply());
    app->online = true;
    EXPECT_TRUE(showsApply());
    app->online = false;
    // Drops any draft left by the online frame, so that the offline clicks start from the part
    // itself.
    app->bearingDraftValid = false;
    // This is the spot where the apply button sits online; offline nothing there may respond.
    EXPECT_FALSE(reactsToHover(500.0f, 809.0f));

    click(430.0f, 284.0f);  // STEERING
    EXPECT_EQ(part().bearingMode, 1);
    // Switching to steering also clears the running speed: the 4 set above is gone after the same
    // click.
    EXPECT_EQ(part().bearingSpeed, 0.0f);
    click(310.0f, 484.0f);  // DIRECTION
    EXPECT_TRUE(part().steerReversed);
}

}  // namespace
}  // namespace korvale
