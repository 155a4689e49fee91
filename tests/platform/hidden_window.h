#pragma once

namespace korvale::test {

// Opens one hidden window for the test program (the window layer's joystick support
// comes with it); false when no display is available.
bool openHiddenWindow();

}  // namespace korvale::test
