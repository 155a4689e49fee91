/*
 * Drives the hosting screens of the App from a new server profile to its deletion. The settings
 * form creates the profile that later sections find through the App's selected id; the dashboard,
 * player cap and handoff sections work on it without a running server. The live section then
 * starts a real server process, connects a test client and watches the roster, and the deletion
 * section removes the profile. Saved addresses and identities are tested in between with fixture
 * data. An exception in any section is recorded as a failed check and leads to a cleanup, and the
 * App's join fields and screen are restored on both paths.
 */
#include "selftest/world/hosting_check.h"

// Checks only count, and the live section's steps each wait for the one before them.
// Whatever happens, the run ends with its server asked to save and stop and its profile
// gone: a detached server holding the test password must never outlive the check.

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/core/app.h"
#include "hosting/client_address.h"
#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"
#include "hosting/hosting_manager.h"
#include "net/client/game_client.h"
#include "net/protocol/random_source.h"
#include "net/protocol/server_config.h"
#include "net/protocol/wire_text.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/hosting_wait.h"
#include "selftest/support/scene_captures.h"

namespace korvale {

namespace fs = std::filesystem;

namespace {

// More than a label: the cleanup deletes a profile only if it carries this name.
const std::string serverName = "Friends in the desert";
const std::string localEndpoint = "127.0.0.1:28941";
// This host and the one of the original endpoint come from ranges reserved for documentation, so
// they name no real server. They are stored and compared here, not connected to.
const std::string publicEndpoint = "203.0.113.17:28941";
const std::string originalEndpoint = "192.0.2.40:" + std::to_string(net::defaultServerPort);
const std::string returningName = "Returning mechanic";
// Upper limit for one wait. The live section has several waits, and each starts its own count.
constexpr double liveWaitSeconds = 20.0;

// A fixed, recognisable identity, so the entry written to the profiles file can be found again by
// comparing it.
std::string returningToken()
{
    std::string token;
    for (int i = 0; i < 4; ++i) {
        token += "eeeeeeeeeeeeeeee";
    }
    return token;
}

// Updates a test client on a thread of its own until stopped; nothing else may touch the
// client meanwhile.
class ClientPump {
public:
    // The thread starts in the initialiser list and reads the stop flag at once, so the flag must
    // be declared before the thread member. The client is held by reference and must outlive the
    // pump.
    explicit ClientPump(net::GameClient& client)
        : thread([this, &client] {
              while (!stopped.load()) {
                  client.update(0.01f);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~ClientPump() { stop(); }
    // The thread has captured this object's address, so a copy would leave it reading the flag of
    // the original.
    ClientPump(const ClientPump&) = delete;
    ClientPump& operator=(const ClientPump&) = delete;
    // Returns once the thread has finished, after at most one update and one 10 ms sleep. The
    // joinable test allows a second call, which happens when the destructor follows an explicit
    // stop.
    void stop()
    {
        stopped = true;
        if (thread.joinable()) {
            thread.join();
        }
    }

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// Holds the state that must survive a failing section: the password, the id of the started server
// and the test client. They are members so that the cleanup can reach them after an exception.
class HostingRun {
public:
    HostingRun(App& app, std::ostream& stream, const HostingCheckHooks& hooks)
        : app(app), report{stream}, hooks(hooks), clock(windowWaitClock())
    {
    }

    bool run()
    {
        // These values are taken before the first section, because the sections overwrite the
        // screen, join address and password while filling in forms.
        const App::Screen savedScreen = app.screen;
        const std::string savedEndpoint = app.joinAddress;
        const std::string savedPassword = app.joinPassword;
        app.hostingFromMultiplayer = app.screen == App::Screen::Multiplayer;
        app.deletionDialogOpen = false;
        try {
            // Generated inside the try block, so an exception from it is counted like one from any
            // section.
            password = hostingTestPassword();
            settingsForm();
            dashboardAndJoin();
            capAndHandoff();
            movedServer();
            importAndLog();
            liveDashboard();
            deletion();
        } catch (const std::exception& error) {
            check(false, std::string(error.what()));
            // The failed check is recorded first, so the reason is in the report even if stopping
            // the server takes long.
            cleanUp();
        }
        // Reached after success and after a caught exception alike, which returns the player's own
        // join entries in both cases.
        app.joinAddress = savedEndpoint;
        app.joinPassword = savedPassword;
        app.selectedServerKey.clear();
        app.screen = savedScreen;
        app.noticeTime = 0.0f;
        report.report << "0.7.1 hosting App checks=" << report.checks << "; failures=" << report.failures << "\n";
        return report.failures == 0;
    }

private:
    // Records the result and passes the running number of checks to the hook. The result is
    // returned so the live section can stop at a step that later ones depend on.
    bool check(bool condition, const std::string& sentence)
    {
        expect(report, condition, sentence);
        if (hooks.afterCheck) {
            hooks.afterCheck(report.checks);
        }
        return condition;
    }

    // Two frames of the App, then the screen as a picture beside the save root.
    bool capture(const std::string& fileName)
    {
        frame();
        frame();
        const bool written = captureScene(report, saveRootParent(app), fileName, CaptureRule{});
        // A capture is recorded by captureScene and does not pass through check, so the hook is
        // called here as well.
        if (hooks.afterCheck) {
            hooks.afterCheck(report.checks);
        }
        return written;
    }

    void frame() { app.draw(); }

    // Finds the selected server in the App's list, or returns null when the selection is not in
    // it. The pointer leads into that list, so callers ask again after a save and copy the id or
    // folder they need beyond a refresh.
    const ManagedServer* entry() const
    {
        for (const ManagedServer& server : app.hostedServers) {
            if (server.id == app.selectedHostedId) {
                return &server;
            }
        }
        return nullptr;
    }

    // The hosting tick runs at the next frame, as after a fresh visit.
    void refreshSoon() { app.hostingTickTimer = 1.0f; }

    // Creates the profile used by the rest of the run, first with a port that must be refused, and
    // then reads it back through the App's list instead of trusting the form.
    void settingsForm()
    {
        app.refreshHostedServers();
        app.managementOpen = false;
        refreshSoon();
        app.setScreen(App::Screen::HostServer);
        app.updateCursorMode(false);
        check(app.screen == App::Screen::HostServer, "Main host action opens dedicated server management");

        app.openServerSettingsForm(true);
        // A reference to the App's own form, so these assignments act as the player's input. Seed,
        // port and autosave interval are set as text below, because the form parses them on
        // saving.
        net::ServerSettings& form = app.serverFormSettings;
        form.name = serverName;
        form.config.experimentalCamp = false;
        form.config.hungerEnabled = false;
        form.config.thirstEnabled = true;
        form.config.dayLengthMinutes = 72.0f;
        form.config.heatSeverity = 1;
        form.config.maxPlayers = 3;
        form.config.password = password;
        app.joinPassword = password;
        // The largest unsigned 32-bit value. It would not survive a path through a signed 32-bit
        // number, so it shows that the full range is kept.
        app.serverSeedText = "4294967295";
        app.serverPortText = "28941";
        app.serverAutosaveText = "180";
        app.serverFormTab = 0;
        capture("071-server-world-settings.png");
        app.serverFormTab = 1;
        capture("071-server-connection-settings.png");

        // One above 65535, the highest port number. The form must stay open so the entry can be
        // corrected, and the valid port is put back before the next attempt.
        app.serverPortText = "65536";
        const bool refused = !app.saveServerSettings();
        check(refused && app.screen == App::Screen::ServerSettingsForm,
              "Invalid port leaves the form open without creating a server");
        app.serverPortText = "28941";
        check(app.saveServerSettings(), "Shared world form creates a managed server profile");
        const ManagedServer* made = entry();
        // The null test comes first in these checks, so a missing profile gives failed checks and
        // not a crash.
        check(made != nullptr && made->settings.name == serverName && made->settings.config.seed == 4294967295u,
              "Form persists world name and full unsigned seed range");
        check(made != nullptr && !made->settings.config.experimentalCamp && !made->settings.config.hungerEnabled &&
                  made->settings.config.thirstEnabled && made->settings.config.dayLengthMinutes == 72.0f &&
                  made->settings.config.heatSeverity == 1,
              "Server form persists camp and independent survival settings");
        check(made != nullptr && made->settings.config.port == 28941 && made->settings.config.maxPlayers == 3 &&
                  made->settings.config.autosaveSeconds == 180 && made->settings.config.password == password,
              "Server form persists connection configuration");
        capture("071-server-manager.png");

        // Opened with false, the form is filled from the selected server. The text fields must
        // match what was typed, and no world may be reported, since the server has not been
        // started yet.
        app.openServerSettingsForm(false);
        check(app.serverSeedText == "4294967295" && app.serverPortText == "28941" && app.serverAutosaveText == "180" &&
                  !app.serverFormHasWorld,
              "Saved server draft reloads before world generation");
        // Changes one setting in the form structure and one text field, so a save that took just
        // one of the two sources would be noticed.
        app.serverFormSettings.config.hungerEnabled = true;
        app.serverAutosaveText = "240";
        check(app.saveServerSettings(), "Existing managed profile settings can be updated before launch");
        const ManagedServer* updated = entry();
        check(updated != nullptr && updated->settings.config.hungerEnabled &&
                  updated->settings.config.autosaveSeconds == 240,
              "Updated rule and autosave interval persist together");
    }

    // Walks through the dashboard, the join view and the way back. No server runs here: the status
    // is filled in by hand.
    void dashboardAndJoin()
    {
        // Kept for comparison: opening the join view may offer another address, but must leave the
        // player's own entry alone.
        const std::string startEndpoint = app.joinAddress;
        app.openHostedServerManagement();
        refreshSoon();
        check(app.managementOpen && app.screen == App::Screen::HostServer,
              "Select World replaces preview with server dashboard without leaving host screen");
        capture("0717-server-dashboard.png");

        // Claims a running server on this port so that the join view has something to offer. No
        // frame is drawn before the view opens, so a hosting tick cannot replace the claim first.
        app.selectedHostedStatus.state = ManagedServerState::Running;
        app.selectedHostedStatus.port = 28941;
        app.openHostedJoinView();
        check(app.screen == App::Screen::HostServer && app.joinViewOpen && app.joinAddressText == localEndpoint &&
                  app.joinAddress == startEndpoint && !app.online,
              "Host Join keeps management open and offers the localhost endpoint for a separate client");
        capture("0717-join-new-client.png");

        std::string message;
        const std::string id = app.selectedHostedId;
        check(app.hostingManager.saveClientAddress(id, publicEndpoint, message) &&
                  app.hostingManager.clientAddress(id) == publicEndpoint,
              "Public join address is remembered per server");
        // 99999 is beyond the port range. The earlier address must still be stored afterwards, so
        // a refused value has to be rejected before anything is overwritten.
        const bool badSaved = app.hostingManager.saveClientAddress(id, "host:99999", message);
        check(!badSaved && app.hostingManager.clientAddress(id) == publicEndpoint,
              "Invalid join address cannot replace a remembered endpoint");
        // Going back closes one layer at a time: the first call closes the join view, the second
        // the dashboard, and the host screen stays open after both.
        app.backFromHostingScreen();
        check(!app.joinViewOpen && app.managementOpen, "Escape dismisses Join without leaving management");
        app.backFromHostingScreen();
        check(!app.managementOpen && app.screen == App::Screen::HostServer,
              "Back from dashboard returns to server list without stopping server");
    }

    void capAndHandoff()
    {
        refreshSoon();
        // Takes back the running state claimed in the dashboard section before the settings are
        // edited.
        app.selectedHostedStatus.state = ManagedServerState::Stopped;
        app.openServerSettingsForm(false);
        app.serverFormTab = 1;
        // Zero means no limit and must come back as zero, not as some large number put in its
        // place.
        app.serverFormSettings.config.maxPlayers = 0;
        capture("0717-unlimited-server.png");
        const bool saved = app.saveServerSettings();
        const ManagedServer* unlimited = entry();
        check(saved && unlimited != nullptr && unlimited->settings.config.maxPlayers == 0,
              "Unlimited is saved as no population cap rather than an arbitrary large number");

        // Handoffs are only taken from the profile's launch folder, where a hosting client
        // writes them; one anywhere else in the profile is refused.
        fs::path handoff;
        // Without a profile the handoff path stays empty, and the checks below fail without
        // touching any file.
        if (unlimited != nullptr) {
            const fs::path launch = unlimited->profileDirectory / "client-launch";
            fs::create_directories(launch);
            // Replaces the permissions instead of adding to them, so on POSIX systems group and
            // others lose any access they had.
            fs::permissions(launch, fs::perms::owner_all, fs::perm_options::replace);
            handoff = launch / "host-join-test.cfg";
            // Valid for ten minutes from now, long enough that expiry cannot interfere with the
            // two attempts below.
            const int64_t expiry = static_cast<int64_t>(std::time(nullptr)) + 600;
            writeClientFile(handoff, hostingHandoffLine(expiry, localEndpoint, unlimited->configPath));
        }
        std::string address;
        std::string handedPassword;
        std::string message;
        // The handoff line holds the address and the path of the server configuration, but not the
        // password. A matching password therefore shows that the configuration was read. The file
        // must be gone after the first use.
        const bool consumed = !handoff.empty() && consumeJoinHandoff(handoff.string(), address, handedPassword, message);
        check(consumed && address == localEndpoint && handedPassword == password && !fs::exists(handoff),
              "Client handoff fills connection settings from existing server configuration and is consumed once");
        // The same path is used again, so the refusal depends on the first attempt having consumed
        // the file.
        const bool replayed = !handoff.empty() && consumeJoinHandoff(handoff.string(), address, handedPassword, message);
        check(!replayed, "A consumed client handoff cannot be replayed");
    }

    // Plays a player whose server now has a different address: the character is stored under the
    // original endpoint while the join address is already the new one.
    void movedServer()
    {
        const std::string token = returningToken();
        app.joinAddress = localEndpoint;
        app.joinPassword = password;
        app.selectedServerKey.clear();
        app.setScreen(App::Screen::Multiplayer);
        ConnectionProfiles profiles;
        std::string message;
        check(readConnectionProfiles(profiles, app.multiplayerProfilesPath(), message), "Load identity fixture");
        profiles.addCharacterForServer(originalEndpoint, returningName, token);
        check(writeConnectionProfiles(profiles, app.multiplayerProfilesPath(), message),
              "Persist original server identity fixture");
        // The fixture was written straight to disk, so the App has to read the file before it can
        // know the character.
        app.loadMultiplayerProfiles();
        // Set by hand to reach the choice screen without a server. It names the identity and the
        // address it was saved under.
        app.recoveryChoice = App::RecoveryChoice{token, originalEndpoint, ""};
        app.screen = App::Screen::SavedCharacterChoice;
        capture("071-moved-server-character.png");
        const bool associated = app.reassociateMovedServer();
        check(associated && app.selectedIdentity == token && app.joinName == returningName && !app.online,
              "Explicit moved-server selection associates original identity without connecting");
        // Read from the file into a new object, so the check covers what was stored and not just
        // what the App holds in memory.
        ConnectionProfiles after;
        const bool read = readConnectionProfiles(after, app.multiplayerProfilesPath(), message);
        const auto holds = [&](const std::string& address) {
            for (const SavedCharacter& character : after.charactersFor(address)) {
                if (character.identity == token) {
                    return true;
                }
            }
            return false;
        };
        check(read && holds(originalEndpoint) && holds(localEndpoint),
              "Reassociation keeps both original and new addresses");
    }

    // Covers appearance only. The fields are filled by hand and no import is started, so the
    // folder named here need not exist and the log text belongs to no server.
    void importAndLog()
    {
        app.importNameText = "Old shared world";
        app.importPathText = "C:\\Servers\\Korvale\\server-world";
        app.screen = App::Screen::ImportServer;
        capture("071-import-server.png");
        app.serverLogText = "Korvale dedicated server\nWorld loaded\nServer ready for friends.\n";
        app.screen = App::Screen::ServerLog;
        capture("071-server-logs.png");
    }

    // Polls until done() holds or the live wait is over; true when it held.
    bool pollUntil(const std::function<bool()>& done)
    {
        const double start = clock.now();
        while (clock.now() - start < liveWaitSeconds) {
            if (done()) {
                return true;
            }
            clock.sleep(hostingPollSeconds);
        }
        // Asked once more after the time is up, so a condition that came true during the last
        // sleep still counts.
        return done();
    }

    // Null means the character is not on the roster at all. That differs from being offline: a
    // player who has left is expected to stay listed with the online flag cleared.
    const DashboardPlayer* rosterEntry(int32_t characterId) const
    {
        for (const DashboardPlayer& player : app.hostedDashboard.players) {
            if (player.characterId == characterId) {
                return &player;
            }
        }
        return nullptr;
    }

    // Runs a real server with a real client. Steps that the rest depends on end the section when
    // they fail, and those early exits still go through endLiveSection so that the server is
    // stopped.
    void liveDashboard()
    {
        const ManagedServer* selected = entry();
        std::string message;
        const bool portSaved = selected != nullptr &&
                               app.hostingManager.saveServerSettings(selected->id, liveDashboardSettings(*selected),
                                                                     message);
        check(portSaved, "Live dashboard fixture selects an available local port");
        app.refreshHostedServers();
        const std::string id = app.selectedHostedId;
        // Stored before the start is attempted, so the server can still be stopped if anything
        // from here on throws.
        serverId = id;
        std::string error;
        if (!check(app.hostingManager.startServer(id, error), "Start isolated dedicated server for dashboard rendering")) {
            endLiveSection();
            return;
        }
        // The polled status is also stored in the App, which is where the port for the connection
        // below is read from.
        const bool running = pollUntil([&] {
            app.selectedHostedStatus = app.hostingManager.pollServerStatus(id);
            return app.selectedHostedStatus.state == ManagedServerState::Running;
        });
        if (!check(running, "Dashboard fixture server reaches running state")) {
            endLiveSection();
            return;
        }
        client = std::make_unique<net::GameClient>();
        if (!check(client->connect("127.0.0.1", app.selectedHostedStatus.port, "Dashboard mechanic", password, "",
                                   message),
                   "Connect dashboard inspection fixture")) {
            endLiveSection();
            return;
        }
        // The client has no thread of its own yet, so it is updated inside the poll. Without that
        // the connection would not advance and no snapshot would arrive. A ping of zero or more
        // means one was measured, and at least three samples are required.
        const bool live = pollUntil([&] {
            client->update(0.01f);
            app.hostedDashboard = app.hostingManager.readDashboard(id);
            return client->hasSnapshot() && app.hostedDashboard.valid && !app.hostedDashboard.players.empty() &&
                   app.hostedDashboard.players.front().ping >= 0.0f && app.hostedDashboard.samples.size() > 2;
        });
        if (!check(live, "Dashboard receives live roster and several real statistics samples")) {
            endLiveSection();
            return;
        }
        // From here on the test client plays on by itself like a second player's game:
        // served only between slow software frames it would fall seconds behind, the
        // server would stop probing it and rightly report no round trip.
        const int32_t inspected = client->characterId();
        // Created after the character id was read, because the client must be left alone while the
        // pump runs. If something throws below, the pump is destroyed and its thread joined before
        // the cleanup releases the client.
        ClientPump pump(*client);
        // Returns to the plain server list, so the first picture shows the row and not the
        // dashboard.
        closeDashboardViews();
        app.refreshHostedServers();
        const auto status = app.hostedStatuses.find(id);
        check(status != app.hostedStatuses.end() && status->second.state == ManagedServerState::Running,
              "Managed server list tracks running state for its row indicator");
        capture("0732-running-server-list.png");

        app.screen = App::Screen::HostServer;
        app.openHostedServerManagement();
        refreshSoon();
        app.selectedCharacterId = inspected;
        capture("0717-live-dashboard.png");
        const DashboardPlayer* player = rosterEntry(inspected);
        check(player != nullptr && player->online, "Selected character inspector resolves live server record");
        check(player != nullptr && player->ping >= 0.0f && player->ping < 5000.0f,
              "Dashboard shows measured RTT for its connected character");
        app.statsWindowSeconds = 3600;
        capture("0717-hour-history.png");
        app.statsWindowSeconds = 60;
        // If the character is missing, the inspected id and an empty name are used, so the
        // confirmation can still be drawn after the failed checks above.
        if (player != nullptr) {
            app.pendingActionCharacterId = player->characterId;
            app.pendingActionName = player->name;
        } else {
            app.pendingActionCharacterId = inspected;
            app.pendingActionName.clear();
        }
        // Shown for the picture only. The id is cleared right after the capture and nothing
        // confirms the action, so the test character is not banned and can be seen going offline.
        app.pendingAction = CharacterAction::Ban;
        capture("0717-character-confirmation.png");
        app.pendingActionCharacterId = 0;

        // The thread must have ended before this one touches the client again.
        pump.stop();
        client->disconnect();
        const bool offline = pollUntil([&] {
            app.hostedDashboard = app.hostingManager.readDashboard(id);
            const DashboardPlayer* left = rosterEntry(inspected);
            // All three are needed: still listed, no longer online, and a negative ping, which
            // shows that the last measured value was not kept.
            return left != nullptr && !left->online && left->ping < 0.0f;
        });
        check(offline, "Inspector follows the character into offline roster without a stale ping");
        capture("0717-offline-character.png");
        endLiveSection();
    }

    void closeDashboardViews()
    {
        app.screen = App::Screen::HostServer;
        app.managementOpen = false;
        app.joinViewOpen = false;
        app.pendingActionCharacterId = 0;
        refreshSoon();
    }

    // The test client goes, then the server is asked to save and stop and waited for.
    void endLiveSection()
    {
        client.reset();
        if (!serverId.empty()) {
            waitForServerState(app.hostingManager, serverId, clock);
        }
    }

    // Opens the dialog twice, first to cancel and then to confirm, and checks the folder on disk
    // each time.
    void deletion()
    {
        closeDashboardViews();
        app.refreshHostedServers();
        const ManagedServer* doomed = entry();
        // Copied now, because the entry disappears from the list with the deletion while its
        // folder must still be looked up afterwards.
        const fs::path directory = doomed != nullptr ? doomed->profileDirectory : fs::path();
        const std::string id = app.selectedHostedId;
        app.openHostedServerDeletionDialog();
        check(app.deletionDialogOpen && app.deletionDialogName == serverName && !directory.empty() &&
                  fs::exists(directory),
              "Server deletion first opens a named confirmation without changing files");
        capture("0732-delete-server-confirmation.png");
        app.backFromHostingScreen();
        check(!app.deletionDialogOpen && !directory.empty() && fs::exists(directory),
              "Escape cancels permanent server deletion");
        app.openHostedServerDeletionDialog();
        const bool begun = app.beginHostedServerDeletion();
        check(begun && !app.pendingDeletionId.empty(), "Confirmed deletion starts a polled operation");
        // One hosting update of a full second must be enough to notice the finished deletion,
        // clear the pending id and refresh the list.
        app.updateHosting(1.0f);
        bool listed = false;
        for (const ManagedServer& server : app.hostedServers) {
            listed = listed || server.id == id;
        }
        check(app.pendingDeletionId.empty() && !directory.empty() && !fs::exists(directory) && !listed,
              "Completed deletion removes files and refreshes the managed server list");
    }

    // After an exception: no client, no running server, no profile left behind.
    void cleanUp()
    {
        endLiveSection();
        // Falls back to the selected server when the exception came before the live section. The
        // selection might then be one of the player's own servers, so the name is compared before
        // anything is deleted.
        const std::string id = serverId.empty() ? app.selectedHostedId : serverId;
        ManagedServer server;
        std::string error;
        if (!id.empty() && app.hostingManager.loadServer(id, server, error) && server.settings.name == serverName) {
            // The error code overload keeps a failed removal from throwing out of the cleanup.
            std::error_code ignored;
            fs::remove_all(server.profileDirectory, ignored);
        }
        app.deletionDialogOpen = false;
        app.pendingDeletionId.clear();
        app.refreshHostedServers();
    }

    App& app;
    FixtureReport report;
    const HostingCheckHooks& hooks;
    WaitClock clock;
    std::string password;
    std::string serverId;  // the profile whose server the live section started
    std::unique_ptr<net::GameClient> client;
};

}  // namespace

// Gives six letters, a space and six letters. The space makes sure that passwords containing one
// pass through forms, configuration file and connection unchanged.
std::string hostingTestPassword()
{
    // Bytes of 234 and above are drawn again, so that every letter is equally likely.
    std::string word;
    while (word.size() < 13) {
        if (word.size() == 6) {
            word += ' ';
            continue;
        }
        unsigned char byte = 0;
        net::fillRandomBytes(&byte, 1);
        // 234 is nine times 26, so the accepted values 0 to 233 cover the alphabet evenly. A byte
        // of 27, for example, gives 27 % 26 = 1 and so the letter b.
        if (byte < 234) {
            word += static_cast<char>('a' + byte % 26);
        }
    }
    return word;
}

// Builds one line of fields separated by spaces: marker, format number, expiry in seconds, address
// and configuration path. The last two are quoted, since a path may itself contain spaces.
std::string hostingHandoffLine(int64_t expiry, const std::string& endpoint, const fs::path& configPath)
{
    return "KORVALE_JOIN 1 " + std::to_string(expiry) + " " + net::quotedText(endpoint) + " " +
           net::quotedText(configPath.string());
}

// Works on a copy, so the entry in the App's list is unchanged until the settings are saved. Port
// 0 leaves the choice of a free port to the system, and the loopback address keeps the server
// unreachable from other machines. The password stays, because the test client connects with it.
net::ServerSettings liveDashboardSettings(const ManagedServer& entry)
{
    net::ServerSettings settings = entry.settings;
    settings.config.port = 0;
    settings.config.bindAddress = "127.0.0.1";
    return settings;
}

bool runHostingCheck(App& app, std::ostream& report, const HostingCheckHooks& hooks)
{
    // The hooks are held by reference, which is enough because the run object ends within this
    // statement.
    return HostingRun(app, report, hooks).run();
}

}  // namespace korvale
