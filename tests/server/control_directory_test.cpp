#include "server/control_directory.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "net/server/game_server.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::test::readFile;
using korvale::test::TempDir;

double wholeMonotonicSecond()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::floor(std::chrono::duration<double>(now).count());
}

struct StartedServer {
    explicit StartedServer(const fs::path& world)
    {
        net::ServerConfig config;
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
    const double after = wholeMonotonicSecond();
    ASSERT_FALSE(control.history.empty());
    EXPECT_EQ(control.history.front().time, recent.time);
    if (after == second) {
        // Both writes fell in one second: one sample for it.
        ASSERT_EQ(control.history.size(), 2u);
        EXPECT_EQ(control.history.back().time, second);
    }
    const std::string text = readFile(control.path / "dashboard.txt");
    EXPECT_EQ(text.rfind("KORVALE_ADMIN 1 " + control.sessionToken + " 0 " +
                             std::to_string(control.history.size()) + "\n",
                         0),
              0u)
        << text;
}

TEST(ControlDirectory, WithoutAPathNothingIsWrittenOrRead)
{
    TempDir dir;
    StartedServer s(dir.path / "world");
    ASSERT_TRUE(s.started);
    ControlDirectory control;
    std::string error = "unchanged";
    EXPECT_TRUE(writeServerStatus(control, s.server, "running", "", error, true));
    writeServerDashboard(control, s.server);
    writeControlAcknowledgement(control, "stop.done", "id", "");
    EXPECT_EQ(readControlRequest(control, "stop.request"), "");
    control.processAdminRequest(s.server);
    control.processSnapshotRequest(s.server, dir.path / "world");
    EXPECT_TRUE(control.history.empty());
    EXPECT_FALSE(fs::exists(fs::current_path() / "status.txt"));
}

}  // namespace
}  // namespace korvale
