/*
 * Runs the client's frames and afterwards takes the client apart. Each pass handles a close
 * request, updates, drives the rumble and draws; the frame time goes into the update twice, capped
 * and whole. A scripted run shares the same loop and hooks in around the update and the draw.
 * shutDownClient belongs after the loop, while the window is still open.
 */
#include "app/core/main_loop.h"

#include "app/core/app.h"
#include "app/core/startup_profile.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx/window.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace korvale {

FrameSource::FrameSource() : closeRequested(WindowShouldClose), frameTime(GetFrameTime), focused(IsWindowFocused) {}

float cappedFrameTime(float seconds)
{
    return seconds > 0.05f ? 0.05f : seconds;
}

float sessionFrameTime(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void runMainLoop(App& app, const FrameSource& source, const ScriptedFrameSteps* scripted)
{
    uint64_t frame = 0;
    int32_t shownScreen = -1;  // the screen last named on the output; -1 = none yet
    while (app.running) {
        // requestClose may leave the App running, in which case this pass goes on as an ordinary
        // frame.
        if (source.closeRequested()) {
            app.requestClose();
            if (!app.running) {
                break;
            }
        }
        if (scripted != nullptr && scripted->beforeUpdate) {
            scripted->beforeUpdate(app, frame);
        }
        const float elapsed = source.frameTime();
        const float dt = cappedFrameTime(elapsed);
        app.update(dt, scripted != nullptr, sessionFrameTime(elapsed));
        if (scripted == nullptr) {
            app.updateRumble(source.focused(), dt);
        }
        app.draw();
        // Counted between the two hooks: in the first pass beforeUpdate gets 0 and afterDraw gets
        // 1.
        ++frame;
        // One line when a drawn frame leaves another screen in place, so that whoever
        // drives the client can wait on its own state.
        if (scripted == nullptr && static_cast<int32_t>(app.screen) != shownScreen) {
            shownScreen = static_cast<int32_t>(app.screen);
            std::printf("Screen %d opened.\n", shownScreen);
            // Output to a pipe is usually buffered in blocks; without the flush a waiting reader
            // could see the line much later.
            std::fflush(stdout);
        }
        if (scripted != nullptr && scripted->afterDraw) {
            scripted->afterDraw(app, frame);
        }
    }
}

int shutDownClient(std::unique_ptr<App>& app, StartupProfile& profile, int exitCode)
{
    // A null App skips the releases, but the window is still closed and the profile marked.
    if (app) {
        app->rumbleRules = RumbleRules{};
        app->rumble.stop();
        app->client.disconnect();
        Hud& hud = app->hud;
        // An id of 0 means nothing was loaded, so there is nothing to unload.
        if (hud.flame.id != 0) {
            UnloadTexture(hud.flame);
        }
        if (hud.atlas.id != 0) {
            UnloadTexture(hud.atlas);
        }
        for (RenderTexture2D& icon : hud.itemIcons) {
            if (icon.id != 0) {
                UnloadRenderTexture(icon);
            }
        }
        hud.flame = Texture2D{};
        hud.atlas = Texture2D{};
        hud.itemIcons.fill(RenderTexture2D{});
        app->ui.skin = Texture2D{};
        app->audio.shutdown();
        if (app->ui.font.texture.id != 0) {
            UnloadFont(app->ui.font);
        }
        if (app->ui.titleFont.texture.id != 0) {
            UnloadFont(app->ui.titleFont);
        }
        app->ui.font = Font{};
        app->ui.titleFont = Font{};
        // Textures, fonts and the App go before CloseWindow, which ends the graphics context they
        // were created in.
        app.reset();
    }
    CloseWindow();
    profile.mark("closed");
    return exitCode;
}

}  // namespace korvale
