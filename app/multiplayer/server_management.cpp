/*
 * Draws the administration screen of the selected hosted server and acts on its buttons in the
 * same pass. openHostedServerManagement resets the view's state and loads the first status,
 * roster, log and address; drawServerManagementScreen then looks the server up again in every
 * frame and draws from those copies. joinViewOpen and a nonzero pendingActionCharacterId replace
 * the main view with drawJoinView or drawConfirmation, which return to it by clearing that same
 * state. Errors from the hosting manager come back as text and are shown as notices.
 */
#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "net/protocol/wire_messages.h"
#include "platform/desktop_opener.h"

// The management view of the selected hosted server. Each frame shows one of three
// faces, decided in this order: the join sub-view, the confirmation of a pending
// character action, the main view. Everything drawn comes from the App's copies that
// the hosting tick refreshes; the only calls made here are the buttons' actions.

namespace korvale {

namespace {

constexpr int32_t joinAddressFieldId = 60;
// Also the page step of the arrow buttons. Five rows of 47 units take 235 of the 240 units in
// which the wheel scrolls the list.
constexpr int32_t rosterRows = 5;

// The pointer leads into app.hostedServers and holds only until that list changes; a caller that
// runs actions must copy the entry first. Null means that no listed server has the selected id.
const ManagedServer* findSelected(const App& app)
{
    for (const ManagedServer& server : app.hostedServers) {
        if (server.id == app.selectedHostedId) {
            return &server;
        }
    }
    return nullptr;
}

// Clears both sub-views as well, so neither the join view nor a half-confirmed action can reappear
// on the next opening. The selected server stays selected.
void closeManagementView(App& app)
{
    app.managementOpen = false;
    app.hostingSlideStart = GetTime();
    app.joinViewOpen = false;
    app.pendingActionCharacterId = 0;
}

// Error counts as startable, so a server that failed can be started again or have its settings
// changed without a stop in between.
bool startable(ManagedServerState state)
{
    return state == ManagedServerState::Stopped || state == ManagedServerState::Error;
}

// The texts are string literals, so the pointers stay valid for the whole run. A null second or
// third line is not drawn. The title serves both as the screen heading and as the label of the
// confirming button.
struct ActionTexts {
    const char* title;
    const char* first;
    const char* second;
    float secondSize;
    Color secondColour;
    const char* third;
};

ActionTexts actionTexts(CharacterAction action)
{
    switch (action) {
    case CharacterAction::Ban:
        return {"BAN", "Disconnect this character and prevent this identity from rejoining?",
                "A character ban does not prevent someone creating a new identity.", 20.0f, hostingMuted, nullptr};
    case CharacterAction::Unban:
        return {"UNBAN", "Allow this saved character to reconnect?", nullptr, 0.0f, hostingMuted, nullptr};
    case CharacterAction::Delete:
        return {"DELETE CHARACTER", "Permanently delete this offline character and their carried items?",
                "Their local reconnect identity will no longer work.", 21.0f, hostingAccent,
                "Shared world builds and containers are preserved."};
    // Kick shares its texts with default, so the function returns a filled record for any value.
    case CharacterAction::Kick:
    default:
        return {"KICK", "Disconnect this player from the server?",
                "Their character is saved. They can reconnect afterward.", 21.0f, hostingMuted, nullptr};
    }
}

void drawJoinView(App& app, const std::string& id)
{
    Ui& ui = app.ui;
    app.drawScreenHeader("KEEP HOSTING OPEN", "JOIN IN A NEW CLIENT",
                         "The new client opens Multiplayer. Choose your character there before connecting.");
    drawHostingPanel(ui, 240.0f, 270.0f, 960.0f, 350.0f);
    // The field edits joinAddressText in place, and that text is what OPEN CLIENT passes on.
    app.drawTextField("SERVER ADDRESS / IPv4:PORT", app.joinAddressText, joinAddressFieldId, 100, false, 270.0f,
                      308.0f, 750.0f, !app.showJoinAddress);
    if (app.drawListRow(app.showJoinAddress ? "HIDE" : "SHOW", true, false, 1035.0f, 335.0f, 135.0f, 46.0f)) {
        app.showJoinAddress = !app.showJoinAddress;
    }
    ui.text("Localhost is the default. You can use your public address instead.", 270.0f, 417.0f, 22.0f,
            hostingPrimary, false);
    ui.text("This address is remembered for this server. Its join password is filled in.", 270.0f, 456.0f, 20.0f,
            hostingMuted, false);
    // Checked in every frame, because the server can stop while this view is open; the check in
    // openHostedJoinView covers only the moment of opening.
    const bool running = app.selectedHostedStatus.state == ManagedServerState::Running;
    if (app.drawListRow("OPEN CLIENT", running, false, 270.0f, 531.0f, 440.0f, 52.0f)) {
        std::string message;
        if (app.hostingManager.joinInNewClient(id, app.joinAddressText, message, app.saveRoot.string())) {
            app.joinViewOpen = false;
            app.showNotice("Opened a separate client. Choose a character there to connect.");
        } else {
            // joinViewOpen stays set on failure, so the typed address is still there to correct
            // and try again.
            app.showNotice(message);
        }
    }
    if (app.drawListRow("CANCEL", true, false, 735.0f, 531.0f, 435.0f, 52.0f)) {
        app.joinViewOpen = false;
    }
}

void drawConfirmation(App& app, const std::string& id)
{
    Ui& ui = app.ui;
    const ActionTexts texts = actionTexts(app.pendingAction);
    app.drawScreenHeader("SERVER ADMINISTRATION", texts.title, "Confirm the selected character action.");
    drawHostingPanel(ui, 240.0f, 270.0f, 960.0f, 390.0f);
    ui.text(app.fitHostingText(app.pendingActionName, 885.0f, 36.0f), 270.0f, 303.0f, 36.0f, hostingPrimary, true);
    ui.text(texts.first, 270.0f, 375.0f, 23.0f, hostingPrimary, false);
    if (texts.second != nullptr) {
        ui.text(texts.second, 270.0f, 418.0f, texts.secondSize, texts.secondColour, false);
    }
    if (texts.third != nullptr) {
        ui.text(texts.third, 270.0f, 458.0f, 20.0f, hostingMuted, false);
    }
    // The button call stands first in the condition because it also draws the button; with the id
    // test first, a zero id would make the button vanish.
    if (app.drawListRow(texts.title, true, false, 270.0f, 563.0f, 440.0f, 52.0f) &&
        app.pendingActionCharacterId != 0) {
        std::string error;
        if (app.hostingManager.submitCharacterAction(id, app.pendingActionCharacterId,
                                                     static_cast<uint32_t>(app.pendingAction), error)) {
            // Clearing the id is what closes the confirmation: the next frame draws the main view.
            // After a refusal the id stays, so the dialog remains open for another attempt or for
            // CANCEL.
            app.pendingActionCharacterId = 0;
            app.hostingTickTimer = 1.0f;
            app.showNotice("Character action submitted to the server.");
        } else {
            app.showNotice(error);
        }
    }
    if (app.drawListRow("CANCEL", true, false, 735.0f, 563.0f, 435.0f, 52.0f)) {
        app.pendingActionCharacterId = 0;
    }
}

void drawRoster(App& app)
{
    Ui& ui = app.ui;
    const std::vector<DashboardPlayer>& players = app.hostedDashboard.players;
    const int32_t count = static_cast<int32_t>(players.size());
    drawHostingPanel(ui, 60.0f, 256.0f, 315.0f, 338.0f);
    ui.label("CHARACTERS", 80.0f, 275.0f);
    ui.text(std::to_string(count) + " saved", 245.0f, 275.0f, 16.0f, hostingMuted, false);
    // The highest first row that still fills the list: 8 characters give 3, and 5 or fewer give 0,
    // which rules out scrolling.
    const int32_t last = std::max(0, count - rosterRows);
    const Vector2 mouse = GetMousePosition();
    if (CheckCollisionPointRec(mouse, ui.toScreen(Rectangle{70.0f, 310.0f, 295.0f, 240.0f}))) {
        // Turning the wheel down gives a negative movement, so the subtraction moves the list
        // forward. One full step moves three rows; the fraction is dropped.
        app.characterListScroll -= static_cast<int32_t>(std::trunc(GetMouseWheelMove() * 3.0f));
    }
    // Needed without wheel input too: a refreshed roster may be shorter than the one the position
    // was set for.
    app.characterListScroll = std::clamp(app.characterListScroll, 0, last);
    for (int32_t k = 0; k < rosterRows; ++k) {
        const int32_t index = app.characterListScroll + k;
        if (index >= count) {
            break;
        }
        const DashboardPlayer& player = players[static_cast<std::size_t>(index)];
        const float y = 310.0f + 47.0f * static_cast<float>(k);
        const Rectangle r = ui.toScreen(Rectangle{74.0f, y, 287.0f, 42.0f});
        // Selection goes by character id and not by row, so it stays on the same character when
        // the roster changes order.
        const bool selected = player.characterId == app.selectedCharacterId;
        // Blocked input turns off the hover, and with it the click, which is tested only for a
        // hovered row.
        const bool hovered = !app.hostingInputBlocked && CheckCollisionPointRec(mouse, r);
        DrawRectangleRec(r, selected  ? Color{54, 69, 57, 220}
                            : hovered ? Color{42, 51, 44, 210}
                                      : Color{22, 29, 25, 150});
        DrawRectangleLinesEx(r, ui.scale, selected  ? hostingRunning
                                          : hovered ? hostingAccent
                                                    : Color{76, 83, 72, 180});
        if (hovered) {
            requestCursor(MOUSE_CURSOR_POINTING_HAND);
            if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
                app.selectedCharacterId = player.characterId;
                // The scroll position belonged to the character inspected before.
                app.characterInspectionScroll = 0;
                if (ui.audio != nullptr) {
                    ui.audio->playEffect(SoundEffect::Click, 1.0f);
                }
            }
        }
        ui.text(app.fitHostingText(player.name, 193.0f, 20.0f), 87.0f, y + 3.0f, 20.0f, hostingPrimary, false);
        // Online is tested first, so a banned character that is still connected shows as ONLINE
        // until it has left.
        if (player.online) {
            ui.text("ONLINE", 87.0f, y + 24.0f, 12.0f, hostingRunning, false);
            // A negative ping stands for no measurement yet.
            const std::string ping = player.ping < 0.0f ? "WAITING" : formatFixed(player.ping, 0) + " ms";
            ui.text(ping, 285.0f, y + 17.0f, 13.0f, hostingMuted, false);
        } else if (player.banned) {
            ui.text("BANNED", 87.0f, y + 24.0f, 12.0f, hostingAccent, false);
        } else {
            ui.text("OFFLINE", 87.0f, y + 24.0f, 12.0f, hostingMuted, false);
        }
    }
    if (count == 0) {
        // An empty list has two meanings: the dashboard was read and holds nobody, or it could not
        // be read.
        ui.text(app.hostedDashboard.valid ? "No saved characters." : "Roster unavailable.", 80.0f, 326.0f, 20.0f,
                hostingMuted, false);
    }
    if (app.drawListRow("<", app.characterListScroll > 0, false, 74.0f, 555.0f, 55.0f, 28.0f)) {
        app.characterListScroll = std::max(0, app.characterListScroll - rosterRows);
    }
    ui.text("Scroll to browse", 140.0f, 562.0f, 15.0f, hostingMuted, false);
    if (app.drawListRow(">", app.characterListScroll < last, false, 306.0f, 555.0f, 55.0f, 28.0f)) {
        // A page step stops at the last full page: with 8 characters, going on from row 0 leads to
        // row 3, not 5. The rows above are already drawn, so the step shows in the next frame.
        app.characterListScroll = std::min(last, app.characterListScroll + rosterRows);
    }
}

}  // namespace

