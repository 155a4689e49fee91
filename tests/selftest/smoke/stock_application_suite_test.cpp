/*
 * Runs the thin stock workflow suite in the shared test App, once to its end and then with stops
 * at different points. The full run is judged by its summary, its captured pictures, the World and
 * App state it leaves and the journey's saves on disk. The stopped runs are held against complete
 * expected reports. In both, the build mode, the plywood page and the placement must be closed
 * when the suite returns.
 */
#include "selftest/smoke/stock_application_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "save/save_store.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

const Part* partOfKind(const World& world, int32_t kind)
{
    for (const Part& part : world.parts) {
        if (part.kind == kind) {
            return &part;
        }
    }
    return nullptr;
}

TEST(StockApplicationSuite, FiletsRecoversMakesAndPlacesThinStockThroughTheApp)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_EQ(runStockApplicationSuite(app, report), 0);
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "Stock workflow stopped: "), 0) << text;
    // Two routes are accepted: 26 checks when the panel is taken from the inventory, 24 when it is
    // not. The line about taking the panel must appear once on the longer route and not at all on
    // the shorter one.
    const bool fromPack = text.find("0.6.0 stock application checks=26; failures=0\n") != std::string::npos;
    const bool fromSlot = text.find("0.6.0 stock application checks=24; failures=0\n") != std::string::npos;
    EXPECT_TRUE(fromPack || fromSlot) << text;
    EXPECT_EQ(countOf(text, "PASS: Panel can be taken from the inventory\n"), fromPack ? 1 : 0) << text;

    const std::filesystem::path directory = app.saveRoot.parent_path();
    for (const char* name : {"060-filet-first-preview.png", "060-filet-second-preview.png",
                             "060-custom-panel-workshop.png", "060-custom-panel-placed.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }

    // The second staged World stays: the bench and the thin panel, the player on it.
    const World& world = app.world;
    // Ground height at x=20, z=0, computed from the World's own seed and generation so that the
    // player's height can be judged against it.
    const double h = terrainHeight(world.seed, world.generation, 20.0, 0.0);
    ASSERT_NE(partOfKind(world, kindValue(PartKind::WorkbenchHardware)), nullptr);
    const Part* panel = partOfKind(world, kindValue(PartKind::PlywoodPanel));
    // Fatal because the size checks below read through the pointer.
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(partSize(*panel).x, 4.0, 0.00001);
    EXPECT_NEAR(partSize(*panel).y, 0.03125, 0.00001);
    EXPECT_NEAR(partSize(*panel).z, 4.0, 0.00001);
    // The tolerance of 0.004 is well below the panel's thickness of 0.03125, so a player standing
    // lower by that thickness would be noticed.
    EXPECT_LT(std::abs(world.playerPosition.y - (h + 1.015625)), 0.004);
    EXPECT_NEAR(world.carriedWoodUnits(), 0.25, 0.00001) << "the panel left the hands, its offcuts did not";
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.buildMode);
    EXPECT_FALSE(app.plywoodPageOpen);
    EXPECT_EQ(app.placement, PlacementState{});

    // Stays true once one entry matches by id, name and save count together; the other journeys in
    // the save root do not matter.
    bool listed = false;
    for (const PlaythroughEntry& entry : SaveStore{app.saveRoot}.listPlaythroughs()) {
        listed = listed || (entry.id == app.journeyId && entry.name == "0.6.0 thin stock smoke" &&
                            entry.saves.size() >= 3);
    }
    EXPECT_TRUE(listed) << "the journey's first save and the suite's two manual saves";
}

// Here a failed requirement counts twice, once as a check and once for the stop: two passes and a
// refused plank give 3 checks and 2 failures. An exception fails no check, so after two passes it
// gives 2 checks and 1 failure.
TEST(StockApplicationSuite, StopsAtTheFirstFailedRequirementAndClosesTheWorkflow)
{
    struct Case {
        const char* name;
        bool online;
        std::function<void(App&)> staged;
        std::string expected;
        int failures;
    };
    // Setting nextPartId to 0 makes the World refuse the plank, the first requirement after the
    // two opening checks.
    const Case cases[] = {
        {"online", true, {},
         "FAIL: Stock application fixtures run in isolated single-player mode\n"
         "Stock workflow stopped: Stock application fixtures run in isolated single-player mode\n"
         "0.6.0 stock application checks=1; failures=2\n",
         2},
        {"plank refused", false, [](App& app) { app.world.nextPartId = 0; },
         "PASS: Stock application fixtures run in isolated single-player mode\n"
         "PASS: Thin stock validation owns an isolated world slot\n"
         "FAIL: Placed plank available for the saw\n"
         "Stock workflow stopped: Placed plank available for the saw\n"
         "0.6.0 stock application checks=3; failures=2\n",
         2},
        {"App exception", false, [](App&) { throw std::runtime_error("bench gone"); },
         "PASS: Stock application fixtures run in isolated single-player mode\n"
         "PASS: Thin stock validation owns an isolated world slot\n"
         "Stock workflow stopped: bench gone\n"
         "0.6.0 stock application checks=2; failures=1\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = playingApp(320, 200);
        app.online = c.online;
        // These three are switched on beforehand so that the checks at the end prove the suite
        // closes them; left off, they would pass even if it closed nothing.
        app.buildMode = true;
        app.plywoodPageOpen = true;
        app.placement.active = true;
        StockApplicationHooks hooks;
        hooks.staged = c.staged;
        std::ostringstream report;
        const int failures = runStockApplicationSuiteWith(app, report, hooks);
        // The App is shared between tests, so the online flag must not outlast the case.
        app.online = false;
        EXPECT_EQ(failures, c.failures);
        // The whole report is compared, so an extra line before the stop would fail as well.
        EXPECT_EQ(report.str(), c.expected);
        EXPECT_EQ(app.screen, App::Screen::Playing);
        EXPECT_FALSE(app.buildMode);
        EXPECT_FALSE(app.plywoodPageOpen);
        EXPECT_EQ(app.placement, PlacementState{});
    }
}

}  // namespace
}  // namespace korvale
