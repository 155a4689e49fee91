/*
 * Tests the building check from its small helpers up to the whole run. The report lines, the
 * camera pose for each board and the pointer move are checked on their own with fixed numbers. The
 * run is then made twice: once to the end, where ten boards are placed and stay in the World, and
 * once with a full part list, where it must stop at the foundation post. Timing depends on the
 * machine, so the full run's expectations are worked out from whether its one speed check failed.
 */
#include "selftest/world/building_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Numbers take the stream's default six significant digits, so 123.456789 becomes 123.457 and
// 84211.25 becomes 84211.2, while whole values print without a decimal point. Flags print as 1 or
// 0.
TEST(BuildingCheckLines, PreviewAndSummaryUseDefaultNumberFormatting)
{
    EXPECT_EQ(buildingPreviewLine(3, 41, true, false, 21.0212, 21.0),
              "Preview 3 target=41 valid=1 surface=0 y=21.0212 ground=21\n");
    EXPECT_EQ(buildingPreviewLine(0, 0, false, true, -0.5, 123.456789),
              "Preview 0 target=0 valid=0 surface=1 y=-0.5 ground=123.457\n");

    std::ostringstream stream;
    FixtureReport report{stream};
    report.checks = 72;
    report.failures = 0;
    EXPECT_EQ(buildingSummaryLine(report, BuildingPeaks{12.5, 3.14159265, 1999.99}, 84211.25),
              "Building0732 checks=72 failures=0 peak preview ms=12.5 commit ms=3.14159 draw ms=1999.99 "
              "total ms=84211.2");
    report.checks = 4;
    report.failures = 2;
    EXPECT_EQ(buildingSummaryLine(report, BuildingPeaks{}, 7.0),
              "Building0732 checks=4 failures=2 peak preview ms=0 commit ms=0 draw ms=0 total ms=7");
}

// Each board moves the eye 0.375 further along x: board 8 is at 33.35 + 8 * 0.375 = 36.35. Eye and
// aim share x and differ by only 0.02 in z, so the view is almost vertical.
TEST(BoardPose, StepsAlongThePlatformLookingStraightDownAtItsTopFace)
{
    struct Case { int i; float x; };
    const Case cases[] = {{0, 33.35f}, {1, 33.725f}, {8, 36.35f}, {9, 36.725f}};
    const float g = 18.4f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        const BoardPose pose = boardPose(c.i, g);
        EXPECT_EQ(static_cast<float>(pose.eye.x), c.x);
        EXPECT_EQ(pose.aim.x, pose.eye.x);
        // The ground height is widened from float exactly as written here, so both sides carry the
        // same rounding of 18.4.
        EXPECT_DOUBLE_EQ(pose.eye.y, static_cast<double>(g) + 3.0);
        EXPECT_DOUBLE_EQ(pose.aim.y, static_cast<double>(g) + 0.02125);
        // Written as a subtraction because 35.02 - 35.0 in doubles is not exactly 0.02, and this
        // comparison is tight enough to notice.
        EXPECT_DOUBLE_EQ(pose.eye.z - pose.aim.z, 35.02 - 35.0);
        EXPECT_EQ(pose.yaw, 0.0f);
        // The drop from eye to aim is 0.02125 - 3.0. With 0.0004 as the square of the z offset
        // 0.02, the pitch comes to about -1.564, just short of straight down at -1.571.
        const double dy = -2.97875;
        EXPECT_NEAR(pose.pitch, std::asin(dy / std::sqrt(dy * dy + 0.0004)), 1e-6);
        EXPECT_LT(pose.pitch, -1.56f);
    }
}

