/*
 * Draws the details of the selected server and handles the panel's controls in the same pass. The
 * free functions turn a status listing or a saved character into text without touching the App.
 * drawServerDetailsPanel looks up the server, its status and its characters, and its buttons
 * change the shared join state (selectedIdentity, newCharacterMode, joinName) while the rest of
 * the panel is still to be drawn. Controls further down therefore already see the new choice in
 * that pass.
 */
#include "app/multiplayer/server_details_panel.h"

#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "app/multiplayer/multiplayer_screen.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

// The right half of the Multiplayer screen: what the App last heard from the selected
// server, its saved characters and the two fields a join reads besides the server.
// Everything comes from the status map and the profiles as they are this frame.

namespace korvale {

namespace {

constexpr Color light{237, 224, 198, 255};
constexpr Color grey{169, 169, 149, 255};
constexpr Color green{140, 193, 174, 255};
constexpr float descriptionWidth = 570.0f;
constexpr float descriptionSize = 21.0f;

}  // namespace

// Shortens the first line one char at a time until it fits, then moves the cut back to a space.
// With room for 8 characters, "warm camp fire" is first cut inside "camp" and then at index 4,
// giving "warm" and "camp fire". The second line is not measured here, so the caller has to fit
// it.
DescriptionLines splitDescription(const std::string& text, float maxWidth,
                                  const std::function<float(const std::string&)>& width)
{
    DescriptionLines lines;
    std::string rest = text;
    if (rest.empty()) {
        return lines;
    }
    std::size_t n = rest.size();
    // Stops at 1, so a width too small for a single character still yields a first line.
    while (n > 1 && width(rest.substr(0, n)) > maxWidth) {
        --n;
    }
    if (n < rest.size()) {
        // Starts at n itself: when the cut falls just before a space, the word in front of it
        // stays whole. With no space from index 1 to n, the cut remains inside the word.
        for (std::size_t k = n; k >= 1; --k) {
            if (rest[k] == ' ') {
                n = k;
                break;
            }
        }
    }
    lines.first = rest.substr(0, n);
    const std::size_t next = rest.find_first_not_of(' ', n);
    lines.second = next == std::string::npos ? std::string() : rest.substr(next);
    return lines;
}

std::string heatName(int32_t heatSeverity)
{
    static const char* const names[4] = {"OFF", "MILD", "STANDARD", "HARSH"};
    // Values outside 0 to 3 take the nearest name, so -1 reads OFF and 7 reads HARSH, and the
    // index stays inside the table.
    return names[std::clamp(heatSeverity, 0, 3)];
}

std::string serverStatusLine(const net::ServerListing& status)
{
    // statusKnown is tested first, so a server without a known status reads as pending rather than
    // offline.
    const std::string reach = !status.statusKnown ? "STATUS PENDING" : status.online ? "ONLINE" : "OFFLINE";
    return reach + "    " + (status.campLabel.empty() ? "World details unavailable" : status.campLabel);
}

// A maxPlayers of 0 means no limit, and a negative pingMs shows as "--". An online listing with 3
// players, no limit and a ping of 42 ends in "Players 3 / Unlimited    Ping 42 ms".
std::string serverFactsLine(const net::ServerListing& status)
{
    std::string players = "--";
    if (status.online) {
        players = std::to_string(status.players) + " / " +
                  (status.maxPlayers == 0 ? std::string("Unlimited") : std::to_string(status.maxPlayers));
    }
    const std::string ping = status.pingMs >= 0 ? std::to_string(status.pingMs) + " ms" : "--";
    return "Version " + (status.version.empty() ? std::string("--") : status.version) + "    Players " + players +
           "    Ping " + ping;
}

std::string serverCycleLine(const net::ServerListing& status)
{
    // nightShare is a fraction, so 0.25 shows as 25%.
    return "Cycle " + formatFixed(status.dayLengthMinutes, 0) + " min   Night " +
           formatFixed(status.nightShare * 100.0f, 0) + "%   Heat " + heatName(status.heatSeverity);
}

std::string serverNeedsLine(const net::ServerListing& status)
{
    return std::string("Hunger ") + (status.hungerEnabled ? "ON" : "OFF") + "   Thirst " +
           (status.thirstEnabled ? "ON" : "OFF");
}

// index must be below characters.size(), while lastJoin may be null. A name held by one character
// is shown alone. When several share it, each gets the first six characters of its identity, and
// the one in lastJoin also the age of that join: "Wanderer  #3fa9c1  last played 2h ago" for a
// join 7200 seconds back.
std::string savedCharacterLabel(const std::vector<SavedCharacter>& characters, std::size_t index,
                                const ConnectionHistoryEntry* lastJoin, int64_t now)
{
    const SavedCharacter& character = characters[index];
    // The count includes the character itself, so more than 1 means another one has the same name.
    const bool shared = std::count_if(characters.begin(), characters.end(), [&](const SavedCharacter& other) {
                            return other.name == character.name;
                        }) > 1;
    if (!shared) {
        return character.name;
    }
    std::string label = character.name + "  #" + character.identity.substr(0, 6);
    if (lastJoin != nullptr && lastJoin->identity == character.identity) {
        label += "  last played " + joinAgeText(now - lastJoin->lastJoined);
    }
    return label;
}

// Changes the App's state but not the profiles, so the server's stored choice can be restored when
// it is selected again. Focus goes to 71, the id drawServerDetailsPanel gives the name field.
void App::beginNewCharacter()
{
    newCharacterMode = true;
    selectedIdentity.clear();
    joinName = "Wanderer";
    focusedFieldId = 71;
    resetCaretMemory(textField);
}

void App::drawServerDetailsPanel()
{
    const bool busy = joinPending || client.isConnecting();
    const Rectangle panel{750.0f, 189.0f, 630.0f, 616.0f};
    if (ui.skin.id != 0) {
        drawAtlasPanel(ui, panel, Color{145, 151, 140, 245});
    } else {
        DrawRectangleRec(ui.toScreen(panel), Color{25, 33, 30, 245});
    }
    const SavedServer* found = selectedServerKey.empty() ? nullptr : connectionProfiles.findServer(selectedServerKey);
    if (found == nullptr) {
        ui.text("SELECT A SERVER", 774.0f, 220.0f, 33.0f, light, true);
        ui.text("Its world details and your characters", 777.0f, 290.0f, 23.0f, grey, false);
        ui.text("will appear here.", 777.0f, 325.0f, 23.0f, grey, false);
        return;
    }
    // Copies: the buttons below may reload the profiles the pointer points into.
    const SavedServer server = *found;
    net::ServerListing status;
    if (const auto entry = statusMap.find(server.key); entry != statusMap.end()) {
        status = entry->second;
    }

    ui.text(fitListText(server.name, 576.0f, 34.0f), 774.0f, 216.0f, 34.0f, light, true);
    const std::string description =
        status.description.empty() ? "No server description provided." : hideAddresses(status.description);
    const DescriptionLines lines = splitDescription(description, descriptionWidth, [this](const std::string& text) {
        return MeasureTextEx(ui.font, text.c_str(), descriptionSize, 0.5f).x;
    });
    ui.text(lines.first, 777.0f, 269.0f, descriptionSize, grey, false);
    if (!lines.second.empty()) {
        ui.text(fitListText(lines.second, descriptionWidth, descriptionSize), 777.0f, 298.0f, descriptionSize, grey,
                false);
    }
    ui.text(serverStatusLine(status), 777.0f, 338.0f, 20.0f, status.online ? green : grey, false);
    ui.text(fitListText(serverFactsLine(status), 575.0f, 19.0f), 777.0f, 374.0f, 19.0f, light, false);
    if (status.online) {
        ui.text(serverCycleLine(status), 777.0f, 402.0f, 18.0f, grey, false);
        ui.text(serverNeedsLine(status), 777.0f, 426.0f, 18.0f, grey, false);
    }

    DrawRectangleRec(ui.toScreen(Rectangle{777.0f, 447.0f, 575.0f, 1.0f}), Color{92, 94, 73, 200});
    ui.label("CHARACTERS ON THIS SERVER", 777.0f, 464.0f);
    const std::vector<SavedCharacter> characters = connectionProfiles.charactersFor(server.key);
    const int32_t count = static_cast<int32_t>(characters.size());
    // Three rows show at a time: with 5 characters greatest is 2, and the last position shows
    // indexes 2 to 4. The scroll is clamped on each draw because the list may have become shorter
    // since the last one.
    const int32_t greatest = std::max(0, count - 3);
    savedCharacterScroll = std::clamp(savedCharacterScroll, 0, greatest);
    if (mouseOver(ui, Rectangle{777.0f, 494.0f, 575.0f, 139.0f})) {
        // Turning the wheel up gives a positive move and goes towards the start of the list; trunc
        // drops moves smaller than one whole step.
        savedCharacterScroll -= static_cast<int32_t>(std::trunc(GetMouseWheelMove()));
        savedCharacterScroll = std::clamp(savedCharacterScroll, 0, greatest);
    }
    if (characters.empty()) {
        ui.text("Your first journey on this server.", 777.0f, 508.0f, 23.0f, grey, false);
        ui.text("Enter a character name below to begin.", 777.0f, 543.0f, 20.0f, grey, false);
    }
    const ConnectionHistoryEntry* lastJoin = nullptr;
    for (const ConnectionHistoryEntry& entry : connectionProfiles.history) {
        if (entry.key == server.key) {
            lastJoin = &entry;
            break;
        }
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (int32_t i = 0; i < 3 && savedCharacterScroll + i < count; ++i) {
        const std::size_t index = static_cast<std::size_t>(savedCharacterScroll + i);
        const SavedCharacter& character = characters[index];
        const bool chosen = !newCharacterMode && character.identity == selectedIdentity;
        if (listButton(savedCharacterLabel(characters, index, lastJoin, now), !busy, chosen,
                       Rectangle{777.0f, 492.0f + 44.0f * static_cast<float>(i), 575.0f, 38.0f})) {
            saveCharacterChoice(character);
            // saveCharacterChoice returns before clearing newCharacterMode when the profiles
            // cannot be read, although the identity is already selected. Clearing it here makes
            // the row show as chosen in that case too.
            newCharacterMode = false;
            focusedFieldId = -1;
        }
    }
    if (greatest > 0) {
        if (listButton("UP", savedCharacterScroll > 0, false, Rectangle{777.0f, 628.0f, 69.0f, 26.0f})) {
            --savedCharacterScroll;
        }
        if (listButton("DOWN", savedCharacterScroll < greatest, false, Rectangle{853.0f, 628.0f, 85.0f, 26.0f})) {
            ++savedCharacterScroll;
        }
        ui.text(std::to_string(count) + " characters", 955.0f, 632.0f, 16.0f, grey, false);
    }
    if (listButton("NEW CHARACTER", !busy, newCharacterMode, Rectangle{777.0f, 661.0f, 204.0f, 34.0f})) {
        beginNewCharacter();
    }
    // beginNewCharacter above empties selectedIdentity, so FORGET is already disabled in the pass
    // that starts a new character.
    if (listButton("FORGET", !selectedIdentity.empty() && !newCharacterMode && !busy, false,
                   Rectangle{990.0f, 661.0f, 114.0f, 34.0f})) {
        forgetSelectedCharacter();
    }
    if (listButton("RECOVER CHARACTER", !busy, false, Rectangle{1113.0f, 661.0f, 239.0f, 34.0f})) {
        // Reset so that a choice left from an earlier recovery is not still set when the character
        // list opens.
        recoveryChoice = RecoveryChoice{};
        savedCharacterPage = 0;
        setScreen(Screen::SavedCharacterChoice);
    }

    // Only a new character's name can be typed; the name of a saved one is drawn as plain text.
    if (newCharacterMode) {
        drawTextField("NEW CHARACTER NAME", joinName, 71, 24, false, 777.0f, 710.0f, 278.0f, false);
    } else {
        ui.label("SELECTED CHARACTER", 777.0f, 710.0f);
        ui.text(fitListText(joinName, 270.0f, 23.0f), 777.0f, 748.0f, 23.0f, green, false);
    }
    drawTextField(status.passwordRequired ? "PASSWORD REQUIRED" : "PASSWORD / OPTIONAL", joinPassword, 72, 128, false,
                  1073.0f, 710.0f, 279.0f, true);
}

}  // namespace korvale
