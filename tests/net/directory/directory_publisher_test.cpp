/*
 * Drives DirectoryPublisher, which announces a listed server to its directory by running curl with
 * a heartbeat body. A test steps update with a configuration and a listing, then polls takeStatus
 * for the result text. Where timing matters the publisher reads a clock the test owns, while
 * waiting for the curl process uses real time. StandIn puts a scripted curl on the search path and
 * records what it was given; the last tests use the real curl against a local HTTPS server. Final
 * counts are read after the publisher is destroyed, since its destructor waits for a running
 * heartbeat.
 */
#include "net/directory/directory_publisher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/server/game_server.h"
#include "net/directory/listing_json.h"
#include "net/protocol/server_config.h"
#include "tests/support/local_https.h"
#include "tests/support/temp_dir.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::LocalHttpsServer;
using korvale::test::ScopedEnv;
using korvale::test::TempDir;
using korvale::test::readFile;
using korvale::test::writeExecutable;

const char* const refreshed = "Public server listing refreshed.";
// Stands for an answer with status 200 that did not say ok true; unavailable stands for a request
// that brought no usable answer.
const char* const notAccepted =
    "Public listing was not accepted. Check the directory service and game-port forwarding.";
const char* const unavailable = "Public listing unavailable. Check the directory service and game-port forwarding.";

const char* const answerOk = R"(printf '{"ok":true}\n200')";
const char* const answerRefused = R"(printf '{"ok":false}\n200')";

const std::string serverId = "0123456789abcdef0123456789abcdef";
const std::string token = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
// The whole body in its exact member order; the port is the one ownListing gives.
const std::string expectedBody =
    "{\"action\":\"heartbeat\",\"id\":\"" + serverId + "\",\"token\":\"" + token + "\",\"port\":27999}";

// Counted in nanoseconds, the unit of the clock handed to the publisher.
constexpr std::int64_t second = 1'000'000'000;

ServerConfig listedConfig(const std::string& url = "https://127.0.0.1:9/korvale/directory.php")
{
    ServerConfig config;
    config.publicListing = true;
    config.directoryUrl = url;
    config.serverId = serverId;
    config.directoryToken = token;
    return config;
}

ServerListing ownListing()
{
    ServerListing listing;
    listing.id = serverId;
    listing.name = "Mesa";
    listing.port = 27999;
    return listing;
}

