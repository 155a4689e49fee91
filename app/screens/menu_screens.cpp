/*
 * Draws the main menu and the two screens that start or reopen a world, and turns their clicks
 * into App calls. The main menu fills in the new-journey fields before it switches to the form,
 * because the form is redrawn each frame and must not reset them. The load screen works from a
 * selected journey, a scroll offset and a selected snapshot, all kept as indices in App and
 * brought back into range as the frame goes on. Clicking a snapshot loads it once into
 * savePreviewWorld, and later frames read only that result. The ticks for deletion are kept by
 * journey id, apart from the selection.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "app/core/app.h"
#include "app/screens/journeys_menu.h"
#include "app/screens/menu_backdrop.h"
#include "gfx/draw2d.h"
#include "world/game_version.h"

// The main menu, the new-journey form and the journey browser. Immediate mode: every
// frame draws the controls and acts at once on the click a widget reports, so a click
// that switches the screen ends this screen's work for the frame.

namespace korvale {

namespace {

constexpr float journeyRowPitch = 62.0f;
// The eighth row ends at 253 + 7 * 62 + 56 = 743, just above the "<" and ">" buttons at 749, so
// another row would run into them.
constexpr int32_t journeyRowsShown = 8;
constexpr float snapshotRowPitch = 69.0f;
// The scroll clamp and the NEWER and OLDER buttons write this number out as 6, and as 7 for one
// more than a page, so they have to change together with it. The sixth row ends at 291 + 5 * 69 +
// 61 = 697, above those buttons at 726.
constexpr int32_t snapshotRowsShown = 6;

// The level may come from a loaded save, so it is clamped before it indexes the table: -1 reads as
// "OFF" and 9 as "HARSH".
const char* heatName(int32_t level)
{
    static const char* const names[] = {"OFF", "MILD", "STANDARD", "HARSH"};
    return names[std::clamp(level, 0, 3)];
}

// The first bytes of a text, at most count.
std::string firstBytes(const std::string& text, std::size_t count)
{
    // A text shorter than count comes back whole, and an empty one stays empty.
    return text.substr(0, std::min(count, text.size()));
}

// The low 32 bits of the wall clock in microseconds, at most six digits.
std::string newJourneySeedText()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Conversion to an unsigned type wraps, so the narrowing drops the high bits without overflow.
    // The remainder is printed without leading zeros: a low part of 1000042 gives "42", and
    // 4294967295 gives "967295".
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(micros));
    return std::to_string(low % 1000000u);
}

}  // namespace

// Buttons are tested from top to bottom, and each one that fires returns right after its action.
// The footer and the region card are therefore drawn only in frames where no button acted.
void App::drawMainMenu()
{
    drawMenuCard(ui, Rectangle{0.0f, 0.0f, 590.0f, 900.0f}, 220, Color{13, 24, 25, 220});
    DrawRectangleRec(ui.toScreen(Rectangle{0.0f, 0.0f, 9.0f, 900.0f}), uiAccent);
    ui.label("AN OPEN DESERT. A PLACE TO MAKE YOUR OWN.", 78.0f, 90.0f);
    ui.text("KORVALE", 68.0f, 123.0f, 146.0f, uiCream, true);
    ui.text("Build something worth coming back to.", 78.0f, 293.0f, 24.0f, uiCream, false);
    ui.text("TALMERAN  /  " + std::string(gameVersion), 78.0f, 338.0f, 17.0f, uiAccent, false);

    // An open world counts even when nothing has been saved yet, so CONTINUE and LOAD JOURNEY are
    // also enabled with an empty save list.
    const bool anyJourney = !saveList.empty() || worldOpen;
    if (ui.button("CONTINUE", 78.0f, 414.0f, 420.0f, 47.0f, anyJourney, false)) {
        continueJourney();
        return;
    }
    if (ui.button("NEW JOURNEY", 78.0f, 470.0f, 420.0f, 47.0f, true, false)) {
        // The name and the seed are renewed on each press, so what was typed on an earlier visit
        // to the form does not come back.
        newWorldName = "Wanderer";
        newSeedText = newJourneySeedText();
        // The form takes over the heat level of the open world. With no world open it keeps the
        // level last chosen, which the options page can also set.
        if (worldOpen) {
            newHeatLevel = world.heatSeverity;
        }
        setScreen(Screen::NewJourney);
        return;
    }
    if (ui.button("LOAD JOURNEY", 78.0f, 526.0f, 420.0f, 47.0f, anyJourney, false)) {
        setScreen(Screen::LoadJourney);
        return;
    }
    if (ui.button("MULTIPLAYER", 78.0f, 582.0f, 420.0f, 47.0f, true, false)) {
        setScreen(Screen::Multiplayer);
        return;
    }
    if (ui.button("HOST / MANAGE SERVER", 78.0f, 638.0f, 420.0f, 47.0f, true, false)) {
        openHostingScreen();
        return;
    }
    if (ui.button("OPTIONS", 78.0f, 694.0f, 420.0f, 47.0f, true, false)) {
        // The DONE button of the options page goes to this screen, so it is set before the switch.
        optionsReturnScreen = Screen::MainMenu;
        setScreen(Screen::OptionsMenu);
        return;
    }
    if (ui.button("FIELD GUIDE", 78.0f, 750.0f, 204.0f, 42.0f, true, false)) {
        setScreen(Screen::FieldGuide);
        return;
    }
    if (ui.button("CREDITS", 294.0f, 750.0f, 204.0f, 42.0f, true, false)) {
        setScreen(Screen::Credits);
        return;
    }
    if (ui.button("QUIT", 78.0f, 804.0f, 420.0f, 42.0f, true, false)) {
        requestClose();
        return;
    }
    ui.text("OPENGL 3.3 C++20  /  PROCEDURAL WORLD  /  EDITABLE SOURCE", 78.0f, 870.0f, 15.0f, uiMuted, false);

    DrawRectangleRec(ui.toScreen(Rectangle{1010.0f, 708.0f, 350.0f, 125.0f}), Color{20, 31, 30, 185});
    ui.label("PROTOTYPE REGION  01", 1034.0f, 727.0f);
    ui.text("The Salt Reach", 1034.0f, 751.0f, 34.0f, uiCream, true);
    ui.text("Scavenge. Assemble. Stay a while.", 1034.0f, 794.0f, 18.0f, uiCream, false);
}

// The form's values are App members, which lets them last from frame to frame. BEGIN JOURNEY
// passes nothing along: startNewJourney is called without arguments.
void App::drawNewJourneyScreen()
{
    drawMenuBackdrop(ui, 238);
    drawScreenHeader("A NEW PLACE", "START A JOURNEY",
                     "Every journey has its own world, manual saves, and autosave history.");
    drawWorldSettingsPanel(newWorldName, newSeedText, newHeatLevel, newDayMinutes, newNightShare, newExperimentalCamp,
                           newHunger, newThirst, true);
    if (ui.button("BEGIN JOURNEY", 100.0f, 762.0f, 360.0f, 55.0f, true, false)) {
        startNewJourney();
        return;
    }
    if (ui.button("BACK", 480.0f, 762.0f, 164.0f, 55.0f, true, false)) {
        setScreen(Screen::MainMenu);
        return;
    }
    ui.text("No story timer. No required route. Your progress stays with this slot.", 100.0f, 847.0f, 19.0f, uiMuted,
            false);
}

// Works from left to right: the journey list settles which journey is selected, the middle column
// lists its snapshots, and the card on the right shows the loaded one. The order matters, because
// each part reads the selection that the part before it may have just changed.
void App::drawLoadJourneyScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("SAVED WORLDS", "LOAD A JOURNEY",
                     "Select a world to browse its saves. Check worlds to delete them together.");
    // The bottom row ends at 869, clear of the backdrop's bottom border line (873) and
    // still below SELECT ALL.
    constexpr float bottomRowHeight = 34.0f;
    // Returns true when the screen was switched. Both calls are the last step of their path
    // through the function, so neither reads the result.
    const auto back = [this] {
        if (ui.button("BACK", 75.0f, 835.0f, 190.0f, bottomRowHeight, true, false)) {
            setScreen(worldOpen ? loadJourneyReturnScreen : Screen::MainMenu);
            return true;
        }
        return false;
    };
    // Here true means the deletion request has been made and the caller must leave the frame. The
    // ticked set alone enables the button, not the save list.
    const auto deleteTicked = [this] {
        if (ui.button("DELETE SELECTED (" + std::to_string(tickedJourneys.size()) + ")", 400.0f, 835.0f, 340.0f,
                      bottomRowHeight, !tickedJourneys.empty(), false)) {
            requestDeleteSelectedWorlds();
            return true;
        }
        return false;
    };
    // This has to return before the index work below: with n = 0 the clamp would get the bounds 0
    // and -1, which std::clamp does not allow, and there would be no entry to refer to.
    if (saveList.empty()) {
        ui.text("No saved journeys yet.", 80.0f, 285.0f, 28.0f, uiCream, false);
        if (deleteTicked()) {
            return;
        }
        back();
        return;
    }

    const int32_t n = static_cast<int32_t>(saveList.size());
    // The list may have become shorter since the index was stored: index 5 with three journeys
    // left becomes 2.
    selectedJourney = std::clamp(selectedJourney, 0, n - 1);
    // The scroll offset and the snapshot index count within one journey's saves, so they start
    // over with another journey. savePreviewWorld may keep its old content, because it is not read
    // while selectedSnapshotValid is false.
    const auto selectJourney = [this](int32_t j) {
        selectedJourney = j;
        snapshotListScroll = 0;
        selectedSnapshot = -1;
        selectedSnapshotValid = false;
    };
    // The first eight journeys need no scrolling. After that the selected one sits on the last
    // row: index 7 starts the list at 0, index 8 at 1, and index 12 at 5, which shows 5 to 12.
    const int32_t firstRow = selectedJourney < journeyRowsShown ? 0 : selectedJourney - (journeyRowsShown - 1);
    for (int32_t k = 0; k < journeyRowsShown && firstRow + k < n; ++k) {
        const int32_t j = firstRow + k;
        const PlaythroughEntry& journey = saveList[static_cast<std::size_t>(j)];
        const float y = 253.0f + journeyRowPitch * static_cast<float>(k);
        // Read once before the button, so the label, the highlight and the choice between erase
        // and insert agree within the frame; a click shows on the next one.
        const bool ticked = tickedJourneys.count(journey.id) != 0;
        if (ui.button(ticked ? "X" : "", 75.0f, y + 11.0f, 32.0f, 32.0f, true, ticked)) {
            if (ticked) {
                tickedJourneys.erase(journey.id);
            } else {
                tickedJourneys.insert(journey.id);
            }
        }
        if (ui.button("", 117.0f, y, 253.0f, 56.0f, true, j == selectedJourney)) {
            // firstRow was fixed before the loop, so the list does not shift under the remaining
            // rows until the next frame.
            selectJourney(j);
        }
        ui.text(firstBytes(journey.name, 21), 130.0f, y + 7.0f, 22.0f, uiCream, false);
        // The front entry is shown as the last save, so the saves are expected newest first. A
        // journey without saves has no front entry and gets no line.
        if (!journey.saves.empty()) {
            ui.text("Last save: " + formatSaveAge(journey.saves.front(), true), 130.0f, y + 37.0f, 13.0f, uiMuted,
                    false);
        }
    }
    if (ui.button("<", 75.0f, 749.0f, 66.0f, 35.0f, selectedJourney > 0, false)) {
        selectJourney(selectedJourney - 1);
    }
    if (ui.button(">", 153.0f, 749.0f, 66.0f, 35.0f, selectedJourney + 1 < n, false)) {
        selectJourney(selectedJourney + 1);
    }
    if (ui.button("SELECT ALL", 75.0f, 792.0f, 141.0f, 39.0f, true, false)) {
        for (const PlaythroughEntry& journey : saveList) {
            tickedJourneys.insert(journey.id);
        }
    }
    if (ui.button("CLEAR", 229.0f, 792.0f, 141.0f, 39.0f, !tickedJourneys.empty(), false)) {
        tickedJourneys.clear();
    }

    // Looked up only after the list and the arrow buttons, so a click on them already shows the
    // new journey's snapshots in this frame.
    const PlaythroughEntry& journey = saveList[static_cast<std::size_t>(selectedJourney)];
    const int32_t m = static_cast<int32_t>(journey.saves.size());
    ui.label("SNAPSHOTS / " + journey.name, 400.0f, 253.0f);
    // The largest offset is the one that fills the last page: ten saves allow 0 to 4, and offset 4
    // shows entries 4 to 9. Six saves or fewer do not scroll.
    snapshotListScroll = std::clamp(snapshotListScroll, 0, m < 7 ? 0 : m - 6);
    for (int32_t r = 0; r < snapshotRowsShown && snapshotListScroll + r < m; ++r) {
        const int32_t i = snapshotListScroll + r;
        const SaveEntry& save = journey.saves[static_cast<std::size_t>(i)];
        const float y = 291.0f + snapshotRowPitch * static_cast<float>(r);
        if (ui.button("", 400.0f, y, 552.0f, 61.0f, true, i == selectedSnapshot)) {
            // The valid flag, the error and the preview are cleared before the load, so a snapshot
            // that fails cannot appear with the settings or the message of the one clicked before.
            // The file is read on the click only, not on each frame.
            selectedSnapshot = i;
            snapshotChosen = true;
            selectedSnapshotValid = false;
            selectedSnapshotError.clear();
            savePreviewWorld = World{};
            selectedSnapshotValid =
                SaveStore{saveRoot}.load(save.path, savePreviewWorld, selectedSnapshotError);
        }
        ui.text(std::string(save.isAutosave ? "AUTO / " : "MANUAL / ") + formatSaveAge(save, false), 417.0f, y + 8.0f,
                22.0f, uiCream, false);
        ui.text(formatSaveAge(save, true) + "  |  Played " + formatFixed(save.playSeconds / 60.0f, 0) + " min", 417.0f,
                y + 39.0f, 14.0f, uiMuted, false);
    }
    if (ui.button("NEWER", 400.0f, 726.0f, 143.0f, 41.0f, snapshotListScroll > 0, false)) {
        // Goes back one page but never below zero: offset 9 becomes 3, and offset 5 becomes 0.
        snapshotListScroll = snapshotListScroll < 7 ? 0 : snapshotListScroll - 6;
    }
    if (ui.button("OLDER", 556.0f, 726.0f, 143.0f, 41.0f, snapshotListScroll + 6 < m, false)) {
        // This may step past the last full page; the clamp above corrects it on the next frame.
        // With ten saves, 0 becomes 6 and then 4.
        snapshotListScroll += 6;
    }

    drawMenuCard(ui, Rectangle{982.0f, 253.0f, 376.0f, 495.0f}, 245, Color{31, 44, 39, 245});
    ui.label("SELECTED WORLD SETTINGS", 1003.0f, 278.0f);
    // This tests only the position in the list: -1 means nothing is chosen, and an index past the
    // end can remain when saves have gone. Whether the file could be read is kept separately in
    // selectedSnapshotValid.
    const bool snapshotValid = selectedSnapshot >= 0 && selectedSnapshot < m;
    if (!snapshotValid) {
        ui.text("Choose a snapshot", 1003.0f, 332.0f, 24.0f, uiMuted, false);
    } else if (!selectedSnapshotValid) {
        ui.text("Cannot load this snapshot", 1003.0f, 325.0f, 23.0f, uiAccent, false);
        ui.text(firstBytes(selectedSnapshotError, 40), 1003.0f, 367.0f, 17.0f, uiMuted, false);
    } else {
        const World& w = savePreviewWorld;
        const auto onOff = [](bool on) { return std::string(on ? "ON" : "OFF"); };
        ui.text("Seed  " + std::to_string(w.seed), 1003.0f, 324.0f, 22.0f, uiCream, false);
        // nightShare is a fraction of the cycle, so 0.4 is shown as 40%.
        ui.text("Cycle " + formatFixed(w.dayMinutes, 0) + " min / Night " + formatFixed(w.nightShare * 100.0f, 0) +
                    "%",
                1003.0f, 364.0f, 20.0f, uiCream, false);
        ui.text(std::string("Heat  ") + heatName(w.heatSeverity), 1003.0f, 404.0f, 22.0f, uiCream, false);
        ui.text("Game " + w.gameVersion + " / Save format " + std::to_string(w.saveRevision), 1003.0f, 444.0f, 19.0f,
                uiCream, false);
        ui.text("Experimental camp: " + onOff(w.campEnabled), 1003.0f, 484.0f, 21.0f, uiCream, false);
        ui.text("Built pieces  " + std::to_string(w.parts.size()), 1003.0f, 524.0f, 22.0f, uiCream, false);
        ui.text("Cargo / storage  " + std::to_string(w.storages.size()), 1003.0f, 564.0f, 22.0f, uiCream, false);
        ui.text("Hunger " + onOff(w.hungerEnabled) + " / Thirst " + onOff(w.thirstEnabled), 1003.0f, 600.0f, 18.0f,
                uiCream, false);
        if (w.migratedOnLoad) {
            ui.text("Upgrade ready", 1003.0f, 632.0f, 20.0f, uiAccent, false);
            ui.text("Original snapshots will be backed up", 1003.0f, 658.0f, 17.0f, uiMuted, false);
            ui.text("before this world's first upgraded save.", 1003.0f, 684.0f, 17.0f, uiMuted, false);
        }
    }
    // LOAD needs a snapshot whose preview loaded, while DELETE SAVE needs only a valid position,
    // so an unreadable snapshot can still be removed.
    if (snapshotValid) {
        if (ui.button("LOAD", 1000.0f, 778.0f, 162.0f, 48.0f, selectedSnapshotValid, false)) {
            loadSelectedSave();
            return;
        }
        if (ui.button("DELETE SAVE", 1176.0f, 778.0f, 164.0f, 48.0f, true, false)) {
            screen = Screen::DeleteSnapshot;
            return;
        }
    }
    // Drawn after the tick boxes, SELECT ALL and CLEAR, so the number on the button already
    // includes this frame's changes.
    if (deleteTicked()) {
        return;
    }
    back();
}

}  // namespace korvale
