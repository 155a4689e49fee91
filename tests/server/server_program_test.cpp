/*
 * Runs the real server as a child process and checks what shows from outside: the exit code,
 * standard output and error, and the files in its world and control directories. Runs that end by
 * themselves mostly go through runToEnd, which keeps their output as plain strings. The longer
 * tests hold a ManagedServer, wait until it is up, then steer it with signals or with request
 * files that dropFile puts in place. A request is honoured only with the session token read from
 * the status file at start-up, and its answer is awaited as a .done file. The TempDir is declared
 * before the server that uses it, so the child has ended before the directory object is destroyed.
 */
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/server/server_process.h"
#include "tests/support/temp_dir.h"

// These tests start the real korvale_server: each waits on the program's own files
// (ready file, status, acknowledgements) with a generous deadline, never on a fixed delay.

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::test::readFile;
using korvale::test::TempDir;
using korvale::test::Clock;
using korvale::test::deadline;
using korvale::test::ManagedServer;
using korvale::test::ServerProcess;
using korvale::test::statusField;
using korvale::test::waitFor;
// Expected for the --description case below, whose 321 characters are one over the limit named
// here.
const std::string validatorDescription =
    "Server name and description must use printable text (description up to 320 characters).";

// Plain copies of a run's results, usable after its process object and directory are destroyed.
struct Finished {
    int exitCode;
    std::string out;
    std::string err;
};

// Relative paths in the arguments land in a fresh directory, because the child changes into it
// before it starts the program.
Finished runToEnd(const std::vector<std::string>& arguments)
{
    TempDir dir;
    ServerProcess process(dir.path, arguments);
    // A run still going at the deadline gives -1 and a program that could not be started gives
    // 127, so neither passes for one of the expected codes 0, 1 or 2.
    const int code = process.wait();
    return {code, process.out(), process.err()};
}

// Replaces a file in one step, as a manager does, so the server never sees half of it.
void dropFile(const fs::path& target, const std::string& text)
{
    // The staging file lies one level above the target's directory: control/stop.request is first
    // written as stop.request.staging beside control. The server therefore finds no stray name
    // among its control files, and the rename stays within one directory tree, as an atomic
    // replacement needs.
    const fs::path staging = target.parent_path().parent_path() / (target.filename().string() + ".staging");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename publishes it.
    std::ofstream(staging, std::ios::binary) << text;
    fs::rename(staging, target);
}

// True once the server has taken the file away; false when the deadline passes or the process ends
// with the file still there.
bool gone(ServerProcess& process, const fs::path& file)
{
    return waitFor(process, [&] { return !fs::exists(file); });
}

TEST(ServerProgram, HelpPrintsUsageEvenAfterOtherOptions)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 std::vector<std::string>{"--port", "0", "-h"}}) {
        const Finished run = runToEnd(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        // rfind with start position 0 can match only at the beginning, so a result of 0 means the
        // output starts with this text. The other tests use the same idiom.
        EXPECT_EQ(run.out.rfind("Korvale 0.7.43 dedicated server\nkorvale_server [options]\n", 0), 0u);
        EXPECT_NE(run.out.find("\n  --password TEXT       Optional join password\n"), std::string::npos);
        EXPECT_NE(run.out.find("prefer --config with a 0600 file"), std::string::npos);
        EXPECT_NE(run.out.find("\n  --ready-file PATH     Write bound port when ready (diagnostics)\n"),
                  std::string::npos);
        const std::string last = "Without --config, existing checkpoints retain all world options.\n";
        // Must stop the test here: the sizes are unsigned, so with a shorter output the
        // subtraction below would wrap and substr would throw.
        ASSERT_GE(run.out.size(), last.size());
        EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
    }
}

