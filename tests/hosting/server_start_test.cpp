/*
 * Starts server processes through the manager and follows them from the first status to the end of
 * the process. Some tests run the real server program, with a client joining it; others install a
 * sleeper, so that the control files and logs can be examined without a server writing to them. A
 * start checks its conditions in a fixed order, takes the locks, clears old control files, rotates
 * a large log and records the new pid in process.txt. Later polls turn the control files and the
 * process's fate into a state, and an ended child must also be reaped.
 */
#include "hosting/hosting_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/server_status.h"
#include "net/client/game_client.h"
#include "net/protocol/server_files.h"
#include "tests/hosting/real_server_fixture.h"
#include "tests/support/build_paths.h"

// These start real processes under one test root; a cleanup test kills by pid whatever
// a failed run left there. Waits are on the server's own files with a generous deadline.

namespace korvale::test {
namespace {

using ServerStart = RealServerFixture;

// A zombie keeps its entry under /proc until its parent has waited for it, so false means that the
// process has ended and was reaped as well.
bool processExists(pid_t pid)
{
    return fs::exists("/proc/" + std::to_string(pid));
}

// A set, because a directory is read in no fixed order; comparing sets shows both missing and
// extra files.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_F(ServerStart, TheRealServerStartsRunsTakesAPlayerAndStopsOnSigterm)
{
    installServer();
    const ManagedServer server = createLocal("sesame");
    // Opened without close-on-exec: only the child's own clean-up keeps it from the server.
    const fs::path secret = folder() / "test-secret.txt";
    plant(secret, "x");
    const int inherited = ::open(secret.c_str(), O_RDONLY);
    ASSERT_GE(inherited, 0);

    ASSERT_EQ(start(server), "");
    const pid_t pid = recordedPid(server);
    ASSERT_GT(pid, 0);
    // The pid is on record as soon as start returns, before the server has reported anything,
    // which is why the state is Starting at this point.
    EXPECT_EQ(readFile(control(server) / "process.txt"), std::to_string(pid) + " 0\n");
    EXPECT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Starting);

    const ManagedServerStatus running = waitFor(server, ManagedServerState::Running);
    ASSERT_EQ(running.state, ManagedServerState::Running) << running.message << "\n"
                                                          << readFile(server.profileDirectory / "server.log");
    EXPECT_EQ(running.message, "Dedicated server running");
    ASSERT_NE(running.port, 0);
    EXPECT_EQ(running.port, HostingManager::parseStatusFile(control(server) / "status.txt").port);

    // Each entry is a link to what the descriptor refers to. The server may close one while the
    // loop runs; the error code then keeps read_symlink from throwing, and the empty path it
    // returns does not match.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        EXPECT_NE(target, secret) << "the server inherited descriptor " << entry.path().filename();
    }
    ::close(inherited);

    EXPECT_EQ(start(server), "This server is already running or starting.");

