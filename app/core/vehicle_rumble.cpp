#include "app/core/app.h"

namespace korvale {

// Rumble needs a seat in a vehicle of an open journey on the playing screen. No
// journey can be open before the journey screens exist, so every frame is a silent
// one: the rules go back to their initial state and the motors stop.
bool App::updateRumble(bool windowFocused, float dt)
{
    (void)windowFocused;
    (void)dt;
    rumbleRules = RumbleRules{};
    return rumble.setMotors(rumbleRules.pad, false, 0.0f, 0.0f);
}

}  // namespace korvale
