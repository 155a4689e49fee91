#pragma once
// The mouse wheel's rules on the playing screen that do not need the App.

#include <cstdint>

namespace korvale {

// The seated chase distance (metres: 0 first person, else 2.4..12) after a wheel
// movement of w notches with Alt held: zooming out of first person lands on 2.4 m,
// zooming in below 2.4 m returns to first person.
float seatedChaseAfterWheel(float distance, float w);

// Hotbar slots a wheel movement of w notches moves the selection by: at least one
// whole notch either way, the rest cut off; up (w > 0) goes to lower slots. 0 for no
// movement or a value that is not finite.
int32_t hotbarWheelStep(float w);

}  // namespace korvale
