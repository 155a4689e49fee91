#include <cmath>

#include "app/core/app.h"
#include "gfx/input.h"
#include "gfx/window.h"

namespace korvale {

namespace {

void pushSample(SampleRing& ring, double value)
{
    ring.values[ring.next] = value;
    ring.next = (ring.next + 1) % sampleRingSize;
    if (ring.count < sampleRingSize) {
        ++ring.count;
    }
}

}  // namespace

// The frame prologue, the timers and the display keys. The screens' own keys, the
// audio, the network session and play join this frame as their screens arrive; until
// then no journey can open and the App is never online.
void App::update(float dt, bool scripted)
{
    updateCursorMode(false);
    performance.current.fill(0.0);
    performance.samplePending = true;
    const double frameMs = static_cast<double>(GetFrameTime()) * 1000.0;
    if (std::isfinite(frameMs) && frameMs >= 0.0) {
        pushSample(performance.frameRing, frameMs);
    }
    if (noticeTime > 0.0f) {
        noticeTime -= dt;
    }
    screenshotToastTime = std::fmax(0.0f, screenshotToastTime - dt);
    updateHosting(dt);
    if (scripted) {
        return;
    }
    if (IsKeyPressed(KEY_ESCAPE)) {
        if (screen == Screen::HostServer) {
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
