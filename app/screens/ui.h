#pragma once
// The App's drawing context for menus and the HUD: fonts, nine-patch skin, click
// sound and the layout transform from the 1440 x 900 reference layout to the window.

#include "gfx/types.h"

namespace korvale {

class Audio;

struct Ui {
    Audio* audio = nullptr;      // plays the button click; null = silent. The App's own engine once set
    Font font{};                 // regular font; texture id 0 while not loaded
    Font titleFont{};            // condensed title font; texture id 0 while not loaded
    Texture2D skin{};            // copy of the HUD atlas handle, not owned; id 0 = no skin
    float scale = 1.0f;          // window pixels per layout unit
    Vector2 offset{0.0f, 0.0f};  // window pixels of the layout origin
};

}  // namespace korvale
