/*
 * Shows one character of a hosted server with its vitals, belongings and clothing, and offers
 * kick, ban and delete. The panel finds the player by the selected id in the dashboard each time
 * it is drawn, turns the record into plain text lines and shows four of them at a time. The
 * buttons do not act on the server here: they store the character and the chosen action as pending
 * state in the App.
 */
#include "app/multiplayer/character_inspection.h"

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "app/screens/item_names.h"
#include "app/state/ui.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "sim/characters/clothing.h"
#include "sim/collision/posture_tables.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr Color inspectionLight{237, 224, 198, 255};
constexpr Color inspectionDim{169, 169, 149, 255};
constexpr Color inspectionOnline{140, 193, 174, 255};

// Condition is printed without decimals, so a count of 3 at condition 80 ends in "x3  (80%)".
std::string itemLine(const ItemRecord& item)
{
    return itemShortName(item.kind) + " x" + std::to_string(item.count) + "  (" + formatFixed(item.condition, 0) +
           "%)";
}

// Returns a pointer into the dashboard's own list, so it holds only as long as that list is not
// changed. Null means the id is not listed.
const DashboardPlayer* findPlayer(const ServerDashboard& dashboard, int32_t characterId)
{
    for (const DashboardPlayer& player : dashboard.players) {
        if (player.characterId == characterId) {
            return &player;
        }
    }
    return nullptr;
}

}  // namespace

// Tab 0 lists the filled hotbar slots and then the inventory, and any other tab lists the
// clothing. Empty hotbar slots are skipped, but clothing slots always get a line, with "None" when
// bare.
std::vector<std::string> characterInspectionLines(const DashboardPlayer& player, int32_t tab)
{
    std::vector<std::string> lines;
    if (tab == 0) {
        for (std::size_t slot = 0; slot < player.hotbar.size(); ++slot) {
            const ItemRecord& item = player.hotbar[slot];
            if (item.count > 0 && item.kind != kindValue(ItemKind::Empty)) {
                // Slots are counted from 0 in the data and from 1 on screen. The number stays that
                // of the real slot even when empty ones before it are skipped.
                lines.push_back("Hotbar " + std::to_string(slot + 1) + ": " + itemLine(item));
            }
        }
        for (const InventoryEntry& entry : player.inventory.entries) {
            lines.push_back(itemLine(entry.item));
        }
        return lines;
    }
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        const int32_t kind = player.character.clothing[slot];
        std::string line = std::string(clothingSlotName(static_cast<uint32_t>(slot))) + ": ";
        if (kind == kindValue(ItemKind::Empty)) {
            line += "None";
        } else {
            line += itemShortName(kind) + "  (" + formatFixed(player.character.clothingCondition[slot], 0) + "%)";
        }
        lines.push_back(line);
    }
    return lines;
}

// The highest first line that still fills the four visible rows. With 9 lines it is 5, showing
// indexes 5 to 8; with 4 or fewer there is nothing to scroll.
int32_t lastInspectionScroll(std::size_t count)
{
    return count < 5 ? 0 : static_cast<int32_t>(count) - 4;
}

CharacterInspectionTexts characterInspectionTexts(const DashboardPlayer& player)
{
    CharacterInspectionTexts texts;
    // Online is tested first, so a banned character who is still connected reads as online.
    texts.identity = "#" + std::to_string(player.characterId) + "  " +
                     (player.online ? "Online" : player.banned ? "Banned" : "Offline");
    texts.vitals = "Health " + formatFixed(player.health, 0) + "   Food " + formatFixed(player.food, 0) + "   Water " +
                   formatFixed(player.water, 0);
    texts.body = "Body " + formatFixed(player.bodyTemperature, 1) + " C   Exposure " + formatFixed(player.exposure, 0) +
                 "   " + postureName(static_cast<uint32_t>(player.character.posture));
    texts.position = "Position " + formatFixed(player.position.x, 0) + ", " + formatFixed(player.position.y, 0) +
                     ", " + formatFixed(player.position.z, 0);
    return texts;
}

