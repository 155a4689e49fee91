/*
 * Draws the menu screens around a running game and acts on their buttons in the same pass. Each
 * ui.button call both places a control and reports its press, so a method is a straight list of
 * drawing with the action beside each button. Actions switch the App's screen, call a save, delete
 * or session method, or change a field that the next draw reads, such as fieldGuideWorkshop or
 * deleteListScroll. Positions are in layout units that the Ui converts to the screen. The deletion
 * screens work on the selection held in saveList, selectedJourney, selectedSnapshot and
 * journeysToDelete.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/core/app.h"
#include "app/screens/journeys_menu.h"
#include "app/screens/menu_backdrop.h"
#include "gfx/draw2d.h"
#include "world/game_version.h"

// The pause menu (offline and online), the field guide, the unsaved-changes dialog, the
// two deletion confirmations and the credits. The confirmations and their way back
// switch the screen number directly, so the journey browser keeps its selection.

namespace korvale {

namespace {

// Rows are 43 units apart from y 292, so the eighth sits at 292 + 7 * 43 = 593, above the page
// buttons at 656. A larger page would run into them.
constexpr int32_t worldsPerPage = 8;

void drawRule(const Ui& ui, float y)
{
    DrawRectangleRec(ui.toScreen(Rectangle{80.0f, y, 1260.0f, 1.0f}), Color{116, 111, 90, 130});
}

// The array carries no length, so count must not exceed its entries: a line added to or removed
// from a list below needs the number in its call changed too. Line i is drawn at y + pitch * i.
void drawLines(Ui& ui, const char* const* lines, int count, float x, float y, float pitch, float size)
{
    for (int i = 0; i < count; ++i) {
        ui.text(lines[i], x, y + pitch * static_cast<float>(i), size, uiCream, false);
    }
}

}  // namespace

// The online branch returns before the offline menu starts, so the save and load buttons exist
// only for a local journey. In both, a button that leaves the menu returns at once, which keeps
// later buttons from acting in the same frame after the screen has changed.
void App::drawPauseScreen()
{
    if (online) {
        drawMenuBackdrop(ui, 247);
        drawScreenHeader("CONNECTED / " + fitListText(serverNameForKey(joinedServerKey), 900.0f, 16.0f),
                         "MULTIPLAYER", "The shared world continues while this menu is open.");
        if (ui.button("RESUME", 100.0f, 305.0f, 406.0f, 49.0f, true, false)) {
            setScreen(Screen::Playing);
            return;
        }
        if (ui.button("OPTIONS", 100.0f, 373.0f, 406.0f, 49.0f, true, false)) {
            optionsReturnScreen = Screen::Pause;
            setScreen(Screen::OptionsMenu);
            return;
        }
        if (ui.button("FIELD GUIDE", 100.0f, 441.0f, 406.0f, 49.0f, true, false)) {
            setScreen(Screen::FieldGuide);
            return;
        }
        if (ui.button("DISCONNECT", 100.0f, 530.0f, 406.0f, 49.0f, true, false)) {
            leaveServer();
            return;
        }
        ui.text("WORLD SEED  " + std::to_string(world.seed), 100.0f, 640.0f, 23.0f, uiSage, false);
        ui.text("World and character saves are managed by the server.", 100.0f, 692.0f, 23.0f, uiMuted, false);
        return;
    }

    // Offline, a translucent layer takes the place of the menu backdrop: alpha 168 of 255 covers
    // about two thirds, so what was drawn before it in this frame stays faintly visible.
    DrawRectangleRec(ui.toScreen(Rectangle{0.0f, 0.0f, uiLayoutWidth, uiLayoutHeight}), Color{13, 24, 25, 168});
    drawMenuCard(ui, Rectangle{70.0f, 150.0f, 470.0f, 654.0f}, 245, Color{17, 30, 29, 245});
    ui.label("THE DESERT CAN WAIT", 100.0f, 179.0f);
    ui.text("PAUSED", 98.0f, 217.0f, 74.0f, uiCream, true);
    if (ui.button("RESUME", 100.0f, 325.0f, 406.0f, 48.0f, true, false)) {
        setScreen(Screen::Playing);
        return;
    }
    if (ui.button("SAVE GAME", 100.0f, 386.0f, 406.0f, 48.0f, true, false)) {
        saveJourney(false);
    }
    if (ui.button("LOAD GAME", 100.0f, 447.0f, 406.0f, 48.0f, true, false)) {
        setScreen(Screen::LoadJourney);
        return;
    }
    if (ui.button("OPTIONS", 100.0f, 508.0f, 406.0f, 48.0f, true, false)) {
        optionsReturnScreen = Screen::Pause;
        setScreen(Screen::OptionsMenu);
        return;
    }
    if (ui.button("FIELD GUIDE", 100.0f, 569.0f, 406.0f, 48.0f, true, false)) {
        setScreen(Screen::FieldGuide);
        return;
    }
    // The main menu is reached only when the save succeeds. After a failed save this method
    // changes no screen itself, and it returns in both cases.
    if (ui.button("SAVE & RETURN TO MENU", 100.0f, 630.0f, 406.0f, 48.0f, true, false)) {
        // The journey stays open behind the menu: CONTINUE comes back to it.
        if (saveJourney(false)) {
            setScreen(Screen::MainMenu);
            saveList = SaveStore{saveRoot}.listPlaythroughs();
        }
        return;
    }
    ui.text("WORLD SEED  " + std::to_string(world.seed), 100.0f, 694.0f, 22.0f, uiSage, false);
    ui.text("Simulation and autosave timer are paused.", 100.0f, 732.0f, 19.0f, uiMuted, false);
}

// Shows one of two pages, picked by fieldGuideWorkshop. BACK leaves that flag as it is, so this
// code alone would reopen the guide on the page last read.
void App::drawFieldGuide()
{
    drawMenuBackdrop(ui, 247);
    // Worked out from worldOpen on each draw instead of being stored by the screen that opened the
    // guide; BACK on both pages uses it.
    const Screen backTo = worldOpen ? Screen::Pause : Screen::MainMenu;
    if (!fieldGuideWorkshop) {
        drawScreenHeader("KEEP THIS CLOSE", "FIELD GUIDE",
                         std::string(gameVersion) + " / Explore, harvest, build, and find your way home.");
        ui.label("ON FOOT / INVENTORY", 80.0f, 251.0f);
        static const char* const onFoot[] = {
            "WASD move / Mouse look / Shift sprint / SPACE jump",
            "E interact / I inventory / P craft / Wheel hotbar",
            "1-4 tools / 5-7 parts / B free build / X recover",
            "Inventory: click, then destination / R rotate",
            "RMB selects half; while holding, RMB cancels",
            "Ctrl + wheel adjusts quantity / Shift-click transfers",
            "Axe + LMB chops trees / Wrench + X removes parts",
            "Q drop one / Shift + Q drop stack (on foot)",
            "F eat held food / drink held or aimed water",
            "F5 save / F9 load / Esc pause / F3 diagnostics",
        };
        drawLines(ui, onFoot, 10, 80.0f, 290.0f, 33.0f, 20.0f);
        ui.text("Weapons: LMB attack / RMB stab or aim / R reload", 80.0f, 620.0f, 20.0f, uiSage, false);
        ui.label("CONSTRUCTION", 760.0f, 251.0f);
        static const char* const construction[] = {
            "CLICK place / DRAG adjust / RMB finish",
            "F cycles face normal / edge A / edge B",
            "MMB drag rotates / WHEEL selects hotbar",
            "HOME / END extend or shorten reach",
            "PAGE UP / DOWN fine vertical adjustment",
            "TAB face snap / G 12.5 cm face grid",
            "C attaches to jeep or anchors to world",
            "Chest hardware: choose two opposite corners",
            "Each axis: up to 24 units / 1728 cells maximum",
        };
        drawLines(ui, construction, 9, 760.0f, 294.0f, 35.0f, 21.0f);
        drawRule(ui, 641.0f);
        ui.text("DRIVE  W/S throttle, A/D steer, Space brake, E leave. ALT + WHEEL changes camera distance.", 80.0f,
                668.0f, 22.0f, uiCream, false);
        ui.text("CONTROLLER  Left stick: analog throttle / reverse / steer.  X ignition / Y handbrake / B brake.",
                80.0f, 697.0f, 20.0f, uiSage, false);
        ui.text("L headlights / Aim at radar + K changes its channel. Place camp radio with B; E tunes signal.", 80.0f,
                730.0f, 20.0f, uiMuted, false);
        ui.text("Assembly tool: F connections / R type (including fuel) / click ports / X disconnect.", 80.0f, 762.0f,
                20.0f, uiMuted, false);
        ui.text("J character / F4 camera / C crouch / Z prone / Ctrl+Z crawl / N sit or lie / Space stand", 80.0f,
                794.0f, 18.0f, uiMuted, false);
        if (ui.button("BACK", 80.0f, 829.0f, 235.0f, 43.0f, true, false)) {
            setScreen(backTo);
            return;
        }
        if (ui.button("WORKSHOP >", 1040.0f, 829.0f, 315.0f, 43.0f, true, false)) {
            // Takes effect on the next draw, because the page for this one was already chosen at
            // the top of the method.
            fieldGuideWorkshop = true;
        }
        return;
    }

    drawScreenHeader("MAKE IT YOURSELF", "WORKSHOP GUIDE",
                     "0.5.0 / Physical stock, connected builds, and a trailer you make yourself.");
    ui.label("WOOD & WORKSPACES", 80.0f, 254.0f);
    static const char* const wood[] = {
        "Fell a dead tree with the axe to leave a log.",
        "Equip saw: E on log mills boards or wooden MBK.",
        "Saw + LMB cuts at the highlighted plane.",
        "R cycles crosscut / rip / filet; Alt + wheel offset.",
        "Filet: 125 > 62.5 > 31.25 mm. Both halves stay.",
        "X recovers stock with its exact dimensions.",
        "E on a placed saw opens plywood making.",
        "Choose size and quantity, up to 99 panels.",
        "Link input/output storage at the station.",
        "E on a placed vise opens clamping directly.",
    };
    drawLines(ui, wood, 10, 80.0f, 295.0f, 33.0f, 20.0f);
    ui.label("MOVE A WHOLE BUILD", 760.0f, 254.0f);
    static const char* const moving[] = {
        "Equip assembly tool; LMB picks your anchor.",
        "F selects a face axis; wheel rotates at the anchor.",
        "Home-End reach / PgUp-PgDn height / G face grid.",
        "Click places; drag adjusts; next click confirms.",
        "C selects a rigid jeep attachment.",
        "RMB / Esc restores the complete original build.",
        "Storage and its contents move with the frame.",
        "Trailer: frame + two supported wheels + coupler.",
        "Aim the coupler at a nearby hitch ball: T couples.",
        "Separate rear hitch balls allow trailer chains.",
    };
    drawLines(ui, moving, 10, 760.0f, 295.0f, 33.0f, 20.0f);
    drawRule(ui, 656.0f);
    ui.text("Board: 2 x 0.375 x 0.125 m. Sheet: 1 x 1 x 0.04 m. Plywood: 1 x 1 x 0.125 m.", 80.0f, 684.0f, 21.0f,
            uiCream, false);
    ui.text("Old stock keeps its original size. Milled lengths come from the log, up to 4 m.", 80.0f, 725.0f, 21.0f,
            uiMuted, false);
    ui.text("New workshop tools, stock, and trailer hardware are scattered around the starting camp.", 80.0f, 766.0f,
            21.0f, uiMuted, false);
    if (ui.button("< BASIC CONTROLS", 80.0f, 829.0f, 330.0f, 43.0f, true, false)) {
        fieldGuideWorkshop = false;
    }
    if (ui.button("BACK", 1120.0f, 829.0f, 235.0f, 43.0f, true, false)) {
        setScreen(backTo);
    }
}

// Offers three ways out after a failed save: try to close again, go on playing, or stop without
// another save call from here. Without a press nothing changes, so the dialog stays.
void App::drawUnsavedChangesScreen()
{
    drawMenuBackdrop(ui, 240);
    drawScreenHeader("UNSAVED CHANGES", "SAVE FAILED",
                     "Your last successful save is safe. This session still has unsaved changes.");
    if (ui.button("RETRY SAVE & QUIT", 100.0f, 300.0f, 440.0f, 55.0f, true, false)) {
        requestClose();
        return;
    }
    if (ui.button("RETURN TO GAME", 100.0f, 375.0f, 440.0f, 55.0f, true, false)) {
        setScreen(Screen::Playing);
        return;
    }
    if (ui.button("QUIT WITHOUT SAVING", 100.0f, 505.0f, 440.0f, 55.0f, true, false)) {
        running = false;
    }
}

// Asks about the one snapshot named by selectedJourney and selectedSnapshot. When the pair no
// longer points at an entry, the details and the delete button are left out and KEEP SAVE is the
// only action.
void App::drawDeleteSnapshotScreen()
{
    drawMenuBackdrop(ui, 250);
    drawScreenHeader("REMOVE A SNAPSHOT", "DELETE THIS SAVE?",
                     "This deletes only the selected snapshot. The action cannot be undone.");
    // The order matters: the journey index is checked before saveList is indexed with it to get
    // the number of saves, and && stops at the first failure. With three journeys, selectedJourney
    // 3 fails at 3 < 3 and saveList[3] is never touched. Sizes are cast to signed so that -1
    // compares as a negative number.
    const bool valid = selectedJourney >= 0 && selectedJourney < static_cast<int32_t>(saveList.size()) &&
                       selectedSnapshot >= 0 &&
                       selectedSnapshot <
                           static_cast<int32_t>(saveList[static_cast<std::size_t>(selectedJourney)].saves.size());
    if (valid) {
        const PlaythroughEntry& journey = saveList[static_cast<std::size_t>(selectedJourney)];
        const SaveEntry& save = journey.saves[static_cast<std::size_t>(selectedSnapshot)];
        ui.text(journey.name, 100.0f, 280.0f, 35.0f, uiCream, true);
        ui.text(formatSaveAge(save, false) + " / " + (save.isAutosave ? "Autosave" : "Manual save"), 100.0f, 342.0f,
                25.0f, uiCream, false);
        ui.text(std::filesystem::path(save.path).filename().string(), 100.0f, 398.0f, 21.0f, uiMuted, false);
        if (journey.saves.size() == 1) {
            ui.text("This is the last loadable snapshot in this journey.", 100.0f, 450.0f, 23.0f, uiAccent, false);
        }
        if (ui.button("DELETE SELECTED SNAPSHOT", 100.0f, 540.0f, 420.0f, 54.0f, true, false)) {
            deleteSelectedSnapshot();
            // Leave before journey and save could be read again: the deletion may have changed the
            // list they refer to.
            return;
        }
    }
    if (ui.button("KEEP SAVE", 550.0f, 540.0f, 260.0f, 54.0f, true, false)) {
        screen = Screen::LoadJourney;
    }
}

// Confirms removal of the worlds in journeysToDelete, or of the single selected journey when that
// list is empty. deleteSelectedWorlds is not given the local list built here; it works from the
// App's own state.
void App::drawDeleteWorldsScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("REMOVE SAVED WORLDS", "DELETE SELECTED WORLDS?",
                     "Every manual save, autosave and backup for these worlds will be deleted. This cannot be undone.");
    // A copy, so the fallback entry added below does not turn into a marked world in
    // journeysToDelete.
    std::vector<PlaythroughEntry> worlds = journeysToDelete;
    if (worlds.empty() && selectedJourney >= 0 && selectedJourney < static_cast<int32_t>(saveList.size())) {
        worlds.push_back(saveList[static_cast<std::size_t>(selectedJourney)]);
    }
    const int32_t n = static_cast<int32_t>(worlds.size());
    // The page number is kept between frames while the list can get shorter, so it is brought back
    // into range before use. Pages count from 0: 8 worlds give a last page of 0, 9 and 16 give 1,
    // 17 give 2.
    deleteListScroll = std::clamp(deleteListScroll, 0, n < 9 ? 0 : (n - 1) / worldsPerPage);
    ui.label(std::to_string(n) + " WORLDS SELECTED", 100.0f, 251.0f);
    for (int32_t k = 0; k < worldsPerPage && deleteListScroll * worldsPerPage + k < n; ++k) {
        const PlaythroughEntry& journey = worlds[static_cast<std::size_t>(deleteListScroll * worldsPerPage + k)];
        const bool current = journey.id == journeyId;
        // The name is cut to 64 bytes before the tag is added, so a long name cannot push the tag
        // out of the string.
        ui.text(journey.name.substr(0, std::min<std::size_t>(64, journey.name.size())) +
                    (current ? " / CURRENT WORLD" : ""),
                100.0f, 292.0f + 43.0f * static_cast<float>(k), 25.0f, current ? uiAccent : uiCream, false);
    }
    if (n > worldsPerPage) {
        // The enabled condition keeps the page from going below 0. The rows above were already
        // drawn, so they follow a press one frame later, while the page number below changes at
        // once.
        if (ui.button("<", 100.0f, 656.0f, 65.0f, 37.0f, deleteListScroll > 0, false)) {
            --deleteListScroll;
        }
        // Division rounded up: 16 worlds give 23 / 8 = 2 pages, 17 give 24 / 8 = 3.
        const int32_t pages = (n + worldsPerPage - 1) / worldsPerPage;
        ui.text(std::to_string(deleteListScroll + 1) + " / " + std::to_string(pages), 185.0f, 663.0f, 20.0f, uiMuted,
                false);
        if (ui.button(">", 285.0f, 656.0f, 65.0f, 37.0f, deleteListScroll * worldsPerPage + worldsPerPage < n,
                      false)) {
            ++deleteListScroll;
        }
    }
    ui.text("Deleting the current world also closes its session. Unselected worlds are kept.", 100.0f, 714.0f, 21.0f,
            uiMuted, false);
    if (ui.button("DELETE " + std::to_string(n) + " WORLD" + (n == 1 ? "" : "S"), 100.0f, 774.0f, 365.0f, 54.0f, n > 0,
                  false)) {
        deleteSelectedWorlds();
        return;
    }
    if (ui.button("CANCEL", 495.0f, 774.0f, 260.0f, 54.0f, true, false)) {
        // Drops the marks as well, so that the next visit starts from what is chosen then and not
        // from this cancelled set.
        journeysToDelete.clear();
        screen = Screen::LoadJourney;
    }
}

// Fixed text and one button, which leads to the main menu whether or not a world is open.
void App::drawCreditsScreen()
{
    drawMenuBackdrop(ui, 238);
    drawScreenHeader("THE PEOPLE BEHIND THE PLAYTEST", "CREDITS", "Thank you for helping shape Korvale.");
    drawMenuCard(ui, Rectangle{78.0f, 270.0f, 1284.0f, 350.0f}, 240, Color{20, 31, 30, 240});
    ui.label("PLAYTESTING AND IDEAS", 110.0f, 310.0f);
    ui.text("To our testers and idea givers", 110.0f, 363.0f, 36.0f, uiCream, true);
    ui.text("Thank you to everyone testing, sharing ideas and helping shape Korvale.", 110.0f, 432.0f, 22.0f, uiCream,
            false);
    ui.text("Individual names will be added as we compile the credits.", 110.0f, 478.0f, 22.0f, uiMuted, false);
    ui.text("Third-party licenses are included with the game.", 110.0f, 544.0f, 22.0f, uiMuted, false);
    if (ui.button("BACK TO MAIN MENU", 78.0f, 760.0f, 420.0f, 48.0f, true, false)) {
        setScreen(Screen::MainMenu);
    }
}

}  // namespace korvale
