/*
 * Brackets a fixture's run with a fixed window. The size and VSync state are read before anything
 * is changed, since afterwards they would be lost. The frame cap isn't recorded: leaving takes it
 * from the App's options as they stand then.
 */
#include "selftest/support/screenshot_window.h"

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/support/visual_checkpoints.h"

namespace korvale {

ScreenshotWindow enterScreenshotWindow()
{
    ScreenshotWindow recorded;
    recorded.width = GetScreenWidth();
    recorded.height = GetScreenHeight();
    recorded.vsync = IsWindowState(FLAG_VSYNC_HINT);
    SetWindowSize(checkpointWidth, checkpointHeight);
    ClearWindowState(FLAG_VSYNC_HINT);
    SetTargetFPS(0);
    return recorded;
}

void leaveScreenshotWindow(const App& app, const ScreenshotWindow& recorded)
{
    SetWindowSize(recorded.width, recorded.height);
    if (recorded.vsync) {
        SetWindowState(FLAG_VSYNC_HINT);
    } else {
        ClearWindowState(FLAG_VSYNC_HINT);
    }
    SetTargetFPS(app.options.fpsLimit);
}

}  // namespace korvale
