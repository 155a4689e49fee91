/*
 * Drives the POI prop suite through the shared test App and judges it from outside, by its return
 * value, its report text and the World it leaves behind. The first test lets the suite run whole
 * and then compares the App's World with a freshly built one, which still lists the barrel the
 * suite took. The second test uses hooks to make the suite stop at different points and compares
 * the pass count and the closing lines of each report.
 */
#include "selftest/smoke/poi_prop_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(PoiPropSuite, SelectsRecoversPlacesAndDismantlesPropsAcrossASave)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_EQ(runPoiPropSuite(app, report), 0);
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 27) << text;
    // Searched without a colon to catch the word in any line; the summary's lower-case "failures"
    // does not match.
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "POI prop smoke stopped: "), 0) << text;
    EXPECT_EQ(countOf(text, "Save diagnostic: "), 0) << text;
    EXPECT_NE(text.find("0.6.1 POI prop application validation: 27 checks, 0 failures\n"), std::string::npos) << text;

    const std::filesystem::path directory = app.saveRoot.parent_path();
    for (const char* name : {"061-poi-barrel-interaction.png", "061-recovered-barrel-placed.png",
                             "061-poi-shelving-interaction.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }

    // The first barrel west of the origin, as the seed lists it; its condition is not
    // the default a rebuilt part would get.
    const std::vector<WorldProp> props = World{}.propsNear(1200.0f, Vec3{});
    // The id is looked up in a default World but checked against the App's, so both must generate
    // the same props for the checks below to mean anything.
    const WorldProp* barrel = nullptr;
    for (const WorldProp& prop : props) {
        if (barrel == nullptr && prop.kind == barrelPropKind && prop.position.x < 0.0) {
            barrel = &prop;
        }
    }
    ASSERT_NE(barrel, nullptr);
    const World& world = app.world;
    EXPECT_TRUE(world.isResourceRemoved(barrel->id));
    // The count is needed beside the condition check, because a World without barrels would skip
    // the loop's expectation and pass.
    int placedBarrels = 0;
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::SteelBarrel)) {
            ++placedBarrels;
            EXPECT_EQ(part.condition, barrel->condition);
        }
    }
    EXPECT_EQ(placedBarrels, 1);
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::WeatheredPlank)), 4);
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::CorrugatedMetalSheet)), 2);
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::SmallChestHardware)), 1);
    // The one recovered barrel now stands in the World, so a barrel still carried would be a
    // duplicate.
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::SteelBarrel)), 0);
    EXPECT_TRUE(app.worldOpen);
}

// A stop ends in one failure whichever way it came about. A failed check is already counted and
// the stop adds nothing: 23 passes and one failed save give 24 checks, 1 failure. An exception
// after two passes leaves 2 checks, yet still 1 failure.
TEST(PoiPropSuite, AStopAlwaysCountsAFailure)
{
    struct Case {
        const char* name;
        bool online;
        // Empty for the online case, which stops at its first check.
        std::function<void(App&)> staged;
        int passes;        // PASS lines before the stop
        std::string tail;  // how the report ends
    };
    const Case cases[] = {
        {"online", true, {}, 0,
         "FAIL: POI prop smoke runs in isolated offline world\n"
         "POI prop smoke stopped: POI prop smoke runs in isolated offline world\n"
         "0.6.1 POI prop application validation: 1 checks, 1 failures\n"},
        // No check failed before the exception: the stop itself is the failure.
        {"App exception", false, [](App&) { throw std::runtime_error("prop list unavailable"); }, 2,
         "PASS: POI prop fixture owns an isolated save slot\n"
         "POI prop smoke stopped: prop list unavailable\n"
         "0.6.1 POI prop application validation: 2 checks, 1 failures\n"},
        // A World the save validator refuses: the notice explains the failed save.
        {"unsaveable World", false, [](App& app) { app.world.generation = 0; }, 23,
         "PASS: Actual X interaction recovers sheets and chest hardware from shelving\n"
         "Save diagnostic: Save failed: World generation or resource history is invalid.\n"
         "FAIL: Placed barrel and POI depletion save through App\n"
         "POI prop smoke stopped: Placed barrel and POI depletion save through App\n"
         "0.6.1 POI prop application validation: 24 checks, 1 failures\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = playingApp(320, 200);
        app.online = c.online;
        PoiPropHooks hooks;
        hooks.staged = c.staged;
        std::ostringstream report;
        const int failures = runPoiPropSuiteWith(app, report, hooks);
        // Taken back before the expectations, since a failing ASSERT_GE returns from the test at
        // once.
        app.online = false;
        const std::string text = report.str();
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(countOf(text, "PASS: "), c.passes) << text;
        // Guards the subtraction below: with a report shorter than the tail the unsigned
        // difference would wrap and substr would throw.
        ASSERT_GE(text.size(), c.tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
    }
}

}  // namespace
}  // namespace korvale
