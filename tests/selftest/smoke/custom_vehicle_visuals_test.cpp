/*
 * Checks that the custom vehicle picture suite writes its views, reports each check and hands the
 * App back as it found it. AppBefore must be built before the suite runs, because it both prepares
 * the App and copies the state that expectRestored later compares. The restoration is tested after
 * a full pass and after a failed capture, and the last test covers the tolerance between driver's
 * eye and seat anchor on its own.
 */
#include "selftest/smoke/custom_vehicle_visuals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "save/save_text_writer.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

std::vector<std::string> reportLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Gives the World as save text, so that two Worlds can be compared as strings. The message is
// discarded because only the text matters here.
std::string worldText(const World& world)
{
    std::string message;
    return serializeWorld(world, message);
}

// The App as a test leaves it for the suite: a World of its own on a screen other than
// the ones the suite shows, the HUD shown and the camp toggle on.
struct AppBefore {
    World world;
    App::Screen screen;
    bool hudHidden;
    bool camp;
    // Changes the App first and copies it afterwards, so the stored values are the altered ones.
    // Copying first would make expectRestored look for a state the App no longer had when the
    // suite began.
    explicit AppBefore(App& app)
    {
        app.world.timeOfDay = 15.25f;
        app.screen = App::Screen::Inventory;
        app.hudHidden = false;
        app.newExperimentalCamp = true;
        world = app.world;
        screen = app.screen;
        hudHidden = app.hudHidden;
        camp = app.newExperimentalCamp;
    }
    void expectRestored(const App& app) const
    {
        EXPECT_TRUE(app.world == world);
        // EXPECT_TRUE above reports only that the Worlds differ. Comparing their save texts makes
        // a failure print the lines that changed.
        EXPECT_EQ(worldText(app.world), worldText(world));
        EXPECT_EQ(app.screen, screen);
        EXPECT_EQ(app.hudHidden, hudHidden);
        EXPECT_EQ(app.newExperimentalCamp, camp);
    }
};

TEST(CustomVehicleVisualSuite, PhotographsEveryViewAndPutsTheAppBack)
{
    App& app = playingApp();
    const std::filesystem::path directory = app.saveRoot.parent_path();
    const AppBefore before(app);
    std::ostringstream report;

    EXPECT_EQ(runCustomVehicleVisualSuite(app, report), 0) << report.str();

    // Some checks name their file and others use a sentence, and the three icon captures share one
    // sentence. The file list below is therefore needed to show that all nine pictures exist.
    const std::vector<std::string> expected = {
        "PASS: custom-canopy-only.png",
        "PASS: Canopy-only fixture has no jeep or testing supplies",
        "PASS: Absent jeep contributes no selectable surface",
        "PASS: Canopy-only new-world option capture",
        "PASS: custom-trike-straight.png",
        "PASS: custom-trike-steering.png",
        "PASS: Custom driver camera agrees with the seated character eye",
        "PASS: Custom driver first-person capture",
        "PASS: custom-four-wheel.png",
        "PASS: Mechanical part icon capture",
        "PASS: Mechanical part icon capture",
        "PASS: Mechanical part icon capture",
        "Custom vehicle visual checks=12; failures=0",
    };
    EXPECT_EQ(reportLines(report.str()), expected);
    for (const char* file : {"custom-canopy-only.png", "custom-world-option.png", "custom-trike-straight.png",
                             "custom-trike-steering.png", "custom-trike-first-person.png", "custom-four-wheel.png",
                             "custom-part-41.png", "custom-part-42.png", "custom-part-43.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / file)) << file;
    }
    before.expectRestored(app);
}

TEST(CustomVehicleVisualSuite, AnUnwritableCaptureFailsAndTheAppIsStillPutBack)
{
    App& app = playingApp();
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "custom-trike-straight.png";
    std::filesystem::remove_all(blocked);
    // A directory in place of the picture makes that one capture fail. The other views are still
    // taken, so the suite returns 1 and counts 12 checks, and the App must be put back all the
    // same.
    std::filesystem::create_directories(blocked);
    const AppBefore before(app);
    std::ostringstream report;

    EXPECT_EQ(runCustomVehicleVisualSuite(app, report), 1);

    EXPECT_EQ(countOf(report.str(), "FAIL: custom-trike-straight.png\n"), 1) << report.str();
    EXPECT_EQ(countOf(report.str(), "FAIL: "), 1) << report.str();
    EXPECT_NE(report.str().find("Custom vehicle visual checks=12; failures=1\n"), std::string::npos);
    before.expectRestored(app);
    std::filesystem::remove_all(blocked);
}

TEST(CustomVehicleVisualSuite, DriverEyeMustLieWithinTwentyCentimetresOfTheSeatAnchor)
{
    struct Case { const char* name; Vec3 eye; bool agrees; };
    const Vec3 anchor{10.0, 2.0, -4.0};
    // Sideways offsets are combined: 0.12 and 0.15 give about 0.192, inside the limit of 0.2,
    // while 0.12 and 0.17 give about 0.208, outside it, although neither exceeds 0.2 alone. A NaN
    // coordinate must count as disagreement, not slip through the comparison.
    const Case cases[] = {
        {"on the anchor", {10.0, 2.0, -4.0}, true},
        {"just inside across", {10.12, 2.0, -4.15}, true},
        {"just inside above", {10.0, 2.19, -4.0}, true},
        {"just beyond across", {10.12, 2.0, -4.17}, false},
        {"just beyond below", {10.0, 1.79, -4.0}, false},
        {"not finite", {10.0, std::nan(""), -4.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driverEyeAgrees(c.eye, anchor), c.agrees);
    }
}

}  // namespace
}  // namespace korvale
