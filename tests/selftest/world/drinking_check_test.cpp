#include "selftest/world/drinking_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// A player already nearly quenched cannot reach the barrel drink's thirst of 35, so the
// barrel check fails while the rest of the scenario still runs to the summary.
TEST(DrinkingCheck, QuenchedPlayerFailsTheBarrelDrinkAndRunsOn)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    DrinkingCheckHooks hooks;
    hooks.staged = [](World& world) { world.thirst = 90.0f; };
    EXPECT_FALSE(runDrinkingCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Production F action drinks placed water without picking up its vessel\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PASS: Drinking application scene saves and reloads safely\n"
                        "0.7.33 drinking application checks=12 failures="),
              std::string::npos)
        << text;
    EXPECT_FALSE(app.journeyId.empty());
    for (const char* name :
         {"0733-drink-placed-barrel.png", "0733-held-water-and-barrel.png", "0733-drink-loose-tank.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "drinking-views" / name)) << name;
    }
}

}  // namespace
}  // namespace korvale