// A file that does not exist yet gives no lines instead of an error, so callers can poll before
// the first write.
std::vector<std::string> lines(const fs::path& path)
{
    std::vector<std::string> result;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// The heartbeat runs on a task of its own: keep stepping like the server loop until a
// status comes back. Empty when none came within ten seconds.
std::string updateUntilStatus(DirectoryPublisher& publisher, const ServerConfig& config)
{
    // Measured in real time, because the publisher's own clock may stand still during the loop.
    // While that clock is fixed, the repeated updates start at most one new heartbeat.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        publisher.update(config, ownListing());
        std::string status = publisher.takeStatus();
        if (!status.empty()) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return "";
}

// True once the file holds at least count lines; false after ten seconds.
bool waitForLines(const fs::path& path, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lines(path).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A stand-in for curl first on the search path. Each call appends its standard input as
// a line to "bodies" and its arguments to "args", waits on the "gate" pipe when there is
// one and for "delay" seconds when that file exists, then runs "answer<n>" (n counts the
// calls from 1) or else "answer", and finally appends n to "finished".
struct StandIn {
    explicit StandIn(bool installed = true)
    {
        if (installed) {
            // The script resets PATH because the inherited one names just this directory, which
            // has no cat or wc. The body line is written before any wait, so the line count
            // numbers the call and shows that the heartbeat has begun. Arguments go one per line,
            // which the searches in args rely on. The answer runs inside this same shell, so a
            // snippet that calls exit ends the script before finished is written.
            writeExecutable(dir.path / "curl",
                            "#!/bin/sh\n"
                            "PATH=/usr/bin:/bin\n"
                            "cd \"" + dir.path.string() + "\"\n"
                            "body=$(cat)\n"
                            "printf '%s\\n' \"$body\" >> bodies\n"
                            "n=$(wc -l < bodies)\n"
                            "printf '%s\\n' \"$@\" >> args\n"
                            "if [ -p gate ]; then cat gate > /dev/null; fi\n"
                            "if [ -e delay ]; then sleep \"$(cat delay)\"; fi\n"
                            "if [ -e answer$n ]; then . ./answer$n; else . ./answer; fi\n"
                            "status=$?\n"
                            "echo $n >> finished\n"
                            "exit $status\n");
        }
        // Accepting is the default; a later call to answer overwrites the file.
        answer(answerOk);
    }
    // Call 0 writes the general answer, a positive call the one for that call alone. The temporary
    // stream closes at the end of the statement, so the file is complete before curl can run.
    void answer(const std::string& snippet, int call = 0)
    {
        std::ofstream(dir.path / (call > 0 ? "answer" + std::to_string(call) : std::string("answer"))) << snippet;
    }
    // Counts heartbeats begun, not finished.
    std::size_t heartbeats() const { return lines(dir.path / "bodies").size(); }

    // Must stay ahead of path, whose initialiser uses it: members are initialised in the order
    // they are declared.
    TempDir dir;
    // Names this directory alone, so with installed false no curl can be found.
    ScopedEnv path{"PATH", dir.path.string()};
};

TEST(DirectoryPublisher, SendsIdTokenAndPortOnStandardInputOnly)
{
    StandIn curl;
    std::int64_t now = 0;
    {
        // The inner block ends the publisher before the recorded files are read. now is captured
        // by reference and has to outlive it.
        DirectoryPublisher publisher([&now] { return now; });
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), refreshed);
    }
    EXPECT_EQ(lines(curl.dir.path / "bodies"), std::vector<std::string>{expectedBody});
    const std::string arguments = readFile(curl.dir.path / "args");
    // The token is a credential: it must never show on a command line.
    EXPECT_EQ(arguments.find(token), std::string::npos);
    EXPECT_NE(arguments.find("--request\nPOST\n"), std::string::npos);
    EXPECT_NE(arguments.find("--max-filesize\n16384\n"), std::string::npos);
    // The @- makes curl take the body from standard input, which keeps the token out of the
    // arguments. The lone -- checked next ends the options, so the URL cannot be read as one.
    EXPECT_NE(arguments.find("--data-binary\n@-\n"), std::string::npos);
    EXPECT_NE(arguments.find("\n--\nhttps://127.0.0.1:9/korvale/directory.php\n"), std::string::npos);
}

// A listed server hands its listing to its publisher from its update, with the bound
// port, and the publisher's result becomes the server's console message.
TEST(DirectoryPublisher, ListedServerPublishesFromItsUpdate)
{
    StandIn curl;
    TempDir world;
    ServerConfig config = listedConfig();
    config.bindAddress = "127.0.0.1";
    // Port 0 lets the system choose a free port, so the body is compared with server.port() below.
    config.port = 0;
    config.worldDirectory = world.path / "world";
    config.experimentalCamp = false;
    GameServer server = GameServer::create(config);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // Empties the start-up messages, since the loop compares the whole log text.
    server.takeLog();
    std::string log;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log != refreshed && std::chrono::steady_clock::now() < deadline) {
        server.update(0.25f);
        log = server.takeLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(log, refreshed);
    const std::vector<std::string> bodies = lines(curl.dir.path / "bodies");
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(bodies[0].find("\"action\":\"heartbeat\""), std::string::npos);
    // The closing brace pins the end of the number: without it, port 2799 would also match 27999.
    EXPECT_NE(bodies[0].find("\"port\":" + std::to_string(server.port()) + "}"), std::string::npos);
    server.stop();
}

