/*
 * Follows a dome lamp through the interaction section and checks the report, the three pictures
 * and the World left at the end. The fixture supplies an App with its own journey and directory
 * for each test. Closing the journey fails only the save and the reload, while an empty hand stops
 * the section at the placement.
 */
#include "selftest/smoke/dome_interaction_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

class DomeInteractionSuite : public selftesttest::OwnJourneyTest {
protected:
    DomeInteractionSuite() : OwnJourneyTest(480, 300) {}
};

TEST_F(DomeInteractionSuite, TheLampsWholeLifePassesAndItsViewsAreWritten)
{
    std::ostringstream report;
    EXPECT_TRUE(runDomeInteractionSuite(app, report)) << report.str();
    const std::string text = report.str();
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Lit dome saves successfully\nDome save notice: "), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Enabled dome visibly illuminates nearby surfaces at night\n"), std::string::npos);
    // Matching at the end of the text proves that nothing is written after the summary, which a
    // search anywhere in the report would not show.
    EXPECT_TRUE(text.ends_with("\nDome interaction checks=15; failures=0\n")) << text;
    for (const char* view : {"dome-on-night.png", "dome-off-night.png", "dome-model-day.png"}) {
        EXPECT_TRUE(fs::is_regular_file(directory.path / view)) << view;
    }
    // The World is left as the suite's last steps put it.
    EXPECT_TRUE(app.world.parts.empty());
    // Exact comparison works here because 250 and 11 are represented exactly in floating point.
    EXPECT_EQ(app.world.jeepPosition.x, 250.0);
    EXPECT_EQ(app.world.timeOfDay, 11.0f);
    EXPECT_FALSE(app.hudHidden);
}

TEST_F(DomeInteractionSuite, WithoutAnOpenJourneyTheSaveAndReloadFail)
{
    app.worldOpen = false;
    // Clearing the id leaves the section nowhere to save, and so nothing to reload. The lamp
    // checks do not depend on it, so all 15 are still counted.
    app.journeyId.clear();
    std::ostringstream report;
    EXPECT_FALSE(runDomeInteractionSuite(app, report));
    const std::string text = report.str();
    EXPECT_EQ(selftesttest::countOf(text, "FAIL"), 2) << text;
    EXPECT_NE(text.find("FAIL: Lit dome saves successfully\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL: Saved on state reloads\n"), std::string::npos);
    EXPECT_NE(text.find("\nDome interaction checks=15; failures=2\n"), std::string::npos) << text;
}

TEST_F(DomeInteractionSuite, APlacementThatLeavesNoPartStopsWithoutASummary)
{
    std::ostringstream report;
    // Taking the item out of the slot leaves nothing to place. The label check still passes, so
    // the full report is two lines: that pass and the failed placement, without a summary.
    const auto emptyHands = [](App& staged) { staged.world.hotbar[4] = ItemRecord{}; };
    EXPECT_FALSE(runDomeInteractionSuite(app, report, emptyHands));
    EXPECT_EQ(report.str(),
              "PASS: Dome renders with a valid visible hotbar label\n"
              "FAIL: Dome light places through production build workflow\n");
}

}  // namespace
}  // namespace korvale
