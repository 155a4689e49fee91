/*
 * Draws the server browser with its four tabs and turns clicks, wheel and keys into changes of the
 * App's state. The free functions supply list geometry and column texts, which
 * drawMultiplayerScreen combines with the rows from buildBrowserRows. Wheel and page keys move
 * listScroll before the rows are drawn, the scrollbar after them. A join starts only while
 * joinStatusText is empty: requestBrowserJoin begins the check, and pollBrowserJoinCheck takes its
 * result at the top of a later frame.
 */
#include "app/multiplayer/multiplayer_screen.h"

#include "app/core/app.h"
#include "app/screens/hud_atlas.h"
#include "app/screens/menu_backdrop.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

// Immediate mode: each control is drawn and asked about this frame's mouse in one pass,
// so a click acts in the frame it happens. The frame first takes what the directory
// browsers and the join check finished (also while the directory panel replaces the
// screen), then draws from top to bottom. Rows are rebuilt from the App's state every
// frame and only the visible ones are drawn; the selection is kept as a key, so it
// survives re-sorting and refreshes.

namespace korvale {

namespace {

constexpr Color light{237, 224, 198, 255};
constexpr Color grey{169, 169, 149, 255};
constexpr Color accent{221, 149, 77, 255};
constexpr Color green{140, 193, 174, 255};
constexpr Color nameColour{215, 212, 192, 255};
// Radians per degree: the ring is drawn from angles in degrees, while std::cos and std::sin need
// radians.
constexpr float degrees = 3.14159265358979f / 180.0f;

const char* const tabLabels[4] = {"PUBLIC", "HISTORY", "FAVORITES", "JOIN DEDICATED"};
// Indexed by browserTab like tabLabels and emptyListLines, so the three arrays must keep the same
// order. The numbers 0 to 3 are also tested directly in the code below.
constexpr Rectangle tabBounds[4] = {
    {331.0f, 57.0f, 146.0f, 43.0f},
    {487.0f, 57.0f, 149.0f, 43.0f},
    {646.0f, 57.0f, 163.0f, 43.0f},
    {819.0f, 57.0f, 231.0f, 43.0f},
};
const char* const emptyListLines[4] = {
    "No public servers in this snapshot.",
    "Servers appear here after you join.",
    "Star a server to keep it here.",
    "Add a private server connection below.",
};

// Wall clock time, because join times in the history must be comparable across runs. GetTime
// counts from the start of the window and could not serve here.
int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The direct connections tab ends its list higher, at 586, to leave room for the connection form
// and its buttons, which begin at 609.
float serverListBottom(int32_t tab)
{
    return tab == 3 ? 586.0f : 757.0f;
}

// The cast drops the fraction, so a row that would fit only in part is not counted.
int32_t visibleServerRows(int32_t tab)
{
    return static_cast<int32_t>((serverListBottom(tab) - serverListTop) / serverRowStep);
}

// The scroll that puts the last row at the bottom of the list: 40 rows with 10 visible give 30.
// Zero when everything fits.
int32_t greatestListScroll(int32_t rows, int32_t visibleRows)
{
    return std::max(0, rows - visibleRows);
}

// The thumb takes the visible share of the track, but at least 28 units, and fills the track when
// nothing can scroll. With 40 rows, 10 visible and a track of 500, it is 125 high; at scroll 15 of
// 30 it sits 187.5 below the top, half of the 375 units left to move in.
ScrollThumb scrollThumb(int32_t rows, int32_t visibleRows, int32_t scroll, float trackHeight)
{
    const int32_t greatest = greatestListScroll(rows, visibleRows);
    ScrollThumb thumb;
    thumb.height = greatest > 0 ? std::max(28.0f, trackHeight * static_cast<float>(visibleRows) /
                                                      static_cast<float>(rows))
                                : trackHeight;
    thumb.top = serverListTop;
    if (greatest > 0) {
        thumb.top += (trackHeight - thumb.height) * static_cast<float>(scroll) / static_cast<float>(greatest);
    }
    return thumb;
}

// Whole units, rounded down: 119 seconds read "1m ago" and 86400 read "1d ago". A negative age,
// from a clock set back since the join, falls in the first case.
std::string joinAgeText(int64_t ageSeconds)
{
    if (ageSeconds <= 59) {
        return "just now";
    }
    if (ageSeconds <= 3599) {
        return std::to_string(ageSeconds / 60) + "m ago";
    }
    if (ageSeconds <= 86399) {
        return std::to_string(ageSeconds / 3600) + "h ago";
    }
    return std::to_string(ageSeconds / 86400) + "d ago";
}

// A negative lastRefreshTime stands for no refresh yet. Both times must come from the same clock;
// the caller passes GetTime as now.
std::string refreshStateText(bool refreshing, double lastRefreshTime, double now)
{
    if (refreshing) {
        return "Refreshing...";
    }
    if (lastRefreshTime < 0.0) {
        return "Not refreshed";
    }
    return "Updated " + formatFixed(static_cast<float>(std::max(0.0, now - lastRefreshTime)), 0) + " sec ago";
}

std::string playersColumnText(const net::ServerListing& listing)
{
    if (!listing.online) {
        return "--";
    }
    // Zero means no limit, which agrees with the join checks: they call a server full only when
    // maxPlayers is above zero.
    const std::string limit = listing.maxPlayers == 0 ? "INF" : std::to_string(listing.maxPlayers);
    return std::to_string(listing.players) + " / " + limit;
}

// Uses -1 as the id of no field, as focusedFieldId does, so a click or drag begun in one field is
// not continued in another.
void resetCaretMemory(TextFieldState& state)
{
    state.fieldId = -1;
    state.lastClickFieldId = -1;
    state.dragging = false;
    state.dragFieldId = -1;
}

// As a nine-patch, the panel keeps its borders unstretched while the middle fills the rectangle.
// It needs a loaded skin; the list panel below tests the texture id before calling it.
void drawAtlasPanel(const Ui& ui, Rectangle layout, Color tint)
{
    const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
    const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                     static_cast<float>(r.height)},
                           r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
    DrawTextureNPatch(ui.skin, patch, ui.toScreen(layout), Vector2{0.0f, 0.0f}, 0.0f, tint);
}

// The rectangle is converted to screen pixels because the mouse position is given in them.
bool mouseOver(const Ui& ui, Rectangle layout)
{
    return CheckCollisionPointRec(GetMousePosition(), ui.toScreen(layout));
}

// Resets what belonged to the tab being left: scroll, drag, open form, shown address and text
// focus. The selected server stays. Recency order is turned on for the history tab and off for the
// others.
void App::selectBrowserTab(int32_t tab)
{
    browserTab = tab;
    listScroll = 0;
    scrollbarDragging = false;
    connectionFormOpen = false;
    addressShown = false;
    recencyOrder = tab == 1;
    focusedFieldId = -1;
    resetCaretMemory(textField);
}

void App::drawMultiplayerScreen()
{
    collectDirectoryResults();
    pollBrowserJoinCheck();
    if (directoryPanelOpen) {
        drawDirectorySourcePanel();
        return;
    }
    // Taken after the poll above, which may just have ended the check or started the connection.
    // While it holds, the tabs, row selection and most buttons that change connections are
    // disabled, so the selection stays put under a running join.
    const bool busy = joinPending || client.isConnecting();
    const bool refreshing = listBrowser.isBusy() || statusBrowser.isBusy();
    const Vector2 mouse = GetMousePosition();
    // The mouse height in layout units, for the scrollbar: with an offset of 50 and a scale of 2,
    // pixel 650 becomes 300.
    const float mouseY = (mouse.y - ui.offset.y) / ui.scale;
    const bool pressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);

