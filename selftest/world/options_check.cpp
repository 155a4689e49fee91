/*
 * Drives the graphics settings and the multiplayer profiles through the App's own operations and
 * compares memory, window state and files after them. The steps build on each other: a refused
 * value is checked against the one set just before, and the favorite and characters made early are
 * edited, removed or forgotten later. graphicsSteps works on the live window, so runOptionsCheck
 * keeps the player's options and puts them back in memory, window and file at the end.
 * profileSteps shares one endpoint between two characters, which is what its selection and forget
 * checks rest on.
 */
#include "selftest/world/options_check.h"

// The options steps read every setting back from options.cfg, so a value the window
// took but the file did not (or the reverse) fails. The profiles steps go through the
// file as well: each App operation reads it afresh, and the checks read it again.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"
#include "net/protocol/server_config.h"
#include "save/options.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"

namespace korvale {

namespace {

// The host is in a block reserved for documentation, so the entries made here should not coincide
// with a real server in the player's lists.
const std::string endpoint = "192.0.2.40:" + std::to_string(net::defaultServerPort);

std::string identityToken(const std::string& block)
{
    // Four copies of a 16-character block make a 64-character identity; the two blocks used
    // differ, so the characters can be told apart.
    return block + block + block + block;
}

// Two frames without a notice, the picture beside the report; its name is the check.
void capture(App& app, FixtureReport& report, const std::string& fileName)
{
    AppCaptureSteps steps;
    steps.frames = 2;
    steps.hideNotice = true;
    CaptureRule rule;
    rule.recording = CaptureRecording::FileName;
    captureApp(app, report, saveRootParent(app), fileName, steps, rule);
}

bool holdsCharacter(const ConnectionProfiles& profiles, const std::string& identity)
{
    // Address and identity must both match, since two characters share the endpoint and the
    // address alone would find either of them.
    return std::any_of(profiles.characters.begin(), profiles.characters.end(), [&](const SavedCharacter& c) {
        return c.address == endpoint && c.identity == identity;
    });
}

int32_t favoritesAtEndpoint(const ConnectionProfiles& profiles)
{
    // A count instead of a yes or no, so that a duplicate shows up as 2.
    return static_cast<int32_t>(std::count_if(profiles.favorites.begin(), profiles.favorites.end(),
                                              [](const FavoriteServer& f) { return f.address == endpoint; }));
}

void graphicsSteps(App& app, FixtureReport& report)
{
    const auto reload = [&] { return Options::load(app.saveRoot); };

    // Set in memory and on the window without a save. The file is written by the setFpsLimit call
    // below, so reading vsync back as true also shows that changing the cap does not lose the
    // other setting.
    app.options.vsync = true;
    SetWindowState(FLAG_VSYNC_HINT);
    SetTargetFPS(app.options.fpsLimit);
    expect(report, IsWindowState(FLAG_VSYNC_HINT), "VSync control reaches the active window");

    const bool capped = app.setFpsLimit(144);
    const Options first = reload();
    // A second load has to give the same values, which shows that reading the file does not alter
    // what it holds.
    const Options second = reload();
    expect(report,
           capped && first.fpsLimit == 144 && first.vsync && second.fpsLimit == 144 && second.vsync,
           "Frame cap persists independently while VSync remains enabled");

    app.options.vsync = false;
    ClearWindowState(FLAG_VSYNC_HINT);
    SetTargetFPS(app.options.fpsLimit);
    // Read before the cap changes, so the result belongs to the clear call alone.
    const bool vsyncOff = !IsWindowState(FLAG_VSYNC_HINT);
    const bool unlimited = app.setFpsLimit(0);
    expect(report, vsyncOff && unlimited && reload().fpsLimit == 0,
           "Unlimited and disabled VSync are both applied and saved");

    // Relies on the cap of 0 from the step before: the refused 1001 must leave exactly that value
    // in the options.
    expect(report, !app.setFpsLimit(1001) && app.options.fpsLimit == 0,
           "Invalid frame cap leaves the previous setting intact");

    app.setFpsLimit(60);
    app.setScreen(App::Screen::GraphicsDisplay);
    capture(app, report, "061-graphics-options.png");

    // Taken while the window still has its first size; the toggle back is compared with these
    // numbers.
    const int width = GetScreenWidth();
    const int height = GetScreenHeight();
    const bool wasBorderless = app.borderless;
    app.setBorderlessFullscreen(true, true);
    // One frame is drawn between the request and the checks, so the window state is not read in
    // the middle of the change. The same is done after switching back.
    app.draw();
    // Both of raylib's own modes, exclusive fullscreen and borderless windowed, have to be off;
    // the window is merely undecorated and as large as the monitor.
    expect(report,
           app.borderless && reload().fullscreen && IsWindowState(FLAG_WINDOW_UNDECORATED) &&
               !IsWindowFullscreen() && !IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE),
           "Streaming borderless stays an ordinary undecorated window rather than attaching a fullscreen monitor");
    const int monitor = GetCurrentMonitor();
    expect(report, GetScreenWidth() == GetMonitorWidth(monitor) && GetScreenHeight() == GetMonitorHeight(monitor),
           "Borderless covers the selected monitor");
    capture(app, report, "0732-borderless-display.png");

