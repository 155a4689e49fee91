/*
 * Runs the radar section, which places receivers, changes their channels, saves and reloads, and
 * checks its report together with the pictures and the channels left in the World. Without a
 * journey the saves and reloads fail but the count of 20 checks stays the same. Without a radar to
 * place, the section stops at the placement.
 */
#include "selftest/smoke/custom_radar_suite.h"

#include <gtest/gtest.h>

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

TEST(CustomRadarSuite, WholeSectionPassesAndLeavesTheStationaryScreens)
{
    App& app = playingApp(320, 200);
    openJourney(app, "Render validation");
    std::ostringstream report;
    EXPECT_TRUE(runCustomRadarSuite(app, report));
    const std::string text = report.str();
    EXPECT_EQ(linesStarting(text, "PASS: ").size(), 20u) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    // Two captures share this sentence, so it is counted rather than searched for; a plain search
    // would miss the loss of one of them.
    EXPECT_EQ(countOf(text, "PASS: Custom cockpit screen capture saved\n"), 2) << text;
    EXPECT_NE(text.find("PASS: Each stationary receiver retains its channel on reload\n"
                        "Custom radar checks=20; failures=0\n"),
              std::string::npos)
        << text;
    for (const char* name : {"radar-upper-dash.png", "radar-lower-dash.png", "radar-world-hover.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / name)) << name;
    }
    // K while seated changed the mounted screen's channel, never the jeep's own.
    EXPECT_EQ(app.world.jeepRadioChannel, 1);
    // K reached screen A only; turning away and pressing K again left it on 2.
    ASSERT_EQ(app.world.parts.size(), 2u);
    // The two receivers end on different channels, 2 and 3, while the jeep stays on 1. With three
    // distinct values, a channel written to the wrong owner shows up here.
    EXPECT_EQ(app.world.radarChannel(&app.world.parts[0]), 2);
    EXPECT_EQ(app.world.radarChannel(&app.world.parts[1]), 3);
}

TEST(CustomRadarSuite, NoJourneyOpenFailsTheSavesAndBothReloads)
{
    App& app = playingApp(320, 200);
    app.journeyId.clear();
    std::ostringstream report;
    EXPECT_FALSE(runCustomRadarSuite(app, report));
    const std::string text = report.str();
    // Each save is followed by a reload that depends on it, so one missing journey gives two pairs
    // of failures. Comparing the full list also proves that no other check fails.
    EXPECT_EQ(linesStarting(text, "FAIL: "),
              (std::vector<std::string>{"FAIL: Custom radar saves",
                                        "FAIL: Custom position, rotation, channel and operation survive load",
                                        "FAIL: Independent world radar settings save",
                                        "FAIL: Each stationary receiver retains its channel on reload"}))
        << text;
    EXPECT_NE(text.find("Custom radar checks=20; failures=4\n"), std::string::npos) << text;
}

TEST(CustomRadarSuite, NoPartAfterThePlacementStopsWithoutTheSummary)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    CustomRadarHooks hooks;
    // Emptying this hotbar slot leaves the placement nothing to consume, so no part is added. The
    // later checks need that part, and the two searches at the end confirm that neither they nor
    // the summary were reached.
    hooks.staged = [](App& staged) { staged.world.hotbar[4] = ItemRecord{}; };
    EXPECT_FALSE(runCustomRadarSuite(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Free placement consumes one radar and enables receiver\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Custom receiver receives matching camp"), std::string::npos) << text;
    EXPECT_EQ(text.find("Custom radar checks="), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
