/*
 * Runs App's saved-connection operations against a real profiles file in a temporary directory and
 * checks both the app's fields and what reached the disk. A typical case builds a
 * ConnectionProfiles by hand, writes it with store, loads it into the app, calls the operation and
 * reads the file back through onDisk. The first test covers successful operations and refused
 * input, the second how the current server's key and name are found. The third makes the file
 * unreadable or holds its lock between loading and acting, then compares the notice, the file and
 * the loaded profiles with what they were before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "hosting/connection_profiles_file.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

// The two identities differ in their first character, so the four characters printed by
// characterOf are enough to tell them apart in a failure message.
const std::string riderId(64, 'a');
const std::string scoutId(64, 'b');
constexpr const char* entryRefused =
    "Enter a server name and IPv4 address (or localhost), with a port from 1 to 65535.";
// Direct save, removal and the star report a held lock with this general text. The two messages
// below come from reading and writing the file, and the other operations pass them on as they are.
constexpr const char* listNotSaved = "Could not save the connection list.";
constexpr const char* readerMessage = "Unsupported connection profile version.";
constexpr const char* writerMessage = "Connection profiles are in use; please retry.";

// Reads the file afresh instead of trusting app.connectionProfiles, so a change made in memory
// alone does not pass. The check has to be an EXPECT because ASSERT cannot be used in a function
// that returns a value; after a failed read the caller goes on with whatever profiles holds.
ConnectionProfiles onDisk(const App& app)
{
    ConnectionProfiles profiles;
    std::string message;
    EXPECT_TRUE(readConnectionProfiles(profiles, app.multiplayerProfilesPath(), message)) << message;
    return profiles;
}

// Writes behind the app's back, so the app's own copy stays stale until something loads the file.
// The profiles are taken by value and the caller's object cannot change. A failed ASSERT leaves
// this helper alone, not the calling test.
void store(const App& app, ConnectionProfiles profiles)
{
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(profiles, app.multiplayerProfilesPath(), message)) << message;
}

// Both sides of the before and after comparison in the failure test come through here, so they are
// canonicalized the same way before == is applied.
ConnectionProfileSnapshot snapshotOf(const ConnectionProfiles& profiles)
{
    ConnectionProfileSnapshot s = ConnectionProfileSnapshot::fromProfiles(profiles);
    s.canonicalize();
    return s;
}

// Finds a character by identity among those of one server. A miss is recorded as a non-fatal
// failure and gives a default-constructed character, so the rest of the case still runs.
SavedCharacter characterOf(const ConnectionProfiles& profiles, const std::string& key, const std::string& identity)
{
    for (const SavedCharacter& c : profiles.charactersFor(key)) {
        if (c.identity == identity) {
            return c;
        }
    }
    ADD_FAILURE() << "no character " << identity.substr(0, 4) << " on " << key;
    return {};
}

// Each case runs on an App of its own over a fresh data directory, as after a start.
class SavedConnections : public uitest::UiWindow {
protected:
    // Gives the App an empty data directory with no profiles file in it. Earlier directories stay
    // in dirs until the fixture ends, so a case cannot see what a previous one wrote.
    std::unique_ptr<App> startApp()
    {
        dirs.push_back(std::make_unique<test::TempDir>());
        std::filesystem::create_directories(dirs.back()->path / "saves");
        return restartApp();
    }
    // Another App on the latest data directory.
    std::unique_ptr<App> restartApp()
    {
        auto started = std::make_unique<App>(dirs.back()->path / "saves", dirs.back()->path.string() + "/");
        started->screenTable = gameScreens();
        started->refreshSuspended = true;  // no network
        return started;
    }
    // restartApp uses the last element, so startApp must have run first. The Apps are locals of
    // the test bodies and are destroyed before these directories.
    std::vector<std::unique_ptr<test::TempDir>> dirs;
};

TEST_F(SavedConnections, ThePlayersOperationsChangeTheAppAndTheFile)
{
    struct Case {
        const char* name;
        std::function<void(App&)> run;  // arranges, acts and checks
    };
    // The lambdas capture by reference, which also captures the fixture, so a case can call
    // restartApp.
    const Case cases[] = {
        {"selecting the same server keeps the password, another empties it",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string a = p.rememberServer("Alpha", "10.0.0.1", "", "");
             const std::string b = p.rememberServer("Bravo", "10.0.0.2", "", "");
             store(app, p);
             app.loadMultiplayerProfiles();
             // These three fields are set away from the values expected below, so the checks show
             // that selecting a server closes the form, hides the address and drops the focus.
             app.connectionFormOpen = true;
             app.addressShown = true;
             app.focusedFieldId = 70;
             app.selectSavedServer(a);
             EXPECT_EQ(app.selectedServerKey, a);
             EXPECT_EQ(app.joinAddress, "10.0.0.1:27840");
             EXPECT_EQ(app.connectionName, "Alpha");
             // Alpha has no saved character, so the selection falls back to the default name and
             // to new-character mode.
             EXPECT_EQ(app.joinName, "Wanderer");
             EXPECT_TRUE(app.newCharacterMode);
             EXPECT_FALSE(app.connectionFormOpen);
             EXPECT_FALSE(app.addressShown);
             EXPECT_EQ(app.focusedFieldId, -1);
             app.joinPassword = "secret";
             app.selectSavedServer(a);
             EXPECT_EQ(app.joinPassword, "secret");
             // The password survives selecting the same key again but is emptied when the key
             // changes, so what was typed for Alpha is not carried over to Bravo.
             app.selectSavedServer(b);
             EXPECT_EQ(app.joinPassword, "");
             app.selectSavedServer("10.9.9.9:1");  // not saved: nothing
             EXPECT_EQ(app.selectedServerKey, b);
         }},
        {"a migrated name shows after a row click and reads Wanderer on the next visit",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string home = p.rememberServer("Home", "127.0.0.1:27840", "", "");
             p.putCharacter(home, "Saved character", riderId);
             store(app, p);
             app.loadMultiplayerProfiles();
             app.selectSavedServer(home);
             EXPECT_EQ(app.joinName, "Saved character");
             EXPECT_EQ(app.selectedIdentity, riderId);
             EXPECT_FALSE(app.newCharacterMode);
             // The second App shares only the directory with the first. Neither a load nor a row
             // click follows, so the identity and the row must come back from the file by the time
             // the screen is entered.
             std::unique_ptr<App> next = restartApp();
             next->setScreen(App::Screen::Multiplayer);
             EXPECT_EQ(next->selectedIdentity, riderId);
             EXPECT_EQ(next->selectedRowKey, home);
             EXPECT_EQ(next->joinName, "Wanderer");
         }},
        {"a blank name or a host name is refused and nothing is written",
         [&](App& app) {
             // Every pair breaks one rule and is otherwise valid: a name of spaces only, a host
             // name that is neither IPv4 nor localhost, and port 0, below the minimum of 1.
             for (const auto& [name, address] : {std::pair{"   ", "10.0.0.1:27840"}, std::pair{"Named", "a.b:27840"},
                                                 std::pair{"Named", "10.0.0.1:0"}}) {
                 // false opens the form for a new entry; true, as in the editing case below, opens
                 // it on the selected server.
                 app.openConnectionForm(false);
                 app.connectionName = name;
                 app.joinAddress = address;
                 EXPECT_FALSE(app.saveDirectConnection());
                 EXPECT_EQ(app.notice, entryRefused);
                 EXPECT_TRUE(app.connectionFormOpen);
             }
             // Nothing was stored in this fresh directory, so the file's absence proves that the
             // refusals came before any write.
             EXPECT_FALSE(std::filesystem::exists(app.multiplayerProfilesPath()));
         }},
        {"adding a direct connection selects it and keeps the typed password",
         [&](App& app) {
             app.openConnectionForm(false);
             EXPECT_EQ(app.focusedFieldId, 73);
             EXPECT_EQ(app.joinAddress, "");
             app.connectionName = "Cellar";
             app.joinAddress = " LOCALHOST:9000 ";
             app.joinPassword = "pw";
             ASSERT_TRUE(app.saveDirectConnection());
             const ConnectionProfiles file = onDisk(app);
             const std::string key = file.keyFor("127.0.0.1:9000");
             ASSERT_NE(file.findServer(key), nullptr);
             EXPECT_EQ(file.findServer(key)->name, "Cellar");
             EXPECT_EQ(file.dedicatedServers.count(key), 1u);
             EXPECT_EQ(app.selectedServerKey, key);
             EXPECT_EQ(app.joinAddress, "127.0.0.1:9000");
             // Saving also changes the selected key, yet the password stays, unlike a change of
             // server through selectSavedServer.
             EXPECT_EQ(app.joinPassword, "pw");
             EXPECT_FALSE(app.connectionFormOpen);
             EXPECT_EQ(app.notice, "Connection saved. Choose a character to join.");
         }},
        {"editing a direct connection to a new address keeps its key and what hangs on it",
         [&](App& app) {
             ConnectionProfiles p;
             // The direct connection, the favourite, the character and the history entry all refer
             // to this one key, so an edit that made a new key would cut them off.
             const std::string key = p.rememberServer("Old name", "10.0.0.1", "", "");
             ASSERT_TRUE(p.addDedicatedServer(key));
             ASSERT_TRUE(p.setFavorite(key, true));
             p.recordConnection(key, "Rider", riderId, 1000);
             store(app, p);
             app.loadMultiplayerProfiles();
             app.selectSavedServer(key);
             app.openConnectionForm(true);
             EXPECT_EQ(app.editingServerKey, key);
             app.connectionName = "New name";
             app.joinAddress = "10.0.0.2:4000";
             ASSERT_TRUE(app.saveDirectConnection());
             const ConnectionProfiles file = onDisk(app);
             // After the edit the new address leads to the key made for 10.0.0.1. A key therefore
             // has to be looked up with keyFor and not worked out from the current address.
             EXPECT_EQ(file.keyFor("10.0.0.2:4000"), key);
             ASSERT_NE(file.findServer(key), nullptr);
             EXPECT_EQ(file.findServer(key)->address, "10.0.0.2:4000");
             EXPECT_EQ(file.findServer(key)->name, "New name");
             EXPECT_TRUE(file.isFavorite(key));
             EXPECT_EQ(file.charactersFor(key).size(), 1u);
             ASSERT_EQ(file.history.size(), 1u);
             EXPECT_EQ(file.history[0].key, key);
             EXPECT_EQ(app.selectedServerKey, key);
             EXPECT_EQ(app.selectedIdentity, riderId);
         }},
        {"adding an address already saved reuses its key with the typed name",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Starred", "10.0.0.5", "", "");
             ASSERT_TRUE(p.setFavorite(key, true));
             store(app, p);
             app.loadMultiplayerProfiles();
             app.openConnectionForm(false);
             app.connectionName = "Typed";
             app.joinAddress = "10.0.0.5:27840";
             ASSERT_TRUE(app.saveDirectConnection());
             const ConnectionProfiles file = onDisk(app);
             EXPECT_EQ(file.servers.size(), 1u);
             EXPECT_EQ(file.findServer(key)->name, "Typed");
             EXPECT_EQ(file.dedicatedServers.count(key), 1u);
             EXPECT_TRUE(file.isFavorite(key));
         }},
        {"removing a favourite keeps its characters, found again through history",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Starred", "10.0.0.5", "", "");
             ASSERT_TRUE(p.setFavorite(key, true));
             p.recordConnection(key, "Rider", riderId, 1000);
             store(app, p);
             app.loadMultiplayerProfiles();
             // The tab decides which list removeSavedConnection takes the entry from: 1 is
             // history, 2 favourites and 3 direct connections. The same number decides what
             // buildBrowserRows lists.
             app.browserTab = 2;
             app.selectSavedServer(key);
             app.removeSavedConnection();
             EXPECT_EQ(app.notice, "List entry removed. Saved characters and the server world are kept.");
             EXPECT_EQ(app.selectedServerKey, "");
             EXPECT_EQ(app.selectedIdentity, "");
             EXPECT_TRUE(app.newCharacterMode);
             const ConnectionProfiles file = onDisk(app);
             EXPECT_FALSE(file.isFavorite(key));
             EXPECT_NE(file.findServer(key), nullptr);
             EXPECT_EQ(file.charactersFor(key).size(), 1u);
             EXPECT_TRUE(app.buildBrowserRows().empty());
             app.browserTab = 1;
             const std::vector<BrowserRow> rows = app.buildBrowserRows();
             ASSERT_EQ(rows.size(), 1u);
             // The history row still carries the server's key, and the characters hang on that
             // key, so selecting the row brings Rider back.
             app.selectSavedServer(rows[0].key);
             EXPECT_EQ(app.selectedIdentity, riderId);
             EXPECT_EQ(app.joinName, "Rider");
         }},
        {"removing from history and from direct connections",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Both", "10.0.0.6", "", "");
             ASSERT_TRUE(p.addDedicatedServer(key));
             p.recordConnection(key, "Rider", riderId, 1000);
             store(app, p);
             app.loadMultiplayerProfiles();
             app.browserTab = 1;
             app.selectSavedServer(key);
             app.removeSavedConnection();
             EXPECT_TRUE(onDisk(app).history.empty());
             EXPECT_EQ(onDisk(app).dedicatedServers.count(key), 1u);
             app.browserTab = 3;
             // Removing an entry empties the selection, so the server must be selected again
             // before it can be removed from the second list.
             app.selectSavedServer(key);
             app.removeSavedConnection();
             EXPECT_EQ(onDisk(app).dedicatedServers.count(key), 0u);
             EXPECT_EQ(onDisk(app).charactersFor(key).size(), 1u);
             // Cleared so that any notice seen below could only come from the last call.
             app.notice.clear();
             app.removeSavedConnection();  // nothing selected: nothing at all
             EXPECT_EQ(app.notice, "");
         }},
        {"the star toggles a favourite silently",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Plain", "10.0.0.7", "", "");
             store(app, p);
             app.loadMultiplayerProfiles();
             // The star works on the key it is given; no server is selected here. Success leaves
             // the notice empty, while a failed write does report one, as the failure test shows.
             app.toggleFavoriteServer(key);
             EXPECT_TRUE(onDisk(app).isFavorite(key));
             EXPECT_TRUE(app.connectionProfiles.isFavorite(key));
             app.toggleFavoriteServer(key);
             EXPECT_FALSE(onDisk(app).isFavorite(key));
             EXPECT_EQ(app.notice, "");
         }},
        {"a named favourite is added, then edited in place",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Plain", "10.0.0.7", "", "");
             store(app, p);
             // The app has not loaded the stored file. The checks at the end show that the
             // favourite still lands on the stored server's key, on disk and in memory.
             app.joinAddress = "10.0.0.7";
             app.addFavoriteServer();
             EXPECT_EQ(app.notice, "Enter a favorite name and server address.");
             app.favoriteName = "Evening";
             app.addFavoriteServer();
             EXPECT_EQ(app.notice, "Favorite saved.");
             EXPECT_EQ(app.editingFavorite, "10.0.0.7:27840");
             app.favoriteName = "Morning";
             app.addFavoriteServer();
             const ConnectionProfiles file = onDisk(app);
             ASSERT_EQ(file.favorites.size(), 1u);
             EXPECT_TRUE(file.isFavorite(key));
             EXPECT_EQ(app.connectionProfiles.favorites.size(), 1u);
         }},
        {"choosing a character stores it for its server",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Home", "10.0.0.1", "", "");
             // The character put last is the selected one: scoutId goes in first and riderId
             // second, so loading and selecting the server gives riderId.
             p.putCharacter(key, "Previous character", scoutId);
             p.putCharacter(key, "Rider", riderId);
             store(app, p);
             app.loadMultiplayerProfiles();
             app.selectSavedServer(key);
             EXPECT_EQ(app.selectedIdentity, riderId);
             app.newCharacterMode = true;
             app.saveCharacterChoice(characterOf(app.connectionProfiles, key, scoutId));
             EXPECT_EQ(app.selectedIdentity, scoutId);
             // The stored name is "Previous character", but choosing it this way shows the default
             // name, whereas the row click in the migrated-name case shows the stored name.
             EXPECT_EQ(app.joinName, "Wanderer");
             EXPECT_FALSE(app.newCharacterMode);
             EXPECT_EQ(onDisk(app).selectedCharacter(key), scoutId);
             EXPECT_EQ(app.connectionProfiles.selectedCharacter(key), scoutId);
         }},
        {"forget and confirm keep the entry and history but empty the choice",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string key = p.rememberServer("Home", "10.0.0.1", "", "");
             p.recordConnection(key, "Rider", riderId, 1000);
             store(app, p);
             app.loadMultiplayerProfiles();
             app.forgetSelectedCharacter();
             EXPECT_EQ(app.notice, "Select a saved character first.");
             app.selectSavedServer(key);
             // Filled in so that the empty value checked after the confirmation shows it was
             // cleared.
             app.joinIdentity = riderId;
             // Forgetting takes two steps. This one only notes the character as pending and opens
             // the confirmation screen; forgetCharacterIdentity then changes the file.
             app.forgetSelectedCharacter();
             EXPECT_EQ(app.screen, App::Screen::ForgetCharacter);
             ASSERT_TRUE(app.pendingForgetCharacter.has_value());
             EXPECT_EQ(app.pendingForgetCharacter->identity, riderId);
             app.forgetCharacterIdentity();
             EXPECT_EQ(app.screen, App::Screen::Multiplayer);
             EXPECT_EQ(app.notice,
                       "Local character identity forgotten. The server character and inventory are unchanged.");
             EXPECT_FALSE(app.pendingForgetCharacter.has_value());
             EXPECT_EQ(app.selectedIdentity, "");
             EXPECT_EQ(app.joinIdentity, "");
             EXPECT_TRUE(app.newCharacterMode);
             const ConnectionProfiles file = onDisk(app);
             EXPECT_NE(file.findServer(key), nullptr);
             EXPECT_EQ(file.history.size(), 1u);
             EXPECT_TRUE(file.charactersFor(key).empty());
             // Besides dropping the character, the file records the identity as forgotten for this
             // server.
             EXPECT_TRUE(file.isIdentityForgotten(key, riderId));
         }},
        {"a character brought to an unsaved address makes a Moved server",
         [&](App& app) {
             ConnectionProfiles p;
             const std::string old = p.rememberServer("Old home", "10.0.0.1", "", "");
             p.putCharacter(old, "Rider", riderId);
             store(app, p);
             app.joinAddress = "10.0.0.9";
             app.loadMultiplayerProfiles();
             const std::vector<SavedCharacter> others = app.charactersOfOtherServers();
             ASSERT_EQ(others.size(), 1u);
             app.recoveryChoice = {riderId, others[0].address, "10.0.0.2:27840"};  // another key: no match
             EXPECT_FALSE(app.reassociateMovedServer());
             EXPECT_EQ(app.notice, "");
             app.recoveryChoice = {riderId, others[0].address, ""};  // identity and address alone
             ASSERT_TRUE(app.reassociateMovedServer());
             const ConnectionProfiles file = onDisk(app);
             const std::string moved = file.keyFor("10.0.0.9:27840");
             ASSERT_NE(file.findServer(moved), nullptr);
             EXPECT_EQ(file.findServer(moved)->name, "Moved server");
             EXPECT_EQ(file.selectedCharacter(moved), riderId);
             EXPECT_EQ(file.charactersFor(old).size(), 1u);  // the original entry is kept
             EXPECT_EQ(app.screen, App::Screen::Multiplayer);
             EXPECT_EQ(app.selectedServerKey, moved);
             EXPECT_EQ(app.selectedIdentity, riderId);
             EXPECT_EQ(app.joinName, "Rider");
             EXPECT_EQ(app.notice, "Saved character selected for this server. Choose Join Selected to reconnect.");
             EXPECT_TRUE(app.charactersOfOtherServers().size() == 1u);  // the old one, seen from here
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<App> app = startApp();
        // A failed ASSERT inside a case returns from its lambda only, so the loop goes on with the
        // next case on a new App.
        c.run(*app);
    }
}

// Uses the app that the base fixture provides, not one from startApp, which is why
// refreshSuspended is set again here.
TEST_F(SavedConnections, NamesAndKeysOfTheCurrentServer)
{
    ConnectionProfiles p;
    const std::string listed = p.rememberServer("Listed", "10.0.0.3", "https://d.example/korvale/directory.php",
                                                "0123456789abcdef0123456789abcdef");
    const std::string unnamed = p.rememberServer("", "10.0.0.4", "", "");
    store(*app, p);
    app->refreshSuspended = true;
    app->loadMultiplayerProfiles();
    // The selected server's key while the address field still names it.
    app->selectedServerKey = listed;
    // The spaces are trimmed and the default port is added before comparing, so this still names
    // the selected server and gives its key.
    app->joinAddress = " 10.0.0.3 ";
    EXPECT_EQ(app->currentServerKey(), listed);
    app->joinAddress = "10.0.0.8";
    // The selected key has not changed, but the field now names another address, so the key comes
    // from that address with the default port added.
    EXPECT_EQ(app->currentServerKey(), "10.0.0.8:27840");

    BrowserRow row;
    row.key = "public:elsewhere";
    row.name = "Only listed";
    app->publicRows = {row};
    // A name comes from the saved profiles or from the public rows. A saved server with an empty
    // name and a key found in neither both read "Saved server".
    EXPECT_EQ(app->serverNameForKey(listed), "Listed");
    EXPECT_EQ(app->serverNameForKey(unnamed), "Saved server");
    EXPECT_EQ(app->serverNameForKey("public:elsewhere"), "Only listed");
    EXPECT_EQ(app->serverNameForKey("10.1.1.1:27840"), "Saved server");
}

// Holds the profiles lock as another client writing would.
struct HeldLock {
    int fd = -1;
    explicit HeldLock(const std::filesystem::path& profiles)
    {
        // The lock is on a file beside the profiles, so holding it leaves the profiles' own bytes
        // alone. O_CREAT is needed because the lock file may not exist yet.
        fd = ::open((profiles.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // flock ties a lock to the open file description, so another open of this file conflicts
        // with it even in the same process. LOCK_NB makes a lock already held elsewhere fail the
        // check instead of hanging the test; a failed open shows here too.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock()
    {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    // A copy would close the same descriptor twice and release the lock while the other object
    // still counted on it.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

TEST_F(SavedConnections, EachOperationReportsTheFilesFailuresItsOwnWay)
{
    // Unreadable makes the reading step fail. Locked leaves a valid file in place and makes the
    // writing step fail.
    enum class Failure { Unreadable, Locked };
    struct Case {
        const char* name;
        std::function<void(App&)> act;
        const char* unreadable;  // the notice; "" = none
        const char* locked;      // nullptr: the operation never writes
        // Set for the operation that keeps its change in memory even though the write was refused.
        // Rows that leave it out get false.
        bool adoptsUnwritten = false;
    };
    // Load reports the reader's message. Direct save, removal and the star stay silent on an
    // unreadable file and use the general notice for a refused write. The remaining rows show the
    // reader's or writer's own message.
    const Case cases[] = {
        {"load", [](App& a) { a.loadMultiplayerProfiles(); }, readerMessage, nullptr},
        {"save direct", [](App& a) {
             a.openConnectionForm(false);
             a.connectionName = "New";
             a.joinAddress = "10.0.0.7";
             EXPECT_FALSE(a.saveDirectConnection());
         }, "", listNotSaved},
        {"remove", [](App& a) { a.browserTab = 2; a.removeSavedConnection(); }, "", listNotSaved},
        {"toggle favourite", [](App& a) { a.toggleFavoriteServer(a.selectedServerKey); }, "", listNotSaved},
        {"add favourite", [](App& a) {
             // The address field already holds Home's address from the selection made in the loop,
             // so only the name is missing.
             a.favoriteName = "Fav";
             a.addFavoriteServer();
         }, readerMessage, writerMessage},
        {"forget", [](App& a) {
             // The pending character is set directly, skipping the first step. After a failure it
             // must still be pending and the screen must not return to the server list, so the
             // confirmation can be repeated.
             a.pendingForgetCharacter = a.connectionProfiles.charactersFor(a.selectedServerKey).at(0);
             a.forgetCharacterIdentity();
             EXPECT_TRUE(a.pendingForgetCharacter.has_value());
             EXPECT_NE(a.screen, App::Screen::Multiplayer);
         }, readerMessage, writerMessage},
        {"bring a character over", [](App& a) {
             const SavedCharacter c = a.connectionProfiles.charactersFor(a.selectedServerKey).at(0);
             a.joinAddress = "10.0.0.9";
             // Identity, address and key all match a saved character, so the refusal can only come
             // from the file and not from a failed match.
             a.recoveryChoice = {c.identity, c.address, c.key};
             EXPECT_FALSE(a.reassociateMovedServer());
         }, readerMessage, writerMessage},
        {"choose a character", [](App& a) {
             a.saveCharacterChoice(characterOf(a.connectionProfiles, a.selectedServerKey, scoutId));
         }, readerMessage, writerMessage, true},
    };
    for (const Case& c : cases) {
        for (const Failure failure : {Failure::Unreadable, Failure::Locked}) {
            if (failure == Failure::Locked && c.locked == nullptr) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (failure == Failure::Locked ? ", locked" : ", unreadable"));
            std::unique_ptr<App> app = startApp();
            ConnectionProfiles p;
            const std::string key = p.rememberServer("Home", "10.0.0.1", "", "");
            ASSERT_TRUE(p.setFavorite(key, true));
            p.putCharacter(key, "Scout", scoutId);
            p.recordConnection(key, "Rider", riderId, 1000);
            store(*app, p);
            app->loadMultiplayerProfiles();
            app->selectSavedServer(key);
            // Both copies are taken after loading and selecting, so whatever those steps change is
            // not counted against the operation.
            const std::string fileBefore = test::readFile(app->multiplayerProfilesPath());
            const ConnectionProfileSnapshot before = snapshotOf(app->connectionProfiles);
            // Cleared because some rows expect an empty notice, which must mean that the operation
            // itself said nothing.
            app->notice.clear();

            // Declared outside the branch so that the lock lasts through the operation and the
            // checks, and is released at the end of this pass.
            std::unique_ptr<HeldLock> lock;
            if (failure == Failure::Unreadable) {
                // The file is replaced after loading, so the app still holds good profiles in
                // memory, and it is the operation's own reading of the file that meets the
                // unsupported version.
                test::plant(app->multiplayerProfilesPath(), "KORVALE_CONNECTIONS 99\n");
            } else {
                lock = std::make_unique<HeldLock>(app->multiplayerProfilesPath());
            }
            c.act(*app);
            // A null locked value cannot get here, since the skip at the top of the loop has
            // already left out that combination.
            EXPECT_EQ(app->notice, failure == Failure::Unreadable ? c.unreadable : c.locked);
            // Checked for the lock alone, because in the unreadable case the test itself has
            // replaced the file.
            if (failure == Failure::Locked) {
                EXPECT_EQ(test::readFile(app->multiplayerProfilesPath()), fileBefore);
            }
            // A refused write still leaves the chosen character selected in memory. In every other
            // combination the loaded profiles must equal the snapshot, so a failed operation has
            // not half applied its change.
            if (failure == Failure::Locked && c.adoptsUnwritten) {
                EXPECT_EQ(app->connectionProfiles.selectedCharacter(key), scoutId);
                EXPECT_FALSE(app->newCharacterMode);
            } else {
                EXPECT_TRUE(snapshotOf(app->connectionProfiles) == before);
            }
        }
    }
}

}  // namespace
}  // namespace korvale
