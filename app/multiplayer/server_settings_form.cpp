/*
 * Edits the settings of a new or an existing hosted server on three tabs and saves them.
 * openServerSettingsForm fills the App's form state, and drawServerSettingsForm changes it in
 * place, frame by frame. saveServerSettings first has validateServerForm turn the number texts
 * into configuration values, then creates or updates the server through the hosting manager. An
 * empty serverFormEditedId marks a new server throughout. A failed step shows its message and
 * leaves the form open with the typed texts intact.
 */
#include "app/multiplayer/server_settings_form.h"

#include <chrono>
#include <limits>
#include <stdexcept>

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "app/screens/menu_backdrop.h"
#include "app/screens/world_settings_panel.h"

// The form edits the App's copy only: the number fields stay text until a check parses
// them, and nothing reaches the server's files before a save passes every check. The
// checks run in a fixed order (seed, port, autosave interval, then the configuration's
// own) and report the first failure.

namespace korvale {

namespace {

// The largest 32-bit value, so a seed that passes the check survives the cast to uint32_t
// unchanged.
constexpr uint64_t maxSeed = 4294967295u;

// Forgets which field was clicked or dragged. Used on a tab change, when the field these ids refer
// to is no longer drawn.
void resetFieldSelection(TextFieldState& state)
{
    state.fieldId = -1;
    state.lastClickFieldId = -1;
    state.dragging = false;
    state.dragFieldId = -1;
}

}  // namespace

// Accepts digits only, so signs, blanks and decimal points are refused, while leading zeros pass:
// "007" is 7. Both failures throw std::invalid_argument, whose text validateServerForm shows to
// the user.
uint64_t parseFormNumber(const std::string& text, uint64_t minimum, uint64_t maximum, const std::string& fieldName)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        throw std::invalid_argument("Enter a valid " + fieldName + ".");
    }
    // Digits beyond what 64 bits hold are above any maximum, so the value saturates.
    constexpr uint64_t limit = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (const char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // The test runs before the multiplication, which could otherwise wrap round to a small,
        // acceptable number. After 1844674407370955161 a digit 5 gives exactly the limit; a digit
        // 6 would exceed it, so the value is set to the limit. From there it stays at the limit
        // for all further digits.
        value = value > (limit - digit) / 10u ? limit : value * 10u + digit;
    }
    if (value < minimum || value > maximum) {
        throw std::invalid_argument(fieldName + " must be " + std::to_string(minimum) + " to " +
                                    std::to_string(maximum) + ".");
    }
    return value;
}

void App::openServerSettingsForm(bool newServer)
{
    // Starts from defaults, so nothing from an earlier, cancelled edit carries over.
    serverFormSettings = net::ServerSettings{};
    serverFormEditedId.clear();
    serverFormHasWorld = false;
    if (newServer) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // The microseconds within the current second, a seed from 0 to 999999: a clock reading of
        // 1700000123456789 gives 456789.
        serverFormSettings.config.seed = static_cast<uint32_t>(static_cast<uint64_t>(micros) % 1000000u);
    } else {
        const ManagedServer* found = nullptr;
        for (const ManagedServer& server : hostedServers) {
            if (server.id == selectedHostedId) {
                found = &server;
                break;
            }
        }
        if (found == nullptr) {
            // Returns before setScreen, so the form does not open for a server that is no longer
            // listed.
            return;
        }
        serverFormSettings.name = found->settings.name;
        serverFormSettings.config = found->settings.config;
        serverFormEditedId = found->id;
        // A world that already has a checkpoint changes the header text and the last argument of
        // the world settings panel.
        serverFormHasWorld = found->hasCheckpoint;
    }
    // The three number fields edit these texts and not the configuration, so a half-typed or empty
    // number can exist while typing. They must be filled after the settings are chosen.
    serverSeedText = std::to_string(serverFormSettings.config.seed);
    serverPortText = std::to_string(serverFormSettings.config.port);
    serverAutosaveText = std::to_string(serverFormSettings.config.autosaveSeconds);
    serverFormTab = 0;
    showJoinAddress = false;
    focusedFieldId = worldNameFieldId;
    setScreen(Screen::ServerSettingsForm);
}

