/*
 * Tests the timing stock, the short item labels and the pickup check run on a copied journey. A
 * run loads a journey from the save root, works through its steps and writes its lines to a report
 * file in the directory it is given, so the tests compare that file as a whole. The failure cases
 * take away one need at a time: a writable report, a loose dome light and any save at all. Tests
 * share the App and its folders, so appOnSaves resets the world and the saves first.
 */
#include "selftest/world/pickup_performance_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/screens/item_names.h"
#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"
#include "tests/selftest/world/copied_journey.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;
using test::readFile;


// Closes the world and forgets the journey id before changing the files, so a test that finds
// worldOpen true knows that the run opened it. The save root then holds either the copied journey
// or nothing.
App& appOnSaves(bool copied)
{
    App& app = playingApp(320, 200);
    app.worldOpen = false;
    app.journeyId.clear();
    if (copied) {
        selftesttest::layCopiedJourney(app.saveRoot);
    } else {
        selftesttest::clearSaveRoot(app.saveRoot);
    }
    return app;
}

TEST(PickupPerformanceCheck, TimingStockAndItsCounts)
{
    World world;
    appendTimingBoards(world);
    // Ids start at 1, so the board at index 511 has id 512.
    ASSERT_EQ(world.parts.size(), 512u);
    EXPECT_EQ(world.parts.front().id, 1);
    const Part& board = world.parts[511];
    EXPECT_EQ(board.id, 512);
    EXPECT_EQ(board.kind, 0);
    EXPECT_NEAR(board.position.x, 206.0, 1e-4);
    EXPECT_NEAR(board.position.y, 0.4, 1e-6);
    EXPECT_NEAR(board.position.z, 206.0, 1e-4);
    EXPECT_EQ(board.flags, 0u);
    for (int32_t i = 0; i < 32; ++i) {
        appendTimingLamp(world, i);
        if (i == 7) {
            // Eight lamps are in after i = 7, and 512 + 8 = 520. All 32 make 544 parts, with 545
            // as the next free id.
            EXPECT_EQ(world.parts.size(), 520u);
        }
    }
    ASSERT_EQ(world.parts.size(), 544u);
    EXPECT_EQ(world.parts[512].id, 513);
    const Part& lamp = world.parts.back();
    EXPECT_EQ(lamp.id, 544);
    EXPECT_EQ(lamp.kind, 11);
    EXPECT_NEAR(lamp.position.x, 201.55, 1e-4);
    // The height is a float widened to double. That is not equal to the double 2.2, so the
    // expected value takes the same route.
    EXPECT_EQ(lamp.position.y, static_cast<double>(2.2f));
    EXPECT_NEAR(lamp.position.z, 206.4, 1e-4);
    EXPECT_EQ(lamp.pitch, 3.1415927f);
    // Tests the lowest bit alone; other flags may be set.
    EXPECT_EQ(lamp.flags & 1u, 1u);
    EXPECT_EQ(world.nextPartId, 545);
}

TEST(PickupPerformanceCheck, ShortLabels)
{
    // The values -1 and 117 must give "Unknown" and not read outside the names.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Empty"}, {1, "Board"}, {28, "Dome light"}, {-1, "Unknown"}, {117, "Unknown"}};
    for (const auto& [kind, label] : cases) {
        EXPECT_EQ(itemShortName(kind), label) << kind;
    }
}

// A journey whose loose items hold no dome light stops after loading.
TEST(PickupPerformanceCheck, CopiedJourneysDomeIsTakenWithE)
{
    App& app = appOnSaves(true);
    const std::filesystem::path directory = app.saveRoot.parent_path();
    EXPECT_TRUE(runPickupPerformanceCheck(app, directory, true));
    // Comparing the whole file fixes the order of the steps as well as their results.
    EXPECT_EQ(readFile(directory / "pickup-report.txt"),
              "Copied save loaded; invoking E pickup\n"
              "Pickup completed; drawing visible hotbar\n"
              "PASS hotbar draws after pickup\n"
              "PASS inventory draws after pickup\n"
              "PASS all item labels and invalid bounds\n"
              "PASS dome in inventory grid draws\n"
              "PASS copied-save pickup regression complete\n");
    EXPECT_EQ(app.screen, App::Screen::Inventory);
}

TEST(PickupPerformanceCheck, AReportThatCannotBeWrittenFailsAPassingDiagnosis)
{
    App& app = appOnSaves(true);
    const std::filesystem::path directory = app.saveRoot.parent_path();
    std::filesystem::remove(directory / "pickup-report.txt");  // an earlier test's report
    // A directory with the report's name keeps the file from being opened. The same journey passes
    // in the test before, so the false result must come from the report.
    std::filesystem::create_directories(directory / "pickup-report.txt");
    EXPECT_FALSE(runPickupPerformanceCheck(app, directory, true));
    EXPECT_TRUE(app.worldOpen);
    // Later tests write their report at this path, and the directory would block them. This remove
    // deletes a directory only while it is empty.
    std::filesystem::remove(directory / "pickup-report.txt");
}

TEST(PickupPerformanceCheck, JourneyWithoutALooseDomeStopsTheDiagnosis)
{
    App& app = appOnSaves(false);
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    const SaveStore store{app.saveRoot};
    std::string failure;
    const std::string id = store.createWorld("No dome", failure);
    // An empty id means that the world could not be created, with the reason in failure.
    ASSERT_FALSE(id.empty()) << failure;
    ASSERT_TRUE(store.save(id, world, false, failure)) << failure;
    const std::filesystem::path directory = app.saveRoot.parent_path();
    EXPECT_FALSE(runPickupPerformanceCheck(app, directory, true));
    EXPECT_EQ(readFile(directory / "pickup-report.txt"), "FAIL no loose dome in copied save\n");
    // The journey did load; the run stopped afterwards, at the search for a loose dome light.
    EXPECT_TRUE(app.worldOpen);
}

TEST(PickupPerformanceCheck, EmptySaveRootWritesOnlyTheMissingSave)
{
    // The flag also picks the report's file name: pickup-report.txt when true,
    // performance-report.txt when false. Both must stop with the same single line when there is no
    // save.
    for (bool diagnose : {true, false}) {
        App& app = appOnSaves(false);
        const std::filesystem::path directory = app.saveRoot.parent_path();
        EXPECT_FALSE(runPickupPerformanceCheck(app, directory, diagnose));
        EXPECT_EQ(readFile(directory / (diagnose ? "pickup-report.txt" : "performance-report.txt")),
                  "FAIL no copied save\n");
    }
}

}  // namespace
}  // namespace korvale