    net::GameClient client;
    std::string message;
    ASSERT_TRUE(client.connect("127.0.0.1", running.port, "Tester", "sesame", "", message)) << message;
    // Connecting only begins the exchange; it moves on when update is called, so the loop keeps
    // calling it until the client is connected or the deadline passes.
    const auto until = Clock::now() + deadline;
    while (!client.isConnected() && Clock::now() < until) {
        client.update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(client.isConnected()) << client.popMessage();
    // The player count reaches the manager through the server's status file, which may lag behind
    // the client, so it is waited for and not read once.
    const ManagedServerStatus joined =
        waitForState(server.id, [](const ManagedServerStatus& s) { return s.players == 1; });
    EXPECT_EQ(joined.players, 1);
    client.disconnect();

    // The server gets the chance to save here: the state must end as Stopped, and a checkpoint
    // must be on disk.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const ManagedServerStatus stopped = waitFor(server, ManagedServerState::Stopped);
    EXPECT_EQ(stopped.state, ManagedServerState::Stopped) << stopped.message;
    EXPECT_EQ(stopped.message, "Stopped");
    EXPECT_FALSE(processExists(pid)) << "the ended server was not reaped";
    EXPECT_TRUE(fs::exists(server.worldDirectory / "checkpoint.kvs"));
}

TEST_F(ServerStart, AKilledServerIsAnErrorAndIsReaped)
{
    installServer();
    const ManagedServer server = createLocal();
    ASSERT_EQ(start(server), "");
    const pid_t pid = recordedPid(server);
    ASSERT_EQ(waitFor(server, ManagedServerState::Running).state, ManagedServerState::Running);
    // SIGKILL cannot be caught, so the server writes no final state. The manager has to tell from
    // the missing process that this was not a proper stop.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const ManagedServerStatus status = waitFor(server, ManagedServerState::Error);
    EXPECT_EQ(status.state, ManagedServerState::Error);
    EXPECT_EQ(status.message, "Server process exited. See its log for details.");
    EXPECT_FALSE(processExists(pid)) << "a zombie was left";

    // A crashed server may be started again.
    EXPECT_EQ(start(server), "");
    EXPECT_EQ(waitFor(server, ManagedServerState::Running).state, ManagedServerState::Running);
}

// Files left by an earlier run must not be taken for the new one's: an old stop.request or
// stop.done could otherwise be read as belonging to the process just started.
TEST_F(ServerStart, StaleControlFilesGoBeforeTheNewProcessStarts)
{
    installSleeper();
    const ManagedServer server = createLocal();
    fs::create_directories(control(server));
    // Supplies a pid whose process has ended, so the planted status says running while nothing
    // runs, and the poll reports Stopped.
    EndedChild earlier;
    const std::string session(64, 'e');
    plant(control(server) / "process.txt", std::to_string(earlier.pid) + " 0\n");
    plant(control(server) / "status.txt", "session=" + session + "\nstate=running\n");
    plant(control(server) / "stop.request", session + " r1\n");
    plant(control(server) / "stop.done", session + " r1 ok\n\"\"\n");
    plant(control(server) / "snapshot.request", session + " r2\n");
    plant(control(server) / "snapshot.done", session + " r2 ok\n\"\"\n");
    plant(control(server) / "dashboard.txt", "kept");
    ASSERT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Stopped);

    ASSERT_EQ(start(server), "");
    // Holds only as long as the installed program writes no control file itself, hence the
    // sleeper. process.txt is a new one with another pid, and dashboard.txt is the planted file
    // that a start leaves alone.
    EXPECT_EQ(namesIn(control(server)), (std::set<std::string>{"process.txt", "dashboard.txt"}));
    EXPECT_NE(recordedPid(server), earlier.pid);
    const ManagedServerStatus status = manager.pollServerStatus(server.id);
    EXPECT_EQ(status.state, ManagedServerState::Starting);
    EXPECT_EQ(status.message, "Starting dedicated server...");
    const std::string process = readFile(control(server) / "process.txt");
    // The refusal must come before any clearing or writing; otherwise the record of the live
    // process would be lost.
    EXPECT_EQ(start(server), "This server is already running or starting.");
    EXPECT_EQ(namesIn(control(server)), (std::set<std::string>{"process.txt", "dashboard.txt"}));
    EXPECT_EQ(readFile(control(server) / "process.txt"), process);
}