// Both directions of the board's pointer move make the press a drag, so its release is
// no click, and the next press released without movement is one.
TEST(BoardPointerMove, BecomesADragWhoseReleaseIsNoClick)
{
    App& app = playingApp();
    for (const int i : {0, 1}) {
        SCOPED_TRACE(i);
        const Vector2 move = boardPointerMove(i);
        EXPECT_EQ(move.x, i == 0 ? -8.0f : 8.0f);
        EXPECT_EQ(move.y, 5.0f);
        resetPlacementDrag(app);
        app.beginPlacementDrag();
        app.handlePlacementMouse(move);
        EXPECT_TRUE(app.stockDrag.dragged);
        EXPECT_FALSE(app.consumeClick());
        // There is no reset in between, so starting a new press must by itself forget the earlier
        // drag.
        app.beginPlacementDrag();
        EXPECT_TRUE(app.consumeClick());
    }
}

// Whether this machine draws fast enough is the run's own responsiveness check, so that
// one line may go either way here; every other check must pass.
TEST(BuildingCheck, ConnectsTenBoardsAndReloadsThem)
{
    App& app = playingApp(640, 400);
    std::ostringstream report;
    const bool passed = runBuildingCheck(app, report);
    const std::string text = report.str();
    // The text has no PASS or FAIL prefix, so it is found once whichever way the check went.
    const std::string responsive =
        "Ten-board large-platform placement stays responsive (no multi-second preview/commit/frame stalls)\n";
    ASSERT_EQ(countOf(text, responsive), 1) << text;
    // Either 0 or 1, given the assertion above. The expected return value, the 72 or 71 passes and
    // the summary's failure count all follow from it.
    const int stalled = countOf(text, "FAIL: " + responsive);
    EXPECT_EQ(passed, stalled == 0);
    EXPECT_EQ(countOf(text, "PASS: "), 72 - stalled) << text;
    EXPECT_EQ(countOf(text, "FAIL"), stalled) << text;
    EXPECT_EQ(countOf(text, "\nPreview "), 10) << text;
    // The character class admits e and + because default formatting switches to forms such as
    // 1e+06 for large values. The closing newline and end anchor make the summary the last line.
    const std::regex summary("\nBuilding0732 checks=72 failures=" + std::to_string(stalled) +
                             " peak preview ms=[0-9.e+]+ commit ms=[0-9.e+]+ draw ms=[0-9.e+]+ total ms=[0-9.e+]+\n$");
    EXPECT_TRUE(std::regex_search(text, summary)) << text;
    // Post, platform and ten boards stay in play; slots 4 and 6 are used up.
    EXPECT_EQ(app.world.parts.size(), 12u);
    EXPECT_EQ(app.world.hotbar[4].count, 0);
    EXPECT_EQ(app.world.hotbar[6].count, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "0732-platform-placement.png"));
}

TEST(BuildingCheck, AFullPartListStopsTheRunAtTheFoundationPost)
{
    App& app = playingApp(640, 400);
    BuildingCheckHooks hooks;
    hooks.staged = [](World& world) {
        // Tops the list up from whatever staging already put there, so the run has no room for
        // even one more part. The fillers stand at x and z of 500, far from the platform near 35,
        // so they cannot get in the way of the placement itself.
        while (world.parts.size() < maxParts) {
            AppendedPart filler;
            filler.kind = kindValue(PartKind::WoodenMbk);
            filler.position = Vec3{500.0, 0.0, 500.0};
            appendPart(world, filler);
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runBuildingCheck(app, report, hooks));
    const std::string text = report.str();
    // The same line fails twice and accounts for both failures. Nothing about the platform or a
    // preview may follow, and the peaks stay 0 because no board was ever timed.
    EXPECT_EQ(countOf(text, "FAIL: Foundation post anchors the platform above uneven terrain\n"), 2) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 2) << text;
    EXPECT_EQ(text.find("Large ground-anchored platform"), std::string::npos) << text;
    EXPECT_EQ(text.find("Preview "), std::string::npos) << text;
    EXPECT_NE(text.find("\nBuilding0732 checks=4 failures=2 peak preview ms=0 commit ms=0 draw ms=0 total ms="),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace korvale
