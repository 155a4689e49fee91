/*
 * Follows a weathered hood through the App's own moves and asks whether its finish arrives
 * unchanged. The first test fixes what counts as the same finish, since the transfer verdicts rest
 * on that comparison. The others run the whole check on a playing App: once as it is, once with a
 * hood slightly off the expected wear, and once with a pack too small to take it. Hooks make those
 * changes, and the report text shows which checks noticed them.
 */
#include "selftest/vehicles/bodywork_transfer_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(CarriesTestFinish, ComparesIdentityAndBothWearValuesButNotTheCrop)
{
    struct Case { const char* name; void (*change)(Finish&); bool carried; };
    // Wear is compared with a tolerance: 0.830005 is 0.000005 from 0.83 and still counts, while
    // 0.83002 and 0.82998 are 0.00002 away on either side and do not. The crop is left out, so a
    // hood showing only half its texture is still the same hood.
    const Case cases[] = {
        {"the test finish", [](Finish&) {}, true},
        {"another crop", [](Finish& f) { f.cropOrigin = Vec2{0.25, 0.0}; f.cropSize = Vec2{0.5, 1.0}; }, true},
        {"paint wear within the tolerance", [](Finish& f) { f.wearA = 0.830005f; }, true},
        {"paint wear 0.83002", [](Finish& f) { f.wearA = 0.83002f; }, false},
        {"paint wear 0.82998", [](Finish& f) { f.wearA = 0.82998f; }, false},
        {"corrosion 0.72002", [](Finish& f) { f.wearB = 0.72002f; }, false},
        {"another identity", [](Finish& f) { f.weatherSeed = 19360124; }, false},
        {"pristine", [](Finish& f) { f = Finish{}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finish finish = bodyworkTestHood().finish;
        c.change(finish);
        EXPECT_EQ(carriesTestFinish(finish), c.carried);
    }
}

TEST(BodyworkTransferCheck, FollowsTheHoodEverywhereAndPutsTheAppBack)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    // These three fields belong to the App and not to its World, so the World comparison below
    // cannot cover them. They are set beforehand and compared one by one afterwards.
    app.buildMode = true;
    app.jeepAttachment = true;
    app.selectedHotbarSlot = 2;
    std::ostringstream report;
    EXPECT_TRUE(runBodyworkTransferCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 11) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 0) << text;
    EXPECT_NE(text.find("0.7.4 bodywork App transfer checks=11; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(app.world == before);
    EXPECT_TRUE(app.buildMode);
    EXPECT_TRUE(app.jeepAttachment);
    EXPECT_EQ(app.selectedHotbarSlot, 2);
    EXPECT_EQ(app.selectionGrid, InventoryGridKind::None);
    // The App was handed over by reference and outlives this test, so build mode is switched off
    // again instead of being left on.
    app.buildMode = false;
    app.jeepAttachment = true;
    app.selectedHotbarSlot = 4;
}

TEST(BodyworkTransferCheck, PaintWearOffByTwoHundredThousandthsFailsEveryFinishComparison)
{
    App& app = playingApp(640, 400);
    BodyworkTransferCheckHooks hooks;
    // The change is just beyond the comparison's tolerance. Ten of the eleven checks judge the
    // finish and fail; the one about targeting the original fitting does not look at it and
    // passes.
    hooks.hood = [](ItemRecord& hood) { hood.finish.wearA = 0.83002f; };
    std::ostringstream report;
    EXPECT_FALSE(runBodyworkTransferCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Actual hood placement preview retains item appearance\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: App-transferred hood retains appearance through world encoding\n"), std::string::npos);
    EXPECT_NE(text.find("PASS: Original hood fitting remains targetable by the actual preview\n"), std::string::npos);
    EXPECT_NE(text.find("0.7.4 bodywork App transfer checks=11; failures=10\n"), std::string::npos) << text;
}

// A one-cell pack refuses the hood; with the pack empty the move back is not judged at
// all. (The save keeps only a full-size pack, so the encoding check fails too.)
TEST(BodyworkTransferCheck, RefusedPackMoveLeavesTenChecks)
{
    App& app = playingApp(640, 400);
    BodyworkTransferCheckHooks hooks;
    hooks.staged = [](World& world) {
        // Width, height and cell count change together, so the pack remains a consistent 1 by 1
        // grid.
        world.pack.width = 1;
        world.pack.height = 1;
        world.pack.cellCount = 1;
    };
    std::ostringstream report;
    EXPECT_FALSE(runBodyworkTransferCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: App transfer into the pack preserves bodywork\n"), std::string::npos) << text;
    // The move back must leave neither a PASS nor a FAIL line, so the search uses the message
    // without its prefix. That missing check is why the total is 10 and not 11.
    EXPECT_EQ(text.find("App transfer out of the pack"), std::string::npos) << text;
    EXPECT_NE(text.find("0.7.4 bodywork App transfer checks=10; failures="), std::string::npos) << text;
    // A refused move must not lose the hood: it can still be dropped afterwards with its identity
    // intact.
    EXPECT_NE(text.find("PASS: Actual drop action preserves weathering identity\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
