/*
 * Checks how a command line picks a row of self-tests, runs that row's fixtures and turns the
 * outcome into an exit code and a report file. StubFixtures fills the table with functions that
 * log their calls, so no real check runs. SelfTestDispatch::run() parses the arguments and
 * dispatches them against that table; the tests then compare calls, report text, exit code and the
 * App's running flag. The code is 0 for a pass or for no check at all and 1 for a failure, while
 * runClient answers 2 when the build lacks the fixtures.
 */
#include "app/core/self_test_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/client_entry.h"
#include "app/core/startup_settings.h"
#include "tests/app/interaction/interaction_app.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// Every fixture of every row as a stub that logs its call and writes its name.
struct StubFixtures {
    std::vector<std::string> calls;
    // Entry i belongs to calls[i], since a stub pushes to both. The copied report pointers are
    // only compared with null.
    std::vector<FixtureCall> arguments;
    std::vector<std::string> failing;  // fixtures that return false

    SelfTestTable table()
    {
        SelfTestTable fixtures;
        for (const SelfTestRow& row : selfTestRows()) {
            for (const std::string& name : row.fixtures) {
                // The stub captures this, so the StubFixtures object must outlive every table it
                // made and stay where it is. The name is captured by value because each stub needs
                // its own.
                fixtures[name] = [this, name](const FixtureCall& call) {
                    calls.push_back(name);
                    arguments.push_back(call);
                    if (call.report != nullptr) {
                        *call.report << name << '\n';
                    }
                    // The list is searched when the stub runs, not when the table is built, so a
                    // test may fill failing at any time before the call.
                    return std::find(failing.begin(), failing.end(), name) == failing.end();
                };
            }
        }
        return fixtures;
    }
};

class SelfTestDispatch : public ::testing::Test {
protected:
    test::InteractionApp fixture{World{}};
    test::TempDir scratch;
    StubFixtures stubs;

    int run(const std::vector<std::string>& arguments)
    {
        // Set before every run, so that finding it false afterwards proves this run stopped the
        // App, even when a test runs several times.
        fixture.app->running = true;
        return runRequestedSelfTest(*fixture.app, parseCommandLine(arguments, scratch.path / "default"),
                                    stubs.table());
    }
};

TEST_F(SelfTestDispatch, TheTableHoldsEveryOptionOnce)
{
    const std::vector<SelfTestRow>& rows = selfTestRows();
    ASSERT_EQ(rows.size(), 45u);  // the vehicle-feedback check, 42 dispatch rows, ground, diagnose
    EXPECT_EQ(rows.front().option, "--vehicle-feedback-check");
    EXPECT_EQ(rows[9].option, "--vehicle-check");
    EXPECT_EQ(rows[9].fixtures.size(), 7u);
    // The last two rows are ground and diagnose, so index 45 - 3 = 42 is the last of the 42
    // dispatch rows that start at index 1.
    EXPECT_EQ(rows[rows.size() - 3].option, "--menus-check");
    EXPECT_EQ(rows.back().form, 'G');
    // Compares each pair once. Selection takes the first matching row in table order, so a second
    // row with the same option could not be reached.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            EXPECT_NE(rows[i].option, rows[j].option);
        }
    }
}

TEST_F(SelfTestDispatch, TheFirstRowInTableOrderRunsIntoTheLastGivenDirectory)
{
    const fs::path d = scratch.path / "d";
    // Two levels that do not exist yet: the dispatch has to create the parents of the report
    // directory too.
    const fs::path e = scratch.path / "e" / "deeper";
    // Row and directory are chosen separately: the jeep row runs because it stands earlier in the
    // table, but its report goes to the directory given with the last option. The first directory
    // is not even created.
    EXPECT_EQ(run({"--jeep-check", d.string(), "--menus-check", e.string()}), 0);
    EXPECT_EQ(stubs.calls, std::vector<std::string>{"runJeepCheck"});
    EXPECT_EQ(test::readFile(e / "jeep-report.txt"), "runJeepCheck\n");
    EXPECT_FALSE(fs::exists(d));
    EXPECT_FALSE(fixture.app->running);
}

