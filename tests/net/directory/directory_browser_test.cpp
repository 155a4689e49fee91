#include "net/directory/directory_browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "net/directory/listing_json.h"
#include "tests/net/directory/status_responder.h"
#include "tests/support/local_https.h"
#include "tests/support/temp_dir.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::ScopedEnv;
using korvale::test::SilentListener;
using korvale::test::StatusResponder;
using korvale::test::TempDir;
using korvale::test::writeExecutable;

const char* const invalidList = "The server directory returned invalid data.";
const char* const directoryUrl = "https://203.0.114.7/korvale/directory.php";

ServerListing served(int n)
{
    ServerListing listing;
    listing.id = std::string(31, 'a') + static_cast<char>('0' + n);
    listing.name = "Server " + std::to_string(n);
    listing.description = "Number " + std::to_string(n);
    listing.version = "0.7.43";
    listing.protocol = 40;
    listing.players = n;
    listing.maxPlayers = n + 3;
    listing.port = static_cast<uint16_t>(27840 + n);
    listing.passwordRequired = n % 2 == 0;
    listing.experimentalCamp = n == 3;
    listing.hungerEnabled = n != 2;
    listing.thirstEnabled = n != 3;
    listing.dayLengthMinutes = 20.0f + static_cast<float>(n);
    listing.nightShare = 0.25f * static_cast<float>(n);
    listing.heatSeverity = n;
    return listing;
}

ServerListing saved(const std::string& host, uint16_t port, const std::string& id = "")
{
    ServerListing listing;
    listing.host = host;
    listing.port = port;
    listing.id = id;
    listing.name = "Saved " + host + ":" + std::to_string(port);
    return listing;
}

// What a successful check shows for a server: its own listing where it was asked.
ServerListing answered(int n, const std::string& host, uint16_t port, int32_t pingMs)
{
    ServerListing listing = served(n);
    listing.host = host;
    listing.port = port;
    listing.campLabel = campLabelFor(listing.experimentalCamp);
    listing.online = true;
    listing.statusKnown = true;
    listing.pingMs = pingMs;
    return listing;
}

ServerListing offline(ServerListing listing)
{
    listing.online = false;
    listing.statusKnown = true;
    listing.pingMs = -1;
    return listing;
}

// Browsers whose servers must answer wait this long for each: a status responder on a
// machine busy with other work (a sanitized build beside the self-tests) may take far
// longer than the game's own time-out, which the tests of unanswered servers keep.
constexpr std::uint32_t patientMs = 120000;

// Guards against a hang only, long enough for a starved machine.
constexpr auto hangGuard = std::chrono::seconds(300);

// Asks done every step until it holds; false once the hang guard runs out.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + hangGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

// A refresh ends on its own thread; poll like the menus do. False after the hang guard.
bool waitIdle(const DirectoryBrowser& browser)
{
    return waitUntil([&browser] { return !browser.isBusy(); }, std::chrono::milliseconds(2));
}

// Runs one refresh to its end and takes what it published.
DirectoryBrowser::Results refreshed(DirectoryBrowser& browser, const std::vector<ServerListing>& entries,
                                    bool fetch = false)
{
    DirectoryBrowser::Results results;
    EXPECT_TRUE(browser.refresh(directoryUrl, entries, fetch));
    EXPECT_TRUE(waitIdle(browser));
    EXPECT_TRUE(browser.takeResults(results));
    return results;
}

std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// A join returns once the thread has stopped running, a moment before the kernel takes
// it off the process's task list: counted in that moment, it is one thread too many.
void waitUntilThreadGone(pid_t id)
{
    const fs::path task = fs::path("/proc/self/task") / std::to_string(id);
    waitUntil([&task] { return !fs::exists(task); }, std::chrono::milliseconds(1));
}

// One directory entry: a listing object with its host added.
std::string directoryEntry(int n, const std::string& host)
{
    std::string json = writeListingJson(served(n));
    json.pop_back();
    return json + ",\"host\":\"" + host + "\"}";
}

