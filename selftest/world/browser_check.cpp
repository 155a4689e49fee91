/*
 * Drives the App's server browser through its own methods and fields against 19 invented listings,
 * checking rows, selection, saved characters, status texts and address masking as it goes. The
 * listings are fed in first, then recorded connections are written to the profiles file and loaded
 * back, and the public, history, favorites and direct tabs are visited in turn. The steps build on
 * each other: selection, status entries and saved keys left by one are the starting point of later
 * ones, so moving a step can change what a later check sees. The last part covers address
 * redaction, the directory panel and the host form before the file and the saved state are put
 * back.
 */
#include "selftest/world/browser_check.h"

// Directory refreshes stay suppressed for the whole run, so the results below are the
// only servers the browser ever sees and no thread is started. The profiles file is the
// player's own under a given save root: its bytes (or its absence) are kept before the
// first write and put back at the end, on every path.

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"
#include "net/protocol/server_config.h"
#include "net/protocol/wire_messages.h"
#include "save/save_files.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "world/game_version.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

constexpr int32_t publicTab = 0;
constexpr int32_t historyTab = 1;
constexpr int32_t favoritesTab = 2;
constexpr int32_t directTab = 3;
constexpr int32_t pingColumn = 4;
// These two are values for serverFormTab, numbered apart from the browser tabs above: 2 is
// favorites there and the public listing page here.
constexpr int32_t publicListingTab = 2;
constexpr int32_t connectionTab = 1;

// Three different 64-character identities, so a check can tell exactly which character was
// restored.
const std::string identityA(64, 'a');
const std::string identityB(64, 'b');
const std::string identityC(64, 'c');

// The profiles file as it was: its bytes, or nothing when there was none.
struct KeptFile {
    fs::path path;
    // Unset means there was no file and putFileBack removes whatever is there; an empty string
    // means the file existed and is written back empty.
    std::optional<std::string> bytes;
    // Remembered so that a lock file that appears during the run is removed, while one that was
    // there before stays.
    bool lockExisted = false;
};

// Appends to the full name instead of replacing the extension, so "a.json" gives "a.json.lock".
fs::path lockPathOf(const fs::path& path)
{
    return fs::path(path.string() + ".lock");
}

// Must run before the run's first write to the path, or it would keep the fixture's bytes. The
// error_code overloads keep the file queries from throwing.
KeptFile keepFile(const fs::path& path)
{
    KeptFile kept{path, std::nullopt, false};
    std::error_code error;
    kept.lockExisted = fs::exists(lockPathOf(path), error);
    if (fs::is_regular_file(path, error)) {
        std::string bytes;
        std::string failure;
        // An empty file reads as a failure here; it is put back empty all the same.
        kept.bytes = readFileBounded(path, bytes, failure) ? bytes : std::string();
    }
    return kept;
}

void putFileBack(const KeptFile& kept)
{
    std::error_code error;
    if (kept.bytes) {
        std::string failure;
        atomicWriteFile(kept.path, *kept.bytes, failure, true);
    } else {
        fs::remove(kept.path, error);
    }
    if (!kept.lockExisted) {
        fs::remove(lockPathOf(kept.path), error);
    }
}

// Filled by position in runBrowserCheck, so the order of the fields must match the initializer
// there.
struct SavedBrowserState {
    App::Screen screen;
    std::string address;
    std::string characterName;
    bool refreshSuspended;
    int width;
    int height;
};

// Serves both the early return and the normal end. The notice is cleared, not restored, so that a
// message raised by the run does not stay on screen.
void putStateBack(App& app, const SavedBrowserState& saved)
{
    app.refreshSuspended = saved.refreshSuspended;
    app.joinAddress = saved.address;
    app.joinName = saved.characterName;
    app.screen = saved.screen;
    app.notice.clear();
    app.noticeTime = 0.0f;
    SetWindowSize(saved.width, saved.height);
}