    app.setBorderlessFullscreen(!app.borderless, true);
    app.draw();
    expect(report,
           !app.borderless && !reload().fullscreen && !IsWindowState(FLAG_WINDOW_UNDECORATED) &&
               GetScreenWidth() == width && GetScreenHeight() == height,
           "F11 display toggle restores the previous window dimensions and saves windowed mode");
    // Puts back a borderless window for the session; the saved preference is written later by
    // runOptionsCheck.
    if (wasBorderless) {
        app.setBorderlessFullscreen(true, false);
    }

    // raylib takes the MSAA hint when the window is created, so the open window can only reflect
    // the value from startup. The checks below therefore expect a new choice in the options file
    // while startupAntiAliasing keeps this value.
    const int32_t created = app.startupAntiAliasing;
    expect(report, IsWindowState(FLAG_MSAA_4X_HINT) == (created == 4),
           "Window MSAA request matches the preference loaded before window creation");
    const bool off = app.setAntiAliasing(0);
    expect(report, off && reload().antialiasing == 0 && app.startupAntiAliasing == created,
           "AA Off saves without claiming a live framebuffer change");
    capture(app, report, "0723-aa-off.png");
    // The return value is not used; the check rests on the 0 saved just before still being the
    // chosen mode.
    app.setAntiAliasing(2);
    expect(report, app.options.antialiasing == 0, "Unavailable AA mode cannot change the selected preference");
    const bool msaa = app.setAntiAliasing(4);
    expect(report, msaa && reload().antialiasing == 4 && app.startupAntiAliasing == created,
           "4x MSAA request restores and persists independently of the active session");
    capture(app, report, "0723-aa-msaa4x.png");
}

void profileSteps(App& app, FixtureReport& report)
{
    const std::string mechanic = identityToken("e3e3e3e3e3e3e3e3");
    const std::string explorer = identityToken("eeeeeeeeeeeeeeee");
    std::string message;

    ConnectionProfiles profiles;
    expect(report, readConnectionProfiles(profiles, app.multiplayerProfilesPath(), message),
           "App connection profiles load after previous networking smoke");
    profiles.addCharacterForServer(endpoint, "Desert mechanic", mechanic);
    // Added last, so this is the character that loading the endpoint is expected to select.
    profiles.addCharacterForServer(endpoint, "Night explorer", explorer);
    expect(report, writeConnectionProfiles(profiles, app.multiplayerProfilesPath(), message),
           "Two selectable test characters persist on one endpoint");

    app.joinAddress = endpoint;
    // With no row selected, the choice after loading has to come from the address and the saved
    // profiles, so the address is set before the load.
    app.selectedRowKey.clear();
    app.loadMultiplayerProfiles();
    expect(report, app.selectedIdentity == explorer && app.joinName == "Night explorer",
           "Switching endpoint restores its selected character and name");

    app.saveCharacterChoice(SavedCharacter{endpoint, "Desert mechanic", mechanic, ""});
    expect(report, app.selectedIdentity == mechanic && app.joinName == "Desert mechanic",
           "Selecting a character chooses its identity and display name together");

    app.favoriteName = "Evening desert server";
    // An empty value makes the next call add a new favorite. It is not cleared before the second
    // call, which therefore counts as an edit of the same entry.
    app.editingFavorite.clear();
    app.addFavoriteServer();
    const bool named = std::any_of(
        app.connectionProfiles.favorites.begin(), app.connectionProfiles.favorites.end(),
        [](const FavoriteServer& f) { return f.address == endpoint && f.name == "Evening desert server"; });
    expect(report, named, "App saves a named favorite endpoint");

    app.favoriteName = "Friends' desert";
    app.addFavoriteServer();
    expect(report, favoritesAtEndpoint(app.connectionProfiles) == 1,
           "Editing a favorite replaces it without duplicating it");

    app.setScreen(App::Screen::Multiplayer);
    capture(app, report, "061-connections.png");

    // removeEditedFavorite replaces the list in memory with the one it read from the file, so
    // equal sizes also show that the two agreed. It erases by editingFavorite, which must hold the
    // endpoint at this point.
    const std::size_t characters = app.connectionProfiles.characters.size();
    removeEditedFavorite(app);
    expect(report,
           favoritesAtEndpoint(app.connectionProfiles) == 0 &&
               app.connectionProfiles.characters.size() == characters,
           "Removing a favorite keeps its saved character identities");

    app.forgetSelectedCharacter();
    expect(report,
           app.screen == App::Screen::ForgetCharacter && app.pendingForgetCharacter.has_value() &&
               app.pendingForgetCharacter->identity == mechanic,
           "Forgetting starts with a named confirmation instead of deleting immediately");
    capture(app, report, "0717-forget-character-confirm.png");

    // Cancelling is just going back to the Multiplayer screen; the file is then read into a new
    // object to show that nothing was deleted.
    app.setScreen(App::Screen::Multiplayer);
    ConnectionProfiles kept;
    const bool keptRead = readConnectionProfiles(kept, app.multiplayerProfilesPath(), message);
    expect(report, keptRead && holdsCharacter(kept, mechanic),
           "Cancelling the forget confirmation preserves the identity on disk");

    // The order matters: the first call names the pending character and opens the confirmation,
    // the second carries it out.
    app.forgetSelectedCharacter();
    app.forgetCharacterIdentity();
    ConnectionProfiles after;
    const bool afterRead = readConnectionProfiles(after, app.multiplayerProfilesPath(), message);
    // The read result is tested first, because a failed read could leave an empty list in which
    // the mechanic is missing too.
    expect(report, afterRead && !holdsCharacter(after, mechanic) && holdsCharacter(after, explorer),
           "Confirmed forget removes only the selected local identity and keeps the other character");
    expect(report,
           app.screen == App::Screen::Multiplayer && app.selectedIdentity.empty() &&
               !app.pendingForgetCharacter.has_value(),
           "Forget returns to Multiplayer without silently selecting another character");
}

}  // namespace