TEST(ServerProgram, RefusedOptionsExitTwoWithTheirSentence)
{
    TempDir dir;
    // Set-up for the last two cases: a control path that passes through a symbolic link, and a
    // control directory where stop.done is a directory instead of a file.
    fs::create_directories(dir.path / "real");
    fs::create_directory_symlink(dir.path / "real", dir.path / "link");
    fs::create_directories(dir.path / "oldcontrol" / "stop.done");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Several values sit just past a limit: 65536 is one above the highest TCP port and 4294967296
    // is 2^32, one more than 32 bits can hold. --bogus alone is reported as lacking a value and
    // only with one as unknown, so the value is looked for before the name is judged. The bare
    // "stol" is the exception text libstdc++ gives when std::stol finds no number, so that case
    // depends on the standard library.
    const Case cases[] = {
        {{"--port"}, "Missing value for --port"},
        {{"--bogus"}, "Missing value for --bogus"},
        {{"--bogus", "1"}, "Unknown option: --bogus"},
        {{"--config", "a.cfg", "--config", "b.cfg"}, "Specify --config only once."},
        {{"--config", (dir.path / "absent.cfg").string()}, "Server configuration is missing or exceeds 64 KiB."},
        {{"--camp", "yes"}, "Expected on or off."},
        {{"--hunger", "ON"}, "Expected on or off."},
        {{"--players", "1"}, "Integer option is out of range."},
        {{"--night-share", "25.5"}, "Integer option is out of range."},
        {{"--port", "65536"}, "Integer option is out of range."},
        {{"--run-seconds", "0"}, "Integer option is out of range."},
        {{"--port", "port"}, "stol"},
        {{"--seed", "4294967296"}, "Invalid seed."},
        {{"--bind", "nowhere"}, "Bind address must be an IPv4 address."},
        {{"--description", std::string(321, 'd')}, validatorDescription},
        {{"--control-dir", (dir.path / "link" / "control").string()},
         "Linked files/directories cannot be used for server management."},
        {{"--control-dir", (dir.path / "oldcontrol").string()}, "Invalid control file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Finished run = runToEnd(c.args);
        EXPECT_EQ(run.exitCode, 2);
        // Compared whole, so the sentence must be the only error output; the empty standard output
        // below shows that the refusal comes before the banner.
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(ServerProgram, RunSecondsEndsWithFinalSaveAndStoppedStatus)
{
    TempDir dir;
    // No signal is sent: --run-seconds alone must end the run. The world, control and ready paths
    // are relative on purpose, while the banner is expected to show the world as an absolute path.
    ServerProcess process(dir.path, {"--port", "0", "--bind", "127.0.0.1", "--players", "unlimited", "--world",
                                     "w", "--control-dir", "ctl", "--run-seconds", "1", "--ready-file", "port"});
    ASSERT_EQ(process.wait(), 0) << process.err();
    const std::string port = readFile(dir.path / "port");
    // Guards the port.size() - 1 further down, which would wrap on an empty string.
    ASSERT_FALSE(port.empty());
    // The ready file's text ends in a newline, so port already closes the first banner line and
    // "World: " follows without one.
    const std::string expected = "Korvale 0.7.43 | Desert server | unlimited (experimental) players | TCP " + port +
                                 "World: " + (dir.path / "w").string() +
                                 "\nEmpty-server simulation: paused. Ctrl+C saves and stops.\n";
    EXPECT_EQ(process.out().rfind(expected, 0), 0u) << process.out();
    EXPECT_NE(process.out().find("\nServer stopped. Shared world and players saved.\n"), std::string::npos);
    EXPECT_EQ(process.err(), "");
    EXPECT_TRUE(fs::is_regular_file(dir.path / "w" / "checkpoint.kvs"));
    EXPECT_EQ(statusField(dir.path / "ctl", "state"), "stopped");
    // The status file writes the error in quotes, so no error reads as two quote characters; a
    // missing key would come back as an empty string and fail here.
    EXPECT_EQ(statusField(dir.path / "ctl", "error"), "\"\"");
    // Drops the trailing newline of the ready file, which statusField does not return.
    EXPECT_EQ(statusField(dir.path / "ctl", "port"), port.substr(0, port.size() - 1));
    // execv keeps the process id, so the id from fork is the one the server reports about itself.
    EXPECT_EQ(statusField(dir.path / "ctl", "pid"), std::to_string(process.pid));
}

TEST(ServerProgram, StopSignalSavesAndExitsZero)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        ManagedServer server(dir.path);
        ASSERT_TRUE(server.up) << server.process.err();
        EXPECT_EQ(statusField(server.control, "state"), "running");
        // The start-up checkpoint goes, so only the final save can bring one back.
        fs::remove(server.world / "checkpoint.kvs");
        // Removing a file that does not exist is no error, so this works whether or not a previous
        // checkpoint was written.
        fs::remove(server.world / "checkpoint.previous.kvs");
        // Zero also proves that the server handled the signal: being killed by it would give 128
        // plus its number, 143 for SIGTERM and 130 for SIGINT.
        EXPECT_EQ(server.process.stop(signal), 0) << server.process.err();
        EXPECT_TRUE(fs::is_regular_file(server.world / "checkpoint.kvs"));
        EXPECT_NE(server.process.out().find("Server stopped. Shared world and players saved.\n"), std::string::npos);
        EXPECT_EQ(statusField(server.control, "state"), "stopped");
        EXPECT_FALSE(fs::exists(server.control / "stop.done"));  // no stop request, no acknowledgement
    }
}

TEST(ServerProgram, FailedFinalSaveExitsOneWithErrorStatus)
{
    TempDir dir;
    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    // A directory where the pending checkpoint must be created fails the save, also for root.
    fs::create_directory(server.world / "checkpoint.pending");
    // A failed save exits with 1, apart from the 2 used for refused options.
    EXPECT_EQ(server.process.stop(SIGTERM), 1);
    EXPECT_EQ(server.process.err().rfind("Final save failed: ", 0), 0u) << server.process.err();
    EXPECT_EQ(server.process.out().find("Server stopped."), std::string::npos);
    // The status file must still be updated after the save has failed, so that a manager can learn
    // of it.
    EXPECT_EQ(statusField(server.control, "state"), "error");
    EXPECT_NE(statusField(server.control, "error"), "\"\"");
}

TEST(ServerProgram, SecondServerIsRefusedByTheLocks)
{
    TempDir dir;
    ManagedServer first(dir.path);
    ASSERT_TRUE(first.up) << first.process.err();

    TempDir other;
    // Shares only the world with the first server. Its own control directory gives it a place to
    // record the error state checked below.
    const Finished sameWorld = runToEnd({"--port", "0", "--bind", "127.0.0.1", "--world", first.world.string(),
                                         "--control-dir", (other.path / "control").string()});
    EXPECT_EQ(sameWorld.exitCode, 1);
    EXPECT_EQ(sameWorld.err,
              "Could not exclusively open the world directory. It may already be in use by another server.\n");
    EXPECT_EQ(statusField(other.path / "control", "state"), "error");

    // The reverse: a world of its own, but the first server's control directory. This is refused
    // with 2 instead of 1.
    const Finished sameControl = runToEnd({"--port", "0", "--bind", "127.0.0.1", "--world",
                                           (other.path / "world").string(), "--control-dir", first.control.string()});
    EXPECT_EQ(sameControl.exitCode, 2);
    EXPECT_EQ(sameControl.err, "The control directory is already in use or inaccessible.\n");
    // The world directory was not even created, so the control directory is claimed before the
    // world is touched.
    EXPECT_FALSE(fs::exists(other.path / "world"));
    EXPECT_TRUE(first.process.running());
    EXPECT_EQ(first.process.stop(SIGTERM), 0);
}

TEST(ServerProgram, ControlDirectoryAndItsFilesAreOwnerOnly)
{
    TempDir dir;
    fs::create_directories(dir.path / "control");
    fs::permissions(dir.path / "control", fs::perms::all);  // a manager made it open to all
    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(server.control.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so none of those may be
    // set either.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // ManagedServer waits for ready.txt but not for the dashboard, which may appear later.
    ASSERT_TRUE(waitFor(server.process, [&] { return fs::exists(dir.path / "control" / "dashboard.txt"); }));
    for (const char* name : {"status.txt", "ready.txt", "server.lock", "dashboard.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::stat((server.control / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(server.process.stop(SIGTERM), 0);
}

TEST(ServerProgram, RequestsWithoutThisRunsTokenOrShapeAreIgnored)
{
    TempDir dir;
    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    // The stale token below is also 64 characters long, so it is turned down for its content and
    // not for its length.
    ASSERT_EQ(server.token.size(), 64u);
    const fs::path stop = server.control / "stop.request";

    // A token of an earlier run, an extra word, a bad id and a file of 257 bytes are
    // each removed without an answer; the server keeps running.
    std::string padded = server.token + " big\n";
    // Token, " big" and newline make 69 characters; blanks fill the rest up to 257.
    padded.resize(257, ' ');
    for (const std::string& text : {std::string(64, 'a') + " stale\n", server.token + " id extra\n",
                                    server.token + " bad.id\n", padded}) {
        dropFile(stop, text);
        // Each text reuses the same file name, so the next may be dropped only after the server
        // has consumed this one.
        ASSERT_TRUE(gone(server.process, stop));
    }
    EXPECT_TRUE(server.process.running());
    EXPECT_FALSE(fs::exists(server.control / "stop.done"));

    // A request that is a directory is left alone and ignored.
    fs::create_directory(server.control / "snapshot.request");
    // Serves as a marker: once this request is answered, the server has demonstrably handled
    // requests while the directory was there, so the absence of snapshot.done means more than that
    // it was too early to look.
    dropFile(server.control / "admin.request", server.token + " after-dir 4 1\n");
    ASSERT_TRUE(waitFor(server.process, [&] { return fs::exists(server.control / "admin.done"); }));
    EXPECT_TRUE(fs::is_directory(server.control / "snapshot.request"));
    EXPECT_FALSE(fs::exists(server.control / "snapshot.done"));
    EXPECT_TRUE(server.process.running());
    EXPECT_EQ(server.process.stop(SIGTERM), 0);
}

TEST(ServerProgram, SnapshotRequestCopiesTheCheckpointOncePerId)
{
    TempDir dir;
    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    const fs::path done = server.control / "snapshot.done";

    dropFile(server.control / "snapshot.request", server.token + " snap-1\n");
    ASSERT_TRUE(waitFor(server.process, [&] { return fs::exists(done); }));
    // An answer repeats the token and the id, then gives the result; the second line is the quoted
    // message, empty on success.
    EXPECT_EQ(readFile(done), server.token + " snap-1 ok\n\"\"\n");
    const std::string copy = readFile(server.control / "snapshots" / "snap-1" / "checkpoint.kvs");
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, readFile(server.world / "checkpoint.kvs"));

    // The first answer has to go, or the wait below would succeed at once on the old file.
    fs::remove(done);
    dropFile(server.control / "snapshot.request", server.token + " snap-1\n");
    ASSERT_TRUE(waitFor(server.process, [&] { return fs::exists(done); }));
    EXPECT_EQ(readFile(done),
              server.token + " snap-1 error\n\"Snapshot token already exists; request a new snapshot.\"\n");
    // The refused repeat must leave the first copy untouched.
    EXPECT_EQ(readFile(server.control / "snapshots" / "snap-1" / "checkpoint.kvs"), copy);
    // Awaited instead of read once, since the status may lag behind the answer.
    EXPECT_TRUE(waitFor(server.process, [&] { return statusField(server.control, "state") == "running"; }));
    EXPECT_EQ(server.process.stop(SIGTERM), 0);
}

TEST(ServerProgram, AdminRequestsAreAcknowledged)
{
    TempDir dir;
    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    const fs::path done = server.control / "admin.done";
    struct Case {
        std::string request;
        std::string reply;
    };
    // The first three are rejected for their form or values. The last is well formed and fails
    // only later, because no player has joined and there is no character 1.
    const Case cases[] = {
        {" act-4 4 1\n", " act-4 error\n\"Invalid administration request.\"\n"},
        {" id-0 0 0\n", " id-0 error\n\"Invalid administration request.\"\n"},
        {" word kick 1\n", " word error\n\"Invalid administration request.\"\n"},
        {" kick-1 0 1\n", " kick-1 error\n\"Character no longer exists.\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Clears the previous case's answer so that the wait sees only the new one; in the first
        // round there is nothing to remove.
        fs::remove(done);
        dropFile(server.control / "admin.request", server.token + c.request);
        ASSERT_TRUE(waitFor(server.process, [&] { return fs::exists(done); }));
        EXPECT_EQ(readFile(done), server.token + c.reply);
    }
    EXPECT_EQ(server.process.stop(SIGTERM), 0);
}

TEST(ServerProgram, StopRequestEndsTheRunAndIsAcknowledged)
{
    TempDir dir;
    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    dropFile(server.control / "stop.request", server.token + " stop-7\n");
    // Only waits and sends no signal, so the request file alone has to end the run.
    EXPECT_EQ(server.process.wait(), 0) << server.process.err();
    EXPECT_EQ(readFile(server.control / "stop.done"), server.token + " stop-7 ok\n\"\"\n");
    EXPECT_EQ(statusField(server.control, "state"), "stopped");
    EXPECT_NE(server.process.out().find("Server stopped. Shared world and players saved.\n"), std::string::npos);
}

TEST(ServerProgram, DefaultRunCreatesServerWorldBesideItAndStopsOnInterrupt)
{
    TempDir dir;
    // With no options there is no ready file or known control directory to wait on, so
    // ManagedServer does not fit and the test watches standard output instead.
    ServerProcess process(dir.path, {});
    const std::string banner = "Korvale 0.7.43 | Desert server | 4 players | TCP 27840\nWorld: " +
                               (dir.path / "server-world").string() + "\n";
    // The sentence waited for comes last in the banner, so the lines before it are already written
    // when they are compared below.
    const bool up = waitFor(process, [&] { return process.out().find("Ctrl+C saves and stops.") != std::string::npos; });
    // Only a taken port skips the test, since the default port is fixed and another program may
    // hold it; any other failed start is caught by the assertion below.
    if (!up && process.err().find("Could not bind the server port") != std::string::npos) {
        GTEST_SKIP() << "port 27840 is in use on this machine";
    }
    ASSERT_TRUE(up) << process.err();
    EXPECT_EQ(process.out().rfind(banner, 0), 0u) << process.out();
    EXPECT_EQ(process.stop(SIGINT), 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path / "server-world" / "checkpoint.kvs"));
}

}  // namespace
}  // namespace korvale