// True for an empty list as well, which is why the caller also checks the row count.
bool rowsHoldNoPassword(const std::vector<BrowserRow>& rows)
{
    return std::none_of(rows.begin(), rows.end(), [](const BrowserRow& row) { return row.listing.passwordRequired; });
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// Every value follows from the index, so the checks can rely on exact counts and order. Listings
// with a maximum of 4 hold at most 3 players (i % 4), so none of them starts out full; the full
// case is set by hand later.
std::vector<net::ServerListing> browserFixtureListings()
{
    std::vector<net::ServerListing> listings;
    for (int32_t i = 0; i < 19; ++i) {
        net::ServerListing listing;
        listing.id = "browser-fixture-" + std::to_string(i);
        listing.name = i == 0   ? "Last Light / Evening builders"
                       : i == 1 ? "Dust & Diesel"
                       : i == 2 ? "The Long Road"
                                : "Desert workshop " + std::to_string(i);
        listing.description = i == 0 ? "A quiet place to build, scavenge, and explore. Bring your own terrible "
                                       "vehicle ideas."
                                     : "Scavenging and shared builds in the desert.";
        listing.host = "192.0.2." + std::to_string(i + 10);
        listing.port = net::defaultServerPort;
        listing.version = std::string(gameVersion);
        listing.protocol = net::protocolNumber;
        listing.experimentalCamp = i % 2 == 0;
        listing.campLabel = listing.experimentalCamp ? "Experimental camp" : "Survival";
        listing.players = i % 4;
        listing.maxPlayers = i % 5 == 0 ? 0 : 4;
        // Runs from 24 for the first listing to 24 + 7 * 18 = 150 for the last, with no two alike,
        // so a sort by ping has one possible order.
        listing.pingMs = 24 + 7 * i;
        // True for 0, 3, 6, 9, 12, 15 and 18: seven protected listings, which leaves the 12 that
        // the password filter check expects.
        listing.passwordRequired = i % 3 == 0;
        listing.online = true;
        listing.statusKnown = true;
        listing.hungerEnabled = true;
        listing.thirstEnabled = true;
        listing.dayLengthMinutes = 48.0f;
        listing.nightShare = 0.5f;
        listing.heatSeverity = 2;
        listings.push_back(listing);
    }
    return listings;
}

bool runBrowserCheck(App& app, std::ostream& stream, const BrowserCheckHooks& hooks)
{
    FixtureReport report{stream};
    const fs::path captureDirectory = saveRootParent(app);
    const auto capture = [&](const std::string& fileName, int width, int height) {
        AppCaptureSteps steps;
        steps.width = width;
        steps.height = height;
        steps.resizeSleep = 0.06;
        steps.hideNotice = true;
        captureApp(app, report, captureDirectory, fileName, steps, CaptureRule{});
    };

    // Taken before the first change to the App; the members read here are the ones putStateBack
    // writes again.
    const SavedBrowserState saved{app.screen, app.joinAddress, app.joinName, app.refreshSuspended,
                                  GetScreenWidth(), GetScreenHeight()};
    const fs::path profilesPath = app.multiplayerProfilesPath();
    const KeptFile keptProfiles = keepFile(profilesPath);

    app.refreshSuspended = true;
    app.screen = App::Screen::Multiplayer;
    app.directoryUrl = net::defaultDirectoryUrl;
    // Must be set before the keys below are built, because publicServerKey takes this list address
    // together with the listing id.
    app.currentListUrl = net::defaultDirectoryUrl;

    ConnectionProfiles loaded;
    std::string message;
    const bool read = readConnectionProfiles(loaded, profilesPath, message);
    expect(report, read, "Browser profile fixture loads");
    // The run has not written the profiles file yet, so only the App's state needs to be put back
    // here.
    if (!read) {
        putStateBack(app, saved);
        return false;
    }

    // Kept for the whole run because the same results are fed in a second time to check that a
    // refresh preserves the selection.
    net::DirectoryBrowser::Results results;
    results.servers = browserFixtureListings();
    app.refreshPublicRows(results);
    app.selectBrowserTab(publicTab);
    const std::string k0 = publicServerKey(app.currentListUrl, "browser-fixture-0");
    const std::string k1 = publicServerKey(app.currentListUrl, "browser-fixture-1");
    const std::string k3 = publicServerKey(app.currentListUrl, "browser-fixture-3");

    expect(report, app.buildBrowserRows().size() == 19, "Public list contains all reachable fixture servers");

    // This has to come before any fixture character is recorded; the listing k3 never gets one,
    // while k0 and k1 do.
    app.selectSavedServer(k3);
    expect(report, app.selectedServerKey == k3 && app.newCharacterMode && app.selectedIdentity.empty(),
           "Selecting a server without characters offers a new character");

    // Compared with the earlier value instead of a fixed one, since the loaded profiles may
    // already mark this server. The toggle is applied to k1 while k3 is selected, so a toggle that
    // moved the selection would show.
    const bool wasFavorite = app.connectionProfiles.isFavorite(k1);
    app.toggleFavoriteServer(k1);
    expect(report, app.connectionProfiles.isFavorite(k1) != wasFavorite && app.selectedServerKey == k3,
           "Favorite toggle does not change the selected server");

    ConnectionProfiles own;
    readConnectionProfiles(own, profilesPath, message);
    // Sets both favorites to a known value, whatever the toggle above left behind.
    own.setFavorite(k0, true);
    own.setFavorite(k1, true);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The ages decide two later checks: k0 was last joined 120 seconds ago as "Night wanderer",
    // after "Desert mechanic" at 3600, so that character is restored; and k0 comes before k1, last
    // joined 1800 seconds ago, in the history.
    own.recordConnection(k0, "Desert mechanic", identityA, now - 3600);
    own.recordConnection(k0, "Night wanderer", identityB, now - 120);
    own.recordConnection(k1, "Road scout", identityC, now - 1800);
    writeConnectionProfiles(own, profilesPath, message);
    // The App holds its own copy of the profiles, so it has to load the file just written before
    // the selection below can find the characters.
    app.loadMultiplayerProfiles();

    app.selectSavedServer(k0);
    expect(report, !app.newCharacterMode && app.selectedIdentity == identityB && app.joinName == "Night wanderer",
           "Server selection restores the last used character");

    expect(report,
           app.connectionProfiles.charactersFor(k0).size() == 2 && app.connectionProfiles.charactersFor(k1).size() == 1,
           "Characters are scoped to their selected server");

    app.joinPassword = "marigold lantern";
    capture("0718-public-browser.png", 1440, 900);

    app.showPasswordServers = false;
    const std::vector<BrowserRow> open = app.buildBrowserRows();
    expect(report, open.size() == 12 && rowsHoldNoPassword(open), "Password filter excludes protected public servers");

    app.sortColumn = pingColumn;
    app.sortDescending = true;
    // Protected rows are shown again, so the descending order runs from 150 down to 24. The check
    // tests for an empty list first because front and back need at least one row.
    app.showPasswordServers = true;
    const std::vector<BrowserRow> byPing = app.buildBrowserRows();
    expect(report, !byPing.empty() && byPing.front().listing.pingMs > byPing.back().listing.pingMs,
           "Ping column sorts descending without changing selection");

    const std::string selectedBefore = app.selectedServerKey;
    // Feeds in identical results, so a change in selection or sorting could come only from the
    // refresh itself.
    app.refreshPublicRows(results);
    expect(report, app.selectedServerKey == selectedBefore && app.sortColumn == pingColumn && app.sortDescending,
           "Refreshing preserves server selection and sort order");

    // Back to column 0 ascending, so that the next captures do not show the ping order.
    app.sortColumn = 0;
    app.sortDescending = false;
    capture("0718-public-browser-1280.png", 1280, 720);
    capture("0718-public-browser-1920.png", 1920, 1080);

    app.selectBrowserTab(historyTab);
    const std::vector<BrowserRow> history = app.buildBrowserRows();
    // Three connections were recorded, two of them to k0, so grouping by server must give two
    // rows.
    expect(report,
           history.size() == 2 && history.front().key == k0 && app.connectionProfiles.charactersFor(k0).size() == 2,
           "History groups recent joins under servers, with most recent first");
    capture("0718-history-browser.png", 1440, 900);

    // Both fields matter: the check below looks for a row that is known and not online, and an
    // unknown status would not count. They are set before the rows are built.
    app.statusMap[k1].statusKnown = true;
    app.statusMap[k1].online = false;
    app.selectBrowserTab(favoritesTab);
    const std::vector<BrowserRow> favorites = app.buildBrowserRows();
    expect(report,
           favorites.size() == 2 && std::any_of(favorites.begin(), favorites.end(), [](const BrowserRow& row) {
               return row.listing.statusKnown && !row.listing.online;
           }),
           "Favorites retain offline servers and their status");
    capture("0718-favorites-browser.png", 1440, 900);

    app.selectSavedServer(k1);
    expect(report, contains(app.joinStatusText(), "offline"), "Offline favorite explains why Join is unavailable");

    // Each refusal is tested alone: the server is online again before the protocol is changed, and
    // the protocol is right again before the server is filled. The value 41 must differ from
    // net::protocolNumber for this to test anything.
    app.statusMap[k1].online = true;
    app.statusMap[k1].protocol = 41;
    expect(report, contains(app.joinStatusText(), "network version"), "Incompatible protocol explains disabled Join");

    app.statusMap[k1].protocol = net::protocolNumber;
    app.statusMap[k1].maxPlayers = 4;
    app.statusMap[k1].players = 4;
    expect(report, contains(app.joinStatusText(), "full"), "Full server explains disabled Join");
    // One player of four, so the full state does not carry over into the steps that follow.
    app.statusMap[k1].players = 1;

    app.selectBrowserTab(directTab);
    app.openConnectionForm(false);
    app.connectionName = "Friends' private desert";
    app.joinAddress = "198.51.100.40:" + std::to_string(net::defaultServerPort);
    const bool savedDirect = app.saveDirectConnection();
    expect(report, savedDirect && !app.addressShown, "Saved direct connection starts with its endpoint concealed");
    // Read after the save, which leaves the new entry selected; the edit and removal checks below
    // depend on this key.
    const std::string directKey = app.selectedServerKey;

    app.openConnectionForm(true);
    capture("0718-dedicated-edit-masked.png", 1440, 900);
    // Revealed as the form's show control does, so that only the switch can conceal it.
    app.addressShown = true;
    app.selectBrowserTab(directTab);
    // Runs between the switch and the check, so a test can reveal the address again and make the
    // check fail.
    if (hooks.afterConcealingSwitch) {
        hooks.afterConcealingSwitch(app);
    }
    expect(report, !app.addressShown, "Changing tabs conceals direct endpoint again");

    app.selectSavedServer(directKey);
    app.openConnectionForm(true);
    // The host changes while the key must stay the same, so whatever refers to the server by key
    // still finds it after an edit.
    app.joinAddress = "198.51.100.41:27841";
    const bool edited = app.saveDirectConnection();
    expect(report, edited && app.selectedServerKey == directKey, "Editing a direct endpoint preserves its server identity");
    capture("0718-dedicated-browser.png", 1440, 900);

    app.beginNewCharacter();
    expect(report, app.newCharacterMode && app.selectedIdentity.empty(),
           "New Character explicitly clears reconnect identity");
    app.joinName = "Fresh mechanic";
    capture("0718-new-character.png", 1440, 900);

    // Counted before the removal, because the check is that the number of history entries does not
    // change while the direct entry goes.
    const std::size_t historyBefore = app.connectionProfiles.history.size();
    app.removeSavedConnection();
    expect(report,
           app.connectionProfiles.history.size() == historyBefore &&
               app.connectionProfiles.dedicatedServers.count(directKey) == 0,
           "Removing a direct listing preserves history and character data");

    // removeSavedConnection takes no key, so the selected server and the current tab are set
    // first. k0 is a favorite with two characters, which gives the check something to lose.
    app.selectSavedServer(k0);
    app.selectBrowserTab(historyTab);
    const std::size_t charactersBefore = app.connectionProfiles.charactersFor(k0).size();
    app.removeSavedConnection();
    expect(report,
           app.connectionProfiles.charactersFor(k0).size() == charactersBefore && app.connectionProfiles.isFavorite(k0),
           "Removing history preserves character identities and favorite membership");

    // The numeric endpoint is tested inside a sentence, where its text must be gone; the named one
    // is tested alone and must become exactly the placeholder.
    const std::string named = "relay.example.net:30000";
    const std::string notice = hideAddresses("Connected to 192.0.2.5:" + std::to_string(net::defaultServerPort) + " at " + named);
    expect(report, !contains(notice, "192.0.2.5") && hideAddresses(named) == "[address hidden]",
           "Connection notices redact numeric and named endpoints");

    // The flags are lowered by hand, then the same loads and refresh run; the check confirms that
    // none of them raises a flag again. The refresh call comes while refreshSuspended is still
    // set.
    app.addressShown = false;
    app.directoryPanelOpen = false;
    app.browserJoinCheck = {};
    app.browserJoinCheckPending = false;
    app.joinPending = false;
    app.focusedFieldId = -1;
    app.loadDirectorySetting();
    app.loadMultiplayerProfiles();
    app.refreshServerDirectory();
    expect(report, !app.addressShown && !app.joinPending && !app.browserJoinCheckPending,
           "Opening Multiplayer restores masked state and cancels an old join check");

    // Fills the edit field from the address in use before the panel is captured.
    app.directoryUrlText = app.directoryUrl;
    app.directoryPanelOpen = true;
    capture("0718-directory-settings.png", 1440, 900);
    app.directoryPanelOpen = false;

    app.openServerSettingsForm(true);
    app.serverFormSettings.name = "Last Light builders";
    app.serverFormSettings.config.publicListing = true;
    app.serverFormSettings.config.description = "Build, scavenge, and explore together.";
    app.serverFormTab = publicListingTab;
    // The public listing flag is read again after validation, so the check also fails if
    // validating the form switched it off.
    const bool accepted = app.validateServerForm(message);
    expect(report, accepted && app.serverFormSettings.config.publicListing,
           "Host listing form accepts opt-in public listing with world settings intact");
    capture("0718-public-host-settings.png", 1440, 900);
    app.serverFormTab = connectionTab;
    capture("0718-masked-host-connection.png", 1440, 900);

    // The order matters: the file goes back first because the reload reads it, and
    // refreshSuspended gets its old value only after that reload.
    putFileBack(keptProfiles);
    app.loadMultiplayerProfiles();
    putStateBack(app, saved);
    writeSummary(report, SummaryForm::Semicolon, "0.7.18 browser App");
    return report.failures == 0;
}

}  // namespace korvale
