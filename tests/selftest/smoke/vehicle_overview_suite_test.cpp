/*
 * Checks that the vehicle overview suite reports its 15 checks in order, writes two pictures
 * beside the save root and hands the App back as it was. Each test first puts the App into an
 * unusual state, copies the World, runs the suite and then compares. The second test repeats this
 * with one picture path blocked, where a single failure is expected and the restoring must still
 * happen.
 */
#include "selftest/smoke/vehicle_overview_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// What the suite must hand back untouched, set apart from a fresh playing App.
void dirty(App& app)
{
    // This and the part counter belong to the World and are covered by comparing it whole; the
    // three fields after them belong to the App and need their own expectations.
    app.world.timeOfDay = 17.25f;
    app.world.nextPartId = 77;
    app.screen = App::Screen::Inventory;
    app.buildMode = true;
    // 4.5 is exact in binary, so it can be compared with == after the run.
    app.thirdPersonDistance = 4.5f;
}

void expectRestored(const App& app, const World& before)
{
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Inventory);
    EXPECT_TRUE(app.buildMode);
    EXPECT_EQ(app.thirdPersonDistance, 4.5f);
}

TEST(VehicleOverviewSuite, OpensBothOverviewsThroughEAndPutsTheAppBack)
{
    App& app = playingApp(320, 200);
    dirty(app);
    // A real copy, taken after dirty(). Taken earlier it would lack the changed time and part id,
    // and a correct restore would look like a failure.
    const World before = app.world;
    std::ostringstream report;
    EXPECT_EQ(runVehicleOverviewSuite(app, report), 0);
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 15) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    // The picture line must stand between these two checks, which fixes the order of inspecting,
    // drawing and comparing the save state.
    EXPECT_NE(text.find("PASS: Overview displays actual engine condition and missing components\n"
                        "PASS: 061-jeep-overview.png\n"
                        "PASS: Inspecting and drawing a vehicle does not mutate its save state\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PASS: 061-custom-vehicle-overview.png\n"
                        "PASS: Driving does not accidentally open an engine inspection\n"
                        "0.6.1 vehicle overview checks=15; failures=0\n"),
              std::string::npos)
        << text;
    const std::filesystem::path directory = app.saveRoot.parent_path();
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "061-jeep-overview.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "061-custom-vehicle-overview.png"));
    expectRestored(app, before);
}

TEST(VehicleOverviewSuite, AnUnwritableCaptureIsOneFailureAndNothingStops)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "061-jeep-overview.png";
    // Clears a picture left by an earlier run, since a folder cannot be created over a file.
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directories(blocked);
    dirty(app);
    const World before = app.world;
    std::ostringstream report;
    // The result is kept in a variable so that the blocking folder can be removed before anything
    // is judged.
    const int failures = runVehicleOverviewSuite(app, report);
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(failures, 1);
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL: "), 1) << text;
    EXPECT_NE(text.find("FAIL: 061-jeep-overview.png\n"), std::string::npos) << text;
    // The total is still 15, so the checks after the failed picture ran as well.
    EXPECT_NE(text.find("0.6.1 vehicle overview checks=15; failures=1\n"), std::string::npos) << text;
    // A failed capture must not skip the step that puts the App back.
    expectRestored(app, before);
}

}  // namespace
}  // namespace korvale
