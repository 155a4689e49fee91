/*
 * Checks that appendDiagnosticLine writes one stamped, cleaned line per call, moves a full log
 * aside and refuses unsuitable paths. Each test works in its own temporary directory and reads the
 * files back. The stamp depends on the clock, so tests bracket it between two time readings or
 * compare only the text after it.
 */
#include "net/protocol/diagnostics_log.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::TempDir;
using korvale::test::readFile;



// The text after the "utc_seconds=<n> " stamp of a single-line file, checking the stamp.
std::string lineBody(const std::string& file, std::time_t before, std::time_t after)
{
    EXPECT_EQ(file.rfind("utc_seconds=", 0), 0u);
    const std::size_t blank = file.find(' ');
    // 12 is the length of "utc_seconds=", so the slice holds only the digits.
    const long long seconds = std::stoll(file.substr(12, blank - 12));
    EXPECT_GE(seconds, static_cast<long long>(before));
    EXPECT_LE(seconds, static_cast<long long>(after));
    EXPECT_EQ(file.back(), '\n');
    EXPECT_EQ(file.find('\n'), file.size() - 1);
    // Drops the stamp, its blank and the final newline. For "utc_seconds=5 ab\n" the size is 17
    // and the blank is at 13, which leaves 2 characters.
    return file.substr(blank + 1, file.size() - blank - 2);
}

TEST(DiagnosticsLog, StampsCutsAndCleansOneLinePerCall)
{
    TempDir dir;
    // The "diagnostics" directory is not created here, so the first append has to make it.
    const fs::path log = dir.path / "diagnostics" / "client.log";
    struct Case {
        const char* name;
        std::string line;
        std::string written;
    };
    // Tab, newline, carriage return, DEL and each byte above ASCII become one blank apiece, so the
    // two-byte letter leaves two. The long line is cut from 2000 to 1536 bytes. An empty line
    // still gets a stamp.
    const Case cases[] = {
        {"plain", "event=snapshot_rejected sequence=4", "event=snapshot_rejected sequence=4"},
        {"control bytes", "a\tb\nc\rd\x7f" "e\xc3\xa9", "a b c d e  "},
        {"too long", std::string(1536, 'x') + std::string(464, 'y'), std::string(1536, 'x')},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // lineBody expects a file with a single line, so each case starts without one.
        fs::remove(log);
        const std::time_t before = std::time(nullptr);
        ASSERT_TRUE(appendDiagnosticLine(log, c.line));
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(lineBody(readFile(log), before, after), c.written);
    }
    ASSERT_TRUE(appendDiagnosticLine(log, "second"));
    const std::string both = readFile(log);
    // The second stamp must begin right after the first newline.
    EXPECT_EQ(both.substr(both.find('\n') + 1).rfind("utc_seconds=", 0), 0u);
}

TEST(DiagnosticsLog, RotatesWhenTheFileWouldExceedItsLimit)
{
    TempDir dir;
    const fs::path log = dir.path / "server.log";
    const fs::path previous = dir.path / "server.log.previous";
    const std::string stamp = "utc_seconds=" + std::to_string(static_cast<long long>(std::time(nullptr))) + " ";
    // Pick the line so that the whole appended text is exactly 60 bytes.
    const std::string line(60 - stamp.size() - 1, 'z');
    struct Case {
        const char* name;
        std::uintmax_t existing;
        bool rotates;
    };
    // Existing size plus 60 decides: reaching the limit exactly keeps the file, and one byte more
    // rotates it.
    const Case cases[] = {
        {"ends exactly at the limit", maxDiagnosticLogBytes - 60, false},
        {"one byte over", maxDiagnosticLogBytes - 59, true},
        {"well over", 262100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that a rotation visibly replaces it and a plain append
        // visibly does not.
        std::ofstream(previous) << "older copy";
        const std::string old(c.existing, 'o');
        std::ofstream(log, std::ios::binary) << old;
        ASSERT_TRUE(appendDiagnosticLine(log, line));
        const std::string now = readFile(log);
        if (c.rotates) {
            EXPECT_EQ(readFile(previous), old);
            EXPECT_EQ(now.size(), 60u);
            // Only the tail is compared, since the second may have changed since `stamp` was
            // built.
            EXPECT_EQ(now.substr(now.size() - line.size() - 1), line + "\n");
        } else {
            EXPECT_EQ(readFile(previous), "older copy");
            EXPECT_EQ(now.size(), maxDiagnosticLogBytes);
        }
    }
}

TEST(DiagnosticsLog, RefusesLinksSpecialFilesAndAnEmptyPath)
{
    TempDir dir;
    std::ofstream(dir.path / "target.log") << "target\n";
    fs::create_symlink(dir.path / "target.log", dir.path / "linked.log");
    fs::create_directory(dir.path / "dir.log");
    std::ofstream(dir.path / "prev.log") << "";
    fs::create_directory(dir.path / "prev.log.previous");
    std::ofstream(dir.path / "prevlink.log") << "";
    fs::create_symlink(dir.path / "target.log", dir.path / "prevlink.log.previous");
    // Covers a bad log path and a bad ".previous" path. The last two logs are empty and nowhere
    // near rotation, yet the append is refused.
    for (const char* name : {"linked.log", "dir.log", "prev.log", "prevlink.log"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(appendDiagnosticLine(dir.path / name, "line"));
    }
    // Nothing may be written through either link.
    EXPECT_EQ(readFile(dir.path / "target.log"), "target\n");
    EXPECT_EQ(readFile(dir.path / "prev.log"), "");
    EXPECT_FALSE(appendDiagnosticLine(fs::path(), "line"));
}

}  // namespace
}  // namespace korvale::net
