#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/joystick_device_source.h"

namespace korvale {

class RumbleController;

// The Linux force-feedback backend's state: the pad last acquired and our own
// descriptor on its event device with one uploaded rumble effect.
struct EvdevRumbleState {
    uint64_t identityGeneration = 0;      // connection generation of the pad last acquired
    int libraryDescriptor = -1;           // the window layer's descriptor on that pad's event device
    std::array<char, 4096> devicePath{};  // that device's path, zero-terminated
    int openJoystick = -1;                // pad whose device is open; -1 none
    uint64_t openToken = 0;               // token it was opened for
    int failedJoystick = -1;              // pad of the last failure; -1 none
    uint64_t failedToken = 0;             // token of the last failure; not retried until it changes
    int descriptor = -1;                  // ours, read-write; -1 closed
    int effectId = -1;                    // uploaded rumble effect; -1 none
    uint16_t lastStrong = 0;              // magnitudes last sent
    uint16_t lastWeak = 0;
    int64_t resendDeadline = 0;           // monotonic ns; equal magnitudes are not resent before it
};

// Makes a fresh EvdevRumbleState the controller's owned backend. The first
// acquisition chains a joystick connection callback in front of the window layer's
// (which still runs), counting each pad slot's connections; freeing the state puts
// the layer's callback back.
void createEvdevRumbleBackend(RumbleController& controller);

namespace detail {

// The backend's callbacks, with an EvdevRumbleState as user data.
uint64_t evdevRumbleAcquire(void* state, int joystick);
bool evdevRumblePlay(void* state, int joystick, uint64_t token, float strong, float weak);
void evdevRumbleRelease(void* state);

}  // namespace detail

}  // namespace korvale
