/*
 * Runs the jeep suite and the dropped stock suite on a journey opened by the fixture, and checks
 * the aiming helper by geometry. Both suites write into one report, and their return values are
 * their failure counts. Besides the clean run, one test closes the journey and another blocks the
 * picture paths, each predicting exactly which checks fail. In both cases the check totals stay at
 * 14 and 10, so a failure does not cut a suite short.
 */
#include "selftest/smoke/vehicle_drop_suites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

class VehicleDropSuites : public selftesttest::OwnJourneyTest {};

TEST_F(VehicleDropSuites, AimingTurnsTheAimCameraOntoThePoint)
{
    // The points lie above and below and on different sides, so both the turn and the tilt of the
    // view are exercised.
    const Vec3 points[] = {{8.0, 3.0, -4.0}, {-20.0, -1.0, 30.0}, {5.0, 12.0, -19.0}};
    for (const Vec3& point : points) {
        aimAtWorldPoint(app, point);
        // Read after aiming, because the camera follows from the state that aiming has just
        // changed.
        const ViewCamera camera = app.aimCamera();
        const Vec3 toPoint = point - camera.position;
        const Vec3 forward = camera.target - camera.position;
        // Dividing by both lengths leaves only the angle between the directions. A cosine above
        // 0.9999 means an error below about 0.8 degrees.
        const double cosine = dot(toPoint, forward) / (length(toPoint) * length(forward));
        EXPECT_GT(cosine, 0.9999) << point.x << " " << point.y << " " << point.z;
    }
}

TEST_F(VehicleDropSuites, BothSuitesPassOnAnOpenJourneyAndWriteTheirViews)
{
    std::ostringstream report;
    EXPECT_EQ(runVehicleInteractionSuite(app, report), 0) << report.str();
    EXPECT_EQ(runDropInteractionSuite(app, report), 0) << report.str();
    const std::string text = report.str();
    // The search is case sensitive, so the "failures=0" of the summary lines does not match.
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Holding V completes upright recovery\n"
                        "PASS: Recovery preserves mounted parts and container contents\n"),
              std::string::npos)
        << text;
    // The leading newline requires the summary to start a line of its own.
    EXPECT_NE(text.find("\nVehicle interaction checks=14; failures=0; captures=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDrop interaction checks=10; failures=0\n"), std::string::npos) << text;
    for (const char* view : {"01-airborne-jeep.png", "02-overturned-jeep.png", "03-recovered-jeep.png"}) {
        EXPECT_TRUE(fs::is_regular_file(directory.path / "vehicle-views" / view)) << view;
    }
    EXPECT_TRUE(fs::is_regular_file(directory.path / "dropped-stock.png"));
    // The drop suite leaves its stack of 5 lying whole beside the player.
    ASSERT_EQ(app.world.looseItems.size(), 1u);
    EXPECT_EQ(app.world.looseItems.front().item.count, 5);
    EXPECT_EQ(app.world.looseItems.front().item.sizeX, 0.5f);
}

TEST_F(VehicleDropSuites, WithoutAnOpenJourneyOnlyTheSavesFail)
{
    // Only the open flag and the journey id are cleared. The world itself stays loaded, so
    // driving, dropping and taking pictures still work and just the save in each suite fails.
    app.worldOpen = false;
    app.journeyId.clear();
    std::ostringstream report;
    EXPECT_EQ(runVehicleInteractionSuite(app, report), 1);
    EXPECT_EQ(runDropInteractionSuite(app, report), 1);
    const std::string text = report.str();
    EXPECT_EQ(selftesttest::countOf(text, "FAIL"), 2) << text;
    EXPECT_NE(text.find("FAIL: Application can save an overturned jeep and its cargo\n"), std::string::npos);
    EXPECT_NE(text.find("\nVehicle interaction checks=14; failures=1; captures=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Application saves loose measured stock\n"), std::string::npos);
    EXPECT_NE(text.find("\nDrop interaction checks=10; failures=1\n"), std::string::npos) << text;
}

TEST_F(VehicleDropSuites, ViewsThatCannotBeWrittenFailAndAreNotCounted)
{
    // A plain file where the folder belongs makes all three views fail at once.
    test::plant(directory.path / "vehicle-views", "not a folder");
    // Here it is the other way round: a folder takes the place of the picture file.
    fs::create_directories(directory.path / "dropped-stock.png");
    std::ostringstream report;
    EXPECT_EQ(runVehicleInteractionSuite(app, report), 3);
    EXPECT_EQ(runDropInteractionSuite(app, report), 1);
    const std::string text = report.str();
    EXPECT_EQ(selftesttest::countOf(text, "FAIL: Vehicle visual checkpoint exported\n"), 3) << text;
    // The capture total counts pictures that were written, not those attempted, so it drops to 0
    // while the checks stay at 14.
    EXPECT_NE(text.find("\nVehicle interaction checks=14; failures=3; captures=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Dropped stock visual exported\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
