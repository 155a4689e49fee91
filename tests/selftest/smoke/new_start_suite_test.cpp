/*
 * Runs the suite that starts one journey with the camp option off and one with it on, then
 * compares its return value, its report and the pictures and saves on disk. The first test expects
 * nine passes and reads the canopy journey back from its save, while the camp journey is examined
 * in the App's memory. The second blocks one picture and expects that single check to fail without
 * cutting the suite short.
 */
#include "selftest/smoke/new_start_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::linesStarting;
using selftesttest::playingApp;

TEST(NewStartSuite, CampToggleDecidesBetweenCanopyAndCampStarts)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_EQ(runNewStartSuite(app, report), 0);
    const std::string text = report.str();
    EXPECT_EQ(linesStarting(text, "PASS: ").size(), 9u) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("PASS: New world option capture\nNew start application checks=9; failures=0\n"),
              std::string::npos)
        << text;
    for (const char* name : {"canopy-only.png", "experimental-camp-option.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / name)) << name;
    }
    // The canopy journey's save on disk is the bare start; the camp journey stays open.
    bool canopySaved = false;
    // The canopy journey is no longer the open one by now, so it is found by name in the save root
    // and loaded into a separate World. Entries without a save are skipped.
    for (const PlaythroughEntry& entry : SaveStore{app.saveRoot}.listPlaythroughs()) {
        if (entry.name == "Canopy start validation" && !entry.saves.empty()) {
            World saved;
            std::string failure;
            ASSERT_TRUE(SaveStore{app.saveRoot}.load(entry.saves.front().path, saved, failure)) << failure;
            EXPECT_FALSE(saved.campEnabled);
            EXPECT_EQ(saved.generation, 4);
            EXPECT_TRUE(saved.pack.entries.empty());
            canopySaved = true;
        }
    }
    // Without this, a list lacking the canopy journey would skip the expectations inside the loop
    // and still pass.
    EXPECT_TRUE(canopySaved);
    EXPECT_TRUE(app.world.campEnabled);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

TEST(NewStartSuite, CanopyPictureThatCannotBeWrittenIsTheOnlyFailure)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "canopy-only.png";
    // A picture left by an earlier run would make create_directory fail, so the name is freed
    // first. The directory then occupies the name and the picture cannot be written as a file.
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directory(blocked);
    std::ostringstream report;
    const int failures = runNewStartSuite(app, report);
    // Removed before the results are judged, so that later runs in the same folder can write the
    // picture again.
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(failures, 1);
    const std::string text = report.str();
    EXPECT_EQ(linesStarting(text, "FAIL: "), std::vector<std::string>{"FAIL: Canopy-only world capture"}) << text;
    // Still nine checks: the failed capture is counted and the suite carries on.
    EXPECT_NE(text.find("New start application checks=9; failures=1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
