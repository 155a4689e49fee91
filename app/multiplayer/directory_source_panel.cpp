#include "app/multiplayer/directory_source_panel.h"

#include "app/core/app.h"
#include "app/multiplayer/multiplayer_screen.h"
#include "app/screens/menu_backdrop.h"
#include "net/protocol/directory_url.h"
#include "net/protocol/server_config.h"
#include "save/save_files.h"

#include <exception>
#include <string>

// While open, the panel replaces the whole Multiplayer screen; the screen still takes
// directory and join results before it. The URL is only checked for its form: a
// directory that does not answer shows in the public tab's status later.

namespace korvale {

namespace {

constexpr Color light{237, 224, 198, 255};
constexpr Color grey{169, 169, 149, 255};
constexpr Color accent{221, 149, 77, 255};

}  // namespace

std::string browserSettingsText(const std::string& directoryUrl)
{
    std::string text = "KORVALE_BROWSER 1 \"";
    for (const char c : directoryUrl) {
        if (c == '"' || c == '\\') {
            text.push_back('\\');
        }
        text.push_back(c);
    }
    return text + "\"\n";
}

bool writeBrowserSettings(const std::filesystem::path& path, const std::string& directoryUrl)
{
    std::string failure;
    try {
        return atomicWriteFile(path, browserSettingsText(directoryUrl), failure, true);
    } catch (const std::exception&) {
        // Only a pending file that could not be removed again; the setting is not stored.
        return false;
    }
}

bool App::saveDirectorySetting()
{
    if (!net::isValidDirectoryUrl(directoryUrlText)) {
        showNotice("Use an HTTPS directory URL, or HTTP on localhost for testing.");
        return false;
    }
    if (!writeBrowserSettings(serverBrowserConfigPath(), directoryUrlText)) {
        showNotice("Could not save the directory setting.");
        return false;
    }
    directoryUrl = directoryUrlText;
    directoryPanelOpen = false;
    publicRows.clear();
    refreshServerDirectory();
    return true;
}

void App::drawDirectorySourcePanel()
{
    drawMenuBackdrop(ui, 247);
    ui.text("SERVER DIRECTORY", 100.0f, 104.0f, 52.0f, light, true);
    ui.text("Choose the service used by the Public list.", 103.0f, 184.0f, 25.0f, grey, false);
    drawTextField("DIRECTORY URL", directoryUrlText, 75, 512, false, 103.0f, 285.0f, 1230.0f, false);
    ui.text("Changing this source does not remove saved connections or characters.", 103.0f, 415.0f, 24.0f, light,
            false);
    ui.text("Public server identities are kept separate for each directory.", 103.0f, 463.0f, 22.0f, grey, false);
    if (listButton("USE DEFAULT", true, false, Rectangle{103.0f, 554.0f, 290.0f, 46.0f})) {
        directoryUrlText = net::defaultDirectoryUrl;
    }
    if (listButton("SAVE", true, false, Rectangle{103.0f, 720.0f, 290.0f, 52.0f}) && !saveDirectorySetting()) {
        return;
    }
    if (listButton("CANCEL", true, false, Rectangle{410.0f, 720.0f, 230.0f, 52.0f})) {
        directoryPanelOpen = false;
    }
    if (noticeTime > 0.0f) {
        ui.text(fitListText(notice, 1230.0f, 20.0f), 103.0f, 820.0f, 20.0f, accent, false);
    }
}

}  // namespace korvale