TEST(DirectoryBrowser, ChecksEverySavedServerWithItsPingPlayersAndRules)
{
    StatusResponder one(served(1));
    StatusResponder two(served(2));
    StatusResponder three(served(3));
    const std::vector<ServerListing> entries = {
        saved("127.0.0.1", one.port(), served(1).id),
        saved("localhost", two.port()),
        saved("127.0.0.1", three.port(), served(3).id),
    };
    DirectoryBrowser browser(patientMs);
    EXPECT_FALSE(browser.isBusy());
    const DirectoryBrowser::Results results = refreshed(browser, entries);

    ASSERT_EQ(results.servers.size(), 3u);
    EXPECT_EQ(results.statusText, "");
    const ServerListing expected[] = {
        answered(1, "127.0.0.1", one.port(), results.servers[0].pingMs),
        answered(2, "localhost", two.port(), results.servers[1].pingMs),
        answered(3, "127.0.0.1", three.port(), results.servers[2].pingMs),
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results.servers[i], expected[i]);
        EXPECT_GE(results.servers[i].pingMs, 0);
        EXPECT_LT(results.servers[i].pingMs, static_cast<int32_t>(patientMs));
    }

    DirectoryBrowser::Results untouched{{saved("x", 1)}, "kept"};
    EXPECT_FALSE(browser.takeResults(untouched));
    EXPECT_EQ(untouched.statusText, "kept");
    EXPECT_EQ(untouched.servers.size(), 1u);
}

TEST(DirectoryBrowser, UnansweredOrMismatchedEntriesEndOfflineWithTheirOwnData)
{
    StatusResponder live(served(1));
    SilentListener closed;
    const uint16_t closedPort = static_cast<uint16_t>(closed.port);
    closed.close();

    std::vector<ServerListing> entries = {
        saved("127.0.0.1", live.port(), served(2).id),  // another server answers there
        saved("127.0.0.1", live.port(), served(1).id),  // same address again: skipped
        saved("localhost", live.port(), served(1).id),  // same server under another host text
    };
    // Twenty refused addresses keep all eight workers busy in turn.
    for (int i = 1; i <= 20; ++i) {
        entries.push_back(saved("127.0.0." + std::to_string(i), closedPort));
    }
    DirectoryBrowser browser(patientMs);
    const DirectoryBrowser::Results results = refreshed(browser, entries);

    ASSERT_EQ(results.servers.size(), 22u);
    EXPECT_EQ(results.servers[0], offline(entries[0]));
    EXPECT_EQ(results.servers[1], answered(1, "localhost", live.port(), results.servers[1].pingMs));
    for (std::size_t i = 2; i < 22; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results.servers[i], offline(entries[i + 1]));
    }
}