TEST(DirectoryPublisher, HeartbeatsEveryThirtySecondsFromTheStartOfTheLast)
{
    // starts tells whether a heartbeat must begin at this clock value.
    struct Step {
        std::int64_t at;  // clock, nanoseconds
        bool starts;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A slot is counted from the start of the previous heartbeat, not on a fixed grid. In the late
    // row the second starts at 45 s, so the third is due at 75 s and not at 60 s, and one
    // nanosecond before 75 s is still too early. The last row shows that the first heartbeat goes
    // out at once even when the clock does not begin at zero.
    const Case cases[] = {
        {"quiet for thirty seconds", {{0, true}, {10 * second, false}, {30 * second - 1, false}}},
        {"due at thirty seconds", {{0, true}, {30 * second, true}}},
        {"late call sets the next slot",
         {{0, true}, {45 * second, true}, {75 * second - 1, false}, {75 * second, true}, {105 * second - 1, false}}},
        {"no early start shifts the slots", {{0, true}, {30 * second - 1, false}, {30 * second, true},
                                             {60 * second - 1, false}}},
        {"clock starting far along", {{900 * second, true}, {929 * second, false}, {930 * second, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn curl;
        // Odd calls are accepted and even ones refused, so every heartbeat changes the
        // status and its end is seen.
        for (int call = 1; call <= 8; ++call) {
            // Eight prepared answers are more than enough; the longest row starts three
            // heartbeats.
            curl.answer(call % 2 == 1 ? answerOk : answerRefused, call);
        }
        std::int64_t now = 0;
        std::size_t started = 0;
        {
            DirectoryPublisher publisher([&now] { return now; });
            for (const Step& step : c.steps) {
                now = step.at;
                SCOPED_TRACE(step.at);
                if (step.starts) {
                    ++started;
                    EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), started % 2 == 1 ? refreshed : notAccepted);
                } else {
                    // A heartbeat wrongly started here might have no result yet, so the empty
                    // status alone proves little; the count after the block catches it.
                    publisher.update(listedConfig(), ownListing());
                    EXPECT_EQ(publisher.takeStatus(), "");
                }
            }
        }
        // The destructor waited for anything started, so the count is final.
        EXPECT_EQ(curl.heartbeats(), started);
    }
}

TEST(DirectoryPublisher, ReportsOnlyChanges)
{
    StandIn curl;
    curl.answer(answerOk, 1);
    curl.answer(answerOk, 2);
    curl.answer(answerRefused, 3);
    curl.answer(answerOk, 4);
    std::int64_t now = 0;
    {
        DirectoryPublisher publisher([&now] { return now; });
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), refreshed);
        // The next update starts the second heartbeat, and the test does not wait for its end.
        now = 30 * second;
        publisher.update(listedConfig(), ownListing());
        // The second success is collected quietly when the third heartbeat starts.
        now = 60 * second;
        // The loop may first have to wait for the second heartbeat, whose repeated success gives
        // no status.
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), notAccepted);
        now = 90 * second;
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), refreshed);
        // Taking a status clears it, so the same text is not handed out twice.
        EXPECT_EQ(publisher.takeStatus(), "");
    }
    // Proves that the silent second heartbeat was really sent.
    EXPECT_EQ(curl.heartbeats(), 4u);
}

TEST(DirectoryPublisher, SendsNothingUnlessListedWithAToken)
{
    ServerConfig unlisted = listedConfig();
    unlisted.publicListing = false;
    ServerConfig tokenless = listedConfig();
    tokenless.directoryToken.clear();
    for (const ServerConfig& config : {unlisted, tokenless}) {
        StandIn curl;
        std::int64_t now = 0;
        {
            DirectoryPublisher publisher([&now] { return now; });
            // Tries three slots, so a heartbeat that was merely delayed would show too. The typed
            // zero gives the list a single element type.
            for (const std::int64_t at : {std::int64_t{0}, 30 * second, 60 * second}) {
                now = at;
                publisher.update(config, ownListing());
                EXPECT_EQ(publisher.takeStatus(), "");
            }
        }
        EXPECT_EQ(curl.heartbeats(), 0u);
    }
}

TEST(DirectoryPublisher, TurnsEachAnswerIntoItsResultText)
{
    struct Case {
        const char* name;
        std::string answer;
        const char* status;
        bool installed = true;
    };
    const Case cases[] = {
        {"ok true", answerOk, refreshed},
        {"ok false", answerRefused, notAccepted},
        {"no ok member", R"(printf '{"accepted":true}\n200')", notAccepted},
        {"ok as a text", R"(printf '{"ok":"true"}\n200')", notAccepted},
        {"ok as a number", R"(printf '{"ok":1}\n200')", notAccepted},
        {"not JSON", R"(printf 'welcome\n200')", notAccepted},
        {"empty body", R"(printf '\n200')", notAccepted},
        {"answer over 16 KiB", R"(head -c 16385 /dev/zero | tr '\0' ' '; printf '\n200')", unavailable},
        {"HTTP error", R"(printf 'x'; exit 22)", unavailable},
        {"other HTTP status", R"(printf '{"ok":true}\n204')", unavailable},
        {"no curl", answerOk, unavailable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn curl(c.installed);
        curl.answer(c.answer);
        // The clock never moves, so a single heartbeat decides the row.
        DirectoryPublisher publisher([] { return std::int64_t{0}; });
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), c.status);
    }
}

