/*
 * Tests the held lantern run on an App with a world open, reading its text report and the state it
 * leaves behind. The first run must pass throughout and export its remote player picture; the
 * second breaks the lamp beforehand and must lose the light while the lamp stays visible.
 */
#include "selftest/world/held_light_check.h"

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

TEST(HeldLightCheck, LanternInTheHandAndOnARemotePlayer)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_TRUE(runHeldLightCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 19) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("0.7.28 held lantern checks=19; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "held-light-views" /
                                                 "06-remote-lantern-night.png"));
    // The run leaves slot 6 selected and the HUD shown again, which later use of the same App
    // would notice.
    EXPECT_EQ(app.selectedHotbarSlot, 6);
    EXPECT_FALSE(app.hudHidden);
}

// A broken lamp from the start is drawn but gives no light.
TEST(HeldLightCheck, BrokenLampFromTheStartFailsTheLightCheck)
{
    App& app = playingApp(320, 200);
    HeldLightCheckHooks hooks;
    // Condition 0 is the broken state, set on the lamp in hotbar entry 4 before the checks begin.
    hooks.staged = [](World& world) { world.hotbar[4].condition = 0.0f; };
    std::ostringstream report;
    EXPECT_FALSE(runHeldLightCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Visible lantern ring meets the hand and emits light\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Broken lantern remains visible with no emitted light\n"), std::string::npos) << text;
    // The number of failures is left open, because a lamp without light may fail further checks,
    // while the total stays 19: the run goes on to its end.
    EXPECT_NE(text.find("0.7.28 held lantern checks=19; failures="), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
