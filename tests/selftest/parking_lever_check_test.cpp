/*
 * Tests the parking lever check from its geometry up to its full report. The grip position and the
 * one-change rule are tried on plain values, then checkLevers runs on the App's jeep with a click
 * function the test chooses. Its text is compared with olderLines, which turns a pattern of
 * letters into the expected PASS and FAIL lines. The App is shared by the whole program, so
 * jeepApp has to stage it afresh before each run.
 */
#include "selftest/support/parking_lever_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/core/app.h"
#include "render/models/dashboard_controls.h"
#include "selftest/support/fixture_report.h"
#include "tests/selftest/selftest_app.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;
using selftesttest::TestReport;

TEST(LeverGrip, OrthonormalAxesPutTheGripsAChordApart)
{
    for (const float yaw : {0.0f, 0.7f, -2.4f}) {
        SCOPED_TRACE(yaw);
        ControlFrame lever;
        lever.origin = Vec3{100.0, 3.0, -50.0};
        // All three axes get the same rotation, so they stay at right angles and of unit length,
        // and the distances below come out the same for each yaw. The chord is 2 * 0.264 *
        // sin(0.325), about 0.169 m.
        lever.xAxis = rotateYawPitchRoll(yaw, 0.2f, 0.1f, Vec3{1.0, 0.0, 0.0});
        lever.yAxis = rotateYawPitchRoll(yaw, 0.2f, 0.1f, Vec3{0.0, 1.0, 0.0});
        lever.zAxis = rotateYawPitchRoll(yaw, 0.2f, 0.1f, Vec3{0.0, 0.0, 1.0});
        const Vec3 released = leverGripWorld(lever, false);
        const Vec3 applied = leverGripWorld(lever, true);
        // The chord of a 0.65 rad swing at 0.264 m from the lever's origin.
        EXPECT_NEAR(length(applied - released), 0.169, 0.001);
        EXPECT_GT(length(applied - released), leverGripTravel);
        EXPECT_NEAR(length(released - lever.origin), std::hypot(0.045, 0.26), 1e-6);
    }
    EXPECT_TRUE(leverGripLocal(false) == (Vec3{0.0, 0.045, -0.26}));
}

TEST(LeverToggle, ExactlyOneChange)
{
    struct Case {
        const char* name;
        bool before;
        uint32_t countBefore;
        bool after;
        uint32_t countAfter;
        bool once;
    };
    // Both the state and the counter have to agree. In the third row the state looks like one
    // clean change and only the counter, 4 to 6, gives the double toggle away; in the last row the
    // counter is right and the state is not.
    const Case cases[] = {
        {"applied", false, 4, true, 5, true},
        {"released", true, 4, false, 5, true},
        {"twice in one click", false, 4, true, 6, false},
        {"no toggle", false, 4, false, 4, false},
        {"counted but not moved", false, 4, false, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toggledOnce(c.before, c.countBefore, c.after, c.countAfter), c.once);
    }
    // The text names what a click would do next, so a brake that is set reads as a release.
    EXPECT_STREQ(parkingBrakeActionText(true), "Release parking brake");
    EXPECT_STREQ(parkingBrakeActionText(false), "Apply parking brake");
}

// The App with the built-in jeep beside the player; its driver seat has its own lever.
App& jeepApp()
{
    App& app = playingApp();
    World& world = app.world;
    world.jeepPresent = true;
    const Vec3 feet = world.playerPosition;
    // The ground is sampled under the jeep rather than under the player, so a slope between them
    // does not leave it floating or sunk.
    world.jeepPosition = Vec3{feet.x + 3.0, world.groundHeight(feet.x + 3.0, feet.z), feet.z};
    world.jeepYaw = 0.0f;
    world.jeepComponentMask = maxJeepComponentMask;
    return app;
}

// The order is that of the report, and the index is the letter's place in the pattern, so a
// sentence moved here changes the meaning of each pattern.
constexpr const char* leverSentences[6] = {
    "Every occupied driver seat exposes its own physical parking lever\n",
    "Looking at the visible grip selects the parking brake\n",
    "Hover text describes the current physical action\n",
    "LMB control dispatch toggles that body exactly once\n",
    "Applied and released handle positions visibly differ\n",
    "The reticle follows the handle after it moves\n",
};

// Takes at most six letters, since each one indexes leverSentences. A shorter pattern gives a
// shorter report: "F" yields just the first sentence with FAIL, as when the check ends early.
std::string olderLines(const char* failed)
{
    std::string text;
    for (std::size_t i = 0; failed[i] != '\0'; ++i) {
        text += failed[i] == 'F' ? "FAIL " : "PASS ";
        text += leverSentences[i];
    }
    return text;
}

TEST(CheckLevers, TheJeepDriverWorksItsOwnLever)
{
    struct Case {
        const char* name;
        std::function<void(App&, int32_t)> dispatch;
        const char* failed;
    };
    // Both staged clicks leave the lever where it was, so they fail the same lines, the fourth and
    // the sixth. The fifth still passes, so it cannot depend on the lever having moved.
    const Case cases[] = {
        {"a click", dispatchDashboardClick, "PPPPPP"},
        // Staging hooks: a click that toggles twice (back where it was), and one that
        // does nothing.
        {"toggled twice",
         [](App& app, int32_t control) {
             dispatchDashboardClick(app, control);
             dispatchDashboardClick(app, control);
         },
         "PPPFPF"},
        // The handle stayed where it was, so the reticle cannot find it at the other grip.
        {"no toggle", [](App&, int32_t) {}, "PPPFPF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = jeepApp();
        const bool before = app.world.isParkingBrakeSet(0);
        TestReport out(CheckForm::Older);
        checkLevers(app, out.report, 0, 0, c.dispatch);
        EXPECT_EQ(out.text.str(), olderLines(c.failed));
        EXPECT_EQ(out.report.checks, 6);
        EXPECT_TRUE(app.world.inDriverSeat);
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(c.failed) == "PPPPPP") {
            EXPECT_NE(app.world.isParkingBrakeSet(0), before);
        }
    }
}

TEST(CheckLevers, ASeatWithoutItsOwnLeverEndsAfterTheFirstCheck)
{
    App& app = jeepApp();
    TestReport out(CheckForm::Older);
    checkLevers(app, out.report, 0, 77);
    EXPECT_EQ(out.text.str(), olderLines("F"));
    // One check with one failure shows that the other five are left out of the count, not reported
    // as failed.
    EXPECT_EQ(out.report.checks, 1);
    EXPECT_EQ(out.report.failures, 1);
}

}  // namespace
}  // namespace korvale
