/*
 * Runs the chest mounting section on a playing App and compares the text it reports, the picture
 * it saves and the World it leaves. A failed save or reload still lets the section reach its
 * closing count of checks and failures, whereas a missing chest stops it before that line.
 */
#include "selftest/smoke/chest_mounting_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::linesStarting;
using selftesttest::openJourney;
using selftesttest::playingApp;

TEST(ChestMountingSuite, WholeSectionMountsTheChestOnTheJeepAndReadsItBack)
{
    App& app = playingApp(320, 200);
    openJourney(app, "Render validation");
    std::ostringstream report;
    EXPECT_TRUE(runChestMountingSuite(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    // This sentence can repeat, so the total is not fixed: 12 other checks plus the repeats, which
    // gives 17 for 5 of them. Requiring at least one rules out a run in which no chest contents
    // were compared.
    const int entries = countOf(text, "PASS: Outfit type and count preserved\n");
    EXPECT_GT(entries, 0) << text;
    EXPECT_EQ(static_cast<int>(linesStarting(text, "PASS: ").size()), 12 + entries) << text;
    EXPECT_NE(text.find("PASS: Terrain beside jeep is not an automatic vehicle target\n"
                        "Chest mounting checks=" + std::to_string(12 + entries) + "; failures=0\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "chest-mounted.png"));
    // What stays in the App is the reloaded journey: the chest on the moved, turned jeep.
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_NEAR(app.world.jeepYaw, 0.7f, 1e-6);
    ASSERT_FALSE(app.world.storages.empty());
    EXPECT_TRUE(app.world.storages[0].onJeep);
}

TEST(ChestMountingSuite, NoJourneyOpenFailsTheSaveAndTheReload)
{
    App& app = playingApp(320, 200);
    app.journeyId.clear();
    std::ostringstream report;
    EXPECT_FALSE(runChestMountingSuite(app, report));
    const std::string text = report.str();
    // The remaining checks pass without a journey, so these two sentences, in this order, are the
    // full list of failures.
    EXPECT_EQ(linesStarting(text, "FAIL: "),
              (std::vector<std::string>{"FAIL: Mounted chest saves", "FAIL: Reload retains rigid chest pose and owner"}))
        << text;
    EXPECT_NE(text.find("; failures=2\n"), std::string::npos) << text;
}

TEST(ChestMountingSuite, WorldWithoutTheCampHasNoChestAndStops)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    ChestMountingHooks hooks;
    // With the camp off there is no chest to create, so the report holds a single failure and no
    // summary.
    hooks.staged = [](App& staged) { staged.world.campEnabled = false; };
    EXPECT_FALSE(runChestMountingSuite(app, report, hooks));
    EXPECT_EQ(report.str(), "FAIL: Create real premade outfit chest\n");
    EXPECT_EQ(app.heldAssembly, 0);
}

}  // namespace
}  // namespace korvale