void App::openHostedServerManagement()
{
    // Without a listed server nothing is reset, so a view that is already open keeps its state.
    if (findSelected(*this) == nullptr) {
        return;
    }
    const std::string id = selectedHostedId;
    managementOpen = true;
    hostingSlideStart = GetTime();
    joinViewOpen = false;
    serverLogFollow = true;
    // The remaining resets drop what belonged to the server viewed before: its pending action,
    // selected character and scroll positions.
    pendingActionCharacterId = 0;
    selectedCharacterId = 0;
    characterListScroll = 0;
    characterInspectionScroll = 0;
    serverLogScroll = 0;
    // Loaded here so that the first frame already shows this server and not the copies left from
    // another one.
    selectedHostedStatus = hostingManager.pollServerStatus(id);
    hostedDashboard = hostingManager.readDashboard(id);
    serverLogText = hostingManager.readServerLog(id, serverLogTailBytes);
    joinAddressText = hostingManager.clientAddress(id);
}

// Applies the same condition as the JOIN button, so other callers are held to a running server
// too. Reading the address again discards edits left from a cancelled attempt, and the address
// starts out hidden.
void App::openHostedJoinView()
{
    if (findSelected(*this) == nullptr || selectedHostedStatus.state != ManagedServerState::Running) {
        return;
    }
    joinAddressText = hostingManager.clientAddress(selectedHostedId);
    joinViewOpen = true;
    showJoinAddress = false;
    focusedFieldId = -1;
}

