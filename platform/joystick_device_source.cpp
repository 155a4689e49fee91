#include "platform/joystick_device_source.h"

#include <GLFW/glfw3.h>

#include "gfx/input.h"
#include "gfx/window.h"

namespace korvale::detail {

namespace {

bool layerGamepadConnected(int joystick)
{
    return glfwJoystickPresent(joystick) == GLFW_TRUE && glfwJoystickIsGamepad(joystick) == GLFW_TRUE;
}

bool layerEventDevice(int joystick, int* descriptor, char* path, std::size_t pathSize)
{
    return KvGetJoystickEvdev(joystick, descriptor, path, pathSize);
}

}  // namespace

JoystickDeviceSource windowJoystickDeviceSource()
{
    return JoystickDeviceSource{layerGamepadConnected, layerEventDevice};
}

bool windowLayerReady()
{
    // The layer initialises the window library, and with it joystick support, when it
    // opens the window, and terminates it when the window closes.
    return IsWindowReady();
}

}  // namespace korvale::detail
