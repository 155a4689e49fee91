#include "selftest/actors/bandit_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core/app.h"
#include "render/renderer/renderer_statistics.h"
#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The check leaves its shadow and head-bob options set; the next test gets the old ones.
struct OptionsScope {
    App& app;
    Options saved;
    explicit OptionsScope(App& app) : app(app), saved(app.options) {}
    ~OptionsScope() { app.options = saved; }
};

TEST(BanditCheck, StrideAndSettledBodyRules)
{
    EXPECT_FALSE(strideAnimates(5));
    EXPECT_TRUE(strideAnimates(6));
    EXPECT_TRUE(strideAnimates(8));

    struct Case {
        int settled;
        int rebuildsAfter;
        bool quiet;
    };
    for (const Case& c : {Case{3, 10, true}, Case{2, 10, false}, Case{3, 11, false}}) {
        EnemyRigReport before;
        before.settledRigs = c.settled;
        before.rebuilds = 10;
        EnemyRigReport after = before;
        after.rebuilds = c.rebuildsAfter;
        EXPECT_EQ(settledBodiesQuiet(before, after), c.quiet) << c.settled << " " << c.rebuildsAfter;
    }
}

TEST(BanditCheck, EncounterIsPhotographedAndSaved)
{
    App& app = playingApp(320, 200);
    const OptionsScope options(app);
    test::TempDir directory;
    std::ostringstream report;
    const bool passed = runBanditCheck(app, directory.path, report);
    const std::string text = report.str();
    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 51) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    for (int id = 100; id <= 102; ++id) {
        EXPECT_NE(text.find("Run pose samples " + std::to_string(id) + " = "), std::string::npos) << text;
    }
    EXPECT_NE(text.find("Bandit visual failures=0\n"), std::string::npos) << text;
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path)) {
        pictures += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(pictures, 22);
    const std::vector<PlaythroughEntry> worlds = SaveStore{directory.path / "test-saves"}.listPlaythroughs();
    ASSERT_EQ(worlds.size(), 1u);
    EXPECT_EQ(worlds[0].name, "Raider encounter test");
    EXPECT_EQ(worlds[0].saves.size(), 1u);
    // The App keeps the encounter as saved: three idle raiders, no loot lying about.
    ASSERT_EQ(app.world.bandits.size(), 3u);
    EXPECT_EQ(app.world.bandits[1].health, 80.0f);
    EXPECT_TRUE(app.world.looseItems.empty());
}

TEST(BanditCheck, AnEncounterThatCannotBeSavedFails)
{
    App& app = playingApp(320, 200);
    const OptionsScope options(app);
    test::TempDir directory;
    std::ofstream(directory.path / "test-saves") << "not a folder\n";
    std::ostringstream report;
    EXPECT_FALSE(runBanditCheck(app, directory.path, report));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Ready-to-play encounter saves in isolated test folder\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Bandit visual failures=1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
