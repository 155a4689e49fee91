/*
 * Tests the directory through which a running server publishes its state and takes requests,
 * against a real server started on a temporary world. They cover the dashboard's sample history,
 * the modes and clean-up of snapshot copies, and a ControlDirectory that was never opened. Opening
 * comes first in use: it sets the path, provides the session token that requests and the dashboard
 * carry, and sweeps leftovers of interrupted copies.
 */
#include "server/control_directory.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "net/server/game_server.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::test::readFile;
using korvale::test::TempDir;

// Cut down to a whole second so that it can be compared for equality with a sample's time.
double wholeMonotonicSecond()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::floor(std::chrono::duration<double>(now).count());
}

// Starts the server in the constructor, where a fatal gtest assertion cannot be used; each test
// therefore asserts started before going on.
struct StartedServer {
    explicit StartedServer(const fs::path& world)
    {
        net::ServerConfig config;
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        config.port = 0;
        config.bindAddress = "127.0.0.1";
        config.worldDirectory = world;
        server = net::GameServer::create(config);
        std::string error;
        started = server.start(error);
    }
    net::GameServer server;
    bool started = false;
};

TEST(ControlDirectory, DashboardHistoryKeepsOneSamplePerSecondForOneHour)
{
    TempDir dir;
    StartedServer s(dir.path / "world");
    ASSERT_TRUE(s.started);
    ControlDirectory control;
    control.open(dir.path / "control");

    const double second = wholeMonotonicSecond();
    net::DashboardSample old;
    old.time = second - 3700.0;  // more than an hour before any sample taken now
    net::DashboardSample recent;
    recent.time = second - 10.0;
    control.history = {old, recent};
    writeServerDashboard(control, s.server);
    writeServerDashboard(control, s.server);
    // Read again to learn whether a second boundary passed during the writes. If it did not, the
    // history must be the recent sample plus one new one; if it did, a further sample may be right
    // and the exact count is not tested.
    const double after = wholeMonotonicSecond();
    ASSERT_FALSE(control.history.empty());
    EXPECT_EQ(control.history.front().time, recent.time);
    if (after == second) {
        // Both writes fell in one second: one sample for it.
        ASSERT_EQ(control.history.size(), 2u);
        EXPECT_EQ(control.history.back().time, second);
    }
    const std::string text = readFile(control.path / "dashboard.txt");
    // Searching backwards from position 0 can match only at the start, so this tests the first
    // line: token, 0, then the number of samples kept.
    EXPECT_EQ(text.rfind("KORVALE_ADMIN 1 " + control.sessionToken + " 0 " +
                             std::to_string(control.history.size()) + "\n",
                         0),
              0u)
        << text;
}

unsigned modeOf(const fs::path& path)
{
    // lstat reports on a link itself, not its target. The mask keeps the setuid, setgid and sticky
    // bits, so an unexpected one would show.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<unsigned>(info.st_mode & 07777);
}

void dropFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anyone reads it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ControlDirectory, SnapshotCopiesAreOwnerOnlyAndTheirStalePendingFilesGoAtStart)
{
    TempDir dir;
    StartedServer s(dir.path / "world");
    ASSERT_TRUE(s.started);
    const fs::path controlPath = dir.path / "control";
    {
        // With no umask, default creation would leave the modes wide open, so 0700 and 0600 must
        // come from explicit settings. The umask belongs to the whole process and is put back
        // below.
        const mode_t before = ::umask(0);  // the folders must not take the umask's mode
        ControlDirectory control;
        control.open(controlPath);
        // The request needs the token, so it can be written only after open.
        dropFile(control.path / "snapshot.request", control.sessionToken + " snap-1\n");
        control.processSnapshotRequest(s.server, dir.path / "world");
        ::umask(before);
    }
    const fs::path copy = controlPath / "snapshots" / "snap-1";
    ASSERT_EQ(readFile(copy / "checkpoint.kvs"), readFile(dir.path / "world" / "checkpoint.kvs"));
    EXPECT_EQ(modeOf(controlPath / "snapshots"), 0700u);
    EXPECT_EQ(modeOf(copy), 0700u);
    EXPECT_EQ(modeOf(copy / "checkpoint.kvs"), 0600u);

    // What a kill during a copy leaves, and names that only look like it.
    const fs::path stale = copy / "checkpoint.kvs.pending-123-4";
    // Only the checkpoint's name followed by two numbers marks a leftover. This one has another
    // base name and the next lacks the numbers, so both must stay.
    const fs::path other = copy / "notes.txt.pending-123-4";
    const fs::path odd = copy / "checkpoint.kvs.pending-x";
    for (const fs::path& file : {stale, other, odd}) {
        dropFile(file, "partial copy with tokens");
    }
    // A second folder, made without a request, shows that the sweep covers more than one snapshot.
    fs::create_directories(controlPath / "snapshots" / "snap-2");
    const fs::path second = controlPath / "snapshots" / "snap-2" / "checkpoint.kvs.pending-5-6";
    dropFile(second, "partial");
    ControlDirectory reopened;
    reopened.open(controlPath);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_TRUE(fs::exists(copy / "checkpoint.kvs"));
}

TEST(ControlDirectory, WithoutAPathNothingIsWrittenOrRead)
{
    TempDir dir;
    StartedServer s(dir.path / "world");
    ASSERT_TRUE(s.started);
    ControlDirectory control;
    std::string error = "unchanged";
    // Having nowhere to write counts as success.
    EXPECT_TRUE(writeServerStatus(control, s.server, "running", "", error, true));
    writeServerDashboard(control, s.server);
    writeControlAcknowledgement(control, "stop.done", "id", "");
    EXPECT_EQ(readControlRequest(control, "stop.request"), "");
    control.processAdminRequest(s.server);
    control.processSnapshotRequest(s.server, dir.path / "world");
    EXPECT_TRUE(control.history.empty());
    // An empty path joined with a file name would point into the working directory, so a stray
    // status file would appear there.
    EXPECT_FALSE(fs::exists(fs::current_path() / "status.txt"));
}

}  // namespace
}  // namespace korvale
