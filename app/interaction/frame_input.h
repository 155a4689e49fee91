#pragma once
// The gamepads as the driving input reads them, and the choice of the pad in use.

#include <cstdint>

#include "app/state/gamepads.h"
namespace korvale {

// Stick pushes at most this far from the centre drive nothing.
constexpr float stickDeadZone = 0.15f;

// The left stick as (throttle, steer), each -1..1: forward is positive throttle; the
// radial dead zone is rescaled so output starts at 0 just outside it and reaches length
// 1 at full deflection. A non-finite axis gives (0, 0).
struct StickVector {
    float throttle = 0.0f;
    float steer = 0.0f;
};
StickVector gamepadStickVector(const GamepadState& pad);

// Fresh input (a face button pressed, B newly held, the stick moved out of its dead
// zone) takes a pad over; else the previous pad stays while connected; else the lowest
// connected pad. -1 when none is connected.
int32_t chooseActiveGamepad(const GamepadStates& now, const GamepadStates& before, int32_t previousActive);

}  // namespace korvale
