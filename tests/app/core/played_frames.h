#pragma once
// Frames of App::update driven through the drawing layer's input playback: keys held
// for as long as a test says, keys tapped for one frame, a wheel movement for one frame.

#include <initializer_list>

#include "app/core/app.h"
#include "gfx/gfx.h"

namespace korvale::frametest {

inline void playKey(int key, bool down)
{
    PlayAutomationEvent(AutomationEvent{0, down ? INPUT_KEY_DOWN : INPUT_KEY_UP, {key, 0, 0, 0}});
}

inline void playWheel(int notches)
{
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_WHEEL_MOTION, {0, notches, 0, 0}});
}

// One unscripted frame with the keys tapped in it; held keys stay as they are.
inline void frame(App& app, std::initializer_list<int> tapped = {}, float dt = 0.016f)
{
    for (int key : tapped) {
        playKey(key, true);
    }
    app.update(dt, false);
    for (int key : tapped) {
        playKey(key, false);
    }
    PollInputEvents();
}

// Every key and button up, and the frame's edges gone.
inline void releaseAll()
{
    for (int key = 32; key < 349; ++key) {
        playKey(key, false);
    }
    for (int button : {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE}) {
        PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_BUTTON_UP, {button, 0, 0, 0}});
    }
    PollInputEvents();
}

}  // namespace korvale::frametest
