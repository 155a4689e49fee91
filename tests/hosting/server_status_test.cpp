/*
 * Checks how pollServerStatus turns the files in a server's control folder into a state, player
 * count, port and message, and how the two file readers treat odd text. The StatusPoll tests plant
 * process.txt, status.txt and the stop files, using the pid of a child that still runs or of one
 * that has ended, then poll and compare. Tables hold the variations, and the control folder is
 * rebuilt for each row because files would otherwise carry over. The last two tests call the
 * readers directly, without a manager object.
 */
#include "hosting/server_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hosting/hosting_manager.h"
#include "hosting/server_process.h"
#include "tests/hosting/hosting_fixture.h"

namespace korvale::test {
namespace {

// The stop files count for a run when they open with this same text, so the tables use 64 times
// 'd' as an id of equal length that must not match.
const std::string session(64, 'c');

class StatusPoll : public HostingFixture {
protected:
    void SetUp() override
    {
        // The profile's port 31000 differs from the 40000 in the status texts and from the default
        // 27840, so a failing row shows which source the poll took its port from.
        server = create("Dune", 31000);
        fs::create_directories(control(server));
    }
    void put(const char* name, const std::string& text) { plant(control(server) / name, text); }
    ManagedServerStatus poll() { return manager.pollServerStatus(server.id); }

    ManagedServer server;
    LiveChild live;
    EndedChild ended;
};

// Selects the child whose pid goes into process.txt. None leaves that file out, so the poll has
// just the pid line of status.txt to go by.
enum class Recorded { None, Live, Ended };

// "{live}" and "{ended}" in a text stand for the two children's pids.
std::string withPids(std::string text, pid_t live, pid_t ended)
{
    for (const auto& [mark, pid] : {std::pair<std::string, pid_t>{"{live}", live}, {"{ended}", ended}}) {
        // The search restarts at the beginning after each replacement. It ends because the digits
        // put in can never form a new mark.
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, mark.size(), std::to_string(pid));
        }
    }
    return text;
}

