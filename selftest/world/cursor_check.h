#pragma once

#include <functional>
#include <iosfwd>

#include "gfx/types.h"

namespace korvale {

class App;

// A pixel of the drawn pointer that shows on black: red at least 151 and green at
// least 101, which the cream and the accent fills both give and the ink outline never.
bool visibleReceiverPixel(Color pixel);

// The mouse capture and the game's drawn pointer on the shown window: menus, play, chat,
// fullscreen, the inventory, focus loss and the three pointer shapes. Needs a window
// manager that moves the focus when the window is minimised. Puts back the screen, the
// chat flag and the borderless state (the options file keeps fullscreen on); the window
// stays shown. afterStaging (if any) runs once the window is shown and focused. True
// when no check failed.
bool runCursorCheck(App& app, std::ostream& report, const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
