#pragma once
// The gamepads' states of a frame and the driving values merged from them and the
// keyboard, as the App keeps them between frames.

#include <array>
#include <cstddef>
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
