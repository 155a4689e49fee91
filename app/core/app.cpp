#include "app/core/app.h"

#include <utility>

#include "app/core/endpoint_text.h"
#include "app/core/window_fit.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "platform/evdev_rumble.h"

namespace korvale {

App::App(const std::filesystem::path& saveRoot, const std::string& applicationDirectory)
    : saveRoot(saveRoot), hostingManager(saveRoot.parent_path(), applicationDirectory)
{
    createEvdevRumbleBackend(rumble);
}

App::~App() = default;

void App::storeScreen(Screen next)
{
    if (stockDrag.pressPending) {
        stockDrag.pressPending = false;
        stockDrag.dragged = false;
    }
    screen = next;
    // A field that keeps the focus takes the state over again, caret at the end.
    textField.fieldId = -1;
    textField.lastClickFieldId = -1;
    textField.dragging = false;
    textField.dragFieldId = -1;
}

void App::setScreen(Screen next)
{
    // The journeys return whence they were opened: the main menu to itself, play and the
    // pause screen to the pause screen; coming back from their own confirmations or a
    // rescan keeps that.
    if (next == Screen::LoadJourney && screen != Screen::LoadJourney && screen != Screen::DeleteSnapshot &&
        screen != Screen::DeleteWorlds) {
        loadJourneyReturnScreen = screen == Screen::MainMenu ? Screen::MainMenu : Screen::Pause;
    }
    storeScreen(next);
    if (next == Screen::GraphicsDisplay) {
        fpsLimitText = std::to_string(options.fpsLimit);
        updateCursorMode(false);
        return;
    }
    if (next == Screen::Multiplayer) {
        // No edit, dialog or pending join of an earlier visit survives the entry.
        addressShown = false;
        directoryPanelOpen = false;
        scrollbarDragging = false;
        connectionFormOpen = false;
        joinPending = false;
        focusedFieldId = -1;
        loadDirectorySetting();
        loadMultiplayerProfiles();
        refreshServerDirectory();
        updateCursorMode(false);
        return;
    }
    updateCursorMode(false);
    if (next == Screen::LoadJourney) {
        saveList = SaveStore{saveRoot}.listPlaythroughs();
        selectedJourney = 0;
        selectedSnapshot = -1;
        snapshotChosen = false;
        selectedSnapshotValid = false;
        snapshotListScroll = 0;
        tickedJourneys.clear();
        journeysToDelete.clear();
        deleteListScroll = 0;
    }
}

void App::showNotice(std::string text)
{
    notice = hideAddresses(std::move(text));
    noticeTime = 5.0f;
    noticeFirstFrame = GetPresentedFrameCount() + 1;
}

void App::updateCursorMode(bool force)
{
    const bool focused = IsWindowFocused();
    const bool playing = screen == Screen::Playing && !chatOpen;
    const bool captured = focused && playing;
    // In borderless fullscreen the system cursor is hidden over menus and the draw
    // paints the game's own pointer.
    const bool drawnPointer = focused && !playing && borderless;
    if (!force && cursorMode.valid && cursorMode.captured == captured && cursorMode.focused == focused &&
        cursorMode.drawnPointer == drawnPointer) {
        return;
    }
    const Vector2 mouse = GetMousePosition();
    if (captured) {
        DisableCursor();
        skipNextMouseDelta = true;
    } else {
        EnableCursor();
        // Released from a capture the pointer stays at the window centre; otherwise
        // it goes back where it was.
        if (!(cursorMode.valid && cursorMode.captured)) {
            SetMousePosition(static_cast<int>(mouse.x), static_cast<int>(mouse.y));
        }
        if (drawnPointer) {
            HideCursor();
        } else {
            ShowCursor();
        }
    }
    cursorMode.captured = captured;
    cursorMode.focused = focused;
    cursorMode.drawnPointer = drawnPointer;
    cursorMode.valid = true;
}

void App::setBorderlessFullscreen(bool on, bool save)
{
    if (on != borderless) {
        if (IsWindowFullscreen()) {
            ToggleFullscreen();
        }
        if (IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE)) {
            ToggleBorderlessWindowed();
        }
        if (on) {
            savedWindowPosition = GetWindowPosition();
            savedWindowWidth = GetScreenWidth();
            savedWindowHeight = GetScreenHeight();
            const int monitor = GetCurrentMonitor();
            SetWindowState(FLAG_WINDOW_UNDECORATED);
            const Vector2 origin = GetMonitorPosition(monitor);
            SetWindowPosition(static_cast<int>(origin.x), static_cast<int>(origin.y));
            SetWindowSize(GetMonitorWidth(monitor), GetMonitorHeight(monitor));
        } else {
            ClearWindowState(FLAG_WINDOW_UNDECORATED);
            SetWindowSize(savedWindowWidth, savedWindowHeight);
            SetWindowPosition(static_cast<int>(savedWindowPosition.x), static_cast<int>(savedWindowPosition.y));
            // The window may come back on a smaller screen than it left.
            fitWindowToScreen(960, 600);
        }
        borderless = on;
        if (options.vsync) {
            SetWindowState(FLAG_VSYNC_HINT);
        } else {
            ClearWindowState(FLAG_VSYNC_HINT);
        }
        SetTargetFPS(options.fpsLimit);
        updateCursorMode(true);
    }
    options.fullscreen = on;
    if (save) {
        saveOptions();
    }
}

void App::requestClose()
{
    if (online) {
        leaveServer();
        running = false;
        return;
    }
    if (heldAssembly != 0) {
        cancelHeldAssembly();
    }
    if (!worldOpen) {
        running = false;
        return;
    }
    if (!lastSavedJourneyId.empty() && journeyId == lastSavedJourneyId && world == lastSavedWorld) {
        running = false;
        return;
    }
    if (saveJourney(false)) {
        running = false;
        return;
    }
    // The journey's progress is not on disk: stay open on the unsaved-changes screen,
    // where the save's own reason is the notice.
    storeScreen(Screen::UnsavedChanges);
    updateCursorMode(false);
}

}  // namespace korvale
