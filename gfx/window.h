#pragma once
// The window, its frame loop, monitors and time. One window per process.

#include "gfx/types.h"

// Flags for the next InitWindow (FLAG_*).
void SetConfigFlags(unsigned int flags);
// Opens the window with an OpenGL 3.3 core context; check IsWindowReady.
void InitWindow(int width, int height, const char* title);
bool IsWindowReady();
void CloseWindow();
// True once per close request: the request is cleared at the next input poll,
// so a close the program refused is not reported again.
bool WindowShouldClose();
// Key that requests a close when pressed; KEY_NULL = none (default KEY_ESCAPE).
void SetExitKey(int key);

// FLAG_VSYNC_HINT, FLAG_WINDOW_UNDECORATED, FLAG_WINDOW_HIDDEN, FLAG_WINDOW_RESIZABLE,
// FLAG_WINDOW_TOPMOST, FLAG_WINDOW_MINIMIZED and FLAG_WINDOW_MAXIMIZED change the
// window; FLAG_MSAA_4X_HINT reports the creation flag and is not changed;
// FLAG_BORDERLESS_WINDOWED_MODE and FLAG_FULLSCREEN_MODE are entered only through
// the toggles.
void SetWindowState(unsigned int flags);
void ClearWindowState(unsigned int flags);
bool IsWindowState(unsigned int flag);
bool IsWindowFullscreen();
bool IsWindowHidden();
bool IsWindowMinimized();
bool IsWindowFocused();
void ToggleFullscreen();
void ToggleBorderlessWindowed();
void SetWindowFocused();
void MinimizeWindow();
void RestoreWindow();
void MaximizeWindow();
void SetWindowTitle(const char* title);
void SetWindowPosition(int x, int y);
Vector2 GetWindowPosition();
// The screen size and the frame captures are read from follow at once.
void SetWindowSize(int width, int height);
void SetWindowMinSize(int width, int height);
int GetScreenWidth();
int GetScreenHeight();
int GetRenderWidth();
int GetRenderHeight();

int GetMonitorCount();
// The monitor holding the window's centre; 0 when none does.
int GetCurrentMonitor();
Vector2 GetMonitorPosition(int monitor);
int GetMonitorWidth(int monitor);
int GetMonitorHeight(int monitor);
int GetMonitorRefreshRate(int monitor);
// The part of the monitor that windows may cover, without the system's panels and docks,
// in screen pixels; the whole monitor when the system names no work area, and all 0
// for no monitor.
Rectangle GetMonitorWorkArea(int monitor);
// The thickness of the window's frame around its client area, in screen pixels: x the
// left edge, y the top, width the right, height the bottom; all 0 without a frame and
// while the window is hidden or minimised.
Rectangle GetWindowFrameSize();
const char* GetMonitorName(int monitor);

// Directory of the executable, ending in '/'.
const char* GetApplicationDirectory();
void SetClipboardText(const char* text);
// Null when the clipboard holds no text.
const char* GetClipboardText();

void BeginDrawing();
// Flushes, presents, waits for the target frame rate and polls input.
void EndDrawing();
// Clears colour and depth of the current target.
void ClearBackground(Color color);
// 0 = uncapped.
void SetTargetFPS(int fps);
// The rate SetTargetFPS last set; 0 = uncapped.
int GetTargetFPS();
int GetFPS();
// Seconds the previous whole frame took.
float GetFrameTime();
// Frames EndDrawing has presented since the window opened; lets per-frame caches
// tell the current frame from earlier ones.
unsigned long long GetPresentedFrameCount();
// Seconds since InitWindow.
double GetTime();
// Sleeps, then spins the last moments for accuracy.
void WaitTime(double seconds);
