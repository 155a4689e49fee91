/*
 * Tests the inventory progression run from both sides. On an untouched App it must pass and put
 * back the world, screen and autosave state; with thirst switched off by a callback it must fail
 * its survival check and still complete all eight checks.
 */
#include "selftest/world/inventory_progression_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

TEST(InventoryProgressionCheck, PassesAndPutsTheAppBack)
{
    App& app = selftesttest::playingApp();
    // Gives both autosave values known settings before the run, so the comparisons at the end
    // would show a setting or timer that was changed and not restored.
    app.options.autosaveSeconds = 300;
    app.autosaveTimer = 12.0f;
    const World before = app.world;
    std::ostringstream report;

    EXPECT_TRUE(runInventoryProgressionCheck(app, report)) << report.str();

    EXPECT_EQ(report.str().find("FAIL"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("\n8 inventory progression checks, 0 failures\n"), std::string::npos);
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_EQ(app.options.autosaveSeconds, 300);
    EXPECT_EQ(app.autosaveTimer, 12.0f);
    EXPECT_TRUE(app.worldOpen);
}

TEST(InventoryProgressionCheck, AWorldWithoutThirstFailsTheSurvivalCheck)
{
    App& app = selftesttest::playingApp();
    std::ostringstream report;

    EXPECT_FALSE(runInventoryProgressionCheck(app, report, [](App& staged) { staged.world.thirstEnabled = false; }));

    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Inventory continues survival needs\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n8 inventory progression checks, 1 failures\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
