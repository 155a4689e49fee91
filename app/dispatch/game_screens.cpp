/*
 * Builds the table through which the client draws each screen and reads its keys. gameScreens
 * stores one set of handlers per Screen value with bind: small lambdas that call the App's drawing
 * methods, and the key functions above it, several of which are shared by related screens. The
 * handlers keep no state of their own; they act on the App they are given, and most of the key
 * functions wait for Escape and then change the screen.
 */
#include "app/dispatch/game_screens.h"

// Every screen's body and keys, as the frame drawing and the frame update ran them from
// their switches: the body draws after the world and before the notice strip; the keys
// run after the global ones (F10, F11, F12). A screen that is not bound draws nothing
// and reads no keys (the main menu's buttons are its body's).

#include <cstddef>

#include "app/core/app.h"
#include "gfx/input.h"

namespace korvale {
namespace {

using Screen = App::Screen;

// This relies on Credits being the last enumerator: a new screen goes before it, and screenCount
// rises with it.
static_assert(static_cast<std::size_t>(Screen::Credits) + 1 == screenCount, "one table entry per screen");

// Shared by screens that can be shown with or without an open world: worldOpen alone picks the
// destination, so nobody has to record where the player came from.
void backToPauseOrMenu(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.setScreen(app.worldOpen ? Screen::Pause : Screen::MainMenu);
    }
}

void backToPlay(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.setScreen(Screen::Playing);
    }
}

// The options are written once, on the way out, and before the screen changes, so Escape keeps
// what was set instead of dropping it.
void saveAndBackToOptions(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.saveOptions();
        app.setScreen(Screen::OptionsMenu);
    }
}

// A held build takes over the whole update: updatePlayingScreen does not run in a frame that
// starts with heldAssembly other than 0.
void updatePlaying(App& app, float dt)
{
    if (app.heldAssembly != 0) {
        app.updateHeldAssembly(dt);
    } else {
        app.updatePlayingScreen(dt);
    }
}

// Unlike most screens this one checks no key here; closing it, too, is left to
// updateInventoryScreen.
void updateInventory(App& app, float dt)
{
    app.updateInventoryScreen(dt);
}

// Shared by both delete screens. Escape also drops the ticked journeys, so a cancelled deletion
// leaves none marked.
void backToJourneyList(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        // Back to the list as it was: no rescan, the selection kept.
        app.tickedJourneys.clear();
        // Assigned directly, where the other Escape handlers go through setScreen or another App
        // method; keep it so if the list must come back untouched.
        app.screen = Screen::LoadJourney;
    }
}

void leaveMultiplayer(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.leaveMultiplayerScreen();
    }
}

void closeRadio(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE) || IsKeyPressed(KEY_K)) {
        app.setScreen(Screen::Playing);
    }
}

// Shared by the workbench, the building lighting and the vehicle inspection, so a change of keys
// here reaches all three.
void closeWorkstationPanel(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE) || IsKeyPressed(KEY_E)) {
        app.setScreen(Screen::Playing);
    }
}

void updateCharacter(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE) || IsKeyPressed(KEY_J)) {
        app.setScreen(Screen::Playing);
    } else if (IsKeyPressed(KEY_I)) {
        // The storage opened before is shown again only while it is still in reach; otherwise 0 is
        // passed, as updateCrafting does every time.
        app.openStorage(app.openStorageInReach() ? app.openStorageId : 0);
    }
}

void updateCrafting(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE) || IsKeyPressed(KEY_P)) {
        app.setScreen(Screen::Playing);
    } else if (IsKeyPressed(KEY_I)) {
        app.openStorage(0);
    }
}

void backFromHosting(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.backFromHostingScreen();
    }
}

// Shared by the server settings, import and log screens, which all lead back to HostServer.
void backToHosting(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.setScreen(Screen::HostServer);
    }
}

// Serves both the choice of a saved character and the question about forgetting one. Both pending
// decisions are cleared whichever screen was left, so neither can be acted on after Escape.
void backFromSavedCharacter(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.recoveryChoice = App::RecoveryChoice{};
        app.pendingForgetCharacter.reset();
        app.setScreen(Screen::Multiplayer);
    }
}

// Whoever opens Vessels must have set vesselReturnScreen, which is followed here without a check.
void backFromVessels(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.setScreen(app.vesselReturnScreen);
    }
}

// Goes to the main menu without looking at worldOpen, unlike backToPauseOrMenu.
void backFromCredits(App& app, float)
{
    if (IsKeyPressed(KEY_ESCAPE)) {
        app.setScreen(Screen::MainMenu);
    }
}

