#pragma once

#include <cstddef>

namespace korvale::detail {

// What the rumble backend learns of a pad from the window layer: whether it is
// connected with a gamepad mapping, and its event device (the layer's descriptor and
// the path). Replaceable so that tests can stand in a device; a source with a null
// function stands for the layer's own. Returns the previous source.
struct JoystickDeviceSource {
    bool (*gamepadConnected)(int joystick) = nullptr;
    bool (*eventDevice)(int joystick, int* descriptor, char* path, std::size_t pathSize) = nullptr;
};
JoystickDeviceSource replaceJoystickDeviceSource(const JoystickDeviceSource& source);
JoystickDeviceSource windowJoystickDeviceSource();

// The window layer and its joystick support are initialised.
bool windowLayerReady();

}  // namespace korvale::detail