    drawMenuBackdrop(ui, 247);

    ui.text("MULTIPLAYER", 55.0f, 54.0f, 41.0f, light, true);
    for (int32_t tab = 0; tab < 4; ++tab) {
        if (listButton(tabLabels[tab], !busy, browserTab == tab, tabBounds[tab])) {
            selectBrowserTab(tab);
        }
    }
    if (listButton("HOST / MANAGE SERVER", !busy, false, Rectangle{1060.0f, 57.0f, 320.0f, 43.0f})) {
        openHostingScreen();
    }
    DrawRectangleRec(ui.toScreen(Rectangle{55.0f, 119.0f, 1325.0f, 1.0f}), Color{145, 141, 111, 220});

    if (browserTab == 0) {
        const std::string label = showPasswordServers ? "[X] SHOW PASSWORD SERVERS" : "[ ] SHOW PASSWORD SERVERS";
        if (listButton(label, true, showPasswordServers, Rectangle{59.0f, 139.0f, 330.0f, 33.0f})) {
            showPasswordServers = !showPasswordServers;
        }
    } else {
        const char* title = browserTab == 1   ? "RECENTLY JOINED SERVERS"
                            : browserTab == 2 ? "SAVED FAVORITES"
                                              : "YOUR DIRECT CONNECTIONS";
        ui.text(title, 66.0f, 147.0f, 18.0f, accent, false);
    }