TEST_F(SelfTestDispatch, EveryFixtureOfARowRunsAndAllMustPass)
{
    // The failing fixture is the first of the seven, so the six calls after it show that a failure
    // does not end the row.
    stubs.failing = {"runBusVisualHitchCheck"};
    const fs::path d = scratch.path / "v";
    EXPECT_EQ(run({"--vehicle-check", d.string()}), 1);
    const std::vector<std::string> expected{"runBusVisualHitchCheck", "runRoofModuleCheck",
                                            "runFactoryDomeLightCheck", "runBusAttachmentCheck",
                                            "runPlacementInventoryCheck", "runVehicleEquipmentCheck",
                                            "runGardenDestinationCheck"};
    EXPECT_EQ(stubs.calls, expected);
    std::string report;
    for (const std::string& name : expected) {
        report += name + "\n";
    }
    // All fixtures of a row write to one report, in the row's order, and the failed one keeps its
    // line.
    EXPECT_EQ(test::readFile(d / "vehicle-report.txt"), report);
    EXPECT_FALSE(fixture.app->running);
}

TEST_F(SelfTestDispatch, GroundDiagnoseAndPerfRunTheirOwnReports)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* fixtureName;
        bool diagnose;
    };
    const std::string d = (scratch.path / "g").string();
    // Diagnose does not replace perf here; it sets the diagnose flag on the fixture that perf
    // selects. Ground takes precedence over perf and carries the flag as well.
    const Case cases[] = {
        {"perf", {"--perf", d}, "runPickupPerformanceCheck", false},
        {"perf then diagnose", {"--perf", d, "--diagnose", d}, "runPickupPerformanceCheck", true},
        {"ground wins", {"--perf", d, "--diagnose", d, "--ground-check", d}, "runGroundCheck", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stubs.calls.clear();
        stubs.arguments.clear();
        EXPECT_EQ(run(c.arguments), 0);
        // Has to stop the test on failure, since the lines below read arguments[0]; exactly one
        // call means exactly one entry.
        ASSERT_EQ(stubs.calls, std::vector<std::string>{c.fixtureName});
        // A null report tells the fixture that the dispatch opened no report file for it, only
        // named the directory.
        EXPECT_EQ(stubs.arguments[0].report, nullptr);
        EXPECT_EQ(stubs.arguments[0].diagnose, c.diagnose);
        EXPECT_EQ(stubs.arguments[0].reportDirectory, fs::path(d));
    }
}

TEST_F(SelfTestDispatch, FixtureWorldIsPassedAsGiven)
{
    const std::string d = (scratch.path / "f").string();
    EXPECT_EQ(run({"--fuel-filler-check", d}), 0);
    ASSERT_EQ(stubs.arguments.size(), 1u);
    EXPECT_TRUE(stubs.arguments[0].fixtureWorld.empty());
    // The relative path is resolved against the current directory.
    EXPECT_EQ(run({"--fixture-world", "w", "--test-bay-check", d}), 0);
    // The calls of both runs add up, so the second run is entry 1.
    ASSERT_EQ(stubs.arguments.size(), 2u);
    EXPECT_EQ(stubs.arguments[1].fixtureWorld, fs::current_path() / "w");
}

TEST_F(SelfTestDispatch, ASecondRunReplacesTheReport)
{
    const fs::path d = scratch.path / "r";
    fs::create_directories(d);
    // The old text is longer than the new one, so overwriting without truncating would leave its
    // tail in the file.
    test::plant(d / "road-report.txt", "an older, longer report\n");
    EXPECT_EQ(run({"--road-check", d.string()}), 0);
    EXPECT_EQ(test::readFile(d / "road-report.txt"), "runRoadCheck\n");
}

