/*
 * Tests the reader of recorded performance CSV text and then the whole performance check with its
 * server kept from starting. The reader takes a header and rows, counts them, notes whether the
 * columns agree and flags text that gives away an address or a path. The full run must carry on
 * past the blocked server to its summary and leave the App offline with its window size unchanged.
 */
#include "selftest/world/performance_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using selftesttest::playingApp;

// Feeds the text through a string stream, so the cases need no files.
RecordingReadback readText(const std::string& text)
{
    std::istringstream in(text);
    return readRecording(in);
}

TEST(RecordingReadback, CountsRowsAndColumns)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t rows;
        bool consistent;
    };
    // The header sets the expected width: "a,b,c" has two commas. A row of another width still
    // counts, so "4,5" leaves rows at 2 and only clears consistent. Empty input has no header to
    // agree with, so it is inconsistent with 0 rows.
    const Case cases[] = {
        {"two rows", "a,b,c\n1,2,3\n4,5,6\n", 2, true},
        {"one row", "a,b,c\n1,2,3\n", 1, true},
        {"three rows", "a,b,c\n1,2,3\n4,5,6\n7,8,9\n", 3, true},
        {"empty lines skipped", "a,b,c\n\n1,2,3\n\n4,5,6\n", 2, true},
        {"a short row", "a,b,c\n1,2,3\n4,5\n", 2, false},
        {"a long row", "a,b,c\n1,2,3,4\n4,5,6\n", 2, false},
        {"no header", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingReadback readback = readText(c.text);
        EXPECT_EQ(readback.rows, c.rows);
        EXPECT_EQ(readback.consistent, c.consistent);
        EXPECT_FALSE(readback.leaking);
    }
    EXPECT_EQ(readText("a,b,c\n1,2,3\n").headerCommas, 2);
}

TEST(RecordingReadback, AddressesAndPathsLeakFromRowsOrHeader)
{
    const std::string reportDirectory = fs::temp_directory_path().string() + "/korvale-report";
    struct Case {
        const char* name;
        std::string value;
        bool leaking;
    };
    // The version 0.7.43 is the near miss: it has dots and digits like an address but three groups
    // instead of four, and must not be flagged.
    const Case cases[] = {
        {"the report directory", reportDirectory, true},
        {"a home path", "/home/x", true},
        {"a private address", "10.0.0.2", true},
        {"the loopback address", "127.0.0.1", true},
        {"a host and port", "host:27840", true},
        {"a drive", "C:", true},
        {"the client version", "0.7.43", false},
        {"a fixed number", "16.667", false},
        {"a column name", "snapshot_age_ms", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is tried as part of a bare line, in a data row and, below, as a column name.
        // In that last text the row holds only harmless values, so a leak must come from the
        // header.
        EXPECT_EQ(recordingLineLeaks("1.000," + c.value + ",0"), c.leaking);
        EXPECT_EQ(readText("seconds,game,online\n1.000," + c.value + ",0\n").leaking, c.leaking);
        EXPECT_EQ(readText("seconds," + c.value + ",online\n1.000,0.7.43,0\n").leaking, c.leaking);
    }
    // A leak in a later row counts as well as in the first.
    EXPECT_TRUE(readText("a,b\n1,2\n3,192.168.1.4\n").leaking);
}

// A file where the server's world folder goes: the server cannot start, so it cannot be
// joined and sends no measurements, and the run still reaches its summary.
TEST(PerformanceCheck, BlockedAuthorityFolderFailsTheServerChecks)
{
    App& app = playingApp(640, 400);
    const fs::path directory = app.saveRoot.parent_path() / "performance-blocked";
    // An output file stream does not create missing folders, so the directory has to exist before
    // the blocking file is written.
    fs::create_directories(directory);
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the run starts.
    std::ofstream(directory / "authority") << "not a folder\n";
    std::ostringstream report;
    EXPECT_FALSE(runPerformanceCheck(app, directory, report));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Performance diagnostic starts an isolated authority\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Performance diagnostic connects without public addresses\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL: F3 receives real authority timing and activity measurements\n"), std::string::npos);
    EXPECT_NE(text.find("PASS: CSV has bounded cadence and complete consistent columns\n"), std::string::npos);
    // The three failures are the ones named above. The other 17 of the 20 checks hold without a
    // server, among them those on the CSV.
    EXPECT_NE(text.find("Performance checks=20 failures=3\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(directory / "performance-views" / "0735-f3-4-1280.png"));
    EXPECT_FALSE(app.online);
    EXPECT_FALSE(app.performanceOverlayVisible);
    // The size given to playingApp, which must be in force again after the run.
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
}

}  // namespace
}  // namespace korvale
