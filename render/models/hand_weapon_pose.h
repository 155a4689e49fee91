#pragma once

#include <cstdint>

#include "gfx/math.h"
#include "gfx/types.h"

namespace korvale {

// Where a figure's held weapon is drawn and whether its hands close, in the avatar's
// model frame. The identity record shows no weapon and leaves the hands open.
struct HandWeaponPose {
    Matrix weapon = MatrixIdentity();   // model transform of the weapon
    Matrix foreEnd = MatrixIdentity();  // the shotgun's sliding fore-end
    float pumpTravel = 0.0f;            // metres the fore-end is pulled back
    float reachShortfall = 0.0f;        // metres a hand target stayed out of reach
    bool handsClosed = false;           // a weapon is held: the skinning curls the fingers
    bool shellInHand = false;           // a shell is between the fingers during a reload
};

}  // namespace korvale
