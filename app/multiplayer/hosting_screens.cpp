// The server log screen; the other hosting screens (the list and management views with
// their slide and the deletion dialog, the settings and import forms) are drawn by the
// multiplayer menus' own code.

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "app/screens/menu_backdrop.h"

namespace korvale {

void App::drawServerLogScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("DEDICATED SERVER", "SERVER LOG", "Scroll back to inspect output. Follow resumes the live tail.");
    drawServerLog(true, 75.0f, 248.0f, 1280.0f, 526.0f);
    if (drawListRow("BACK", true, false, 75.0f, 800.0f, 185.0f, 50.0f)) {
        setScreen(Screen::HostServer);
    }
    ui.label(hostingStateLabel(selectedHostedStatus.state), 290.0f, 817.0f);
}

}  // namespace korvale
