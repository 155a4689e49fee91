/*
 * Covers the helpers of the driving gamepad check, the steering angle read from a World and the
 * level ground height, and then the check itself where it has to give up at once. The steering
 * cases set two bearings in a freshly built World and compare one angle. The run test needs a real
 * window, starts from an App marked online and compares the whole report, the sample file and the
 * restored App state.
 */
#include "selftest/vehicles/driving_gamepad_check.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/app/interaction/interaction_app.h"
#include "tests/gfx/window_fixture.h"
#include "tests/support/steering_worlds.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(PhysicalSteering, FollowsTheLinkedWorkingBearings)
{
    struct Case {
        const char* name;
        float left;
        float right;
        bool rightReversed;
        float rightCondition;
        float angle;
    };
    // The expected angles are fractions of this limit. Two bearings at 0.3 give half of it, and so
    // does a single working one, so the result is a mean over the working bearings and not a sum.
    // Counting the broken bearing would average 0.3 and -0.6 to -0.15 and steer the other way.
    const float full = 1.9198622f;
    const Case cases[] = {
        {"unturned", 0.0f, 0.0f, false, 100.0f, 0.0f},
        {"both half way", 0.3f, 0.3f, false, 100.0f, 0.5f * full},
        {"one reversed cancels", 0.3f, 0.3f, true, 100.0f, 0.0f},
        {"a broken bearing does not count", 0.3f, -0.6f, false, 0.0f, 0.5f * full},
        {"clamped at full turn", 0.9f, 0.9f, false, 100.0f, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new World for each case keeps the previous case's turn, reversal and condition out.
        // Both bearings must exist in it, since the results of findPart are dereferenced
        // unchecked.
        World world = twoDriverSeatWorld();
        world.findPart(steerrig::frontLeft)->turnAngle = c.left;
        Part& right = *world.findPart(steerrig::frontRight);
        right.turnAngle = c.right;
        right.steerReversed = c.rightReversed;
        right.condition = c.rightCondition;
        EXPECT_NEAR(physicalSteeringAngle(world, steerrig::car), c.angle, 1e-5f);
    }
    World jeep = twoDriverSeatWorld();
    jeep.jeepSteer = -0.4f;
    // Build 0 reads the jeep's own steering value unchanged, hence the exact comparison. The next
    // call shows that this value does not leak into the answer for another id.
    EXPECT_EQ(physicalSteeringAngle(jeep, 0), -0.4f);
    EXPECT_EQ(physicalSteeringAngle(jeep, 99), 0.0f);
    EXPECT_EQ(levelGroundHeight(1977, 1234.5, -99.0), 0.0f);
}

TEST(DrivingGamepadCheck, AnOnlineAppStopsAtTheFirstCheckAndIsPutBack)
{
    gfxtest::openTestWindow();
    ASSERT_TRUE(IsWindowReady());
    test::InteractionApp fixture{World{}};
    App& app = *fixture.app;
    // Being online is what the first check refuses. The inventory screen is set as well, so that
    // the comparison after the run can tell whether the screen was put back.
    app.online = true;
    app.screen = App::Screen::Inventory;
    const World before = app.world;
    test::TempDir reports;
    std::ostringstream report;
    EXPECT_FALSE(runDrivingGamepadCheck(app, report, reports.path));
    // The one failed check is written twice, as its own line and as the reason for stopping, which
    // gives one check but two failures.
    EXPECT_EQ(report.str(),
              "FAIL: Controller diagnostic begins without an existing user connection\n"
              "FAIL: Controller App diagnostic stopped: Controller diagnostic begins without an existing user "
              "connection\n"
              "Driving gamepad App checks=1; failures=2; captures=0; physical button/stick actuation unverified\n");
    EXPECT_TRUE(app.online);
    EXPECT_EQ(app.screen, App::Screen::Inventory);
    EXPECT_TRUE(app.world == before);
    // The sample file exists with its header row even though the run stopped before taking a
    // sample.
    EXPECT_EQ(test::readFile(reports.path / "controller-driving-samples.csv"),
              "body,axis,input_forward,input_steer,engine_throttle,physical_steering\n");
}

}  // namespace
}  // namespace korvale
