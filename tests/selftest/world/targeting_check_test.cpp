/*
 * Runs the targeting check against a staged App and reads its text report. The first test expects
 * a clean run that leaves the World, camera distance and screen as they were; the second uses the
 * staged hook to spoil the scene and expects the first pick to fail.
 */
#include "selftest/world/targeting_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(TargetingCheck, PicksWhatTheReticleShowsAndPutsTheAppBack)
{
    App& app = playingApp(320, 200);
    app.thirdPersonDistance = 1.75f;
    // Position and camera distance are moved to marked values before the copy, so a check that put
    // back plain defaults would be caught.
    app.world.playerPosition.x = 7.0;
    const World before = app.world;
    std::ostringstream report;
    EXPECT_TRUE(runTargetingCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 10) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("0.7.22 targeting checks=10; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.thirdPersonDistance, 1.75f);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

// A sheet between the eye and the bottles hides both from the first aim on.
TEST(TargetingCheck, SheetBeforeTheBottlesFailsTheFirstPick)
{
    App& app = playingApp(320, 200);
    TargetingCheckHooks hooks;
    hooks.staged = [](World& world) {
        AppendedPart sheet;
        sheet.kind = kindValue(PartKind::CorrugatedMetalSheet);
        // The sheet stands 0.4 along negative z from the player, 2 wide and 0.06 thick.
        sheet.position = world.playerPosition + Vec3{0.0, 1.0, -0.4};
        sheet.size = Vec3{2.0, 2.0, 0.06};
        appendPart(world, sheet);
    };
    std::ostringstream report;
    EXPECT_FALSE(runTargetingCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Close pile selects the left visible bottle under the reticle\n"), std::string::npos)
        << text;
    // The failure count is left open, but ten checks must still be reported: a failed pick does
    // not end the run early.
    EXPECT_NE(text.find("0.7.22 targeting checks=10; failures="), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
