/*
 * Draws the hosting screen: the paged list of server worlds with a preview of the selected one,
 * the deletion dialog, and the slide between the list and the management view.
 * drawHostServerScreen is the entry point and picks which of these a frame shows.
 * refreshHostedServers fills the list, the selection and the statuses that the drawing code then
 * reads, so it has to run before the list can show anything current. The views share
 * selectedHostedId as the key for their actions, and hostingInputBlocked keeps rows from reacting
 * while two views are on screen.
 */
#include "app/multiplayer/hosting_screen.h"

#include <algorithm>
#include <array>

#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "app/multiplayer/import_form.h"
#include "app/multiplayer/multiplayer_screen.h"
#include "app/screens/hud_atlas.h"
#include "app/screens/menu_backdrop.h"
#include "app/state/ui.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "platform/audio.h"

// The list view reads only App members: files are read when the list is refreshed, when a
// row is clicked and by the hosting tick, never because a frame is drawn. Clicks act in
// the pass that draws them, so each action copies what it needs of the listed entry
// before it may change the list.

namespace korvale {

namespace {

constexpr float textSpacing = 0.5f;  // layout units between glyphs
constexpr float layoutWidth = 1440.0f;

// Returns a pointer into the vector, valid only until the list is changed or rebuilt, or null when
// no entry has the id. Callers test for null because the selection may be empty.
const ManagedServer* findHosted(const std::vector<ManagedServer>& servers, const std::string& id)
{
    for (const ManagedServer& server : servers) {
        if (server.id == id) {
            return &server;
        }
    }
    return nullptr;
}

std::string onOff(bool on)
{
    return on ? "ON" : "OFF";
}

}  // namespace

std::string hostingStateLabel(ManagedServerState state)
{
    switch (state) {
    case ManagedServerState::Starting:
        return "STARTING";
    case ManagedServerState::Running:
        return "RUNNING";
    case ManagedServerState::Stopping:
        return "SAVING & STOPPING";
    case ManagedServerState::Error:
        return "NEEDS ATTENTION";
    // Stopped leaves the switch for the shared return below, which also gives a value outside the
    // enum a label.
    case ManagedServerState::Stopped:
        break;
    }
    return "STOPPED";
}

// Out-of-range values take the nearest label instead of indexing past the array: -1 gives OFF and
// 7 gives HARSH.
std::string hostingHeatLabel(int32_t heat)
{
    static const std::array<const char*, 4> labels{"OFF", "MILD", "STANDARD", "HARSH"};
    return labels[static_cast<std::size_t>(std::clamp(heat, 0, 3))];
}

int32_t lastHostedListPage(std::size_t count)
{
    // Besides the single-page case this catches an empty list, where count - 1 would wrap around
    // to a huge unsigned value. Past it, one entry more than a full page gives page 1, and exactly
    // two full pages still give 1.
    if (count <= static_cast<std::size_t>(hostedRowsPerPage)) {
        return 0;
    }
    return static_cast<int32_t>((count - 1) / static_cast<std::size_t>(hostedRowsPerPage));
}

// Settings come from the config, while the player count comes from the polled status. A maxPlayers
// of 0 means no limit and reads "Unlimited"; a nightShare of 0.25 is a fraction and is shown as
// 25%.
std::array<std::string, 4> hostedPreviewLines(const net::ServerConfig& c, const ManagedServerStatus& status)
{
    const std::string limit =
        c.maxPlayers == 0 ? std::string("Unlimited") : std::to_string(static_cast<int32_t>(c.maxPlayers));
    return {"Seed " + std::to_string(c.seed) + "     Cycle " + formatFixed(c.dayLengthMinutes, 0) + " min / Night " +
                formatFixed(c.nightShare * 100.0f, 0) + "%",
            "Heat " + hostingHeatLabel(c.heatSeverity) + "     Experimental camp " + onOff(c.experimentalCamp),
            "Hunger " + onOff(c.hungerEnabled) + "     Thirst " + onOff(c.thirstEnabled),
            "Players " + std::to_string(status.players) + " / " + limit + "     " +
                (c.publicListing ? "Public listing" : "Private server")};
}

void drawHostingPanel(Ui& ui, float x, float y, float width, float height)
{
    drawHostingPanel(ui, x, y, width, height, Color{145, 151, 140, 245});
}

void drawHostingPanel(Ui& ui, float x, float y, float width, float height, Color tint)
{
    const Rectangle r = ui.toScreen(Rectangle{x, y, width, height});
    // Without a skin texture the panel is a flat rectangle in a fixed colour, and the tint is
    // ignored.
    if (ui.skin.id == 0) {
        DrawRectangleRec(r, Color{25, 33, 30, 245});
        return;
    }
    drawAtlasPanel(ui, Rectangle{x, y, width, height}, tint);
}

void App::openHostingScreen()
{
    // Read before setScreen below replaces the current screen; BACK uses it to choose between the
    // Multiplayer screen and the main menu.
    hostingFromMultiplayer = screen == Screen::Multiplayer;
    showJoinAddress = false;
    deletionDialogOpen = false;
    refreshHostedServers();
    managementOpen = false;
    // A negative start means no slide is running, so the screen opens directly on the list.
    hostingSlideStart = -1.0;
    setScreen(Screen::HostServer);
}

// Rebuilds the list, then repairs the selection, then polls. The order matters: the selected
// status must belong to an id that is still in the new list. An id that has disappeared falls back
// to the first entry, and an empty list clears the selection and resets its status to the default.
void App::refreshHostedServers()
{
    std::string message;
    hostedServers = hostingManager.listServers(message);
    if (!message.empty()) {
        showNotice(message);
    }
    if (hostedServers.empty()) {
        selectedHostedId.clear();
    } else if (findHosted(hostedServers, selectedHostedId) == nullptr) {
        selectedHostedId = hostedServers.front().id;
    }
    // Cleared first so that servers no longer listed leave no status behind.
    hostedStatuses.clear();
    for (const ManagedServer& server : hostedServers) {
        hostedStatuses[server.id] = hostingManager.pollServerStatus(server.id);
    }
    selectedHostedStatus =
        selectedHostedId.empty() ? ManagedServerStatus{} : hostingManager.pollServerStatus(selectedHostedId);
    hostingTickTimer = 0.0f;
}

// Hides addresses before measuring, so the width tested is that of the text returned. Text that is
// too wide loses bytes from its end until it fits together with "..."; if not even the dots fit,
// the loop empties the text and the dots are returned alone.
std::string App::fitHostingText(const std::string& text, float maxWidth, float size) const
{
    auto width = [&](const std::string& t) { return MeasureTextEx(ui.font, t.c_str(), size, textSpacing).x; };
    std::string fitted = hideAddresses(text);
    if (width(fitted) <= maxWidth) {
        return fitted;
    }
    while (!fitted.empty()) {
        if (width(fitted + "...") <= maxWidth) {
            break;
        }
        fitted.pop_back();
    }
    return fitted + "...";
}

// Returns true in the pass where the row is clicked. Rows lower than 36 units are drawn and
// hit-tested here, including their click sound; taller ones go through ui.button with an empty
// label. Both get their label from the common code at the end, so it is shortened and has its
// addresses hidden in either case.
bool App::drawListRow(const std::string& label, bool enabled, bool selected, float x, float y, float width,
                      float height)
{
    // A blocked screen treats enabled rows as disabled, so during a slide unselected labels also
    // turn dim.
    const bool interactive = enabled && !hostingInputBlocked;
    bool clicked = false;
    if (height < 36.0f) {
        const Rectangle r = ui.toScreen(Rectangle{x, y, width, height});
        const bool hovered = interactive && CheckCollisionPointRec(GetMousePosition(), r);
        if (hovered) {
            DrawRectangleRec(r, selected ? Color{54, 69, 57, 235} : Color{49, 58, 49, 250});
            DrawRectangleLinesEx(r, ui.scale, hostingAccent);
            requestCursor(MOUSE_CURSOR_POINTING_HAND);
            clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
            if (clicked && ui.audio != nullptr) {
                ui.audio->playEffect(SoundEffect::Click, 1.0f);
            }
        } else {
            DrawRectangleRec(r, selected ? Color{54, 69, 57, 235} : Color{22, 29, 25, 225});
            DrawRectangleLinesEx(r, ui.scale, selected ? hostingRunning : Color{76, 83, 72, 180});
        }
    } else {
        clicked = ui.button("", x, y, width, height, interactive, selected);
    }
    // The text size follows the row height: 33 gives 16, 43 gives 20 and 45 gives 23. Half of the
    // remaining height goes above the label, 8.5 units for a row of 33.
    const float size = height < 36.0f ? 16.0f : height < 44.0f ? 20.0f : 23.0f;
    ui.text(fitHostingText(label, width - 24.0f, size), x + 12.0f, y + (height - size) * 0.5f, size,
            selected || interactive ? hostingPrimary : hostingDim, false);
    return clicked;
}

void App::openHostedServerDeletionDialog()
{
    const ManagedServer* server = findHosted(hostedServers, selectedHostedId);
    if (server == nullptr) {
        return;
    }
    // The name is copied so that the dialog can go on showing it without looking the server up in
    // the list again.
    deletionDialogName = server->settings.name;
    deletionDialogOpen = true;
}

// Only starts the deletion. If the manager refuses, its message is shown and the dialog stays open
// for another try or a cancel. On success pendingDeletionId takes over from deletionDialogOpen,
// and drawHostServerScreen keeps showing the dialog in its waiting form.
bool App::beginHostedServerDeletion()
{
    std::string error;
    if (!hostingManager.beginDeletion(selectedHostedId, error)) {
        showNotice(error);
        return false;
    }
    pendingDeletionId = selectedHostedId;
    deletionDialogOpen = false;
    hostingTickTimer = 1.0f;
    return true;
}

namespace {

void drawDeletionDialog(App& app)
{
    Ui& ui = app.ui;
    // Taken once at the top, so a click on DELETE PERMANENTLY changes the dialog's text from the
    // next frame on.
    const bool waiting = !app.pendingDeletionId.empty();
    app.drawScreenHeader("HOST / MANAGE SERVER", waiting ? "SAVING & DELETING" : "DELETE SERVER",
                         "Permanent deletion of this managed server.");
    drawHostingPanel(ui, 180.0f, 260.0f, 1080.0f, 460.0f);
    ui.text(app.fitHostingText(app.deletionDialogName, 990.0f, 34.0f), 215.0f, 290.0f, 34.0f, hostingPrimary, true);
    ui.text("Deletes this world's saves and backups, saved characters,", 215.0f, 362.0f, 24.0f, hostingPrimary,
            false);
    ui.text("server settings, and logs permanently.", 215.0f, 400.0f, 24.0f, hostingPrimary, false);
    ui.text("Export a package first if you want to keep a copy.", 215.0f, 459.0f, 23.0f, hostingAccent, false);
    ui.text("Existing exported packages are kept.", 215.0f, 499.0f, 21.0f, hostingMuted, false);
    if (waiting) {
        ui.text("Waiting for a confirmed save and process exit...", 215.0f, 564.0f, 24.0f, hostingRunning, false);
        ui.text("If shutdown fails, deletion is cancelled and the files are kept.", 215.0f, 611.0f, 21.0f,
                hostingMuted, false);
        // Leaves before the buttons, so a deletion under way can be neither started again nor
        // cancelled from here.
        return;
    }
    ui.text("A running server will save, disconnect players, and stop first.", 215.0f, 546.0f, 21.0f,
            hostingPrimary, false);
    if (app.drawListRow("DELETE PERMANENTLY", true, false, 215.0f, 624.0f, 491.0f, 53.0f)) {
        app.beginHostedServerDeletion();
    }
    if (app.drawListRow("CANCEL", true, false, 728.0f, 624.0f, 491.0f, 53.0f)) {
        app.deletionDialogOpen = false;
    }
}

}  // namespace

// Eases the progress with t * t * (3 - 2t), which starts and ends slowly. At a quarter of the way
// s is 0.15625, or 225 units: opening puts the list at -225 and management at 1215, closing puts
// them at -1215 and 225. The two shifts stay one layout width apart, so the views move as
// neighbours without overlapping.
HostingSlideShifts hostingSlideShifts(double progress, bool managementOpen)
{
    const float t = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    const float s = t * t * (3.0f - 2.0f * t);
    HostingSlideShifts shifts;
    shifts.list = managementOpen ? -(s * layoutWidth) : -((1.0f - s) * layoutWidth);
    shifts.management = managementOpen ? (1.0f - s) * layoutWidth : s * layoutWidth;
    return shifts;
}

void App::drawHostServerScreen()
{
    drawMenuBackdrop(ui, 247);
    // Comes before the slide and both views, so no row beneath the dialog is drawn or can be
    // clicked while it is up.
    if (deletionDialogOpen || !pendingDeletionId.empty()) {
        drawDeletionDialog(*this);
        return;
    }
    const double p = (GetTime() - hostingSlideStart) / hostingSlideSeconds;
    // The sign test covers the idle value -1; a finished slide is recognised by its progress alone
    // and the start time is left as it is.
    if (hostingSlideStart < 0.0 || p >= 1.0) {
        if (managementOpen) {
            drawServerManagementScreen();
        } else {
            drawHostingScreen();
        }
        return;
    }
    const HostingSlideShifts shifts = hostingSlideShifts(p, managementOpen);
    const float savedOffset = ui.offset.x;
    // Both views are drawn in this pass, partly off their usual places, so neither may react to
    // the mouse. The flag and ui.offset are shared by later drawing and must be put back before
    // returning.
    hostingInputBlocked = true;
    // Shifts are in layout units while the offset is in screen pixels, hence the scale. Each view
    // starts from savedOffset, so the second shift does not add to the first.
    ui.offset.x = savedOffset + shifts.list * ui.scale;
    drawHostingScreen();
    ui.offset.x = savedOffset + shifts.management * ui.scale;
    drawServerManagementScreen();
    hostingInputBlocked = false;
    ui.offset.x = savedOffset;
}

void App::drawHostingScreen()
{
    drawScreenHeader("YOUR SHARED DESERT", "HOST / MANAGE SERVER",
                     "Select a world to manage its server, players, and connection.");
    drawHostingPanel(ui, 75.0f, 248.0f, 400.0f, 464.0f);

    const std::size_t count = hostedServers.size();
    // The list may have shrunk since the page was chosen; without the clamp the page could lie
    // past the end and show no rows.
    hostedListPage = std::clamp(hostedListPage, 0, lastHostedListPage(count));
    if (count == 0) {
        ui.text("No server worlds yet.", 95.0f, 283.0f, 25.0f, hostingPrimary, false);
        ui.text("Create one or import a checkpoint.", 95.0f, 326.0f, 18.0f, hostingMuted, false);
    }
    for (int32_t i = 0; i < hostedRowsPerPage; ++i) {
        const std::size_t index = static_cast<std::size_t>(hostedListPage * hostedRowsPerPage + i);
        if (index >= hostedServers.size()) {
            break;
        }
        const std::string id = hostedServers[index].id;
        const std::string name = hostedServers[index].settings.name;
        const float y = 268.0f + 64.0f * static_cast<float>(i);
        const bool clicked = drawListRow("", true, id == selectedHostedId, 88.0f, y, 363.0f, 56.0f);
        const auto found = hostedStatuses.find(id);
        // A server without a polled status is shown as stopped.
        const ManagedServerState state =
            found == hostedStatuses.end() ? ManagedServerState::Stopped : found->second.state;
        const bool running = state == ManagedServerState::Running;
        if (running) {
            DrawRectangleRec(ui.toScreen(Rectangle{91.0f, y + 5.0f, 4.0f, 46.0f}), hostingRunning);
            DrawRectangleLinesEx(ui.toScreen(Rectangle{88.0f, y, 363.0f, 56.0f}), ui.scale, hostingRunning);
        }
        ui.text(fitHostingText(name, 328.0f, 22.0f), 105.0f, y + 6.0f, 22.0f, running ? hostingRunning : hostingPrimary,
                false);
        ui.text(hostingStateLabel(state), 105.0f, y + 33.0f, 14.0f, running ? hostingRunning : hostingMuted, false);
        // The status is polled at once so that the preview below matches the new selection in this
        // same pass. The log text and dashboard belong to the server selected before and are
        // dropped.
        if (clicked) {
            selectedHostedId = id;
            selectedHostedStatus = hostingManager.pollServerStatus(id);
            serverLogText.clear();
            hostedDashboard = ServerDashboard{};
        }
    }

    if (drawListRow("<", hostedListPage > 0, false, 88.0f, 668.0f, 65.0f, 33.0f)) {
        --hostedListPage;
    }
    // Worked out after "<" has acted, so it uses the page as it now stands. It is true only if at
    // least one entry follows the last row of that page.
    const bool morePages = static_cast<std::size_t>(hostedListPage) * hostedRowsPerPage + hostedRowsPerPage < count;
    if (drawListRow(">", morePages, false, 386.0f, 668.0f, 65.0f, 33.0f)) {
        ++hostedListPage;
    }

    if (drawListRow("NEW SERVER", true, false, 75.0f, 733.0f, 188.0f, 45.0f)) {
        openServerSettingsForm(true);
    }
    if (drawListRow("IMPORT WORLD", true, false, 278.0f, 733.0f, 194.0f, 45.0f)) {
        // The import form's fields and focus are set before the switch, so it opens with an empty
        // path, a default name and the cursor in the path field.
        importPathText.clear();
        importNameText = "Imported desert";
        focusedFieldId = importPathFieldId;
        setScreen(Screen::ImportServer);
    }

    // Looked up again here instead of being kept from the row loop, since a click above may have
    // changed the selection. The settings are copied, while entry still points into the list.
    if (const ManagedServer* entry = findHosted(hostedServers, selectedHostedId)) {
        const net::ServerSettings settings = entry->settings;
        const net::ServerConfig& c = settings.config;
        drawHostingPanel(ui, 505.0f, 248.0f, 853.0f, 464.0f);
        ui.label("WORLD PREVIEW", 535.0f, 272.0f);
        ui.text(fitHostingText(settings.name, 755.0f, 36.0f), 532.0f, 309.0f, 36.0f, hostingPrimary, true);
        ui.label(hostingStateLabel(selectedHostedStatus.state), 535.0f, 366.0f);
        // A profile whose settings did not load has no settings to preview.
        if (entry->loadProblem.empty()) {
            const std::array<std::string, 4> lines = hostedPreviewLines(c, selectedHostedStatus);
            ui.text(lines[0], 535.0f, 411.0f, 23.0f, hostingPrimary, false);
            ui.text(lines[1], 535.0f, 451.0f, 22.0f, hostingPrimary, false);
            ui.text(lines[2], 535.0f, 489.0f, 22.0f, hostingPrimary, false);
            ui.text(lines[3], 535.0f, 529.0f, 22.0f, hostingPrimary, false);
        }
        ui.text(fitHostingText(selectedHostedStatus.message, 750.0f, 18.0f), 535.0f, 573.0f, 18.0f, hostingMuted,
                false);
        if (drawListRow("SELECT WORLD", true, false, 535.0f, 637.0f, 514.0f, 49.0f)) {
            openHostedServerManagement();
        }
        // Disabled while an export is in progress.
        if (drawListRow("DELETE SERVER", exportInProgressId.empty(), false, 1064.0f, 637.0f, 260.0f, 49.0f)) {
            openHostedServerDeletionDialog();
        }
    }

    if (drawListRow("BACK", true, false, 75.0f, 823.0f, 185.0f, 43.0f)) {
        setScreen(hostingFromMultiplayer ? Screen::Multiplayer : Screen::MainMenu);
    }
    ui.text("Servers keep running when you leave this screen or close the hosting client.", 300.0f, 832.0f, 19.0f,
            hostingMuted, false);
}

}  // namespace korvale