void App::drawServerManagementScreen()
{
    const ManagedServer* found = findSelected(*this);
    // The server can leave the list while its view is open. The view is then closed once; later
    // frames find managementOpen false and do nothing.
    if (found == nullptr) {
        if (managementOpen) {
            closeManagementView(*this);
        }
        return;
    }
    // A copy: the list of servers may be refreshed by an action below.
    const ManagedServer server = *found;
    const std::string id = server.id;
    if (joinViewOpen) {
        drawJoinView(*this, id);
        return;
    }
    if (pendingActionCharacterId != 0) {
        drawConfirmation(*this, id);
        return;
    }
    // Read once for the whole frame: an action below may refresh selectedHostedStatus, but the
    // buttons after it still follow the state the frame began with.
    const ManagedServerState state = selectedHostedStatus.state;
    const bool running = state == ManagedServerState::Running;

    ui.label("DEDICATED SERVER", 63.0f, 45.0f);
    ui.text(fitHostingText(server.settings.name, 880.0f, 43.0f), 60.0f, 72.0f, 43.0f, hostingPrimary, true);
    if (drawListRow("BACK TO SERVER LIST", true, false, 1035.0f, 57.0f, 345.0f, 46.0f)) {
        closeManagementView(*this);
        return;
    }
    ui.label(hostingStateLabel(state), 63.0f, 131.0f);

    // The status record supplies the count unless the server runs and a valid roster is at hand;
    // then the characters marked online are counted, so the header agrees with the list below.
    int32_t online = selectedHostedStatus.players;
    if (running && hostedDashboard.valid) {
        online = static_cast<int32_t>(std::count_if(hostedDashboard.players.begin(), hostedDashboard.players.end(),
                                                    [](const DashboardPlayer& p) { return p.online; }));
    }
    const net::ServerConfig& config = server.settings.config;
    const std::string limit = config.maxPlayers == 0 ? "Unlimited" : std::to_string(config.maxPlayers);
    ui.text(std::to_string(online) + " / " + limit + " online    " +
                (config.publicListing ? "Public listing" : "Private server") + "    Korvale " +
                std::string(net::gameVersion),
            330.0f, 127.0f, 20.0f, hostingMuted, false);
    ui.text(fitHostingText(selectedHostedStatus.message, 1280.0f, 17.0f), 63.0f, 158.0f, 17.0f,
            state == ManagedServerState::Error ? hostingAccent : hostingMuted, false);

    std::string error;
    if (drawListRow("START", startable(state), false, 60.0f, 194.0f, 140.0f, 43.0f)) {
        const bool started = hostingManager.startServer(id, error);
        // Polled after a failed start as well, so the screen takes up the resulting state without
        // waiting for the next tick.
        selectedHostedStatus = hostingManager.pollServerStatus(id);
        showNotice(started ? "Starting dedicated server. It keeps running when you close the game." : error);
    }
    if (drawListRow("SAVE & STOP", running, false, 212.0f, 194.0f, 210.0f, 43.0f)) {
        if (hostingManager.requestSaveAndStop(id, error)) {
            // A successful call means only that the stop was requested; the polled status tells
            // how far it has come.
            selectedHostedStatus = hostingManager.pollServerStatus(id);
            showNotice("Saving the world and disconnecting players before stopping.");
        } else {
            showNotice(error);
        }
    }
    if (drawListRow("SETTINGS", startable(state), false, 434.0f, 194.0f, 170.0f, 43.0f)) {
        openServerSettingsForm(false);
        // The form is now the current screen, so the rest of this view is not drawn.
        return;
    }
    if (drawListRow("JOIN", running, false, 616.0f, 194.0f, 150.0f, 43.0f)) {
        openHostedJoinView();
    }
    // One export at a time for all servers, since the stored id is tested for being empty and not
    // compared with this server. States other than Running, Stopped and Error allow no export.
    const bool exportable = exportInProgressId.empty() && (running || startable(state));
    if (drawListRow(exportInProgressId.empty() ? "EXPORT PACKAGE" : "EXPORTING...", exportable, false, 778.0f,
                    194.0f, 250.0f, 43.0f)) {
        if (hostingManager.startExport(id, error)) {
            exportInProgressId = id;
            showNotice("Preparing dedicated package from a consistent saved checkpoint.");
            hostingTickTimer = 1.0f;
        } else {
            showNotice(error);
        }
    }
    // The button call comes first, so the folder is opened only on a click, and the notice appears
    // only if opening fails.
    if (drawListRow("SERVER FILES", true, false, 1040.0f, 194.0f, 210.0f, 43.0f) &&
        !openWithDesktop(server.profileDirectory)) {
        showNotice("Could not open the server folder.");
    }
    if (drawListRow("EXPORT", !lastExportFolder.empty(), false, 1262.0f, 194.0f, 118.0f, 43.0f) &&
        !openWithDesktop(lastExportFolder)) {
        showNotice("Could not open the export folder.");
    }

    drawRoster(*this);
    drawCharacterInspection();
    drawServerLog(false, 924.0f, 256.0f, 456.0f, 338.0f);
    drawServerStatistics();
    // A message from the dashboard takes the place of the standing hint, as both use the same
    // line.
    if (!hostedDashboard.message.empty()) {
        ui.text(fitHostingText(hostedDashboard.message, 1280.0f, 17.0f), 63.0f, 848.0f, 17.0f, hostingAccent, false);
    } else {
        ui.text(fitHostingText("Host administration stays local. Leaving this screen keeps the server running.",
                               1280.0f, 17.0f),
                63.0f, 848.0f, 17.0f, hostingMuted, false);
    }
}

}  // namespace korvale
