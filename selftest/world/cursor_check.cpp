/*
 * Shows the game window, walks the App through menus, play, chat, fullscreen and focus changes,
 * and compares its cursor mode with the expected one along the way. The steps form one chain: each
 * starts from the screen, chat flag and fullscreen state that the step before it left, so moving
 * one changes what the next one tests. The last part draws three pointer shapes on black and
 * samples one pixel of each. No failed check returns early, so control reaches the lines that put
 * the saved state back.
 */
#include "selftest/world/cursor_check.h"

// The window library updates focus and cursor state only when it polls its events, so
// every change that involves the window manager is followed by a few short settling
// rounds before the App re-decides its cursor rules.

#include <ostream>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "gfx/gfx.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"

namespace korvale {

namespace {

// Printed in the summary as it stands, not counted at run time: 11 single checks, 12 from the
// screen loop and 3 from the pointer shapes make 26. Adding a check, screen or shape means
// changing this number too.
constexpr int32_t checkLines = 26;
// Whole numbers, so the casts to int lose nothing and the position read back can be compared
// exactly.
const Vector2 probe{420.0f, 250.0f};

// Each round polls once and then waits 10 ms, so settle(12) gives the window manager at least
// about 120 ms to answer.
void settle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        PollInputEvents();
        WaitTime(0.01);
    }
}

struct PointerShape {
    int cursor;
    int offsetX;  // pixels from the pointer position to the sampled pixel
    int offsetY;
};

}  // namespace

bool visibleReceiverPixel(Color pixel)
{
    // Both limits are inclusive, and blue and alpha are ignored. The black background fails at red
    // 0.
    return pixel.r >= 151 && pixel.g >= 101;
}

bool runCursorCheck(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    const App::Screen savedScreen = app.screen;
    const bool savedBorderless = app.borderless;
    const bool savedChat = app.chatOpen;
    // Both lambdas read the App again at each call, so they report the mode after the latest
    // change.
    const auto captured = [&] { return app.cursorMode.captured; };
    const auto drawn = [&] { return app.cursorMode.drawnPointer; };

    ClearWindowState(FLAG_WINDOW_HIDDEN);
    SetWindowFocused();
    settle(12);
    // Runs ahead of the first check, so whatever the hook changes is seen by all of them. An empty
    // std::function would throw if called, hence the test.
    if (afterStaging) {
        afterStaging(app);
    }
    expect(report, IsWindowFocused(), "Cursor checks run with a focused native game window");

    app.chatOpen = false;
    app.setScreen(App::Screen::MainMenu);
    app.setBorderlessFullscreen(true, false);
    expect(report, drawn() && !captured() && IsCursorHidden(),
           "Fullscreen menu uses a drawn pointer and keeps mouse movement unlocked");

    SetMousePosition(static_cast<int>(probe.x), static_cast<int>(probe.y));
    app.updateCursorMode(false);
    const Vector2 mouse = GetMousePosition();
    expect(report, mouse.x == probe.x && mouse.y == probe.y, "Unchanged cursor state does not recenter a menu pointer");

    const App::Screen pointerScreens[] = {
        App::Screen::MainMenu,         App::Screen::Pause,
        App::Screen::Inventory,        App::Screen::Character,
        App::Screen::GraphicsDisplay,  App::Screen::Workbench,
        App::Screen::PersonalCrafting, App::Screen::BuildingLighting,
        App::Screen::Vessels,          App::Screen::VehicleInspection,
        App::Screen::Multiplayer,      App::Screen::HostServer,
    };
    for (const App::Screen screen : pointerScreens) {
        // No updateCursorMode call follows, so setScreen must bring the cursor mode up to date by
        // itself. The chat flag below is a plain field and needs that call after each change.
        app.setScreen(screen);
        expect(report, drawn() && !captured(), "Pointer remains available in a pointer-driven screen");
    }

    app.setScreen(App::Screen::Playing);
    expect(report, captured() && !drawn() && IsCursorHidden(), "Ordinary play hides the pointer and captures mouse look");
    app.chatOpen = true;
    app.updateCursorMode(false);
    expect(report, !captured() && drawn(), "Chat releases mouse look and displays its fullscreen pointer");
    app.chatOpen = false;
    app.updateCursorMode(false);
    expect(report, captured() && app.skipNextMouseDelta && !drawn(),
           "Closing chat recaptures mouse look without treating a cursor warp as look input");
    // Negating the current flag makes this a toggle: here it leaves fullscreen, and the same call
    // after the windowed inventory check enters it again.
    app.setBorderlessFullscreen(!app.borderless, true);
    expect(report, captured() && !drawn(), "Leaving fullscreen during play preserves captured mouse look");
    app.setScreen(App::Screen::Inventory);
    expect(report, !captured() && !drawn() && !IsCursorHidden(), "Windowed inventory restores the native visible cursor");
    app.setBorderlessFullscreen(!app.borderless, true);
    expect(report, !captured() && drawn(), "Re-entering fullscreen from inventory restores the drawn pointer");

    MinimizeWindow();
    settle(6);
    app.updateCursorMode(false);
    expect(report, !IsWindowFocused() && !captured() && !drawn(),
           "Losing focus releases capture and stops drawing the game's pointer");
    RestoreWindow();
    SetWindowFocused();
    settle(12);
    app.updateCursorMode(false);
    expect(report, IsWindowFocused() && drawn() && !captured(), "Regaining focus restores the fullscreen inventory pointer");

    SetMousePosition(static_cast<int>(probe.x), static_cast<int>(probe.y));
    PollInputEvents();
    const PointerShape shapes[] = {
        {MOUSE_CURSOR_DEFAULT, 5, 10},
        {MOUSE_CURSOR_POINTING_HAND, 5, 10},
        {MOUSE_CURSOR_IBEAM, 0, 0},
    };
    for (const PointerShape& shape : shapes) {
        requestCursor(shape.cursor);
        BeginDrawing();
        ClearBackground(BLACK);
        drawPointer(1.0f);
        EndDrawing();
        // The image comes from the game's own framebuffer, which does not hold the system cursor,
        // so a lit pixel must come from drawPointer. With the pointer at 420, 250 the arrow is
        // sampled at 425, 260 and the I-beam at 420, 250.
        Image image = LoadImageFromScreen();
        const Vector2 at = GetMousePosition();
        const Color pixel = GetImageColor(image, static_cast<int>(at.x + static_cast<float>(shape.offsetX)),
                                          static_cast<int>(at.y + static_cast<float>(shape.offsetY)));
        if (shape.cursor == MOUSE_CURSOR_DEFAULT) {
            ExportImage(image, (saveRootParent(app) / "0737-cursor-arrow.png").c_str());
        }
        UnloadImage(image);
        expect(report, visibleReceiverPixel(pixel),
               "Drawn pointer has visible receiver pixels independently of the OS cursor overlay");
    }

    app.setScreen(App::Screen::GraphicsDisplay);
    app.updateCursorMode(false);
    SetMousePosition(480, 330);
    app.draw();
    app.draw();
    Image menu = LoadImageFromScreen();
    ExportImage(menu, (saveRootParent(app) / "0737-fullscreen-menu.png").c_str());
    UnloadImage(menu);

    // The chat flag goes back before the screen, so the cursor decision made by setScreen already
    // sees the restored flag.
    app.chatOpen = savedChat;
    app.setBorderlessFullscreen(savedBorderless, false);
    app.setScreen(savedScreen);
    stream << "Cursor checks=" << checkLines << "; failures=" << report.failures << "\n";
    return report.failures == 0;
}

}  // namespace korvale