bool App::validateServerForm(std::string& message)
{
    // All values go into a copy first, so a failure in a later field can't leave the form's
    // settings partly updated.
    net::ServerSettings copy = serverFormSettings;
    try {
        copy.config.seed = static_cast<uint32_t>(parseFormNumber(serverSeedText, 0, maxSeed, "seed"));
        copy.config.port = static_cast<uint16_t>(parseFormNumber(serverPortText, 1, 65535, "port"));
        // The upper bounds also keep the casts lossless: 65535 is the largest uint16_t, and 86400
        // fits easily in uint32_t.
        copy.config.autosaveSeconds =
            static_cast<uint32_t>(parseFormNumber(serverAutosaveText, 10, 86400, "autosave interval"));
    } catch (const std::invalid_argument& refused) {
        message = refused.what();
        return false;
    }
    if (!copy.validate(message)) {
        return false;
    }
    // Reached only when every check has passed; message is then empty and the form's settings hold
    // the parsed numbers.
    serverFormSettings = copy;
    message.clear();
    return true;
}

bool App::saveServerSettings()
{
    std::string message;
    if (!validateServerForm(message)) {
        showNotice(message);
        return false;
    }
    // The edited id decides between updating and creating. Either failure returns before the
    // refresh and the screen change, so the user can correct the form and save again.
    if (!serverFormEditedId.empty()) {
        if (!hostingManager.saveServerSettings(serverFormEditedId, serverFormSettings, message)) {
            showNotice(message);
            return false;
        }
    } else {
        ManagedServer created;
        if (!hostingManager.createServer(serverFormSettings, created, message)) {
            showNotice(message);
            return false;
        }
        // The new server becomes the selected one, so the hosting screen's actions refer to it
        // after the switch.
        selectedHostedId = created.id;
    }
    refreshHostedServers();
    setScreen(Screen::HostServer);
    showNotice("Server settings saved. Select Start when ready.");
    return true;
}

