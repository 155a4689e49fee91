/*
 * Runs the storage naming check on a playing App, once as it stands and once with the player moved
 * too far away to rename. The check works on the App's own world and writes pictures to the
 * directory it is given, and afterwards the world must equal a copy taken before the run. The
 * second run shows that a refused rename is reported as a failure, that the remaining checks still
 * run and that the world is put back all the same.
 */
#include "selftest/world/storage_name_check.h"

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

TEST(StorageNameCheck, NamesTheContainerAndPutsTheAppBack)
{
    App& app = playingApp(640, 400);
    // A full copy, since the run changes app.world itself and a reference would compare the world
    // with itself.
    const World before = app.world;
    const std::filesystem::path directory = app.saveRoot.parent_path() / "storage-names";
    std::filesystem::create_directories(directory);
    std::ostringstream report;
    EXPECT_TRUE(runStorageNameCheck(app, report, directory));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 17) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 0) << text;
    // The same line is reported four times, so the number is checked and not just its presence.
    EXPECT_EQ(countOf(text, "PASS: Inventory and gameplay shortcuts do not escape the focused label form\n"), 4);
    EXPECT_NE(text.find("Storage Names App checks=17; failures=0\n"), std::string::npos);
    for (const char* name : {"0742-storage-label-entry.png", "0742-storage-named-inventory.png",
                             "0742-storage-named-workstation.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    // Zero stands for no storage: neither the label form nor the inventory may still hold the
    // container.
    EXPECT_EQ(app.labelStorageId, 0);
    EXPECT_EQ(app.openStorageId, 0);
}

// Four metres from the container the label form stays open (the inventory keeps the
// storage up to 6 m) but the rename action refuses, so the save cannot pass.
TEST(StorageNameCheck, PlayerOutOfLabelReachFailsTheSave)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    const std::filesystem::path directory = app.saveRoot.parent_path() / "storage-names-far";
    std::filesystem::create_directories(directory);
    StorageNameCheckHooks hooks;
    // Moves the player along x alone: 36.05 - 32.05 = 4 m, with z the same as the container's. The
    // height comes from the ground at the new place, so the player stands on the terrain there.
    hooks.staged = [](World& world) {
        // The container's centre is (36.05, 35.05).
        world.playerPosition = Vec3{32.05, world.groundHeight(32.05, 35.05), 35.05};
    };
    std::ostringstream report;
    EXPECT_FALSE(runStorageNameCheck(app, report, directory, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Save uses the real inventory rename action\n"), std::string::npos) << text;
    // The total is still 17, so the refusal does not cut the run short. The number of failures is
    // left open, as later checks may depend on the save.
    EXPECT_NE(text.find("Storage Names App checks=17; failures="), std::string::npos);
    EXPECT_TRUE(app.world == before);
}

}  // namespace
}  // namespace korvale