TEST_F(ServerStart, RefusesWithTheSentenceOfTheFirstFailingCheck)
{
    const ManagedServer server = createLocal();
    // The program is missing at this point too, so this sentence shows that the identifier is
    // checked first.
    EXPECT_EQ(start(ManagedServer{}), "Invalid managed server identifier.");
    const std::string missing = "The dedicated server executable is missing beside the game.";
    EXPECT_EQ(start(server), missing);
    // A link is refused even though it leads to the real program, and so is a folder of that name;
    // both count as missing.
    fs::create_symlink(korvale::test::serverProgram(), app / "korvale_server");
    EXPECT_EQ(start(server), missing);
    fs::remove(app / "korvale_server");
    fs::create_directory(app / "korvale_server");
    EXPECT_EQ(start(server), missing);
    fs::remove(app / "korvale_server");
    installSleeper();

    {
        net::ServerLock operation;
        ASSERT_TRUE(operation.acquire(manager.serversRoot / ".operations" / server.id));
        EXPECT_EQ(start(server), "Another hosting operation is in progress for this server.");
    }

    fs::create_directories(control(server));
    // Shows the order of the steps: control files are cleared only after the world lock is taken,
    // so a start refused for the world leaves this one in place.
    plant(control(server) / "stop.done", "old");
    {
        net::ServerLock world;
        ASSERT_TRUE(world.acquire(server.worldDirectory));
        EXPECT_EQ(start(server), "The world is already in use or its directory is inaccessible.");
        EXPECT_TRUE(fs::exists(control(server) / "stop.done")) << "a refused start deleted a control file";
    }

    fs::remove(control(server) / "stop.done");
    // The link's target does not exist. The check has to look at the link itself, since one that
    // follows it would find nothing there.
    fs::create_symlink(folder() / "target", control(server) / "stop.done");
    EXPECT_EQ(start(server), "Not a regular file: " + (control(server) / "stop.done").string());
    fs::remove(control(server) / "stop.done");

    // A dangling link in place of the log must not make the server write at its target.
    const fs::path log = server.profileDirectory / "server.log";
    fs::create_symlink(folder() / "elsewhere.log", log);
    EXPECT_EQ(start(server), "Linked or special paths are not supported: " + log.string());
    EXPECT_FALSE(fs::exists(folder() / "elsewhere.log"));
    // No process is recorded by a refused start, so later polls have no pid to follow.
    EXPECT_FALSE(fs::exists(control(server) / "process.txt"));
}

TEST_F(ServerStart, RotatesOnlyALogLargerThanTwoMebibytes)
{
    installSleeper();
    // Two mebibytes are 2 * 1024 * 1024 = 2097152 bytes. A log of exactly that size stays where it
    // is, and one byte more moves it to server.previous.log.
    for (const std::uintmax_t size : {std::uintmax_t{2097152}, std::uintmax_t{2097153}}) {
        SCOPED_TRACE(size);
        const ManagedServer server = createLocal();
        const fs::path log = server.profileDirectory / "server.log";
        const fs::path previous = server.profileDirectory / "server.previous.log";
        plant(log, std::string(size, 'l'));
        plant(previous, "older");
        ASSERT_EQ(start(server), "");
        if (size == 2097152) {
            EXPECT_EQ(fs::file_size(log), size);
            EXPECT_EQ(readFile(previous), "older");
        } else {
            // The size shows that the old log took the place of the file planted there, so one
            // earlier log is kept and not a growing row of them.
            EXPECT_EQ(fs::file_size(previous), size);
            // The started child opens the fresh log itself: wait for it, not for the clock.
            const auto until = Clock::now() + deadline;
            while (!fs::exists(log) && Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_TRUE(fs::exists(log));
            EXPECT_LT(fs::file_size(log), size);
        }
    }
}

TEST_F(ServerStart, AnExecutableThatCannotRunEndsInTheErrorState)
{
    // A regular file is enough to pass the check for a missing program. Without an execute
    // permission it still cannot be run, so start succeeds and the failure shows only as a process
    // that ended.
    plant(app / "korvale_server", "not a program");
    fs::permissions(app / "korvale_server", fs::perms(0600));
    const ManagedServer server = createLocal();
    ASSERT_EQ(start(server), "");
    const pid_t pid = recordedPid(server);
    const ManagedServerStatus status = waitFor(server, ManagedServerState::Error);
    EXPECT_EQ(status.state, ManagedServerState::Error);
    EXPECT_EQ(status.message, "Server process exited. See its log for details.");
    EXPECT_FALSE(processExists(pid));
    // The log exists although the program never ran, and it is empty, so the state's message is
    // the only account of the failure.
    EXPECT_EQ(readFile(server.profileDirectory / "server.log"), "");
}

}  // namespace
}  // namespace korvale::test