void App::drawServerSettingsForm()
{
    drawMenuBackdrop(ui, 247);
    const bool editing = !serverFormEditedId.empty();
    drawScreenHeader("SERVER CONFIGURATION", editing ? "SERVER SETTINGS" : "NEW SERVER WORLD",
                     serverFormHasWorld
                         ? "Changes to survival rules apply at the next start. Existing progress is preserved."
                         : "Choose the same world rules available to a private journey, then set the connection "
                           "options.");

    struct Tab {
        const char* label;
        float x, width;
        int32_t focus;
    };
    // The order must match the serverFormTab branches below, as the index is the tab number. The
    // last value is the field that gets the focus when the tab is chosen, or -1 for none.
    static const Tab tabs[] = {{"WORLD", 100.0f, 230.0f, worldNameFieldId},
                               {"CONNECTION", 345.0f, 260.0f, serverPortFieldId},
                               {"PUBLIC LISTING", 620.0f, 285.0f, -1}};
    for (int32_t i = 0; i < 3; ++i) {
        const Tab& tab = tabs[i];
        if (drawListRow(tab.label, true, serverFormTab == i, tab.x, 242.0f, tab.width, 42.0f)) {
            serverFormTab = i;
            resetFieldSelection(textField);
            focusedFieldId = tab.focus;
        }
    }

    // A reference into the form's settings: the toggles and text fields that use c take effect at
    // once in the form's copy, still without touching the server.
    net::ServerConfig& c = serverFormSettings.config;
    if (serverFormTab == 0) {
        drawWorldSettingsPanel(serverFormSettings.name, serverSeedText, c.heatSeverity, c.dayLengthMinutes,
                               c.nightShare, c.experimentalCamp, c.hungerEnabled, c.thirstEnabled,
                               !serverFormHasWorld);
    } else if (serverFormTab == 1) {
        // showJoinAddress is shared with the join view of the management screen. Here it uncovers
        // the port and the listen address; the password field below passes true and stays masked
        // either way.
        const bool masked = !showJoinAddress;
        drawTextField("PORT / 1 TO 65535", serverPortText, serverPortFieldId, 5, true, 100.0f, 320.0f, 245.0f,
                      masked);
        drawTextField("LISTEN ADDRESS / IPv4", c.bindAddress, serverBindFieldId, 15, false, 375.0f, 320.0f, 270.0f,
                      masked);
        ui.text("Usually leave 0.0.0.0: all interfaces.", 375.0f, 400.0f, 15.0f, hostingMuted, false);
        ui.text("127.0.0.1 allows only this computer.", 375.0f, 418.0f, 15.0f, hostingMuted, false);
        drawTextField("JOIN PASSWORD / OPTIONAL", c.password, serverPasswordFieldId, 128, false, 100.0f, 457.0f,
                      545.0f, true);
        drawTextField("AUTOSAVE INTERVAL / SECONDS", serverAutosaveText, serverAutosaveFieldId, 5, true, 100.0f,
                      570.0f, 545.0f, false);
        ui.text("10 to 86400 seconds. Save & Stop also saves immediately.", 100.0f, 650.0f, 15.0f, hostingMuted,
                false);
        if (drawListRow(masked ? "SHOW CONNECTION" : "HIDE CONNECTION", true, false, 100.0f, 682.0f, 545.0f,
                        38.0f)) {
            showJoinAddress = !showJoinAddress;
        }

        ui.label("MAXIMUM CONNECTED PLAYERS", 785.0f, 320.0f);
        struct Limit {
            const char* label;
            float x, width;
            uint32_t players;
        };
        // A count of 0 stands for no limit, as in the management header.
        static const Limit limits[] = {{"2", 785.0f, 80.0f, 2},
                                       {"3", 877.0f, 80.0f, 3},
                                       {"4", 969.0f, 80.0f, 4},
                                       {"UNLIMITED", 1061.0f, 274.0f, 0}};
        for (const Limit& limit : limits) {
            // A stored limit that isn't in the table highlights no button, and it is kept until
            // one is clicked.
            if (drawListRow(limit.label, true, c.maxPlayers == limit.players, limit.x, 361.0f, limit.width, 48.0f)) {
                c.maxPlayers = limit.players;
            }
        }
        if (c.maxPlayers == 0) {
            ui.text("Experimental: higher player counts are untested.", 785.0f, 421.0f, 18.0f, hostingAccent, false);
            ui.text("No connected-player or saved-character cap.", 785.0f, 447.0f, 18.0f, hostingMuted, false);
        } else {
            ui.text("Saved characters do not consume an online slot.", 785.0f, 421.0f, 18.0f, hostingMuted, false);
        }
        if (drawListRow(c.pauseWhenEmpty ? "PAUSE WHEN EMPTY: ON" : "PAUSE WHEN EMPTY: OFF", true, c.pauseWhenEmpty,
                        785.0f, 500.0f, 550.0f, 52.0f)) {
            c.pauseWhenEmpty = !c.pauseWhenEmpty;
        }
        ui.text("Clients join with the host's LAN or public address.", 785.0f, 580.0f, 18.0f, hostingMuted, false);
        ui.text("Listening does not open firewall or router ports.", 785.0f, 608.0f, 18.0f, hostingMuted, false);
        ui.text("Settings and password are saved in server.cfg.", 785.0f, 636.0f, 18.0f, hostingMuted, false);
    } else {
        // The description and directory fields below stay editable while listing is off, so they
        // can be filled in beforehand.
        if (drawListRow(c.publicListing ? "[X] LIST THIS SERVER PUBLICLY" : "[ ] LIST THIS SERVER PUBLICLY", true,
                        c.publicListing, 100.0f, 320.0f, 1235.0f, 52.0f)) {
            c.publicListing = !c.publicListing;
        }
        drawTextField("PUBLIC DESCRIPTION", c.description, serverDescriptionFieldId, 240, false, 100.0f, 414.0f,
                      1235.0f, false);
        drawTextField("DIRECTORY URL", c.directoryUrl, serverDirectoryFieldId, 512, false, 100.0f, 524.0f, 1235.0f,
                      false);
        ui.text("The public list uses this world's name. Passwords and character details stay private.", 100.0f,
                620.0f, 19.0f, hostingMuted, false);
        ui.text("The directory checks reachability. Your firewall and port forwarding must allow connections.",
                100.0f, 650.0f, 19.0f, hostingMuted, false);
        ui.text("Listing starts with the server and expires when its heartbeat stops.", 100.0f, 680.0f, 19.0f,
                hostingRunning, false);
    }

    if (drawListRow(editing ? "SAVE SETTINGS" : "CREATE SERVER", true, false, 100.0f, 762.0f, 360.0f, 55.0f)) {
        // The result isn't needed here: on failure the notice has been shown and the screen is
        // unchanged, on success the screen has been switched already.
        saveServerSettings();
    }
    if (drawListRow("CANCEL", true, false, 480.0f, 762.0f, 164.0f, 55.0f)) {
        // Leaves the form's copy as it is; the next opening resets it, and the server's own
        // settings were not touched.
        setScreen(Screen::HostServer);
    }
    ui.text("Select the world to launch, manage players, or export a package.", 100.0f, 847.0f, 18.0f, hostingMuted,
            false);
}

}  // namespace korvale
