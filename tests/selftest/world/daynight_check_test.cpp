/*
 * Runs the day/night check once to full success and once with a save root that cannot hold a
 * journey. Both tests start with no world open and an empty journey id. The successful run is
 * judged by its report, its pictures, the server profile read back from disk and the World left in
 * the App. The other needs only the return value and the report line for the failed creation.
 */
#include "selftest/world/daynight_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "hosting/hosting_manager.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(DayNightCheck, FormsProfileAndSixViews)
{
    App& app = playingApp(320, 200);
    app.worldOpen = false;
    app.journeyId.clear();
    const std::filesystem::path directory = app.saveRoot.parent_path();
    std::ostringstream report;
    // The result is kept so that the report can be printed with it if the run fails.
    const bool passed = runDayNightCheck(app, report);
    const std::string text = report.str();
    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 12) << text;
    EXPECT_NE(text.find("0.7.20 day/night application checks=12; failures=0\n"), std::string::npos) << text;
    for (const char* name : {"0720-private-settings.png", "0720-server-settings.png", "0720-sunrise.png",
                             "0720-predawn.png", "0720-midday.png", "0720-sunset.png", "0720-permanent-night.png",
                             "0720-permanent-day.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }
    // The profile on disk keeps permanent night with its own cycle.
    bool found = false;
    std::string message;
    for (const ManagedServer& server : app.hostingManager.listServers(message)) {
        if (server.settings.name == "Night world") {
            found = true;
            EXPECT_EQ(server.settings.config.nightShare, 1.0f);
            EXPECT_EQ(server.settings.config.dayLengthMinutes, 60.0f);
        }
    }
    EXPECT_TRUE(found);
    // The World ends with a night share of 0 while the saved profile holds 1, so the two are
    // checked as separate settings.
    EXPECT_EQ(app.world.nightShare, 0.0f);
    EXPECT_EQ(app.world.dayCount, 7.0f);
    EXPECT_EQ(app.screen, App::Screen::ServerSettingsForm);
}

TEST(DayNightCheck, AJourneyThatCannotBeMadeFails)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path savedRoot = app.saveRoot;
    const std::filesystem::path blocked = savedRoot.parent_path() / "saves-blocked";
    // The unnamed stream closes at the end of the statement, so the file is in place before the
    // run. A plain file where a folder is needed stops anything from being created beneath it.
    std::ofstream(blocked) << "not a folder\n";
    app.saveRoot = blocked;
    app.worldOpen = false;
    app.journeyId.clear();
    std::ostringstream report;
    const bool passed = runDayNightCheck(app, report);
    // The App is held by reference and would keep the blocked path after this test, so the root is
    // put back before any expectation is checked.
    app.saveRoot = savedRoot;
    EXPECT_FALSE(passed);
    EXPECT_NE(report.str().find("FAIL: Private creation preserves 60 minute cycle and 25 percent night\n"),
              std::string::npos)
        << report.str();
}

}  // namespace
}  // namespace korvale
