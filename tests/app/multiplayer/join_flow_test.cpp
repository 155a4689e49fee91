/*
 * Drives a server join on an App by calling its functions and reading its fields, with loopback
 * responders standing in for servers. A join request records the chosen server, name, password and
 * identity, starts a background check and sets joinPending. A later poll takes the result and
 * either shows a refusal notice or goes on to connect. The tests follow that path through its
 * status lines, refusals, a failed job, an abandoned check and a direct connect. The order
 * matters: the result must be ready before the poll, and an old check must be taken before a new
 * one can start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "hosting/connection_profiles_file.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/net/directory/status_responder.h"

namespace korvale {
namespace {

using test::StatusResponder;
using uitest::Shot;

constexpr const char* notReachable = "Server is not reachable. Refresh the list or check the connection.";
constexpr const char* otherVersion =
    "This server uses a different game or network version. Update the game or choose another server.";
constexpr const char* fullNotice = "This server is full. Try again when a place is available.";
// Sixty-four characters, the same length as the identity token that the screen tests get from a
// real join.
const std::string identityA(64, 'a');

// The defaults describe a server this client may join: matching version and protocol, and one of
// four places taken. Tests change one value at a time, so a refusal has a single cause. If the
// client's own version or protocol changes, these values must change with it, or the cases that
// expect a join will be refused as a different version.
net::ServerListing served(const std::string& id, const std::string& version = "0.7.43", int32_t players = 1,
                          int32_t maxPlayers = 4)
{
    net::ServerListing listing;
    listing.id = id;
    listing.name = "Dune";
    listing.version = version;
    listing.protocol = 40;
    listing.players = players;
    listing.maxPlayers = maxPlayers;
    return listing;
}

// Marks the status as really checked. Without statusKnown the online flag carries no weight: the
// last case of the status line test uses a plain listing, which is not online, and expects no
// complaint.
net::ServerListing checkedStatus(bool online)
{
    net::ServerListing status = served("");
    status.online = online;
    status.statusKnown = true;
    return status;
}

class JoinFlow : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        uitest::UiWindow::SetUp();
        app->refreshSuspended = true;  // no directory requests
        app->directorySettingLoaded = true;
    }

    // A saved server at the address, selected as the screen would; public ones carry an id.
    std::string saveServer(const std::string& address, const std::string& serverId = "")
    {
        // Goes through the profiles file instead of changing the App's copy: read what is there,
        // add the server, write it back, then let the App reload. Servers saved earlier in the
        // same test therefore stay in the list.
        ConnectionProfiles profiles;
        std::string message;
        EXPECT_TRUE(readConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
        const std::string key =
            profiles.rememberServer("Dune", address, serverId.empty() ? "" : "https://d.example/k", serverId);
        EXPECT_FALSE(key.empty());
        // A connection without a server id is one the player typed in, so it is also entered as a
        // dedicated server. One with an id is remembered together with a directory address and
        // gets no such entry.
        if (serverId.empty()) {
            EXPECT_TRUE(profiles.addDedicatedServer(key));
        }
        EXPECT_TRUE(writeConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
        app->loadMultiplayerProfiles();
        app->selectSavedServer(key);
        EXPECT_EQ(app->selectedServerKey, key);
        return key;
    }

    static std::string loopback(const StatusResponder& responder)
    {
        return "127.0.0.1:" + std::to_string(responder.port());
    }

    // Waits for the running check (the test's own wait, never the App's), then one poll.
    void finishCheck()
    {
        // Waiting on a future without a shared state is undefined, so this stops the helper first.
        // It leaves the helper and not the calling test, which runs on and reports its own
        // failures. After the wait the result is ready, so a single poll has to consume it and
        // leave the future invalid.
        ASSERT_TRUE(app->browserJoinCheck.valid());
        app->browserJoinCheck.wait();
        app->pollBrowserJoinCheck();
        EXPECT_FALSE(app->browserJoinCheck.valid());
    }
};

TEST_F(JoinFlow, StatusLineFollowsItsRulesInOrder)
{
    StatusResponder holding(served(""), StatusResponder::Mode::Hold);  // keeps a connect waiting
    net::ServerListing oldVersion = checkedStatus(true);
    oldVersion.version = "0.7.42";
    net::ServerListing oldProtocol = checkedStatus(true);
    oldProtocol.protocol = 39;
    // Four players against the default limit of four: a server counts as full as soon as the two
    // are equal.
    net::ServerListing full = checkedStatus(true);
    full.players = 4;
    // A limit of 0 means no limit, so even 500 players do not make this server full.
    net::ServerListing unlimited = checkedStatus(true);
    unlimited.players = 500;
    unlimited.maxPlayers = 0;
    net::ServerListing locked = checkedStatus(true);
    locked.passwordRequired = true;
    // Nine players against a limit of four would read as full, but the server is offline, and that
    // rule comes first.
    net::ServerListing offlineFull = checkedStatus(false);
    offlineFull.players = 9;

    // Each case starts from a selected server in new-character mode named "Rider".
    struct Case {
        const char* name;
        const char* line;
        std::function<void(App&)> set;
    };
    const std::string key = "10.0.0.1:27840";
    // Returns a setter that owns copies of the key and the listing. The table passes temporaries
    // such as checkedStatus(false), which are gone by the time the setter runs, so a captured
    // reference would dangle.
    const auto status = [key](const net::ServerListing& listing) {
        return [key, listing](App& a) { a.statusMap[key] = listing; };
    };
    const auto savedCharacter = [](const std::string& identity) {
        return [identity](App& a) {
            a.newCharacterMode = false;
            a.selectedIdentity = identity;
        };
    };
    // The order of the table follows the order of the rules. The early cases also set up states
    // that later rules would answer: the first one has an open form, no selection and a connect
    // under way, and must still show the pending line. Moving a rule in joinStatusText therefore
    // shows up here as the wrong line for a named case.
    const Case cases[] = {
        {"pending wins over all", "Checking server availability...",
         [&](App& a) {
             a.joinPending = true;
             a.connectionFormOpen = true;
             a.selectedServerKey.clear();
             std::string message;
             ASSERT_TRUE(a.client.connect("127.0.0.1", holding.port(), "Rider", "", "", message)) << message;
         }},
        {"connecting", "Connecting with your selected character...",
         [&](App& a) {
             a.connectionFormOpen = true;
             std::string message;
             ASSERT_TRUE(a.client.connect("127.0.0.1", holding.port(), "Rider", "", "", message)) << message;
             ASSERT_TRUE(a.client.isConnecting());
         }},
        {"form open", "Save the connection, then choose your character.",
         [](App& a) {
             a.connectionFormOpen = true;
             a.selectedServerKey.clear();
         }},
        {"nothing selected", "Select a server to see its details and characters.",
         [](App& a) { a.selectedServerKey.clear(); }},
        {"offline", "Server is offline. Refresh to check again.", status(checkedStatus(false))},
        {"offline is never full", "Server is offline. Refresh to check again.", status(offlineFull)},
        {"older version", "Different game or network version. This client cannot join.", status(oldVersion)},
        {"other protocol", "Different game or network version. This client cannot join.", status(oldProtocol)},
        {"full", "Server is full. Refresh when a place becomes available.", status(full)},
        {"no limit is never full", "", status(unlimited)},
        {"password missing", "Enter the server password below.", status(locked)},
        {"password typed, saved character", "",
         [&](App& a) {
             status(locked)(a);
             savedCharacter(identityA)(a);
             a.joinPassword = "sesame";
         }},
        {"blank new name", "Enter a name for your new character.", [](App& a) { a.joinName = "   "; }},
        {"empty new name", "Enter a name for your new character.", [](App& a) { a.joinName.clear(); }},
        {"saved character wanted, none chosen", "Choose a saved character or make a new one.", savedCharacter("")},
        {"saved character chosen", "", savedCharacter(identityA)},
        {"unchecked status is no reason", "", status(net::ServerListing{})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes whatever the case before left behind. The disconnect matters most, since a client
        // that is still connecting outranks the form, selection and status rules, and would give
        // its own line to the cases that follow.
        app->client.disconnect();
        app->joinPending = false;
        app->connectionFormOpen = false;
        app->selectedServerKey = key;
        app->statusMap.clear();
        app->newCharacterMode = true;
        app->joinName = "Rider";
        app->selectedIdentity.clear();
        app->joinPassword.clear();
        // An ASSERT that fails inside a setter ends that setter alone, so the comparison below
        // still runs, on a half-prepared App.
        c.set(*app);
        EXPECT_EQ(app->joinStatusText(), c.line);
    }
    app->client.disconnect();
}

TEST_F(JoinFlow, CheckJobAcceptsOnlyTheExpectedServer)
{
    const std::string id(32, 'c');
    StatusResponder answering(served(id));
    StatusResponder closing(served(id), StatusResponder::Mode::CloseAtOnce);
    // An empty expected id means that any server may answer, as for a direct connection that has
    // none saved.
    struct Case { const char* name; uint16_t port; std::string expected; bool ok; };
    const Case cases[] = {
        {"direct: any id", answering.port(), "", true},
        {"the saved id", answering.port(), id, true},
        {"another server at the address", answering.port(), std::string(32, 'd'), false},
        {"closed at once", closing.port(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly on the test's thread, without a future or a poll, so the result is the
        // job's own verdict before the App has acted on it.
        const App::BrowserJoinCheck check = App::browserJoinCheckJob("127.0.0.1", c.port, c.expected);
        EXPECT_EQ(check.ok, c.ok);
        // The reply is kept even when its id is wrong; nothing arrived from the closed one.
        EXPECT_EQ(check.listing.id, c.port == answering.port() ? id : "");
    }
}

TEST_F(JoinFlow, CheckResultsRefuseWithTheirNotice)
{
    const std::string id(32, 'c');
    StatusResponder other(served(std::string(32, 'd')));
    StatusResponder older(served(id, "0.7.42"));
    StatusResponder full(served(id, "0.7.43", 4, 4));
    // Accepts the connection but sends no status, so this case takes as long as the job's own time
    // limit.
    StatusResponder silent(served(id), StatusResponder::Mode::Hold);
    // The stored column tells whether the reply should end up in statusMap. An older or full
    // server did answer as itself, so its status is worth showing in the list. A reply with
    // another id describes some other server, and silence describes nothing.
    struct Case { const char* name; const StatusResponder* server; const char* notice; bool stored; };
    const Case cases[] = {
        {"another id", &other, notReachable, false},
        {"older version", &older, otherVersion, true},
        {"full", &full, fullNotice, true},
        {"silence", &silent, notReachable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = saveServer(loopback(*c.server), id);
        // An old status for the same key would disable the join before the request, and would also
        // spoil the count of stored replies further down.
        app->statusMap.clear();
        app->joinName = "Rider";
        // A refused check must leave the address field as it was; it is compared again after the
        // poll.
        const std::string addressBefore = app->joinAddress;
        ASSERT_EQ(app->joinStatusText(), "");
        app->requestBrowserJoin();
        EXPECT_TRUE(app->joinPending);
        EXPECT_EQ(app->joinStatusText(), "Checking server availability...");
        finishCheck();
        EXPECT_FALSE(app->joinPending);
        EXPECT_EQ(app->notice, c.notice);
        EXPECT_FALSE(app->online);
        EXPECT_FALSE(app->client.isConnecting());
        EXPECT_EQ(app->joinAddress, addressBefore);
        EXPECT_EQ(app->selectedServerKey, key);
        // Counted before the map is indexed, because operator[] would insert an empty listing for
        // a missing key and hide the difference.
        ASSERT_EQ(app->statusMap.count(key), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_TRUE(app->statusMap[key].online);
            EXPECT_TRUE(app->statusMap[key].statusKnown);
        }
    }
    // The stored reply now disables the join with the status line's own words.
    saveServer(loopback(older), id);
    // Starts again from an unknown status, so the version found below can come from this check
    // alone.
    app->statusMap.clear();
    app->requestBrowserJoin();
    finishCheck();
    EXPECT_EQ(app->statusMap[app->selectedServerKey].version, "0.7.42");
    EXPECT_EQ(app->joinStatusText(), "Different game or network version. This client cannot join.");
}

TEST_F(JoinFlow, GoodCheckConnectsWithWhatWasRecorded)
{
    // Saved without an id, so the check accepts whatever id comes back; the e's show up again in
    // statusMap once the reply is stored.
    StatusResponder direct(served(std::string(32, 'e')));
    const std::string key = saveServer(loopback(direct));
    ConnectionProfiles profiles = app->connectionProfiles;
    // Gives the server a saved character, so that the first case below has one it could wrongly
    // fall back on.
    profiles.putCharacter(key, "Rider", identityA);
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
    app->loadMultiplayerProfiles();

    struct Case { const char* name; bool newCharacter; const char* identity; };
    // The identity column is what the join must send. In the first case it is empty although
    // identityA is selected, because new-character mode has to win over the selection.
    const Case cases[] = {
        {"new character even with saved ones", true, ""},
        {"saved character", false, identityA.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended online and connecting, and the next request must start from a
        // client that is neither.
        app->leaveServer();
        app->selectedServerKey = key;
        app->newCharacterMode = c.newCharacter;
        app->selectedIdentity = identityA;
        app->joinName = "Rider";
        app->joinPassword = "sesame";
        app->requestBrowserJoin();
        // Typed after the request: the recorded values are what the join uses.
        app->joinPassword = "typed later";
        app->joinName = "Changed";
        finishCheck();
        EXPECT_FALSE(app->joinPending);
        EXPECT_TRUE(app->online);
        EXPECT_TRUE(app->client.isConnecting());
        EXPECT_EQ(app->notice, "Connecting to selected server...");
        EXPECT_EQ(app->joinIdentity, c.identity);
        EXPECT_EQ(app->selectedIdentity, c.identity);
        // The field itself goes back to the recorded value, so a retry or a later reconnect sees
        // what was really sent and not the text typed during the check.
        EXPECT_EQ(app->joinPassword, "sesame");
        EXPECT_EQ(app->joinName, "Rider");
        EXPECT_EQ(app->joinedServerKey, key);
        EXPECT_EQ(app->joinEndpoint, loopback(direct));
        EXPECT_EQ(app->statusMap[key].id, std::string(32, 'e'));
        EXPECT_EQ(app->joinStatusText(), "Connecting with your selected character...");
    }
    app->leaveServer();
}

TEST_F(JoinFlow, RequestNeedsAParsableSavedServer)
{
    // With no server selected the request must return before it sets the pending flag or starts a
    // job; otherwise the screen would stay busy for nothing.
    app->selectedServerKey = "";
    app->requestBrowserJoin();
    EXPECT_FALSE(app->joinPending);
    EXPECT_FALSE(app->browserJoinCheck.valid());

    // A host name can be saved, but the check needs an IPv4 address and a port, so the request
    // itself refuses it with a notice and starts no job.
    saveServer("dune.example:27840");
    app->notice.clear();
    app->requestBrowserJoin();
    EXPECT_EQ(app->notice, "The saved connection address is invalid. Edit it in Join Dedicated.");
    EXPECT_FALSE(app->joinPending);
    EXPECT_FALSE(app->browserJoinCheck.valid());
}

TEST_F(JoinFlow, AFailedJobIsAnUnreachableServer)
{
    // Puts the App in the state a request leaves behind, but with a job that throws. The future
    // keeps the exception and rethrows it when the poll asks for the result. The poll has to catch
    // it and treat it like a server that did not answer, or it would escape into the frame loop.
    app->joinPending = true;
    app->browserJoinCheck = std::async(std::launch::async, []() -> App::BrowserJoinCheck {
                                throw std::runtime_error("no random device");
                            }).share();
    finishCheck();
    EXPECT_EQ(app->notice, notReachable);
    EXPECT_FALSE(app->joinPending);
    EXPECT_FALSE(app->online);
}

TEST_F(JoinFlow, AbandonedCheckIsDroppedAndBlocksANewOneUntilTaken)
{
    StatusResponder held(served(std::string(32, 'f')), StatusResponder::Mode::Hold);
    saveServer(loopback(held));
    app->setScreen(App::Screen::Multiplayer);
    app->joinName = "Rider";
    app->requestBrowserJoin();
    ASSERT_TRUE(app->joinPending);
    // The check stays unanswered until the test answers it, however slow the frames: the
    // job's own wait for the server ends after 1.8 s, sooner than a slow machine's frames.
    std::promise<App::BrowserJoinCheck> answer;
    app->browserJoinCheck = answer.get_future().share();
    // Frames go on while the job waits for its answer.
    for (int i = 0; i < 3; ++i) {
        Shot(frame([&] { app->drawMultiplayerScreen(); }));
        EXPECT_TRUE(app->joinPending);
        EXPECT_TRUE(app->browserJoinCheck.valid());
    }
    // CANCEL (the BACK button's place while busy) leaves for the main menu.
    uitest::moveMouse(app->ui.toScreen(140.0f, 855.0f).x, app->ui.toScreen(140.0f, 855.0f).y);
    uitest::setButton(MOUSE_BUTTON_LEFT, true);
    Shot(frame([&] { app->drawMultiplayerScreen(); }));
    uitest::setButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    EXPECT_FALSE(app->joinPending);

    // Coming back does not clear the abandoned check: its future is still valid, and that is what
    // must hold back a new join although joinPending is false.
    app->setScreen(App::Screen::Multiplayer);
    app->selectSavedServer(app->selectedServerKey);
    app->joinName = "Rider";
    app->notice.clear();
    app->noticeTime = 0.0f;
    // A join click while the old check still runs does nothing.
    const Vector2 join = app->ui.toScreen(1240.0f, 855.0f);
    uitest::moveMouse(join.x, join.y);
    uitest::setButton(MOUSE_BUTTON_LEFT, true);
    Shot(frame([&] { app->drawMultiplayerScreen(); }));
    uitest::setButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_FALSE(app->joinPending);

    // Releasing the responder lets the next check get its answer, while the promise completes the
    // old one. Both are needed: the first for the join at the end, the second so that the wait
    // below returns.
    held.release();
    answer.set_value(App::BrowserJoinCheck{});
    app->browserJoinCheck.wait();
    // The mouse button is up in this frame, so all it can do is take the old result and drop it,
    // without a notice and without a connect.
    Shot(frame([&] { app->drawMultiplayerScreen(); }));
    EXPECT_FALSE(app->browserJoinCheck.valid());
    EXPECT_EQ(app->notice, "");
    EXPECT_FALSE(app->online);

    // The pointer still rests on the join button. The same click that did nothing before now
    // starts a check, because the old one has been taken.
    uitest::setButton(MOUSE_BUTTON_LEFT, true);
    Shot(frame([&] { app->drawMultiplayerScreen(); }));
    uitest::setButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_TRUE(app->joinPending);
    finishCheck();
    EXPECT_TRUE(app->online) << app->notice;
    app->leaveServer();
}

TEST_F(JoinFlow, ConnectRefusesBadPortsClientRefusalsAndUnsavedJourneys)
{
    struct Case { const char* name; std::string address; std::string field; const char* notice; };
    const Case cases[] = {
        {"port too high", "127.0.0.1:70000", "127.0.0.1:70000", "Enter IPv4:PORT, for example 127.0.0.1:27840."},
        {"normalised first", " LOCALHOST:70000 ", "127.0.0.1:70000", "Enter IPv4:PORT, for example 127.0.0.1:27840."},
        {"port zero", "10.0.0.1:0", "10.0.0.1:0", "Enter IPv4:PORT, for example 127.0.0.1:27840."},
        {"port not a number", "10.0.0.1:27x", "10.0.0.1:27x", "Enter IPv4:PORT, for example 127.0.0.1:27840."},
        {"host left to the client", "dune.example:27840", "dune.example:27840",
         "Enter an IPv4 address and a port from 1 to 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->joinAddress = c.address;
        app->joinName = "Rider";
        app->connectToServer(true);
        EXPECT_EQ(app->joinAddress, c.field);
        // Notices never show an address, not even the example's.
        EXPECT_EQ(app->notice, hideAddresses(c.notice));
        EXPECT_FALSE(app->online);
        EXPECT_FALSE(app->client.isConnecting());
    }

    // Holds back its answer, so that the client is still connecting when the last checks look at
    // it.
    StatusResponder listener(served(""), StatusResponder::Mode::Hold);
    app->joinAddress = "localhost:" + std::to_string(listener.port());
    // An empty name is refused by the client after the address has been worked out, which is why
    // joinEndpoint is already filled in while the App stays offline.
    app->joinName = "";
    app->connectToServer(true);
    EXPECT_EQ(app->notice, "Invalid player name, password, or saved identity.");
    EXPECT_EQ(app->joinEndpoint, "127.0.0.1:" + std::to_string(listener.port()));
    EXPECT_FALSE(app->online);

    // An open journey that cannot be saved: no connection at all.
    app->joinName = "Rider";
    std::filesystem::create_directories(app->saveRoot / "dunes");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the App looks at the journey.
    std::ofstream(app->saveRoot / "dunes" / "name.txt") << "Dunes\n";
    app->worldOpen = true;
    app->journeyId = "dunes";
    // Something still held in hand keeps the journey from being saved. Joining must then stop
    // before any connection is made, since it would leave unsaved progress behind.
    app->heldAssembly = 7;
    app->connectToServer(true);
    EXPECT_EQ(app->notice, "Save your current journey before joining a server.");
    EXPECT_FALSE(app->online);
    EXPECT_FALSE(app->client.isConnecting());

    // Once it is placed, the journey is saved and the join goes ahead.
    app->heldAssembly = 0;
    app->connectToServer(true);
    EXPECT_TRUE(app->online);
    EXPECT_TRUE(app->client.isConnecting());
    EXPECT_EQ(app->notice, "Connecting to selected server...");
    EXPECT_FALSE(SaveStore{app->saveRoot}.listPlaythroughs().empty());
    // A second call while connecting changes nothing.
    app->joinAddress = "127.0.0.1:70000";
    app->connectToServer(true);
    EXPECT_EQ(app->joinAddress, "127.0.0.1:70000");
    EXPECT_EQ(app->notice, "Connecting to selected server...");
    app->leaveServer();
}

}  // namespace
}  // namespace korvale