    // Refresh control: a ring turning half a revolution per second while refreshing.
    const Rectangle refreshBounds{1335.0f, 133.0f, 45.0f, 43.0f};
    const bool refreshHovered = mouseOver(ui, refreshBounds);
    // Degrees: at rest the arc starts at 20 and ends at 300, leaving a gap of 80.
    const float ringStart = refreshing ? static_cast<float>(GetTime() * 180.0) : 20.0f;
    const Color ringColour = refreshHovered ? accent : light;
    const Vector2 ringCentre{1357.0f, 154.0f};
    DrawRing(ui.toScreen(ringCentre.x, ringCentre.y), 10.0f * ui.scale, 12.0f * ui.scale, ringStart,
             ringStart + 280.0f, 24, ringColour);
    const float headAngle = (ringStart + 280.0f) * degrees;
    const Vector2 head{ringCentre.x + 11.0f * std::cos(headAngle), ringCentre.y + 11.0f * std::sin(headAngle)};
    DrawTriangle(ui.toScreen(head.x - 4.0f, head.y - 6.0f), ui.toScreen(head.x + 6.0f, head.y),
                 ui.toScreen(head.x - 4.0f, head.y + 4.0f), ringColour);
    if (refreshHovered) {
        requestCursor(MOUSE_CURSOR_POINTING_HAND);
        ui.text("Refresh servers", 1190.0f, 177.0f, 16.0f, accent, false);
        // The press is ignored during a refresh, so a second one cannot be started on top of it.
        if (pressed && !refreshing) {
            refreshServerDirectory();
        }
    }
    if (listButton("DIRECTORY", !busy && !refreshing, false, Rectangle{1168.0f, 137.0f, 152.0f, 34.0f})) {
        // The panel gets its own copy of the address to edit. It replaces the screen from the next
        // frame on, as the test for it stands at the top.
        directoryUrlText = directoryUrl;
        directoryPanelOpen = true;
        focusedFieldId = -1;
    }
    ui.text(refreshStateText(refreshing, lastRefreshTime, GetTime()), 945.0f, 146.0f, 17.0f, grey, false);

    // Server list.
    const float bottom = serverListBottom(browserTab);
    const int32_t visible = visibleServerRows(browserTab);
    // Without a status column the public tab starts its names further left. Both layouts end at
    // 433, just before the world column at 442, so the start and the width must change together.
    const float nameX = browserTab == 0 ? 142.0f : 224.0f;
    const float nameWidth = browserTab == 0 ? 291.0f : 209.0f;
    const std::vector<BrowserRow> rows = buildBrowserRows();
    const int32_t rowCount = static_cast<int32_t>(rows.size());
    const int32_t greatest = greatestListScroll(rowCount, visible);
    if (mouseOver(ui, Rectangle{55.0f, serverListTop, 675.0f, bottom - serverListTop})) {
        // One wheel notch moves three rows, and turning up lowers the scroll. Truncation toward
        // zero drops small movements: 0.2 of a notch gives 0.6 and moves nothing.
        listScroll -= static_cast<int32_t>(std::trunc(GetMouseWheelMove() * 3.0f));
    }
    // Page keys scroll only while no text field has the focus.
    if (focusedFieldId == -1) {
        if (IsKeyPressed(KEY_PAGE_DOWN)) {
            listScroll += visible;
        }
        if (IsKeyPressed(KEY_PAGE_UP)) {
            listScroll -= visible;
        }
    }
    // Needed every frame, not only after input: the list may have become shorter since the last
    // one. It keeps the first row index in range for the loop below.
    listScroll = std::clamp(listScroll, 0, greatest);

