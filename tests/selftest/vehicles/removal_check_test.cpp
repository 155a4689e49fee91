/*
 * Runs the removal check on a playing App and judges it by its report, its capture file and the
 * state it leaves behind. The first test expects every check to pass and the App to come back as
 * it was. The second takes one Jeep component away through the staging hook and expects only the
 * checks for that component to change.
 */
#include "selftest/vehicles/removal_check.h"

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

// Bit index into jeepComponentMask: 1u << 8 is the single bit 256 that the second test clears.
constexpr uint32_t rollBarSlot = 8;

TEST(RemovalCheck, RecoversEveryVisiblePieceAndPutsTheAppBack)
{
    App& app = playingApp(320, 200);
    app.options.headBob = 0.4f;
    app.thirdPersonDistance = 1.5f;
    app.selectedHotbarSlot = 3;
    // The copy has to be taken before the run, because the run works on app.world itself and the
    // comparison afterwards covers the whole World.
    const World before = app.world;
    std::ostringstream report;
    EXPECT_TRUE(runRemovalCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 44) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("PASS: X recovers factory Jeep Hood: "), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Attached custom beam stays at the same pose and inherits the remaining frame\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0.7.26 vehicle removal application checks=44; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "0726-bus-hood-removal.png"));

    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.options.headBob, 0.4f);
    EXPECT_EQ(app.thirdPersonDistance, 1.5f);
    EXPECT_EQ(app.selectedHotbarSlot, 3);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

TEST(RemovalCheck, AMissingComponentFailsItsAimAloneAndSkipsItsX)
{
    App& app = playingApp(320, 200);
    RemovalCheckHooks hooks;
    hooks.jeepStaged = [](World& world) { world.jeepComponentMask &= ~(1u << rollBarSlot); };
    std::ostringstream report;
    EXPECT_FALSE(runRemovalCheck(app, report, hooks));
    const std::string text = report.str();
    // The failed aim still counts as a check, while the recovery that would follow it is not
    // attempted. That is why the summary has 43 checks instead of 44, with one failure.
    EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
    EXPECT_NE(text.find("FAIL: Exact visible Jeep mesh targets Roll bar\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("X recovers factory Jeep Roll bar"), std::string::npos) << text;
    // The components after it are still aimed at and recovered.
    EXPECT_NE(text.find("PASS: X recovers factory Jeep Radar screen: "), std::string::npos) << text;
    EXPECT_NE(text.find("0.7.26 vehicle removal application checks=43; failures=1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