void eraseFavoritesAt(std::vector<FavoriteServer>& favorites, const std::string& address)
{
    // remove_if moves the entries to keep forward in their order and erase cuts off the rest, so
    // every favorite at the address goes; with no match the list stays as it was.
    favorites.erase(std::remove_if(favorites.begin(), favorites.end(),
                                   [&](const FavoriteServer& f) { return f.address == address; }),
                    favorites.end());
}

void removeEditedFavorite(App& app)
{
    // Works on a fresh copy from the file and touches the App's list and form only after the write
    // succeeded. If the read or the write fails, the message is shown and both stay as they were,
    // so memory does not run ahead of the file.
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, app.multiplayerProfilesPath(), message)) {
        app.showNotice(message);
        return;
    }
    eraseFavoritesAt(fresh.favorites, app.editingFavorite);
    if (!writeConnectionProfiles(fresh, app.multiplayerProfilesPath(), message)) {
        app.showNotice(message);
        return;
    }
    app.connectionProfiles = std::move(fresh);
    app.favoriteName.clear();
    app.editingFavorite.clear();
    app.showNotice("Favorite removed; characters are kept.");
}

bool runOptionsCheck(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    const Options savedOptions = app.options;
    const App::Screen savedScreen = app.screen;
    const std::string savedEndpoint = app.joinAddress;
    const std::string savedName = app.joinName;
    // Runs after the copies are taken, so changes the hook makes to those saved values are undone
    // at the end.
    if (afterStaging) {
        afterStaging(app);
    }

    graphicsSteps(app, report);
    profileSteps(app, report);

    // Assigning the options does not touch the window, so the VSync flag and the frame target are
    // applied separately. The save then replaces the test values left in options.cfg.
    app.options = savedOptions;
    if (app.options.vsync) {
        SetWindowState(FLAG_VSYNC_HINT);
    } else {
        ClearWindowState(FLAG_VSYNC_HINT);
    }
    SetTargetFPS(app.options.fpsLimit);
    app.saveOptions();
    app.joinAddress = savedEndpoint;
    app.joinName = savedName;
    // The selected row may belong to a test entry, so it is cleared rather than kept.
    app.selectedRowKey.clear();
    app.screen = savedScreen;
    app.noticeTime = 0.0f;
    writeSummary(report, SummaryForm::Semicolon, "0.6.1 App UI");
    return report.failures == 0;
}

}  // namespace korvale