// While the recorded process lives, the state word in status.txt decides, provided its pid line
// names that process, and a stop request of the same session turns Running into Stopping. Once the
// process has ended, the result is Stopped if the status says stopped or stop.done confirms the
// session with ok; otherwise it is Error.
TEST_F(StatusPoll, CombinesProcessStatusAndStopFilesIntoOneState)
{
    // The two texts differ in the pid mark alone, so rows that swap them vary nothing but whether
    // the writer still lives.
    const std::string running = "session=" + session + "\npid={live}\nport=40000\nplayers=3\nstate=running\n";
    const std::string endedRunning = "session=" + session + "\npid={ended}\nport=40000\nplayers=3\nstate=running\n";
    struct Case {
        const char* name;
        Recorded process;
        std::string status;  // "" = no status.txt
        std::string stopRequest;
        std::string stopDone;
        ManagedServerState state;
        int32_t players;
        uint16_t port;
        std::string message;
    };
    using S = ManagedServerState;
    // Players and port come from status.txt in the Running rows and after a matching stop request.
    // The other rows expect 0 players and the profile's 31000 even when the file says more, as
    // with players=2 in "live error". A port that is no number gives 0, while a missing port line
    // gives 27840.
    const Case cases[] = {
        {"nothing yet", Recorded::None, "", "", "", S::Stopped, 0, 31000, "Stopped"},
        {"live, no status", Recorded::Live, "", "", "", S::Starting, 0, 31000, "Starting dedicated server..."},
        {"live, status of another pid", Recorded::Live, endedRunning, "", "", S::Starting, 0, 31000,
         "Starting dedicated server..."},
        {"running", Recorded::Live, running, "", "", S::Running, 3, 40000, "Dedicated server running"},
        {"stop requested in this run", Recorded::Live, running, session + " req-1\n", "", S::Stopping, 3, 40000,
         "Saving and stopping..."},
        {"stop request of another run", Recorded::Live, running, std::string(64, 'd') + " req-1\n", "",
         S::Running, 3, 40000, "Dedicated server running"},
        {"saving", Recorded::Live, "session=" + session + "\npid={live}\nport=40000\nplayers=1\nstate=saving\n", "",
         "", S::Running, 1, 40000, "Saving checkpoint..."},
        {"live error", Recorded::Live, "pid={live}\nplayers=2\nstate=error\nerror=\"Port 40000 is \\\"busy\\\".\"\n",
         "", "", S::Error, 0, 31000, "Port 40000 is \"busy\"."},
        {"live error without text", Recorded::Live, "pid={live}\nstate=error\nerror=\"\"\n", "", "", S::Error, 0,
         31000, ""},
        {"unquoted error is its first word", Recorded::Live, "pid={live}\nstate=error\nerror=Broken pipe\n", "", "",
         S::Error, 0, 31000, "Broken"},
        {"live, finishing", Recorded::Live, "pid={live}\nplayers=2\nstate=stopped\n", "", "", S::Stopping, 0, 31000,
         "Server is finishing shutdown..."},
        {"live, unknown word", Recorded::Live, "pid={live}\nstate=warming\n", "", "", S::Starting, 0, 31000,
         "Starting dedicated server..."},
        {"ended with error, no text", Recorded::Ended, "pid={ended}\nstate=error\n", "", "", S::Error, 0, 31000,
         "Server stopped with an error. See its log."},
        {"ended after a confirmed stop", Recorded::Ended, endedRunning, "", session + " req-1 ok\n\"\"\n", S::Stopped,
         0, 31000, "Stopped"},
        {"ended after a failed stop", Recorded::Ended, endedRunning, "", session + " req-1 error\n\"x\"\n", S::Error,
         0, 31000, "Server process exited. See its log for details."},
        {"stop.done of another session", Recorded::Ended, endedRunning, "", std::string(64, 'd') + " req-1 ok\n",
         S::Error, 0, 31000, "Server process exited. See its log for details."},
        {"stop.done with a bad request id", Recorded::Ended, endedRunning, "", session + " req.1 ok\n", S::Error, 0,
         31000, "Server process exited. See its log for details."},
        {"ended after stopped", Recorded::Ended, "pid={ended}\nstate=stopped\n", "", "", S::Stopped, 0, 31000,
         "Stopped"},
        {"ended while running", Recorded::Ended, endedRunning, "", "", S::Error, 0, 31000,
         "Server process exited. See its log for details."},
        {"no process.txt, status pid ended", Recorded::None, endedRunning, "", "", S::Stopped, 0, 31000, "Stopped"},
        {"no process.txt, status pid lives", Recorded::None, running, "", "", S::Running, 3, 40000,
         "Dedicated server running"},
        {"port not a number", Recorded::Live, "pid={live}\nport=abc\nstate=running\n", "", "", S::Running, 0, 0,
         "Dedicated server running"},
        {"no port line", Recorded::Live, "pid={live}\nstate=running\n", "", "", S::Running, 0, 27840,
         "Dedicated server running"},
        {"invalid session matches no request", Recorded::Live,
         "session=bad.session\npid={live}\nport=40000\nstate=running\n", "bad.session r\n", "", S::Running, 0, 40000,
         "Dedicated server running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(control(server));
        // This row leaves the control folder itself missing, which must poll as plain Stopped and
        // not as an error.
        if (c.name != std::string("nothing yet")) {
            fs::create_directories(control(server));
        }
        if (c.process != Recorded::None) {
            put("process.txt", std::to_string(c.process == Recorded::Live ? live.pid : ended.pid) + " 0\n");
        }
        if (!c.status.empty()) {
            put("status.txt", withPids(c.status, live.pid, ended.pid));
        }
        // Equal text is not enough for a match: in the "bad.session" row the status and the
        // request carry the same id, yet the state stays Running because the id is not a valid
        // one.
        if (!c.stopRequest.empty()) {
            put("stop.request", c.stopRequest);
        }
        if (!c.stopDone.empty()) {
            put("stop.done", c.stopDone);
        }
        const ManagedServerStatus status = poll();
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.players, c.players);
        EXPECT_EQ(status.port, c.port);
        EXPECT_EQ(status.message, c.message);
    }
}

TEST_F(StatusPoll, StatusFilesOverTheLimitReadAsAbsent)
{
    put("process.txt", std::to_string(live.pid) + " 0\n");
    const std::string lines = "pid=" + std::to_string(live.pid) + "\nstate=running\n";
    // Blank lines are skipped, so the padding changes the size and nothing else. At 16384 bytes
    // the file still reads as Running; one byte more drops it, and a live process without a status
    // is Starting.
    put("status.txt", lines + std::string(16384 - lines.size(), '\n'));
    EXPECT_EQ(poll().state, ManagedServerState::Running);
    put("status.txt", lines + std::string(16385 - lines.size(), '\n'));
    EXPECT_EQ(poll().state, ManagedServerState::Starting);
    // The old file goes first because a symlink cannot be created over an existing name. The
    // link's target holds text that would give Running if the link were followed.
    fs::remove(control(server) / "status.txt");
    plant(folder() / "elsewhere.txt", lines);
    fs::create_symlink(folder() / "elsewhere.txt", control(server) / "status.txt");
    EXPECT_EQ(poll().state, ManagedServerState::Starting);
}

