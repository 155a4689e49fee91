#include "selftest/actors/combat_visual_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/core/app.h"
#include "render/renderer/renderer_reports.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(CombatVisualCheck, CaptureNamesKeepTheSignAndTruncate)
{
    struct Case {
        float value;
        float scale;
        const char* name;
    };
    for (const Case& c : {Case{-1.2f, 10.0f, "-12"}, Case{0.0f, 10.0f, "0"}, Case{1.2f, 10.0f, "12"},
                          Case{0.2f, 100.0f, "20"}, Case{0.43f, 100.0f, "43"}, Case{0.75f, 100.0f, "75"},
                          Case{-0.05f, 10.0f, "0"}}) {
        EXPECT_EQ(scaledName(c.value, c.scale), c.name) << c.value;
    }
}

TEST(CombatVisualCheck, ModelBudgetsHoldOnlyInsideTheirBounds)
{
    struct Case {
        int32_t shotgun, machete, dummy, tools;
        bool budget, present;
    };
    for (const Case& c : {Case{700, 101, 501, 5, false, true}, Case{701, 101, 501, 5, true, true},
                          Case{8999, 101, 501, 5, true, true}, Case{9000, 101, 501, 5, false, true},
                          Case{2000, 100, 501, 5, true, false}, Case{2000, 101, 500, 5, true, false},
                          Case{2000, 101, 501, 4, true, false}}) {
        FirstPersonReport models;
        models.shotgunTriangles = c.shotgun;
        models.macheteTriangles = c.machete;
        models.dummyTriangles = c.dummy;
        models.toolModels = c.tools;
        EXPECT_EQ(shotgunWithinBudget(models), c.budget) << c.shotgun;
        EXPECT_EQ(combatModelsPresent(models), c.present) << c.machete << " " << c.dummy << " " << c.tools;
    }
}

TEST(CombatVisualCheck, ContactChecksAreStrictAtTheirTolerances)
{
    const Vec3 head{10.0, 1.4, 20.0};
    EXPECT_TRUE(crouchedEyeMeetsHead(head + Vec3{0.3, 0.0, 0.0}, head));  // sideways does not count
    EXPECT_TRUE(crouchedEyeMeetsHead(head + Vec3{0.0, 0.0012, 0.0012}, head));
    EXPECT_FALSE(crouchedEyeMeetsHead(head + Vec3{0.0, 0.002, 0.0}, head));
    EXPECT_FALSE(crouchedEyeMeetsHead(head + Vec3{0.0, 0.0, -0.0021}, head));
    EXPECT_TRUE(bladeMeetsContact(0.0849f));
    EXPECT_FALSE(bladeMeetsContact(0.085f));
}

TEST(CombatVisualCheck, WeaponsPosesAndShotsAreDrawnAndTheAppPutBack)
{
    App& app = playingApp(320, 200);
    const World before = app.world;
    const float headBob = app.options.headBob;
    std::ostringstream report;
    const bool passed = runCombatVisualCheck(app, report);
    const std::string text = report.str();
    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 133) << text;
    EXPECT_NE(text.find("Combat visual checks=133; failures=0; captures=31\n"), std::string::npos) << text;
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(app.saveRoot.parent_path() / "combat-views")) {
        pictures += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(pictures, 31);
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.options.headBob, headBob);
}

TEST(CombatVisualCheck, AnExportThatCannotBeWrittenFailsTheRun)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path views = app.saveRoot.parent_path() / "combat-views";
    std::filesystem::remove_all(views);
    std::filesystem::create_directories(views / "01-shotgun-ready.png");
    std::ostringstream report;
    const bool passed = runCombatVisualCheck(app, report);
    std::filesystem::remove_all(views);
    const std::string text = report.str();
    EXPECT_FALSE(passed);
    EXPECT_EQ(countOf(text, "FAIL: Combat visual checkpoint exports\n"), 1) << text;
    EXPECT_NE(text.find("failures=1; captures=30\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