TEST(DirectoryBrowser, DirectoryListIsFilteredButSavedEntriesAreNot)
{
    StatusResponder local(served(1));
    TempDir dir;
    writeExecutable(dir.path / "curl", "#!/bin/sh\nPATH=/usr/bin:/bin\ncat \"" + (dir.path / "list").string() + "\"\nprintf '\\n200'\n");
    const std::vector<ServerListing> entries = {saved("127.0.0.1", local.port())};
    DirectoryBrowser browser(patientMs);
    {
        ScopedEnv path("PATH", dir.path.string());
        struct Case {
            const char* name;
            std::string list;
            const char* statusText;
        };
        const Case cases[] = {
            {"private address listed",
             "{\"format\":1,\"servers\":[" + directoryEntry(2, "198.20.0.1") + "," + directoryEntry(3, "10.1.2.3") +
                 "]}",
             invalidList},
            {"loopback address listed", "{\"format\":1,\"servers\":[" + directoryEntry(3, "127.0.0.1") + "]}",
             invalidList},
            {"empty list clears the earlier failure", "{\"format\":1,\"servers\":[]}", ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::ofstream(dir.path / "list") << c.list;
            const DirectoryBrowser::Results results = refreshed(browser, entries, true);
            // A refused list names nobody, so no listed address is ever probed; the
            // player's own loopback entry is checked all the same.
            ASSERT_EQ(results.servers.size(), 1u);
            EXPECT_EQ(results.servers[0], answered(1, "127.0.0.1", local.port(), results.servers[0].pingMs));
            EXPECT_EQ(results.statusText, c.statusText);
        }
    }
    {
        ScopedEnv path("PATH", (dir.path / "nothing here").string());
        const DirectoryBrowser::Results results = refreshed(browser, entries, true);
        ASSERT_EQ(results.servers.size(), 1u);
        EXPECT_TRUE(results.servers[0].online);
        EXPECT_EQ(results.statusText, "Directory downloads require curl. Direct Connect remains available.");
    }
}

TEST(DirectoryBrowser, FetchDirectoryListReadsTheListOrLeavesItUnchanged)
{
    TempDir dir;
    writeExecutable(dir.path / "curl", "#!/bin/sh\nPATH=/usr/bin:/bin\ncat \"" + (dir.path / "list").string() + "\"\nprintf '\\n200'\n");
    ScopedEnv path("PATH", dir.path.string());

    std::ofstream(dir.path / "list") << "{\"format\":1,\"servers\":[" << directoryEntry(2, "198.20.0.1") << ","
                                     << directoryEntry(3, "100.128.0.1") << "]}";
    std::vector<ServerListing> list;
    std::string error = "stale";
    ASSERT_TRUE(fetchDirectoryList(directoryUrl, list, error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].host, "198.20.0.1");
    EXPECT_EQ(list[1].name, "Server 3");
    EXPECT_TRUE(list[1].online);

    const std::vector<ServerListing> before = list;
    std::ofstream(dir.path / "list") << "{\"format\":1,\"servers\":[" << directoryEntry(2, "192.168.1.1") << "]}";
    EXPECT_FALSE(fetchDirectoryList(directoryUrl, list, error));
    EXPECT_EQ(error, invalidList);
    EXPECT_EQ(list, before);

    EXPECT_FALSE(fetchDirectoryList("http://plain.example/", list, error));
    EXPECT_EQ(error, "Enter a valid HTTPS directory URL.");
    EXPECT_EQ(list, before);
}

TEST(DirectoryBrowser, RefreshWhileOneRunsChangesNothing)
{
    StatusResponder held(served(1), StatusResponder::Mode::Hold);
    StatusResponder other(served(2));
    DirectoryBrowser browser(patientMs);
    ASSERT_TRUE(browser.refresh(directoryUrl, {saved("127.0.0.1", held.port())}, false));
    EXPECT_TRUE(browser.isBusy());
    EXPECT_FALSE(browser.refresh(directoryUrl, {saved("127.0.0.1", other.port())}, false));
    EXPECT_TRUE(browser.isBusy());

    // The list is published before any check ends: the saved entry, not yet known.
    DirectoryBrowser::Results results;
    waitUntil([&] { return browser.takeResults(results); }, std::chrono::milliseconds(2));
    ServerListing unchecked = saved("127.0.0.1", held.port());
    ASSERT_EQ(results.servers.size(), 1u);
    EXPECT_EQ(results.servers[0], unchecked);

    held.release();
    ASSERT_TRUE(waitIdle(browser));
    ASSERT_TRUE(browser.takeResults(results));
    ASSERT_EQ(results.servers.size(), 1u);
    EXPECT_EQ(results.servers[0], answered(1, "127.0.0.1", held.port(), results.servers[0].pingMs));
    EXPECT_EQ(other.answered(), 0);

    // An empty refresh starts no worker and publishes an empty list.
    results = refreshed(browser, {});
    EXPECT_TRUE(results.servers.empty());
    EXPECT_EQ(results.statusText, "");
}

bool hasWaitingConnection(const SilentListener& listener)
{
    pollfd entry{listener.fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

TEST(DirectoryBrowser, DestroyedBrowserLeavesNoThreadBehind)
{
    // A runtime may start a thread of its own with the program's first one (the thread
    // sanitizer does); one made and joined first puts it among the threads before.
    pid_t first = 0;
    std::thread([&first] { first = ::gettid(); }).join();
    waitUntilThreadGone(first);
    const std::size_t threadsBefore = threadCount();
    std::vector<std::unique_ptr<SilentListener>> listeners;
    std::vector<ServerListing> entries;
    for (int i = 0; i < 12; ++i) {
        listeners.push_back(std::make_unique<SilentListener>());
        entries.push_back(saved("127.0.0.1", static_cast<uint16_t>(listeners.back()->port)));
    }
    const auto countAsked = [&] {
        int asked = 0;
        for (const auto& listener : listeners) {
            asked += hasWaitingConnection(*listener) ? 1 : 0;
        }
        return asked;
    };
    {
        DirectoryBrowser browser;
        ASSERT_TRUE(browser.refresh(directoryUrl, entries, false));
        // Destroy the browser while all eight workers wait on their first servers.
        waitUntil([&] { return countAsked() >= 8; }, std::chrono::milliseconds(1));
        ASSERT_EQ(countAsked(), 8);
        EXPECT_GT(threadCount(), threadsBefore);
    }
    // Checks already running end within their time-out; then every thread is gone.
    waitUntil([&] { return threadCount() <= threadsBefore; }, std::chrono::milliseconds(5));
    EXPECT_EQ(threadCount(), threadsBefore);
    // No worker took a further entry once the browser was gone.
    for (std::size_t i = 8; i < listeners.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(hasWaitingConnection(*listeners[i]));
    }
}

}  // namespace
}  // namespace korvale::net
