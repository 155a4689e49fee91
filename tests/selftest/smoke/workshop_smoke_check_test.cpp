/*
 * Tests the workshop smoke check from its helpers up to the whole run. The helpers compare sampled
 * HUD pixels, measure a wheel's turn across the angle wrap and find a new screenshot in a folder
 * listing; they are tested with made-up data. The fixture then gives the App a temporary save
 * root, and the section is run once in full and twice with a blocked path. Those two show that the
 * first failed requirement ends the section, with the reason in the report.
 */
#include "selftest/smoke/workshop_smoke_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/smoke/workshop_screenshot_checks.h"
#include "selftest/smoke/workshop_steps.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

std::vector<Color> plainPicture(int width, int height, Color colour)
{
    // Both sides are widened before multiplying, so the product is not computed in int.
    return std::vector<Color>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
}

TEST(WorkshopHudSamples, GridCoversTheTopLeftBand)
{
    struct Case { int width; int height; int32_t samples; };
    // Samples start at pixel 20 and take every second one. Across that is (420 - 20) / 2 = 200
    // columns, down it is (150 - 20) / 2 = 65 rows. A width of 23 leaves columns 20 and 22, and 21
    // x 21 leaves the single point (20, 20).
    const Case cases[] = {
        {420, 150, 200 * 65},
        {1440, 900, 200 * 65},   // the band stops at 420 x 150 however large the frame
        {20, 150, 0},            // narrower than 21 pixels: none
        {420, 20, 0},            // lower than 21 pixels: none
        {21, 21, 1},
        {23, 150, 2 * 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(hudBandSamples(c.width, c.height), c.samples);
        // Black and white differ everywhere, so the number of differences must equal the number of
        // samples.
        const std::vector<Color> black = plainPicture(c.width, c.height, Color{0, 0, 0, 255});
        const std::vector<Color> white = plainPicture(c.width, c.height, Color{255, 255, 255, 255});
        EXPECT_EQ(differingHudSamples(black.data(), c.width, c.height, white.data(), c.width, c.height), c.samples);
    }
}

TEST(WorkshopHudSamples, CountsColourChangesOnSampledPointsOnly)
{
    const int width = 420;
    const int height = 150;
    const std::vector<Color> base = plainPicture(width, height, Color{40, 50, 60, 255});
    auto at = [&](std::vector<Color>& picture, int x, int y) -> Color& {
        // Pixels are stored row by row, so y is multiplied by the width.
        return picture[static_cast<std::size_t>(y * width + x)];
    };

    std::vector<Color> alphaOnly = base;
    // This point is on the grid, so the result of 0 shows that alpha is left out of the
    // comparison.
    at(alphaOnly, 20, 20).a = 0;
    EXPECT_EQ(differingHudSamples(base.data(), width, height, alphaOnly.data(), width, height), 0);

    std::vector<Color> offGrid = base;
    at(offGrid, 21, 20).r = 0;   // odd column: not sampled
    at(offGrid, 20, 19).g = 0;   // above the band
    // The last column is 419, which is odd and so falls between the samples.
    at(offGrid, 420 - 1, 20).b = 0;
    EXPECT_EQ(differingHudSamples(base.data(), width, height, offGrid.data(), width, height), 0);

    // These two counts straddle the limit: 30 differing samples still pass as unchanged and 31 do
    // not.
    for (const int32_t changed : {30, 31}) {
        SCOPED_TRACE(changed);
        std::vector<Color> hud = base;
        for (int32_t i = 0; i < changed; ++i) {
            // Steps of two keep each pixel on the grid, and x differs for each i, so none is
            // changed twice. For i = 4 it is (28, 22). The channel rotates with i, which shows
            // that a change in red, green or blue alone is enough.
            Color& pixel = at(hud, 20 + 2 * i, 20 + 2 * (i % 3));
            (i % 3 == 0 ? pixel.r : i % 3 == 1 ? pixel.g : pixel.b) = 255;
        }
        const int32_t differing = differingHudSamples(base.data(), width, height, hud.data(), width, height);
        EXPECT_EQ(differing, changed);
        EXPECT_EQ(hudBandChanged(differing), changed == 31);
    }
}

TEST(WorkshopWheelTurn, FollowsTheWheelAcrossTheWrap)
{
    // The stored angle jumps from +pi to -pi as the wheel rolls on; the turn must not.
    const float pi = std::numbers::pi_v<float>;
    struct Case { const char* name; float from; float to; double turn; };
    const Case cases[] = {
        {"forward", 0.2f, 0.5f, 0.3},
        {"backward", 0.5f, 0.2f, -0.3},
        {"forward over the wrap", pi - 0.1f, -pi + 0.2f, 0.3},
        {"backward over the wrap", -pi + 0.2f, pi - 0.1f, -0.3},
        {"standing", -1.8904f, -1.8904f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Angles near pi are rounded as floats, so an exact match cannot be expected.
        EXPECT_NEAR(wheelTurn(c.from, c.to), c.turn, 1e-5);
    }
    // Three seconds of rolling summed step by step stay positive even where the stored
    // angle itself ends below zero.
    double roll = 0.0;
    float angle = 0.0f;
    for (int step = 0; step < 180; ++step) {
        // remainder brings the angle back into -pi to pi, which imitates the jump in the stored
        // angle.
        const float next = static_cast<float>(std::remainder(angle + 0.06, 2.0 * std::numbers::pi));
        roll += wheelTurn(angle, next);
        angle = next;
    }
    // 180 steps of 0.06 make 10.8, and less two full turns that is about -1.77. The end angle
    // alone would suggest rolling backward.
    EXPECT_LT(angle, 0.0f);
    // Looser than the single turns above, because the rounding of 180 float steps adds up.
    EXPECT_NEAR(roll, 10.8, 1e-3);
}

TEST(WorkshopScreenshotListing, TakesOnlyAFileThatWasNotThereBefore)
{
    using std::filesystem::path;
    struct Case { const char* name; std::vector<path> before; std::vector<path> after; path found; };
    // A file counts as new if it is absent from the earlier list, whatever its position. Among
    // several new ones the last listed wins, and an empty path means that none was found.
    const Case cases[] = {
        {"one new", {"s/a.png"}, {"s/a.png", "s/b.png"}, "s/b.png"},
        {"nothing new", {"s/a.png", "s/b.png"}, {"s/b.png", "s/a.png"}, ""},
        {"old file listed last", {"s/z.png"}, {"s/b.png", "s/z.png"}, "s/b.png"},
        {"several new: the last listed", {}, {"s/b.png", "s/c.png"}, "s/c.png"},
        {"no folder after", {"s/a.png"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(newListingEntry(c.before, c.after), c.found);
    }

    test::TempDir dir;
    // A missing folder reads as an empty listing instead of an error, so a listing can be taken
    // before the folder exists.
    EXPECT_TRUE(folderListing(dir.path / "missing").empty());
    test::plant(dir.path / "a.png", "x");
    const std::vector<path> before = folderListing(dir.path);
    ASSERT_EQ(before.size(), 1u);
    test::plant(dir.path / "b.png", "y");
    EXPECT_EQ(newListingEntry(before, folderListing(dir.path)), dir.path / "b.png");
}

// The shared App on a save root of its own for one run, put back afterwards.
class WorkshopSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &playingApp(960, 600);
        // Both values are saved before the root is redirected; otherwise the teardown would
        // restore the temporary path.
        savedRoot = app->saveRoot;
        savedJourney = app->journeyId;
        app->saveRoot = dir.path / "saves";
        std::filesystem::create_directories(app->saveRoot);
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so the shared App is put
    // back then too. The two camera distances are set to zero, not to what they were before.
    void TearDown() override
    {
        app->seatedChaseDistance = 0.0f;
        app->thirdPersonDistance = 0.0f;
        app->cancelHeldAssembly();
        app->saveRoot = savedRoot;
        app->journeyId = savedJourney;
    }

    std::vector<std::string> lines(const std::string& text) const
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    // Members are destroyed after TearDown, so this folder outlasts the App's use of it as a save
    // root.
    test::TempDir dir;
    App* app = nullptr;
    std::filesystem::path savedRoot;
    std::string savedJourney;
};

TEST_F(WorkshopSection, RunsWholeWithEveryCheckAndCapture)
{
    std::ostringstream report;
    const auto start = std::chrono::steady_clock::now();
    const bool passed = runWorkshopSmokeCheck(*app, report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string text = report.str();
    std::cout << text << "Workshop section seconds=" << seconds << "\n";

    EXPECT_TRUE(passed);
    EXPECT_EQ(countOf(text, "FAIL"), 0);
    EXPECT_EQ(countOf(text, "PASS: "), 149);
    EXPECT_NE(text.find("Workshop interaction checks=149; failures=0; captures=15\n"), std::string::npos);

    std::vector<std::string> captureLines;
    for (const std::string& line : lines(text)) {
        if (line.rfind("Workshop capture=", 0) == 0) {
            // 17 is the length of "Workshop capture=", which leaves the file name.
            captureLines.push_back(line.substr(17));
        }
    }
    const std::vector<std::string> views = {
        "component-6.png", "component-7.png", "component-8.png", "component-9.png", "component-10.png",
        "component-11.png", "component-12.png", "component-15.png", "01-saw-crosscut.png",
        "02-reusable-offcuts.png", "03-custom-workbench.png", "04-assembly-anchor-preview.png",
        "05-custom-trailer-cargo.png", "06-workshop-controls.png"};
    // Fourteen named views and one screenshot make the 15 captures. The test must stop on a
    // mismatch, as the loop and back() rely on this size.
    ASSERT_EQ(captureLines.size(), views.size() + 1);
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(captureLines[i], views[i]);
        const std::filesystem::path file = dir.path / "workshop-views" / views[i];
        // More than 1024 bytes is asked for, so a file that was created but left empty does not
        // count.
        EXPECT_TRUE(std::filesystem::is_regular_file(file) && std::filesystem::file_size(file) > 1024) << views[i];
    }
    // The screenshot's name is not fixed here, so only its folder is compared; the path is
    // relative to the temporary folder.
    EXPECT_EQ(captureLines.back().rfind("screenshots/", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path / captureLines.back()));

    EXPECT_EQ(app->heldAssembly, 0);
    EXPECT_FALSE(app->hudHidden);
    EXPECT_EQ(app->screen, App::Screen::Playing);

    // The screenshot was taken from the driver's seat at the 12 m chase distance, which
    // the App keeps: the view stands well back from the driver's eyes.
    ASSERT_TRUE(app->world.isPlayerSeated());
    const ViewCamera view = app->viewCamera();
    const double back = length(view.position - app->renderer.seatedEyePoint(app->world));
    std::cout << "Workshop screenshot camera distance from the driver's eyes=" << back << "\n";
    // From the driver's eyes the distance would be near 0, so 8 tells the chase view from it while
    // leaving room below the full 12 m.
    EXPECT_GT(back, 8.0);
}

TEST_F(WorkshopSection, AnUnwritableViewStopsAtTheFirstCapture)
{
    // A folder under the first view's name makes that capture fail, so none of the later ones is
    // reached.
    std::filesystem::create_directories(dir.path / "workshop-views" / "component-6.png");
    std::ostringstream report;
    const bool passed = runWorkshopSmokeCheck(*app, report);
    const std::string text = report.str();

    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("FAIL: Workshop visual checkpoint produces a nonempty image\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL: Workshop workflow stopped safely: Workshop visual checkpoint produces a nonempty image\n"),
              std::string::npos);
    // The failed capture gives two failures: its own check and the line saying that the workflow
    // stopped, which adds a failure but not a check.
    EXPECT_NE(text.find("Workshop interaction checks=8; failures=2; captures=0\n"), std::string::npos);
    EXPECT_EQ(countOf(text, "Workshop capture="), 0);
    // Stopping early must still release the held assembly and show the HUD again.
    EXPECT_EQ(app->heldAssembly, 0);
    EXPECT_FALSE(app->hudHidden);
}

TEST_F(WorkshopSection, ASaveRootThatIsAFileRefusesTheJourney)
{
    // SetUp made a folder here, which has to go before a file can take its place.
    std::filesystem::remove_all(app->saveRoot);
    test::plant(app->saveRoot, "not a folder");
    // A journey already open must not pass for the section's own.
    app->worldOpen = true;
    // With an open journey under this id, a test that only asked whether one is open would pass
    // although the new one was refused.
    app->journeyId = "world-render-validation";
    std::ostringstream report;
    const bool passed = runWorkshopSmokeCheck(*app, report);
    const std::string text = report.str();

    EXPECT_FALSE(passed);
    // The whole text is compared, so nothing may run after the refusal. The one check and two
    // failures again come from the extra line for stopping.
    EXPECT_EQ(text,
              "FAIL: Workshop validation owns a separate save slot\n"
              "FAIL: Workshop workflow stopped safely: Workshop validation owns a separate save slot\n"
              "Workshop interaction checks=1; failures=2; captures=0\n");
}

}  // namespace
}  // namespace korvale