TEST_F(StatusPoll, NumbersThatAreNoProcessAreNeverWaitedForOrProbed)
{
    // An unreaped child of the test: a wait for "any child" (-1) would take it.
    EndedChild unrelated(true);
    const std::string largest = std::to_string(INT32_MAX);
    struct Case {
        const char* name;
        std::string process;  // process.txt
        std::string statusPid;
        ManagedServerState state;
    };
    using S = ManagedServerState;
    // "-1" and "0" read as pid 0, meaning no process was recorded, hence Stopped. A larger number
    // that cannot be a process still counts as recorded, so it is treated as one that ended while
    // running, hence Error. A bad pid in status.txt alone gives Stopped.
    const Case cases[] = {
        {"minus one in process.txt", "-1 0\n", "", S::Stopped},
        {"zero", "0 0\n", "", S::Stopped},
        {"-1 as unsigned 32-bit", "4294967295 0\n", "", S::Error},
        {"2^32", "4294967296 0\n", "", S::Error},
        {"above pid_max", largest + " 0\n", "", S::Error},
        {"-1 as unsigned 64-bit", "18446744073709551615 0\n", "", S::Error},
        {"status pid -1 as unsigned", "", "4294967295", S::Stopped},
        {"status pid above 64 bits", "", "99999999999999999999999", S::Stopped},
        {"the test's own unrelated child", std::to_string(unrelated.pid) + " 0\n", "", S::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(control(server));
        fs::create_directories(control(server));
        if (!c.process.empty()) {
            put("process.txt", c.process);
        }
        // The state word is running in every row, so the difference between Stopped and Error
        // comes from the pids alone.
        put("status.txt", "session=" + session + "\n" + (c.statusPid.empty() ? "" : "pid=" + c.statusPid + "\n") +
                              "state=running\n");
        EXPECT_EQ(poll().state, c.state);
    }
    // Checked after all rows, since a wait on the wrong pid in any of them could have taken this
    // child's exit status.
    EXPECT_TRUE(unrelated.reapedByUs()) << "the poll reaped a child it did not start";
    EXPECT_FALSE(isProcessId(0));
    // 2^32 becomes 0 when cut to 32 bits, so the range has to be tested before the value is
    // narrowed to a pid.
    EXPECT_FALSE(isProcessId(4294967296ULL));
    EXPECT_TRUE(isProcessId(1));
}

// The port shows how far the poll got: an identifier that is refused leaves the default 27840,
// while a profile that loads but has a linked control folder keeps its own 31000.
TEST_F(StatusPoll, AnUnloadableProfileIsAnError)
{
    ManagedServerStatus status = manager.pollServerStatus("no/such");
    EXPECT_EQ(status.state, ManagedServerState::Error);
    EXPECT_EQ(status.port, 27840);
    EXPECT_EQ(status.message, "Invalid managed server identifier.");

    fs::remove_all(control(server));
    fs::create_directory_symlink(folder(), control(server));
    status = poll();
    EXPECT_EQ(status.state, ManagedServerState::Error);
    EXPECT_EQ(status.port, 31000);
    EXPECT_EQ(status.message, "Linked or special paths are not supported: " + control(server).string());
}

TEST(ProcessFileReader, ReadsTwoUnsignedNumbersEachZeroWhenAbsent)
{
    TempDir temp;
    struct Case {
        const char* text;
        uint64_t pid;
        uint64_t reserved;
    };
    // A bad word counts as 0 as a whole and does not stop the second number: "12x 5" gives 0 and
    // 5, not 12. The last row is 2^64, one more than 64 bits can hold, and also reads as 0.
    const Case cases[] = {
        {"1234 0\n", 1234, 0}, {"  77\t9", 77, 9}, {"", 0, 0},         {"-1 0\n", 0, 0},
        {"12x 5", 0, 5},       {"55", 55, 0},      {"18446744073709551616 1", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plant(temp.path / "process.txt", c.text);
        const ProcessFile read = readProcessFile(temp.path / "process.txt");
        EXPECT_EQ(read.pid, c.pid);
        EXPECT_EQ(read.reserved, c.reserved);
    }
    EXPECT_EQ(readProcessFile(temp.path / "missing").pid, 0u);
}

TEST(StatusFileParser, LaterKeysReplaceEarlierAndOddLinesAreSkipped)
{
    TempDir temp;
    // The second state line wins, and the lines "junk", the empty one and other=1 change nothing.
    // The error text holds two backslashes in the file and one after unquoting.
    plant(temp.path / "status.txt", "junk\n\nstate=running\nport=99999\nplayers=-2\nstate=saving\nother=1\n"
                                    "session=" + session + "\nerror=\"a\\\\b\"\n");
    const ServerStatusFile file = HostingManager::parseStatusFile(temp.path / "status.txt");
    EXPECT_EQ(file.state, "saving");
    EXPECT_EQ(file.port, 0);  // does not fit 16 bits
    EXPECT_EQ(file.players, -2);
    EXPECT_EQ(file.session, session);
    EXPECT_EQ(file.error, "a\\b");
    EXPECT_EQ(file.pid, 0u);
    const ServerStatusFile absent = HostingManager::parseStatusFile(temp.path / "missing");
    // A missing file keeps the default port, unlike the unusable port=99999 above, which gives 0.
    EXPECT_EQ(absent.port, 27840);
    EXPECT_EQ(absent.state, "");
}

}  // namespace
}  // namespace korvale::test
