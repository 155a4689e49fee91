/*
 * Checks how the app fetches the public server list, asks servers for their status and merges the
 * answers into its rows and the connection profiles file. The first group of tests runs real
 * refreshes against local responders and collects the results frame by frame. The second suspends
 * refreshes and hands made-up results straight to refreshPublicRows, so the outcome depends on no
 * network. It then compares rows, statuses and the profiles in memory with a fresh read of the
 * file, which another client may have changed or locked in the meantime.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/app.h"
#include "hosting/connection_profiles_file.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/net/directory/status_responder.h"
#include "tests/support/local_https.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using test::LocalHttpsServer;
using test::StatusResponder;

constexpr const char* unavailable = "Public directory is unavailable. Saved and direct connections still work.";
constexpr const char* listUrl = "https://d.example/korvale/directory.php";

// The digit alone decides the 32-character id, so a later served call with the same digit and an
// empty name gives the id of the same server again.
net::ServerListing served(char digit, const std::string& name)
{
    net::ServerListing listing;
    listing.id = std::string(31, 'c') + digit;
    listing.name = name;
    listing.version = "0.7.43";
    listing.protocol = 40;
    listing.players = 2;
    listing.maxPlayers = 4;
    return listing;
}

std::string loopback(const StatusResponder& responder)
{
    return "127.0.0.1:" + std::to_string(responder.port());
}

// Reads into a new object, so the tests see what is on disk and not what the app holds in memory.
ConnectionProfiles readFileProfiles(const App& app)
{
    ConnectionProfiles profiles;
    std::string message;
    EXPECT_TRUE(readConnectionProfiles(profiles, app.multiplayerProfilesPath(), message)) << message;
    return profiles;
}

// ASSERT_TRUE leaves only this helper: after a failed write the calling test is marked as failed
// but goes on.
void writeFileProfiles(const App& app, ConnectionProfiles profiles)
{
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(profiles, app.multiplayerProfilesPath(), message)) << message;
}

// The tests take a changed inode as a rewrite, which works because saving puts a new file in place
// of the old one. Zero means the path could not be examined.
ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Takes results each frame as the Multiplayer screen does until both browsers are done;
// false after twenty seconds.
bool collectUntilIdle(App& app)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (app.listBrowser.isBusy() || app.statusBrowser.isBusy()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        app.collectDirectoryResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A browser may finish during the sleep, after the last collection in the loop, so its results
    // are still to be taken here.
    app.collectDirectoryResults();
    return true;
}

class DirectoryRefresh : public uitest::UiWindow {};

TEST_F(DirectoryRefresh, SavedServersAreCheckedWhetherOrNotTheListArrives)
{
    if (!LocalHttpsServer::available()) {
        GTEST_SKIP() << "needs curl, openssl and python3";
    }
    LocalHttpsServer directory;
    StatusResponder favourite(served('1', "Favourite"));
    StatusResponder direct(served('2', "Direct"));
    StatusResponder joined(served('3', "Joined"));
    StatusResponder neither(served('4', "Neither"));
    StatusResponder listed(served('5', "Listed"));
    StatusResponder moved(served('6', "Someone else"));

    ConnectionProfiles saved;
    const std::string favouriteKey = saved.rememberServer("Favourite", loopback(favourite), "", "");
    const std::string directKey = saved.rememberServer("Direct", loopback(direct), "", "");
    const std::string joinedKey = saved.rememberServer("Joined", loopback(joined), "", "");
    const std::string neitherKey = saved.rememberServer("Neither", loopback(neither), "", "");
    // This id matches the one its responder reports. The next entry is saved with the id of digit
    // 7 while its responder answers with digit 6, as if another server had taken over the address.
    const std::string listedKey = saved.rememberServer("Listed", loopback(listed), listUrl, served('5', "").id);
    const std::string movedKey = saved.rememberServer("Moved", loopback(moved), listUrl, served('7', "").id);
    ASSERT_TRUE(saved.setFavorite(favouriteKey, true));
    ASSERT_TRUE(saved.setFavorite(listedKey, true));
    ASSERT_TRUE(saved.setFavorite(movedKey, true));
    ASSERT_TRUE(saved.addDedicatedServer(directKey));
    // The recorded connection is all that sets Joined apart from Neither, and it is enough to have
    // the server checked.
    saved.recordConnection(joinedKey, "Rider", std::string(64, 'e'), 1000);
    writeFileProfiles(*app, saved);

    struct Case { const char* name; std::string path; const char* statusText; };
    const Case cases[] = {
        {"list fetched", "/korvale/directory.php", ""},
        {"list missing (404)", "/missing", unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->directorySettingLoaded = true;
        app->directoryUrl = directory.base + c.path;
        // Each case starts from a leftover error text, which the refresh has to clear at once, and
        // from an old status for Neither, which has to survive because that server is not asked.
        app->directoryStatusText = "stale";
        app->statusMap.clear();
        net::ServerListing old;
        old.name = "kept from before";
        app->statusMap[neitherKey] = old;
        app->loadMultiplayerProfiles();

        app->refreshServerDirectory();
        EXPECT_EQ(app->directoryStatusText, "");
        EXPECT_EQ(app->currentListUrl, app->directoryUrl);
        ASSERT_TRUE(collectUntilIdle(*app));

        EXPECT_EQ(app->directoryStatusText, c.statusText);
        EXPECT_TRUE(app->publicRows.empty());
        EXPECT_GE(app->lastRefreshTime, 0.0);
        for (const std::string& key : {favouriteKey, directKey, joinedKey, listedKey}) {
            SCOPED_TRACE(key);
            // The count comes first because operator[] would insert a default entry and hide a
            // missing one.
            ASSERT_EQ(app->statusMap.count(key), 1u);
            const net::ServerListing& status = app->statusMap[key];
            EXPECT_TRUE(status.online);
            EXPECT_TRUE(status.statusKnown);
            EXPECT_GE(status.pingMs, 0);
            // Two players is what served puts into the responder's answer, so the figure shows
            // that the status came over the network.
            EXPECT_EQ(status.players, 2);
        }
        EXPECT_EQ(app->statusMap[favouriteKey].name, "Favourite");
        EXPECT_EQ(app->statusMap[listedKey].id, served('5', "").id);
        // The server at the saved address is another one: offline, its own id kept.
        ASSERT_EQ(app->statusMap.count(movedKey), 1u);
        EXPECT_FALSE(app->statusMap[movedKey].online);
        EXPECT_TRUE(app->statusMap[movedKey].statusKnown);
        EXPECT_EQ(app->statusMap[movedKey].id, served('7', "").id);
        EXPECT_EQ(app->statusMap[neitherKey], old);
        EXPECT_EQ(neither.answered(), 0);
    }
}

TEST_F(DirectoryRefresh, ARefreshWhileBusyChangesNothing)
{
    // The responder holds back its answer, which keeps the status browser busy for as long as the
    // test needs, while the list fetch fails quickly on a refused port.
    StatusResponder held(served('1', "Held"), StatusResponder::Mode::Hold);
    ConnectionProfiles saved;
    const std::string key = saved.rememberServer("Held", loopback(held), "", "");
    ASSERT_TRUE(saved.addDedicatedServer(key));
    writeFileProfiles(*app, saved);
    app->loadMultiplayerProfiles();
    app->directorySettingLoaded = true;
    app->directoryUrl = "https://127.0.0.1:1/korvale/directory.php";  // refused at once
    app->refreshServerDirectory();
    ASSERT_TRUE(app->statusBrowser.isBusy());

    // A refresh that went through would clear the text and copy directoryUrl into currentListUrl,
    // so the two markers show that the second call returned early.
    app->directoryStatusText = "kept";
    app->currentListUrl = "kept";
    app->directoryUrl = "https://other.example/korvale/directory.php";
    app->refreshServerDirectory();
    EXPECT_EQ(app->directoryStatusText, "kept");
    EXPECT_EQ(app->currentListUrl, "kept");

    // Once the held answer is collected nothing is busy any more, so the suspension is the only
    // thing left that can stop the next refresh. The text is set again after collecting, because
    // the failed list fetch may have replaced it.
    app->refreshSuspended = true;
    held.release();
    ASSERT_TRUE(collectUntilIdle(*app));
    app->directoryStatusText = "kept";
    app->refreshServerDirectory();  // suspended: nothing either
    EXPECT_EQ(app->directoryStatusText, "kept");
    EXPECT_FALSE(app->statusBrowser.isBusy());
    EXPECT_TRUE(app->statusMap[key].online);
}

// Builds a listing as it looks after its status check. The digit also picks the host, so two
// digits never share an address, and an offline server has ping -1.
net::ServerListing listing(char digit, const std::string& name, bool online, int32_t players = 1)
{
    net::ServerListing l = served(digit, name);
    l.host = "203.0.113." + std::string(1, digit);
    l.port = 27840;
    l.online = online;
    l.statusKnown = true;
    l.players = players;
    l.pingMs = online ? 40 : -1;
    return l;
}

class PublicRows : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        uitest::UiWindow::SetUp();
        // No refresh may start by itself and replace the results a test passes in. A real refresh
        // would also set currentListUrl, which row keys and saved servers are built from, so it is
        // set by hand.
        app->refreshSuspended = true;
        app->currentListUrl = listUrl;
    }
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const BrowserRow& row : app->publicRows) {
            names.push_back(row.name);
        }
        return names;
    }
};

TEST_F(PublicRows, OnlyOnlineListingsWithAnIdBecomeRows)
{
    net::DirectoryBrowser::Results results;
    net::ServerListing noId = listing('3', "No id", true);
    noId.id.clear();
    net::ServerListing unchecked = listing('4', "Unanswered", false);
    unchecked.statusKnown = false;
    // Four of the six are dropped: one is offline, one has no id, one has no known status and one
    // has a name of 81 bytes. They leave no row, no saved server and no status entry.
    results.servers = {listing('1', "North", true), listing('2', "Down", false), noId, unchecked,
                       listing('5', std::string(81, 'n'), true), listing('6', "South", true, 3)};
    app->refreshPublicRows(results);

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"North", "South"}));
    EXPECT_EQ(app->directoryStatusText, "");
    EXPECT_GE(app->lastRefreshTime, 0.0);
    const ConnectionProfiles file = readFileProfiles(*app);
    EXPECT_EQ(file.servers.size(), 2u);
    for (const BrowserRow& row : app->publicRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.key, publicServerKey(listUrl, row.listing.id));
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(row.key.rfind("public:", 0), 0u);
        EXPECT_EQ(row.address, row.listing.host + ":27840");
        EXPECT_TRUE(row.statusChecked);
        EXPECT_EQ(row.lastJoined, 0);
        EXPECT_EQ(app->statusMap.at(row.key), row.listing);
        const SavedServer* server = file.findServer(row.key);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->name, row.name);
        EXPECT_EQ(server->address, row.address);
        EXPECT_EQ(server->directoryUrl, listUrl);
        EXPECT_EQ(server->serverId, row.listing.id);
        EXPECT_NE(app->connectionProfiles.findServer(row.key), nullptr);
    }
    EXPECT_EQ(app->statusMap.size(), 2u);

    // A failed list keeps what it has and says so, without its own error text.
    results.statusText = "curl: (6) Could not resolve host";
    app->refreshPublicRows(results);
    EXPECT_EQ(app->directoryStatusText, unavailable);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"North", "South"}));
}

TEST_F(PublicRows, NothingNewIsNotWrittenButOtherClientsChangesAreTaken)
{
    net::DirectoryBrowser::Results results;
    results.servers = {listing('1', "North", true)};
    app->refreshPublicRows(results);
    ASSERT_EQ(app->publicRows.size(), 1u);
    const std::string northKey = app->publicRows[0].key;

    // Another client adds a server of its own.
    ConnectionProfiles other = readFileProfiles(*app);
    const std::string theirs = other.rememberServer("Theirs", "10.0.0.9", "", "");
    ASSERT_TRUE(other.addDedicatedServer(theirs));
    writeFileProfiles(*app, other);
    const ino_t before = inodeOf(app->multiplayerProfilesPath());
    ASSERT_NE(before, 0u);

    app->selectedServerKey = northKey;
    app->joinAddress = "typed";
    app->connectionFormOpen = true;
    // The player count belongs to the row and is not saved, so this batch updates the row without
    // a write. The other client's server still turns up in memory, which shows that the file is
    // read even when there is nothing to write.
    results.servers[0].players = 4;
    app->refreshPublicRows(results);
    EXPECT_EQ(inodeOf(app->multiplayerProfilesPath()), before);
    EXPECT_NE(app->connectionProfiles.findServer(theirs), nullptr);
    EXPECT_EQ(app->publicRows[0].listing.players, 4);
    EXPECT_EQ(app->joinAddress, "typed");  // the open form keeps its text

    // With the form closed, the refresh puts the selected server's address into joinAddress,
    // replacing the typed text.
    app->connectionFormOpen = false;
    app->refreshPublicRows(results);
    EXPECT_EQ(app->joinAddress, "203.0.113.1:27840");
    EXPECT_EQ(inodeOf(app->multiplayerProfilesPath()), before);
}

TEST_F(PublicRows, ARenamedOrMovedServerIsSavedAgainWithItsFavourite)
{
    net::DirectoryBrowser::Results results;
    results.servers = {listing('1', "North", true), listing('2', "South", true)};
    app->refreshPublicRows(results);
    ASSERT_EQ(app->publicRows.size(), 2u);
    const std::string north = app->publicRows[0].key;
    app->toggleFavoriteServer(north);
    ASSERT_TRUE(readFileProfiles(*app).isFavorite(north));

    struct Case { const char* name; const char* host; };
    // The cases build on each other, since each one starts from the file the one before it left.
    // The last still expects the name North II and the address of the third, so nothing differs
    // and the file stays as it is.
    const Case cases[] = {
        {"North", "203.0.113.1"},      // unchanged: not written
        {"North II", "203.0.113.1"},   // renamed
        {"North II", "198.51.100.4"},  // moved
        {"", "198.51.100.4"},          // no name: the saved one stays, nothing new
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.host);
        results.servers[0].name = c.name;
        results.servers[0].host = c.host;
        // What remembering every listing on the file's own copy gives.
        ConnectionProfiles expected = readFileProfiles(*app);
        for (const net::ServerListing& l : results.servers) {
            expected.rememberServer(l.name, l.host + ":27840", listUrl, l.id);
        }
        const ino_t before = inodeOf(app->multiplayerProfilesPath());
        app->refreshPublicRows(results);
        const ConnectionProfiles file = readFileProfiles(*app);
        EXPECT_EQ(ConnectionProfileSnapshot::fromProfiles(file), ConnectionProfileSnapshot::fromProfiles(expected));
        EXPECT_EQ(ConnectionProfileSnapshot::fromProfiles(app->connectionProfiles),
                  ConnectionProfileSnapshot::fromProfiles(expected));
        const bool written = inodeOf(app->multiplayerProfilesPath()) != before;
        EXPECT_EQ(written, std::string(c.name) == "North II");
        // The key comes from the list URL and the server id, so the same key finds the server
        // after a new name or address.
        const SavedServer* saved = file.findServer(north);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->address, std::string(c.host) + ":27840");
        // The favourite holds its own copy of name and address, and both have to follow the saved
        // server.
        ASSERT_EQ(file.favorites.size(), 1u);
        EXPECT_EQ(file.favorites[0].name, saved->name);
        EXPECT_EQ(file.favorites[0].address, saved->address);
        EXPECT_EQ(app->publicRows[0].address, saved->address);
    }
}

// Holds the profiles lock as another client writing would.
struct HeldProfilesLock {
    // -1 means nothing is held, which lets release be called by a test and again by the
    // destructor.
    int fd = -1;
    explicit HeldProfilesLock(const std::filesystem::path& profiles)
    {
        fd = ::open((profiles.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        // A flock lock belongs to the open file and not to the process, so it also blocks the app
        // in this same process once the app opens the lock file itself. LOCK_NB makes a lock that
        // is already taken fail the check instead of hanging the test.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    void release()
    {
        if (fd >= 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
            fd = -1;
        }
    }
    ~HeldProfilesLock() { release(); }
};

TEST_F(PublicRows, AHeldLockIsReportedOnceAndNotWaitedOnAgainSoon)
{
    net::DirectoryBrowser::Results results;
    results.servers = {listing('1', "North", true)};
    app->refreshPublicRows(results);
    ASSERT_EQ(app->publicRows.size(), 1u);

    HeldProfilesLock lock(app->multiplayerProfilesPath());
    // North is saved already, so it is the new server that makes a write necessary and runs into
    // the lock. Its status is still recorded, although its row is not added.
    results.servers.push_back(listing('2', "South", true));
    app->refreshPublicRows(results);
    EXPECT_EQ(app->notice, "Could not save the connection list.");
    EXPECT_GT(app->noticeTime, 0.0f);
    EXPECT_EQ(app->publicRows.size(), 1u);  // the previous rows stay
    EXPECT_EQ(app->statusMap.count(publicServerKey(listUrl, listing('2', "", true).id)), 1u);

    // Later batches within two seconds neither try the file nor repeat the notice: once
    // the lock is free, only a due retry writes.
    app->notice.clear();
    app->noticeTime = 0.0f;
    results.servers.push_back(listing('3', "East", true));
    app->refreshPublicRows(results);
    // Even with the lock free, the next call leaves the file alone because the retry is not due
    // yet: one row and one saved server remain.
    lock.release();
    app->refreshPublicRows(results);
    EXPECT_EQ(app->notice, "");
    EXPECT_EQ(app->publicRows.size(), 1u);
    EXPECT_EQ(readFileProfiles(*app).servers.size(), 1u);

    // Moving the retry time into the past saves the test from sleeping for two seconds. The
    // successful write then adds South and East together and clears the failure flag, so that a
    // new failure can be reported.
    app->publicRowsRetryTime = 0.0;  // the retry is due
    app->refreshPublicRows(results);
    EXPECT_EQ(app->publicRows.size(), 3u);
    EXPECT_EQ(readFileProfiles(*app).servers.size(), 3u);
    EXPECT_FALSE(app->publicRowsFailureShown);

    // A later failure is reported again.
    HeldProfilesLock again(app->multiplayerProfilesPath());
    results.servers.push_back(listing('4', "West", true));
    app->refreshPublicRows(results);
    EXPECT_EQ(app->notice, "Could not save the connection list.");
}

TEST_F(PublicRows, ADamagedFileIsReportedOncePerVisitAndNotPerFrame)
{
    net::DirectoryBrowser::Results results;
    results.servers = {listing('1', "North", true)};
    app->refreshPublicRows(results);
    ASSERT_EQ(app->publicRows.size(), 1u);
    test::plant(app->multiplayerProfilesPath(), "KORVALE_CONNECTIONS 99\n");

    app->setScreen(App::Screen::Multiplayer);
    EXPECT_EQ(app->notice, "Unsupported connection profile version.");
    for (int frame = 0; frame < 5; ++frame) {
        app->notice.clear();
        app->noticeTime = 0.0f;
        // Each round adds an unknown server, digits 2 to 6, so there is something to save every
        // time. The notice is emptied first, which makes any repeated report visible.
        results.servers.push_back(listing(static_cast<char>('2' + frame), "More", true));
        app->refreshPublicRows(results);
        app->collectDirectoryResults();
        EXPECT_EQ(app->notice, "");
        EXPECT_EQ(app->publicRows.size(), 1u);
    }
    // Entering the screen again counts as a new visit, so the same damage is reported once more.
    app->setScreen(App::Screen::Multiplayer);
    EXPECT_EQ(app->notice, "Unsupported connection profile version.");
}

}  // namespace
}  // namespace korvale
