#include <algorithm>

#include "app/core/app.h"
#include "app/multiplayer/server_log_view.h"
#include "gfx/input.h"
#include "gfx/window.h"

namespace korvale {

// The frame's set-up and presentation; the world view, the HUD and the screens draw
// between the two as they arrive.
void App::draw()
{
    ui.beginFrame();
    if (screen == Screen::HostServer) {
        drawHostServerScreen();
    } else if (screen == Screen::ServerSettingsForm) {
        drawServerSettingsForm();
    } else if (screen == Screen::ImportServer) {
        drawImportForm();
    } else if (screen == Screen::ServerLog) {
        drawServerLogScreen(*this);
    }
    EndDrawing();
}

}  // namespace korvale
