/*
 * Tests resting and the scripted survival suite at three levels: the bare step loop driven by a
 * lambda, a whole night on a playing App, and the full suite with its report text and PNG files.
 * The fixture marks the App with recognisable values and copies its World before a test body runs,
 * and both suite tests finish by comparing against those. One of them blocks a capture to show
 * that a failed check is counted while the suite carries on.
 */
#include "selftest/smoke/survival_suite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/support/scene_captures.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(RestLoop, StepsOfTenSecondsUntilTheTimeRunsOutOrHealthIsGone)
{
    // The result is 20 times the argument, and 960 s cut into tens gives the 96 steps of the night
    // list below.
    EXPECT_EQ(restSeconds(48.0f), 960.0f);
    struct Case {
        const char* name;
        float seconds;
        int depletedAfter;  // step after which health is gone; 0 never
        bool morning;
        std::vector<float> steps;
    };
    const std::vector<float> night(96, 10.0f);
    const Case cases[] = {
        {"a default night", 960.0f, 0, true, night},
        {"a short last step", 25.0f, 0, true, {10.0f, 10.0f, 5.0f}},
        {"depleted after step 3", 960.0f, 3, false, {10.0f, 10.0f, 10.0f}},
        {"depleted on the last step", 960.0f, 96, false, night},
        {"nothing to rest", 0.0f, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> steps;
        const RestOutcome outcome = restLoop(c.seconds, [&](float dt) {
            steps.push_back(dt);
            // The step is recorded before this answer, so the depleting step counts too: with
            // depletedAfter 3 the sizes 1 and 2 go on, and 3 < 3 stops the loop with three steps.
            return c.depletedAfter == 0 || static_cast<int>(steps.size()) < c.depletedAfter;
        });
        // Depletion on step 96 gives the same step list as a full night, so this flag alone tells
        // the two apart.
        EXPECT_EQ(outcome.morning, c.morning);
        EXPECT_EQ(outcome.steps, static_cast<int32_t>(c.steps.size()));
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(RestThroughNight, EndsAtSevenWithNeedsDrainedOrRespawnsWhenDepleted)
{
    App& app = playingApp();
    // The night crosses midnight: eight hours from 23 is 31, which wraps to 7.
    app.world.timeOfDay = 23.0f;
    app.world.hunger = 100.0f;
    app.world.thirst = 100.0f;
    app.world.health = 100.0f;
    EXPECT_TRUE(restThroughNight(app));
    EXPECT_EQ(app.world.timeOfDay, 7.0f);
    EXPECT_LT(app.world.hunger, 100.0f);
    EXPECT_LT(app.world.thirst, 100.0f);
    EXPECT_EQ(app.notice, "Rested until 07:00 / hunger and thirst continued while asleep.");

    // playingApp() hands out a reference, so everything about the first night is checked before it
    // is asked for again.
    App& depleted = playingApp();
    depleted.world.timeOfDay = 23.0f;
    depleted.world.hunger = 0.0f;
    depleted.world.thirst = 0.0f;
    // With food and water already at zero, this sliver of health runs out before morning, which
    // forces the respawn path.
    depleted.world.health = 0.01f;
    EXPECT_FALSE(restThroughNight(depleted));
    EXPECT_NE(depleted.world.timeOfDay, 7.0f);
    EXPECT_EQ(depleted.notice, "You became critically depleted while resting and returned to your spawn.");
}

class SurvivalSuite : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.newHunger = true;
        app.newThirst = true;
        app.newWorldName = "Before";
        app.journeyId = "before-journey";
        app.world.hunger = 42.0f;
        // Copied last, so that the snapshot includes the hunger of 42 set just above.
        before = app.world;
    }
    // Puts the App back as the suite found it; what differs is named.
    void expectRestored()
    {
        // Covers the World fields only; the menu choices, names and screen belong to the App and
        // are compared one by one below.
        EXPECT_TRUE(app.world == before);
        EXPECT_EQ(app.screen, App::Screen::Playing);
        EXPECT_TRUE(app.newHunger);
        EXPECT_TRUE(app.newThirst);
        EXPECT_EQ(app.newWorldName, "Before");
        EXPECT_EQ(app.journeyId, "before-journey");
        EXPECT_EQ(app.selectionGrid, InventoryGridKind::None);
    }
    App& app = playingApp();
    World before;
    std::ostringstream report;
};

TEST_F(SurvivalSuite, RunsEveryCheckOnItsOwnJourneyAndPutsTheAppBack)
{
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(runSurvival070Suite(app, report), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string text = report.str();
    std::cout << text << "survival suite took " << seconds << " s\n";
    EXPECT_EQ(countOf(text, "PASS: "), 14);
    EXPECT_EQ(countOf(text, "FAIL: "), 0);
    // Both lines are searched for as one string, so they must be adjacent and in this order.
    EXPECT_NE(text.find("PASS: 070-new-world-survival.png\nPASS: New world reads independent survival choices\n"),
              std::string::npos);
    EXPECT_NE(text.find("PASS: Rest advances needs rather than granting free full health\n"
                        "0.7.0 survival App checks=14; failures=0\n"),
              std::string::npos);
    for (const char* name : {"070-new-world-survival.png", "070-survival-needs.png", "070-inventory-consume.png",
                             "070-survival-disabled.png", "070-survival-options.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(saveRootParent(app) / name)) << name;
    }
    expectRestored();
}

TEST_F(SurvivalSuite, AnUnwritableCaptureIsOneCountedFailure)
{
    const std::filesystem::path blocked = saveRootParent(app) / "070-survival-needs.png";
    // An earlier run may have left a real PNG under this name, and create_directory does not
    // replace a file. The folder then makes writing the capture fail.
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directory(blocked);
    EXPECT_EQ(runSurvival070Suite(app, report), 1);
    // Removed before the text is examined, so later tests can write this capture again.
    std::filesystem::remove_all(blocked);
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL: "), 1);
    EXPECT_NE(text.find("FAIL: 070-survival-needs.png\n"), std::string::npos);
    // The check total stays at 14, which shows that the suite went on after the failed capture.
    EXPECT_NE(text.find("0.7.0 survival App checks=14; failures=1\n"), std::string::npos);
    expectRestored();
}

}  // namespace
}  // namespace korvale