TEST(DirectoryPublisher, CallsWhileAHeartbeatRunsReturnAtOnce)
{
    StandIn curl;
    curl.answer(answerOk, 1);
    curl.answer(answerRefused, 2);
    const fs::path gate = curl.dir.path / "gate";
    // Opening a pipe for reading blocks until a writer opens it, so the script stops at its gate
    // step until the test opens the other end.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    std::int64_t now = 0;
    {
        DirectoryPublisher publisher([&now] { return now; });
        publisher.update(listedConfig(), ownListing());
        ASSERT_TRUE(waitForLines(curl.dir.path / "bodies", 1));
        // The stand-in now waits on the gate, so the heartbeat is certainly unfinished.
        for (const std::int64_t at : {31 * second, 45 * second, 59 * second}) {
            now = at;
            // These times are all past the 30 s slot, yet a running heartbeat holds back the next
            // one, and update must not wait for it.
            publisher.update(listedConfig(), ownListing());
            EXPECT_EQ(publisher.takeStatus(), "");
        }
        // Blocks until the script has the pipe open for reading. Closing the only writer gives its
        // cat end of file and lets it go on; the name is removed so that the second call finds no
        // gate and runs straight through.
        const int opened = ::open(gate.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(opened, 0);
        ::unlink(gate.c_str());
        ::close(opened);
        // Collecting the first heartbeat at 59 s starts the overdue second at once.
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), refreshed);
        // The clock still reads 59 s; this is the result of the overdue second heartbeat.
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig()), notAccepted);
    }
    EXPECT_EQ(curl.heartbeats(), 2u);
}

TEST(DirectoryPublisher, DestructionWaitsForTheRunningHeartbeat)
{
    StandIn curl;
    // Seconds of sleep, meant to outlast the block so that the publisher is destroyed while the
    // script still runs.
    std::ofstream(curl.dir.path / "delay") << "0.3";
    {
        DirectoryPublisher publisher([] { return std::int64_t{0}; });
        publisher.update(listedConfig(), ownListing());
        // Makes sure the script has begun before the publisher is destroyed.
        ASSERT_TRUE(waitForLines(curl.dir.path / "bodies", 1));
    }
    // The script writes this line after its sleep, so it is there only if the destructor waited.
    EXPECT_EQ(lines(curl.dir.path / "finished"), std::vector<std::string>{"1"});
}

// The real curl against a local HTTPS directory stand-in.
class PublisherToLocalHttps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so server is not used while it is
        // null.
        if (!LocalHttpsServer::available()) {
            GTEST_SKIP() << "needs curl, openssl and python3";
        }
        server = std::make_unique<LocalHttpsServer>();
    }

    // Held by pointer because the server may be built only after the availability check.
    std::unique_ptr<LocalHttpsServer> server;
};

TEST_F(PublisherToLocalHttps, AcceptedAndRefusedHeartbeats)
{
    struct Case {
        const char* path;
        const char* status;
    };
    // A new publisher for each path sends its first heartbeat at once, so the real clock costs no
    // thirty-second wait.
    for (const Case& c : {Case{"/accept", refreshed}, Case{"/refuse", notAccepted}}) {
        SCOPED_TRACE(c.path);
        DirectoryPublisher publisher;
        EXPECT_EQ(updateUntilStatus(publisher, listedConfig(server->base + c.path)), c.status);
    }
    // Both requests arrived with the full body, the refused one included.
    EXPECT_EQ(lines(server->postLog()), (std::vector<std::string>{expectedBody, expectedBody}));
}

TEST_F(PublisherToLocalHttps, DirectoryThatNeverAnswers)
{
    const ServerConfig config = listedConfig(server->base + "/hang");
    std::int64_t now = 0;
    DirectoryPublisher publisher([&now] { return now; });
    publisher.update(config, ownListing());
    // The log line shows that the request has reached the directory, which now holds it open.
    ASSERT_TRUE(waitForLines(server->postLog(), 1));
    // While the directory keeps the request open, later slots start nothing.
    now = 31 * second;
    publisher.update(config, ownListing());
    EXPECT_EQ(publisher.takeStatus(), "");
    // Collected with listing turned off, so that no second heartbeat follows.
    ServerConfig unlisted = config;
    unlisted.publicListing = false;
    // The request has to give up by itself within the ten seconds that updateUntilStatus waits.
    // Turning the listing off does not discard the result of a heartbeat already running.
    EXPECT_EQ(updateUntilStatus(publisher, unlisted), unavailable);
    EXPECT_EQ(lines(server->postLog()).size(), 1u);
}

}  // namespace
}  // namespace korvale::net
