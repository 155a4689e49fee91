#include "selftest/world/cargo_ladder_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sim/construction/loose_item.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// Generation 3 has no fixed landmarks, so the station has no ladder: the climb fails
// instead of passing at the origin, and the cargo scenario still runs to the summary.
TEST(CargoLadderCheck, WorldWithoutTheStationLadderFailsTheClimbAndRunsOn)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    CargoLadderCheckHooks hooks;
    hooks.staged = [](World& world) { world.generation = 3; };
    EXPECT_FALSE(runCargoLadderCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("PASS: 0734-station-ladder.png\n"
                        "FAIL: Production ladder movement reaches the gas-station roof\n"
                        "PASS: 0734-station-roof-access.png\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PASS: Engine uses the real deliberate-drop transaction\n"
                        "PASS: Dropped engine settles and fixes to the bus floor\n"
                        "PASS: Carrier movement preserves the engine's exact local placement\n"
                        "PASS: 0734-settled-engine-cargo.png\n"
                        "PASS: Cargo application scene saves and reloads\n"
                        "0.7.34 cargo/ladder application checks=9 failures="),
              std::string::npos)
        << text;
    // The cargo World stays in the App, the engine riding on the bus.
    ASSERT_EQ(app.world.looseItems.size(), 1u);
    EXPECT_NE(app.world.looseItems.front().carrierPartId, 0);
    EXPECT_FALSE(app.journeyId.empty());
    for (const char* name :
         {"0734-station-ladder.png", "0734-station-roof-access.png", "0734-settled-engine-cargo.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "cargo-ladder-views" / name))
            << name;
    }
}

}  // namespace
}  // namespace korvale
