/*
 * Copies an existing world into a new hosted server from two typed texts. drawImportForm edits
 * importPathText and importNameText in place and, on a click, calls importHostedWorld, which reads
 * the same members, reports the outcome as a notice and leaves for the hosting screen on success.
 */
#include "app/multiplayer/import_form.h"

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "app/screens/menu_backdrop.h"

// The form only collects the source path and the name; the import decides what it
// accepts. A refusal leaves the form as typed so the player can correct it.

namespace korvale {

// Returns false with the import's error as the notice, before the selection or the screen is
// touched. Apart from the name, the settings passed in keep their defaults.
bool App::importHostedWorld()
{
    net::ServerSettings settings;
    settings.name = importNameText;
    ManagedServer imported;
    std::string error;
    if (!hostingManager.importWorld(importPathText, settings, imported, error)) {
        showNotice(error);
        return false;
    }
    // Set before the refresh and the screen change, so both already find the imported server
    // selected.
    selectedHostedId = imported.id;
    refreshHostedServers();
    setScreen(Screen::HostServer);
    std::string text = imported.itemsInRecoveryChests
                           ? "World imported. Carried items and clothing are in recovery chests near the saved "
                             "character position."
                           : "Server world imported. Select Settings or Start.";
    // Zero means the port was kept. If 7000 was taken and 7001 assigned, the text ends with "It
    // uses port 7001, since port 7000 is taken."
    if (imported.replacedPort != 0) {
        text += " It uses port " + std::to_string(imported.settings.config.port) + ", since port " +
                std::to_string(imported.replacedPort) + " is taken.";
    }
    showNotice(text);
    return true;
}

void App::drawImportForm()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("CONTINUE A SHARED WORLD", "IMPORT SERVER WORLD",
                     "Copy a private save, dedicated world folder, or exported server package.");
    drawTextField("SOURCE / PRIVATE .sav FILE OR SERVER WORLD FOLDER", importPathText, importPathFieldId, 512, false,
                  100.0f, 298.0f, 1235.0f, false);
    drawTextField("WORLD NAME", importNameText, importNameFieldId, 64, false, 100.0f, 420.0f, 600.0f, false);
    ui.text("Stop the source server first. Its world files stay in their original location.", 100.0f, 545.0f, 23.0f,
            hostingPrimary, false);
    ui.text("Dedicated worlds keep their characters. Private worlds start a new player roster.", 100.0f, 589.0f,
            21.0f, hostingPrimary, false);
    ui.text("Private carried items and clothing go into recovery chests near the saved position.", 100.0f, 633.0f,
            21.0f, hostingMuted, false);
    ui.text("Choose Settings afterward to change connection options or survival rules.", 100.0f, 675.0f, 20.0f,
            hostingMuted, false);
    // The result can be ignored because importHostedWorld shows the notice and changes the screen
    // itself. The rest of the form is still drawn in that frame.
    if (drawListRow("IMPORT COPY", true, false, 100.0f, 739.0f, 325.0f, 53.0f)) {
        importHostedWorld();
    }
    // Leaves both typed texts as they are.
    if (drawListRow("BACK", true, false, 445.0f, 739.0f, 200.0f, 53.0f)) {
        setScreen(Screen::HostServer);
    }
}

}  // namespace korvale
