#pragma once
// The gamepads as the driving input reads them, and the choice of the pad in use.

#include <array>
#include <cstdint>

namespace korvale {

// One pad's state in one frame; all zero for a pad that is not connected.
struct GamepadState {
    bool available = false;
    float stickX = 0.0f;    // left stick, raw, right positive
    float stickY = 0.0f;    // left stick, raw, down positive
    bool xPressed = false;  // left face button went down this frame
    bool yPressed = false;  // top face button went down this frame
    bool bHeld = false;     // right face button is down
    bool operator==(const GamepadState&) const = default;
};

constexpr std::size_t gamepadCount = 4;
using GamepadStates = std::array<GamepadState, gamepadCount>;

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

// The keyboard's driving values of a frame, merged with the pad's.
struct DrivingValues {
    float forward = 0.0f;   // -1..1
    float sideways = 0.0f;  // -1..1
    float steer = 0.0f;     // -1..1
    bool run = false;
    bool brake = false;
    bool jump = false;
    bool operator==(const DrivingValues&) const = default;
};

}  // namespace korvale