    const Rectangle listPanel{55.0f, 189.0f, 675.0f, bottom - 176.0f};
    // A texture id of zero means no skin is loaded, and the panel is then drawn flat.
    if (ui.skin.id != 0 && listPanel.height >= 90.0f) {
        drawAtlasPanel(ui, listPanel, Color{145, 151, 140, 245});
    } else {
        DrawRectangleRec(ui.toScreen(listPanel), Color{25, 33, 30, 245});
    }
    ui.label("FAV", 71.0f, 207.0f);
    if (browserTab == 0) {
        // The second argument names the column, not its place on screen: the name column is 0 in
        // both layouts though status stands before it.
        drawBrowserColumnHeader("SERVER NAME", 0, 142.0f, 291.0f);
    } else {
        drawBrowserColumnHeader("STATUS", 1, 109.0f, 87.0f);
        drawBrowserColumnHeader("SERVER NAME", 0, 224.0f, 209.0f);
    }
    drawBrowserColumnHeader("WORLD", 2, 442.0f, 111.0f);
    drawBrowserColumnHeader("PLAYERS", 3, 559.0f, 88.0f);
    drawBrowserColumnHeader("PING", 4, 652.0f, 63.0f);

    const int64_t now = unixNow();
    for (int32_t i = 0; i < visible && listScroll + i < rowCount; ++i) {
        const BrowserRow& row = rows[static_cast<std::size_t>(listScroll + i)];
        const float y = serverListTop + serverRowStep * static_cast<float>(i);
        const bool selected = row.key == selectedServerKey;
        // Starts at 106, exactly where the star's area ends, so one press either toggles the
        // favourite or selects the row, not both.
        const bool hovered = mouseOver(ui, Rectangle{106.0f, y, 608.0f, 48.0f});
        const Rectangle background = ui.toScreen(Rectangle{66.0f, y, 649.0f, 48.0f});
        DrawRectangleRec(background, selected  ? Color{70, 68, 44, 235}
                                     : hovered ? Color{47, 56, 47, 235}
                                               : Color{23, 31, 28, 230});
        DrawRectangleLinesEx(background, ui.scale, selected ? accent : Color{77, 83, 70, 170});

        // Ten corners, alternately at 12 and 5 units, the first straight above the centre.
        const bool favourite = connectionProfiles.isFavorite(row.key);
        const bool starHovered = mouseOver(ui, Rectangle{69.0f, y + 3.0f, 37.0f, 42.0f});
        const Vector2 centre = ui.toScreen(87.5f, y + 24.0f);
        Vector2 corners[10];
        for (int k = 0; k < 10; ++k) {
            const float radius = (k % 2 == 0 ? 12.0f : 5.0f) * ui.scale;
            // Steps of 36 degrees make the full turn in ten corners. Screen y grows downward, so
            // -90 points up.
            const float angle = (-90.0f + 36.0f * static_cast<float>(k)) * degrees;
            corners[k] = Vector2{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
        }
        if (favourite) {
            for (int k = 0; k < 10; ++k) {
                DrawTriangle(centre, corners[k], corners[(k + 1) % 10], accent);
            }
        }
        const Color starOutline = favourite ? accent : starHovered ? light : grey;
        for (int k = 0; k < 10; ++k) {
            DrawLineEx(corners[k], corners[(k + 1) % 10], 1.3f * ui.scale, starOutline);
        }
        if (starHovered) {
            requestCursor(MOUSE_CURSOR_POINTING_HAND);
            if (pressed) {
                // Safe for the loop's row reference, as rows is this frame's own list; the change
                // shows when the rows are next built.
                toggleFavoriteServer(row.key);
            }
        }

        if (row.listing.passwordRequired) {
            const float lockX = browserTab == 0 ? 116.0f : 203.0f;
            DrawRectangleLinesEx(ui.toScreen(Rectangle{lockX, y + 20.0f, 13.0f, 11.0f}), 1.4f * ui.scale, light);
            DrawRectangleLinesEx(ui.toScreen(Rectangle{lockX + 3.0f, y + 12.0f, 7.0f, 10.0f}), 1.5f * ui.scale,
                                 light);
        }
        if (browserTab != 0) {
            // The check comes first, so a server not yet asked shows "--" instead of passing for
            // offline.
            const char* status = !row.statusChecked ? "--" : row.listing.online ? "ONLINE" : "OFFLINE";
            ui.text(status, 112.0f, y + 16.0f, 15.0f, row.listing.online ? green : grey, false);
        }
        // History rows carry a second line at 29, so their name moves up to 4 from the centred 13.
        ui.text(fitListText(row.name, nameWidth - 8.0f, 21.0f), nameX + 6.0f, y + (browserTab == 1 ? 4.0f : 13.0f),
                21.0f, selected ? light : nameColour, false);
        if (browserTab == 1) {
            // Built from the first history entry with this key: the age, preceded by the
            // character's name if its identity is still among the saved ones, as in "Mara / 5m
            // ago". Without such an entry the line stays empty.
            std::string line;
            for (const ConnectionHistoryEntry& entry : connectionProfiles.history) {
                if (entry.key != row.key) {
                    continue;
                }
                line = joinAgeText(now - entry.lastJoined);
                for (const SavedCharacter& character : connectionProfiles.charactersFor(row.key)) {
                    if (character.identity == entry.identity) {
                        line = character.name + " / " + line;
                        break;
                    }
                }
                break;
            }
            ui.text(fitListText(line, nameWidth - 8.0f, 14.0f), nameX + 6.0f, y + 29.0f, 14.0f, grey, false);
        }
        const std::string world = row.listing.campLabel.empty() ? "--" : row.listing.campLabel;
        ui.text(fitListText(world, 108.0f, 17.0f), 447.0f, y + 16.0f, 17.0f, grey, false);
        ui.text(playersColumnText(row.listing), 565.0f, y + 16.0f, 17.0f, grey, false);
        // A negative ping means there is no value to show; zero is shown as a number.
        ui.text(row.listing.pingMs >= 0 ? std::to_string(row.listing.pingMs) : "--", 661.0f, y + 16.0f, 17.0f, grey,
                false);
        if (hovered && !busy) {
            requestCursor(MOUSE_CURSOR_POINTING_HAND);
            if (pressed) {
                selectSavedServer(row.key);
            }
        }
    }
    if (rows.empty()) {
        ui.text(emptyListLines[browserTab], 83.0f, 278.0f, 22.0f, grey, false);
    }

    // Scrollbar.
    const float track = bottom - 253.0f;
    DrawRectangleRec(ui.toScreen(Rectangle{719.0f, serverListTop, 8.0f, track}), Color{66, 74, 62, 180});
    ScrollThumb thumb = scrollThumb(rowCount, visible, listScroll, track);
    if (pressed && mouseOver(ui, Rectangle{715.0f, serverListTop, 16.0f, track})) {
        scrollbarDragging = true;
        // Pressing on the thumb remembers where it was gripped, so it does not jump. Pressing
        // elsewhere on the track takes half its height, which centres the thumb on the mouse.
        scrollbarGrabOffset = mouseOver(ui, Rectangle{717.0f, thumb.top, 12.0f, thumb.height})
                                  ? mouseY - thumb.top
                                  : thumb.height * 0.5f;
    }
    if (scrollbarDragging) {
        // The drag goes on outside the track until the button is released. The test of greatest
        // also prevents a division by zero, since the thumb fills the whole track when nothing can
        // scroll.
        if (IsMouseButtonDown(MOUSE_BUTTON_LEFT) && greatest > 0) {
            const float fraction = (mouseY - serverListTop - scrollbarGrabOffset) / (track - thumb.height);
            // Rounds to the nearest row: a fraction of 0.5 with 30 as the greatest scroll gives
            // row 15. A mouse beyond either end gives a fraction outside 0..1, hence the clamp.
            listScroll = std::clamp(static_cast<int32_t>(std::lround(fraction * static_cast<float>(greatest))), 0,
                                    greatest);
            // Places the thumb at the rounded row in this frame. The rows were already drawn with
            // the earlier scroll and follow in the next one.
            thumb = scrollThumb(rowCount, visible, listScroll, track);
        } else {
            scrollbarDragging = false;
        }
    }
    DrawRectangleRec(ui.toScreen(Rectangle{717.0f, thumb.top, 12.0f, thumb.height}),
                     scrollbarDragging ? accent : grey);

    // Lower area of the tab.
    const bool serverSelected = !selectedServerKey.empty();
    if (browserTab != 3) {
        ui.text(std::to_string(rowCount) + " servers", 69.0f, 779.0f, 17.0f, grey, false);
        // History and favourites share one removal call; only the label differs, and both need a
        // selected server.
        if (browserTab != 0 &&
            listButton(browserTab == 1 ? "REMOVE FROM HISTORY" : "REMOVE FAVORITE", serverSelected && !busy, false,
                       Rectangle{448.0f, 773.0f, 268.0f, 32.0f})) {
            removeSavedConnection();
        }
    } else if (connectionFormOpen) {
        drawTextField("CONNECTION NAME", connectionName, 73, 64, false, 69.0f, 609.0f, 646.0f, false);
        // Edits the same joinAddress that connectToServer later reads, so the form has no draft of
        // its own.
        drawTextField("ADDRESS : PORT", joinAddress, 70, 100, false, 69.0f, 695.0f, 518.0f, !addressShown);
        if (listButton(addressShown ? "HIDE" : "SHOW", true, false, Rectangle{599.0f, 722.0f, 116.0f, 46.0f})) {
            addressShown = !addressShown;
        }
        if (listButton(editingServerKey.empty() ? "SAVE CONNECTION" : "SAVE CHANGES", !busy, false,
                       Rectangle{69.0f, 783.0f, 313.0f, 36.0f})) {
            saveDirectConnection();
        }
        if (listButton("CANCEL", true, false, Rectangle{393.0f, 783.0f, 322.0f, 36.0f})) {
            connectionFormOpen = false;
            addressShown = false;
            // The form may have changed joinAddress, so the selected server is selected again
            // after a cancel.
            if (!selectedServerKey.empty()) {
                selectSavedServer(selectedServerKey);
            }
        }
    } else {
        ui.text("Save connections under a friendly name.", 76.0f, 624.0f, 21.0f, grey, false);
        ui.text("Addresses stay hidden until you choose Show.", 76.0f, 657.0f, 19.0f, grey, false);
        if (listButton("ADD", !busy, false, Rectangle{69.0f, 704.0f, 202.0f, 44.0f})) {
            openConnectionForm(false);
        }
        if (listButton("EDIT", serverSelected && !busy, false, Rectangle{282.0f, 704.0f, 208.0f, 44.0f})) {
            openConnectionForm(true);
        }
        if (listButton("REMOVE", serverSelected && !busy, false, Rectangle{502.0f, 704.0f, 213.0f, 44.0f})) {
            removeSavedConnection();
        }
        ui.text("Removing a connection keeps its saved characters.", 76.0f, 777.0f, 18.0f, grey, false);
    }

    drawServerDetailsPanel();

    // Bottom bar.
    if (listButton(busy ? "CANCEL" : "BACK", true, false, Rectangle{55.0f, 834.0f, 170.0f, 43.0f})) {
        // Clearing joinPending there does not stop a check already running; its result is dropped
        // when pollBrowserJoinCheck takes it.
        leaveMultiplayerScreen();
    }
    // An empty text means that nothing stands in the way of joining, so the same string both
    // explains and enables the join button.
    const std::string joinStatus = joinStatusText();
    const bool noticeShown = noticeTime > 0.0f;
    // A current notice comes first, then the reason joining is not possible, and the directory's
    // status only when neither has anything to say.
    const std::string statusLine = noticeShown ? notice : !joinStatus.empty() ? joinStatus : directoryStatusText;
    ui.text(fitListText(statusLine, 850.0f, 18.0f), 244.0f, 845.0f, 18.0f,
            noticeShown || !directoryStatusText.empty() ? accent : grey, false);
    // Read again instead of reusing busy, because the cancel button and the controls above may
    // have changed the state during this pass.
    const bool checking = joinPending;
    const bool connecting = client.isConnecting();
    const std::string joinLabel = checking ? "CHECKING..." : connecting ? "CONNECTING..." : "JOIN SELECTED";
    if (listButton(joinLabel, joinStatus.empty() && !checking && !connecting, false,
                   Rectangle{1115.0f, 834.0f, 265.0f, 43.0f})) {
        // An abandoned check still running blocks a new one until its result is taken.
        if (!joinPending && !client.isConnecting() && !browserJoinCheck.valid() && joinStatusText().empty()) {
            requestBrowserJoin();
        }
    }
}

}  // namespace korvale