// Draws and handles clicks in the same pass, so a tab click already changes the lines gathered
// further down in this frame.
void App::drawCharacterInspection()
{
    drawHostingPanel(ui, 391.0f, 256.0f, 517.0f, 338.0f);
    ui.label("CHARACTER INSPECTION", 411.0f, 275.0f);
    const DashboardPlayer* player = findPlayer(hostedDashboard, selectedCharacterId);
    if (player == nullptr) {
        ui.text("Select a character to inspect.", 411.0f, 324.0f, 23.0f, inspectionDim, false);
        ui.text("Inventory and equipment are read-only.", 411.0f, 365.0f, 19.0f, inspectionDim, false);
        return;
    }
    // State and name are copied out of the record here, and the buttons below work from these
    // copies.
    const bool online = player->online;
    const bool banned = player->banned;
    const std::string name = player->name;
    const CharacterInspectionTexts texts = characterInspectionTexts(*player);
    ui.text(fitHostingText(name, 280.0f, 25.0f), 411.0f, 307.0f, 25.0f, inspectionLight, true);
    ui.text(texts.identity, 746.0f, 312.0f, 17.0f, online ? inspectionOnline : inspectionDim, false);
    ui.text(texts.vitals, 411.0f, 342.0f, 19.0f, inspectionLight, false);
    ui.text(texts.body, 411.0f, 371.0f, 18.0f, inspectionLight, false);
    ui.text(texts.position, 411.0f, 398.0f, 17.0f, inspectionDim, false);
    if (drawListRow("INVENTORY", true, characterInspectionTab == 0, 411.0f, 426.0f, 180.0f, 27.0f)) {
        characterInspectionTab = 0;
        // The two tabs differ in length, so each switch starts again at the top.
        characterInspectionScroll = 0;
    }
    if (drawListRow("CLOTHING", true, characterInspectionTab == 1, 601.0f, 426.0f, 180.0f, 27.0f)) {
        characterInspectionTab = 1;
        characterInspectionScroll = 0;
    }
    const std::vector<std::string> lines = characterInspectionLines(*player, characterInspectionTab);
    const float wheel = GetMouseWheelMove();
    if (CheckCollisionPointRec(GetMousePosition(), ui.toScreen(Rectangle{408.0f, 459.0f, 480.0f, 85.0f}))) {
        // One wheel step moves three lines, and scrolling up lowers the index. Fractions are cut
        // toward zero, so a movement of 0.5 gives 1.5 and moves one line.
        characterInspectionScroll -= static_cast<int32_t>(std::trunc(wheel * 3.0f));
    }
    // Clamped on every draw, not just after scrolling, because the list can shrink when the
    // dashboard is refreshed.
    characterInspectionScroll = std::clamp(characterInspectionScroll, 0, lastInspectionScroll(lines.size()));
    for (int32_t i = 0; i < 4; ++i) {
        const std::size_t index = static_cast<std::size_t>(characterInspectionScroll + i);
        if (index >= lines.size()) {
            break;
        }
        ui.text(fitHostingText(lines[index], 470.0f, 16.0f), 411.0f, 460.0f + 21.0f * static_cast<float>(i), 16.0f,
                inspectionLight, false);
    }
    if (lines.empty()) {
        ui.text("No carried items.", 411.0f, 464.0f, 18.0f, inspectionDim, false);
    }
    ui.text(std::to_string(lines.size()) + " entries", 795.0f, 433.0f, 14.0f, inspectionDim, false);

    // All three actions need a running server. Kick also needs the character online, delete needs
    // it offline, and ban and delete need a valid dashboard.
    const bool running = selectedHostedStatus.state == ManagedServerState::Running;
    const int32_t id = selectedCharacterId;
    int32_t armed = -1;
    if (drawListRow("KICK", running && online, false, 411.0f, 552.0f, 110.0f, 30.0f)) {
        armed = static_cast<int32_t>(CharacterAction::Kick);
    }
    if (drawListRow(banned ? "UNBAN" : "BAN", running && hostedDashboard.valid, false, 533.0f, 552.0f, 122.0f,
                    30.0f)) {
        // The action follows the same banned state as the button's label, so what is armed matches
        // what was shown.
        armed = static_cast<int32_t>(banned ? CharacterAction::Unban : CharacterAction::Ban);
    }
    if (drawListRow("DELETE", running && hostedDashboard.valid && !online, false, 667.0f, 552.0f, 125.0f, 30.0f)) {
        armed = static_cast<int32_t>(CharacterAction::Delete);
    }
    if (armed >= 0) {
        // The character is looked up again before anything is stored. If it is gone, no action
        // becomes pending; otherwise id, name and action are set together.
        const DashboardPlayer* again = findPlayer(hostedDashboard, id);
        if (again != nullptr) {
            pendingActionCharacterId = id;
            pendingActionName = again->name;
            pendingAction = static_cast<CharacterAction>(armed);
        }
    }
    ui.text("Scroll", 831.0f, 560.0f, 14.0f, inspectionDim, false);
}

}  // namespace korvale