// A run stopped for taking too long must still show how far it came.
TEST_F(SelfTestDispatch, TheReportReachesTheDiskAsItIsWritten)
{
    const fs::path d = scratch.path / "d";
    std::string onDiskMeanwhile;
    SelfTestTable fixtures = stubs.table();
    fixtures["runLanternCheck"] = [&](const FixtureCall& call) {
        *call.report << "PASS: half way\n";
        // Reads the file while the fixture is still running. The fixture does not flush, so the
        // text is there only if the report stream writes through by itself.
        onDiskMeanwhile = test::readFile(d / "detail-report.txt");
        return true;
    };
    fixture.app->running = true;
    EXPECT_EQ(runRequestedSelfTest(*fixture.app, parseCommandLine({"--detail-check", d.string()}, scratch.path),
                                   fixtures),
              0);
    // The stub that ran first in the row is already in the file, followed by the line of the
    // fixture still at work.
    EXPECT_EQ(onDiskMeanwhile, "runTargetingCheck\nPASS: half way\n");
}

TEST_F(SelfTestDispatch, NoCheckLeavesTheAppRunning)
{
    // An option that is no check also returns 0, so the running flag is what tells "nothing to do"
    // from "check passed".
    EXPECT_EQ(run({"--save-root", scratch.file("s")}), 0);
    EXPECT_TRUE(stubs.calls.empty());
    EXPECT_TRUE(fixture.app->running);
}

TEST_F(SelfTestDispatch, AReportThatCannotBeMadeFailsWithoutRunningTheFixture)
{
    const fs::path plainFile = scratch.path / "plain";
    test::plant(plainFile, "x");
    const fs::path takenReport = scratch.path / "taken";
    // A directory with the report's own name lets the folder be created but not the file be
    // opened.
    fs::create_directories(takenReport / "road-report.txt");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"directory is a file", {"--road-check", plainFile.string()}},
        {"directory under a file", {"--road-check", (plainFile / "sub").string()}},
        {"report path is a folder", {"--road-check", takenReport.string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stubs.calls.clear();
        EXPECT_EQ(run(c.arguments), 1);
        EXPECT_TRUE(stubs.calls.empty());
        EXPECT_FALSE(fixture.app->running);
    }
}

TEST_F(SelfTestDispatch, AReportTheDiskCannotTakeFailsAPassingFixture)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const fs::path d = scratch.path / "full";
    fs::create_directories(d);
    // Writing to /dev/full fails with "no space left", while opening it works. So the fixture runs
    // and passes, and the exit code of 1 can come only from the failed write.
    fs::create_symlink("/dev/full", d / "road-report.txt");
    EXPECT_EQ(run({"--road-check", d.string()}), 1);
    EXPECT_EQ(stubs.calls, std::vector<std::string>{"runRoadCheck"});
}

TEST_F(SelfTestDispatch, ARowWithAMissingFixtureFails)
{
    SelfTestTable partial = stubs.table();
    partial.erase("runPalletCheck");
    const SelfTestRow* row = selectedSelfTestRow(parseCommandLine({"--items-check", "/x"}, scratch.path));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(selfTestAvailable(*row, partial));
    EXPECT_TRUE(selfTestAvailable(*row, stubs.table()));
    fixture.app->running = true;
    // One absent fixture refuses the whole row before anything runs, as the empty call list below
    // shows.
    EXPECT_EQ(runRequestedSelfTest(*fixture.app, parseCommandLine({"--items-check", scratch.file("i")}, scratch.path),
                                   partial),
              1);
    EXPECT_TRUE(stubs.calls.empty());
}

TEST_F(SelfTestDispatch, TheClientRefusesAnOptionWhoseFixturesItLacks)
{
    SelfTestTable partial = stubs.table();
    partial.erase("runPalletCheck");
    const std::string report = scratch.file("items");
    // Owns the characters that argv points to, so it must not change once the pointers are taken.
    std::vector<std::string> words{"korvale", "--items-check", report};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    ::testing::internal::CaptureStderr();
    const int code = runClient(static_cast<int>(argv.size()), argv.data(), ScreenTable{}, partial);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // A code of its own, so a caller can tell a build without self-tests from a check that failed
    // with 1.
    EXPECT_EQ(code, 2);
    EXPECT_EQ(errors, "Self-tests are not part of this build: --items-check.\n");
    EXPECT_TRUE(stubs.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(report));
}

}  // namespace
}  // namespace korvale
