/*
 * Tests the post length and the layout of the sheet metal scene as plain calculations, then the
 * whole check in a window. The layout takes the deck height and a ground function and returns
 * parts in a fixed order, which the tests rely on when they pick parts by index. The full run lays
 * these parts in the world, adds one more and exports two pictures; a hook can change the world
 * after the parts are laid.
 */
#include "selftest/world/sheet_metal_check.h"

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

TEST(SheetPostLength, ReachesBelowTheDeckButNeverShorterThanAQuarterMetre)
{
    struct Case { const char* name; double deck; double ground; double length; };
    // The length is the deck height minus the ground minus 0.08, with a floor of 0.25. Low ground
    // gives 11.2 - 10.0 - 0.08 = 1.12. Ground at 10.87 gives 0.25 without the floor, and 10.9
    // would give 0.22 and is raised.
    const Case cases[] = {
        {"low ground", 11.2, 10.0, 1.12},
        {"exactly the minimum", 11.2, 10.87, 0.25},
        {"ground just above the limit", 11.2, 10.9, 0.25},
        {"ground above the deck", 11.2, 12.0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(sheetPostLength(c.deck, c.ground), c.length, 1e-9);
    }
}

TEST(SheetMetalScene, PostsStandOnTheirOwnGroundAndTheStripReachesIntoTheRustyFlatSheet)
{
    const double g = 20.0;
    // Ground rising to the east: the east posts are clamped to 0.25 m.
    const auto ground = [](double x, double) { return x < 35.0 ? 18.0 : 19.9; };
    const std::vector<Part> scene = sheetMetalScene(g, ground);
    ASSERT_EQ(scene.size(), 10u);
    // Parts 1 to 4 are the posts; 5 is the strip and 9 the rusty flat sheet.
    for (std::size_t i = 1; i <= 4; ++i) {
        const Part& post = scene[i];
        SCOPED_TRACE(i);
        const double h = ground(post.position.x, post.position.z);
        // A post's foot, its centre minus half its height, must be on the ground under that post.
        // The western posts are 20 - 18 - 0.08 = 1.92 long. In the east 0.02 is raised to 0.25, so
        // the extra length goes up and not into the ground.
        EXPECT_DOUBLE_EQ(post.position.y - post.size.y / 2.0, h);
        EXPECT_DOUBLE_EQ(post.size.y, sheetPostLength(g, h));
    }
    EXPECT_DOUBLE_EQ(scene[1].position.x, 31.0);
    EXPECT_DOUBLE_EQ(scene[2].position.z, 37.0);
    EXPECT_DOUBLE_EQ(scene[3].position.x, 39.0);
    EXPECT_DOUBLE_EQ(scene[3].size.y, 0.25);
    const Part& strip = scene[5];
    const Part& rustyFlat = scene[9];
    EXPECT_EQ(rustyFlat.kind, 68);
    EXPECT_EQ(rustyFlat.finish.weatherSeed, 1437u);
    EXPECT_FLOAT_EQ(rustyFlat.condition, 43.0f);
    // The flat sheet starts further west than the strip and ends at the same x, so along x the
    // strip lies wholly within it.
    EXPECT_LT(rustyFlat.position.x - rustyFlat.size.x / 2.0, strip.position.x - strip.size.x / 2.0);
    EXPECT_DOUBLE_EQ(rustyFlat.position.x + rustyFlat.size.x / 2.0, strip.position.x + strip.size.x / 2.0);
}

TEST(SheetMetalCheck, PassesAndLeavesItsStockAndBarrelInTheWorld)
{
    App& app = playingApp(640, 400);
    std::ostringstream report;
    EXPECT_TRUE(runSheetMetalCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 7) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 0) << text;
    // Two of the seven checks have the same text, one for each picture, so a simple search would
    // miss the loss of one.
    EXPECT_EQ(countOf(text, "PASS: Sheet and barrel screenshot exports\n"), 2);
    EXPECT_NE(text.find("\n7 sheet metal application checks, failures=0\n"), std::string::npos) << text;
    const std::filesystem::path directory = app.saveRoot.parent_path();
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "0733-sheet-metal-stock.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "0733-barrel-lid.png"));
    // The ten parts of the scene and one of kind 28, added last.
    EXPECT_EQ(app.world.parts.size(), 11u);
    EXPECT_EQ(app.world.parts.back().kind, 28);
    EXPECT_FALSE(app.hudHidden);
}

TEST(SheetMetalCheck, RustyFlatSheetMissingFromTheSceneFailsTheResolvedMeshCheck)
{
    App& app = playingApp(640, 400);
    SheetMetalCheckHooks hooks;
    // The rusty flat sheet is the last part of the scene, so pop_back removes exactly that one.
    // The run still makes all seven checks and one of them fails.
    hooks.laid = [](World& world) { world.parts.pop_back(); };
    std::ostringstream report;
    EXPECT_FALSE(runSheetMetalCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Rusty flat sheet touching wood keeps its perforations and finish in the actual "
                        "resolved draw mesh\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n7 sheet metal application checks, failures=1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
