#pragma once
// The App's drawing context for menus and the HUD: fonts, nine-patch skin, click
// sound and the layout transform from the 1440 x 900 reference layout to the window,
// with the immediate-mode widgets every screen builds on. Main thread only.

#include <string>

#include "gfx/types.h"

namespace korvale {

class Audio;

// The shared palette.
constexpr Color uiCream{237, 224, 198, 255};        // text, slider knob, pointer fill, caret
constexpr Color uiAccent{221, 149, 77, 255};        // labels, hovered outline, slider fill, focus
constexpr Color uiMuted{169, 169, 149, 255};        // header subtitle, unfocused field outline
constexpr Color uiSage{140, 193, 174, 255};         // selected outline, panel body lines
constexpr Color uiGrey{110, 117, 108, 255};         // label of a disabled button
constexpr Color uiInk{12, 17, 17, 255};             // pointer outline
constexpr Color uiTrack{76, 83, 72, 255};           // slider track
constexpr Color uiWindowClear{179, 181, 161, 255};  // every frame starts from it

// Layout units of the reference layout.
constexpr float uiLayoutWidth = 1440.0f;
constexpr float uiLayoutHeight = 900.0f;

// The mouse-cursor shape (MOUSE_CURSOR_*) the widgets of this frame asked for; the
// frame set-up resets it to 0 and the last widget that sets it wins.
extern int requestedCursor;

// Sets requestedCursor and the window's cursor to shape.
void requestCursor(int shape);

struct Ui {
    Audio* audio = nullptr;      // plays the button click; null = silent. The App's own engine once set
    Font font{};                 // regular font; texture id 0 while not loaded
    Font titleFont{};            // condensed title font; texture id 0 while not loaded
    Texture2D skin{};            // copy of the HUD atlas handle, not owned; id 0 = no skin
    float scale = 1.0f;          // window pixels per layout unit
    Vector2 offset{0.0f, 0.0f};  // window pixels of the layout origin

    // Scale and offset that fit the reference layout, centred, into a window of
    // width x height pixels.
    void layOut(int width, int height);
    // The frame set-up: lays out for the current window, resets the requested cursor,
    // begins drawing and clears to the window clear colour.
    void beginFrame();

    // Window pixels of a layout point or rectangle.
    Vector2 toScreen(float x, float y) const;
    Rectangle toScreen(Rectangle layout) const;

    // True in the frame the enabled button is clicked. A disabled button draws but
    // never reacts; a selected one shows the current choice of a toggle or tab.
    bool button(const std::string& label, float x, float y, float width, float height, bool enabled,
                bool selected);
    // One line at a layout position; title picks the title font.
    void text(const std::string& text, float x, float y, float size, Color colour, bool title);
    // A small accent caption in the regular font.
    void label(const std::string& text, float x, float y);
    // Moves value in whole steps between min and max while the left button is held
    // over the slider; leaving its area freezes the value.
    void slider(float& value, float min, float max, float x, float y, float width);
};

// The game's own mouse pointer at the mouse position in the requested shape; scale is
// clamped to 0.85..1.75.
void drawPointer(float scale);

// The value in fixed notation with exactly decimals digits after a "." whatever the
// process locale.
std::string formatFixed(float value, int decimals);

}  // namespace korvale
