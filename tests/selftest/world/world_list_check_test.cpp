/*
 * Tests selecting a world from the save list and the check that creates, cancels and deletes
 * worlds there. A fixture points the App at an empty temporary save root, so the tests can count
 * what is left on disk. The last test removes a world halfway through a run to show that a failed
 * selection does not lead to deleting another one.
 */
#include "selftest/world/world_list_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// The App on a save root of its own for the test; the program's root comes back after.
class WorldListCheck : public ::testing::Test {
protected:
    test::TempDir directory;
    App& app = selftesttest::playingApp();
    // Taken while the fixture is constructed, before SetUp changes the root. It must stay below
    // app, which its initializer reads.
    fs::path savedRoot = app.saveRoot;

    void SetUp() override
    {
        fs::create_directories(directory.path / "saves");
        app.saveRoot = directory.path / "saves";
        app.worldOpen = false;
        app.journeyId.clear();
    }
    // Runs before the fixture's members are destroyed, so the App has its old root back before the
    // temporary directory object goes.
    void TearDown() override { app.saveRoot = savedRoot; }
};

TEST_F(WorldListCheck, SelectingAnUnlistedWorldFailsAndNothingIsDeleted)
{
    const SaveStore store{app.saveRoot};
    const std::string sentinel = store.createWorld("A player's world");
    ASSERT_FALSE(sentinel.empty());

    EXPECT_FALSE(selectListedWorld(app, "world-not-there"));
    // Index 0 is also a valid row, so the returned false is what tells a caller that nothing was
    // selected.
    EXPECT_EQ(app.selectedJourney, 0);
    EXPECT_TRUE(fs::is_directory(app.saveRoot / sentinel));

    const std::string second = store.createWorld("Another world");
    ASSERT_TRUE(selectListedWorld(app, sentinel));
    ASSERT_LT(app.selectedJourney, static_cast<int32_t>(app.saveList.size()));
    EXPECT_EQ(app.saveList[static_cast<std::size_t>(app.selectedJourney)].id, sentinel);
    // This world was created after the first selection attempt, so the list must be read again
    // rather than reused.
    ASSERT_TRUE(selectListedWorld(app, second));
    EXPECT_EQ(app.saveList[static_cast<std::size_t>(app.selectedJourney)].id, second);
}

TEST_F(WorldListCheck, EveryCheckPassesAndNoStagedWorldIsLeft)
{
    std::ostringstream report;
    EXPECT_TRUE(runWorldListCheck(app, report)) << report.str();
    EXPECT_EQ(report.str().find("FAIL"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("\n0.5.1 deletion failures=0\n"), std::string::npos);
    EXPECT_TRUE(SaveStore{app.saveRoot}.listPlaythroughs().empty());
    EXPECT_EQ(app.screen, App::Screen::LoadJourney);
    EXPECT_FALSE(app.worldOpen);
}

TEST_F(WorldListCheck, AWorldGoneBeforeItsSelectionFailsWithoutDeletingAnother)
{
    std::ostringstream report;
    // The folder is found by its display name because the run creates the world itself and its id
    // is not known here.
    const auto removeDisposable = [](App& staged) {
        for (const PlaythroughEntry& entry : SaveStore{staged.saveRoot}.listPlaythroughs()) {
            if (entry.name == "World to delete") {
                fs::remove_all(staged.saveRoot / entry.id);
            }
        }
    };
    EXPECT_FALSE(runWorldListCheck(app, report, removeDisposable));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Cancel keeps world and backups\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Delete world removes all snapshots/backups and preserves active other world\n"),
              std::string::npos);
    // The kept world was not taken in its place: it is still there to be deleted as the open one.
    EXPECT_NE(text.find("PASS: Deleting active world closes session and prevents subsequent saves\n"),
              std::string::npos);
    // Cancel and delete fail for the missing world, while the later deletion of the open world
    // passes: two failures in all.
    EXPECT_NE(text.find("\n0.5.1 deletion failures=2\n"), std::string::npos);
}

}  // namespace
}  // namespace korvale
