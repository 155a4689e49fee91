#include <cmath>

#include "app/core/app.h"
#include "gfx/input.h"
#include "gfx/window.h"

namespace korvale {

// The frame prologue, the timers and the display keys. The screens' own keys, the
// audio, the network session and play join this frame as their screens arrive; until
// then no journey can open and the App is never online.
void App::update(float dt, bool scripted)
{
    updateCursorMode(false);
    performance.beginFrame(static_cast<double>(GetFrameTime()) * 1000.0);
    sampleProcessStats();
    if (noticeTime > 0.0f) {
        noticeTime -= dt;
    }
    screenshotToastTime = std::fmax(0.0f, screenshotToastTime - dt);
    updateHosting(dt);
    if (scripted) {
        return;
    }
    // One screen handles the key: leaving the hosting screen for the Multiplayer screen
    // must not leave that too. Escape works also while a text field has the keyboard.
    if (IsKeyPressed(KEY_ESCAPE)) {
        if (screen == Screen::Multiplayer) {
            leaveMultiplayerScreen();
        } else if (screen == Screen::HostServer) {
            backFromHostingScreen();
        } else if (screen == Screen::ServerSettingsForm || screen == Screen::ImportServer ||
                   screen == Screen::ServerLog) {
            setScreen(Screen::HostServer);
        }
    }
    if (IsKeyPressed(KEY_F12)) {
        screenshotRequested = true;
    }
    if (IsKeyPressed(KEY_F10)) {
        hudHidden = !hudHidden;
    }
    if (IsKeyPressed(KEY_F11)) {
        setBorderlessFullscreen(!borderless, true);
    }
}

}  // namespace korvale
