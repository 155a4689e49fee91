/*
 * Checks the bin geometry by itself, then runs the whole workstation check on a staged App. The
 * full run is judged by its report, the pictures it leaves and the HUD being visible again; a
 * second run puts a container in the way and expects the output storage to fail.
 */
#include "selftest/world/workstation_check.h"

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

// The walls' inner faces meet the storage's 1.75 x 1.25 m footprint exactly and the
// base lies on the ground under it.
TEST(MeasuredBin, WallsEncloseTheStorageFootprintExactly)
{
    const float h0 = 12.3f;
    for (const double bx : {-2.125, 2.125}) {
        SCOPED_TRACE(bx);
        // Piece 0 is the base. Walls 1 and 3 close the low and high x sides, 2 and 4 the low and
        // high z sides. For bx = 2.125 the inner faces lie at x 1.25 and 3.0, and at z -0.5 and
        // 0.75.
        const std::vector<BinPiece> bin = measuredBin(bx, h0);
        ASSERT_EQ(bin.size(), 5u);
        EXPECT_NEAR(bin[0].centre.y - bin[0].size.y / 2.0, h0, 1e-6);
        EXPECT_DOUBLE_EQ(bin[1].centre.x + bin[1].size.x / 2.0, bx - 0.875);
        EXPECT_DOUBLE_EQ(bin[3].centre.x - bin[3].size.x / 2.0, bx + 0.875);
        EXPECT_DOUBLE_EQ(bin[2].centre.z + bin[2].size.z / 2.0, -0.5);
        EXPECT_DOUBLE_EQ(bin[4].centre.z - bin[4].size.z / 2.0, 0.75);
        // The walls start 0.025 above the ground height, here at about 12.325.
        for (std::size_t wall = 1; wall < bin.size(); ++wall) {
            EXPECT_NEAR(bin[wall].centre.y - bin[wall].size.y / 2.0, h0 + 0.025, 1e-5);
        }
    }
}

TEST(WorkstationCheck, BuildsTheStationCutsTwelveBoardsAndOpensBothTools)
{
    App& app = playingApp(640, 400);
    std::ostringstream report;
    EXPECT_TRUE(runWorkstationCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 30) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "PASS: Reusable beam table leg placed\n"), 4) << text;
    EXPECT_NE(text.find("\n0.7.32 workstation application checks=30 failures=0\n"), std::string::npos) << text;
    const std::filesystem::path views = app.saveRoot.parent_path() / "workstation-views";
    for (const char* name : {"0732-batch-panels.png", "0732-workstation-storage.png", "0732-direct-vise.png",
                             "0732-workstation-in-world.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(views / name)) << name;
    }
    EXPECT_FALSE(app.hudHidden);
}

TEST(WorkstationCheck, AContainerInTheOutputRegionFailsTheOutputStorage)
{
    App& app = playingApp(640, 400);
    WorkstationCheckHooks hooks;
    hooks.staged = [](World& world) {
        const double h0 = world.playerPosition.y;
        std::string message;
        // The box spans x 1.5 to 2.5 and z -0.25 to 0.5, inside the footprint of the bin at 2.125
        // and clear of the one at -2.125. A failed ASSERT leaves just this lambda; the check would
        // still run.
        ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, Vec3{1.5, h0, -0.25},
                                     Vec3{2.5, h0 + 1.0, 0.5}))
            << message;
    };
    std::ostringstream report;
    EXPECT_FALSE(runWorkstationCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("PASS: Input storage built\nFAIL: Output storage built\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