// The entry is replaced whole, so a second bind of the same screen discards the handlers of the
// first.
void bind(ScreenTable& table, Screen screen, ScreenHandlers handlers)
{
    table[static_cast<std::size_t>(screen)] = handlers;
}

}  // namespace

ScreenTable gameScreens()
{
    // Value-initialised, so that a screen left out below has empty handlers instead of stray
    // values.
    ScreenTable table{};
    bind(table, Screen::MainMenu, {[](App& app) { app.drawMainMenu(); }, nullptr});
    bind(table, Screen::NewJourney, {[](App& app) { app.drawNewJourneyScreen(); }, backToPauseOrMenu});
    bind(table, Screen::LoadJourney, {[](App& app) { app.drawLoadJourneyScreen(); }, backToPauseOrMenu});
    bind(table, Screen::OptionsMenu, {[](App& app) { app.drawOptionsScreen(); }, backToPauseOrMenu});
    bind(table, Screen::GraphicsDisplay, {[](App& app) { app.drawGraphicsScreen(); }, saveAndBackToOptions});
    bind(table, Screen::AudioComfort, {[](App& app) { app.drawAudioComfortScreen(); }, saveAndBackToOptions});
    // Playing alone binds a third function, a second piece of drawing kept apart from the body.
    // Each tests hudHidden for itself, so hiding the HUD hides the chat overlay as well; the
    // overlay also needs an online game.
    bind(table, Screen::Playing,
         {[](App& app) {
              if (!app.hudHidden) {
                  app.drawHud();
              }
          },
          updatePlaying,
          [](App& app) {
              if (!app.hudHidden && app.online) {
                  app.drawChatOverlay();
              }
          }});
    bind(table, Screen::Pause, {[](App& app) { app.drawPauseScreen(); }, backToPlay});
    bind(table, Screen::FieldGuide, {[](App& app) { app.drawFieldGuide(); }, backToPauseOrMenu});
    bind(table, Screen::UnsavedChanges, {[](App& app) { app.drawUnsavedChangesScreen(); }, backToPauseOrMenu});
    bind(table, Screen::Inventory, {[](App& app) { app.drawInventoryScreen(); }, updateInventory});
    bind(table, Screen::DeleteSnapshot, {[](App& app) { app.drawDeleteSnapshotScreen(); }, backToJourneyList});
    bind(table, Screen::DeleteWorlds, {[](App& app) { app.drawDeleteWorldsScreen(); }, backToJourneyList});
    bind(table, Screen::Multiplayer, {[](App& app) { app.drawMultiplayerScreen(); }, leaveMultiplayer});
    bind(table, Screen::RadioRadar, {[](App& app) { app.drawRadioScreen(); }, closeRadio});
    bind(table, Screen::Workbench, {[](App& app) { app.drawWorkbenchScreen(); }, closeWorkstationPanel});
    bind(table, Screen::Character, {[](App& app) { app.drawCharacterScreen(); }, updateCharacter});
    bind(table, Screen::PersonalCrafting, {[](App& app) { app.drawCraftingScreen(); }, updateCrafting});
    bind(table, Screen::BuildingLighting,
         {[](App& app) { app.drawBuildingLightingScreen(); }, closeWorkstationPanel});
    bind(table, Screen::VehicleInspection, {[](App& app) { app.drawVehicleInspection(); }, closeWorkstationPanel});
    bind(table, Screen::HostServer, {[](App& app) { app.drawHostServerScreen(); }, backFromHosting});
    bind(table, Screen::ServerSettingsForm, {[](App& app) { app.drawServerSettingsForm(); }, backToHosting});
    bind(table, Screen::ImportServer, {[](App& app) { app.drawImportForm(); }, backToHosting});
    bind(table, Screen::ServerLog, {[](App& app) { app.drawServerLogScreen(); }, backToHosting});
    bind(table, Screen::SavedCharacterChoice,
         {[](App& app) { app.drawSavedCharacterScreen(); }, backFromSavedCharacter});
    bind(table, Screen::ForgetCharacter, {[](App& app) { app.drawForgetCharacterScreen(); }, backFromSavedCharacter});
    bind(table, Screen::Vessels, {[](App& app) { app.drawVesselsScreen(); }, backFromVessels});
    bind(table, Screen::Credits, {[](App& app) { app.drawCreditsScreen(); }, backFromCredits});
    return table;
}

}  // namespace korvale
