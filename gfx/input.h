#pragma once
// Keyboard, mouse, gamepads and automation playback. Pressed and released are
// edges between the state at the previous poll and the current state. A key or
// mouse button pressed and released again before its press was asked for (within
// one frame) still reads pressed and down until the next poll, and released after
// it: a tap or click shorter than a frame counts once.

#include <cstddef>

#include "gfx/types.h"

bool IsKeyPressed(int key);
// True in a frame where the key auto-repeated.
bool IsKeyPressedRepeat(int key);
bool IsKeyDown(int key);
bool IsKeyReleased(int key);
bool IsKeyUp(int key);
// Next typed code point of this frame; 0 when none is left.
int GetCharPressed();

bool IsMouseButtonPressed(int button);
bool IsMouseButtonDown(int button);
bool IsMouseButtonReleased(int button);
bool IsMouseButtonUp(int button);
int GetMouseX();
int GetMouseY();
Vector2 GetMousePosition();
// Movement since the previous poll.
Vector2 GetMouseDelta();
void SetMousePosition(int x, int y);
// Notches this frame on the dominant axis.
float GetMouseWheelMove();
Vector2 GetMouseWheelMoveV();
// MOUSE_CURSOR_*; the system cursors are created once and reused.
void SetMouseCursor(int cursor);
void ShowCursor();
void HideCursor();
// True after HideCursor or DisableCursor.
bool IsCursorHidden();
// Unlocks the cursor and puts it at the window centre.
void EnableCursor();
// Locks and hides the cursor at the window centre; motion is raw where supported.
void DisableCursor();
bool IsCursorOnScreen();

bool IsGamepadAvailable(int gamepad);
// Null when the pad is not available or reports no name.
const char* GetGamepadName(int gamepad);
bool IsGamepadButtonPressed(int gamepad, int button);
bool IsGamepadButtonDown(int gamepad, int button);
bool IsGamepadButtonReleased(int gamepad, int button);
bool IsGamepadButtonUp(int gamepad, int button);
int GetGamepadAxisCount(int gamepad);
// Raw value, -1..1 for sticks; no dead zone.
float GetGamepadAxisMovement(int gamepad, int axis);

// Applies one recorded input event to the current state at once: key and mouse
// button up and down, mouse position (params 0, 1), wheel (params 0, 1), a typed
// code point (param 0), queued as the window's own typing would be, and gamepads: a
// played pad stays connected, its buttons and axes as played, until played away.
void PlayAutomationEvent(AutomationEvent event);

// Reads the window library's input state without waiting for the next frame.
void PollInputEvents();

// The event device (/dev/input/eventN) of joystick jid, found by the joystick's
// identifier and name. fd is a read-only descriptor the layer holds until the
// joystick disconnects; path is zero-terminated within pathSize bytes. False
// when the joystick is absent or no device matches.
bool KvGetJoystickEvdev(int jid, int* fd, char* path, std::size_t pathSize);
