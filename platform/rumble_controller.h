#pragma once

#include <cstdint>
#include <memory>

namespace korvale {

// A backend's three callbacks. acquire: a nonzero device token for the pad, 0 when
// it has no usable device. play: true when the levels (0..1) reached the device.
// release: stops output and lets go of the device.
using RumbleAcquire = uint64_t (*)(void* userData, int joystick);
using RumblePlay = bool (*)(void* userData, int joystick, uint64_t token, float strong, float weak);
using RumbleRelease = void (*)(void* userData);

// Two motor levels a frame (strong low-frequency, weak high-frequency) onto one
// gamepad. Decides which pad and when to stop; a backend only reaches a device.
// Main thread only. With no callbacks every call stops and returns false.
class RumbleController {
public:
    RumbleController();
    // Callbacks not owned; any may be null.
    RumbleController(void* userData, RumbleAcquire acquire, RumblePlay play, RumbleRelease release);
    ~RumbleController();
    RumbleController(const RumbleController&) = delete;
    RumbleController& operator=(const RumbleController&) = delete;

    // One frame's levels; non-finite levels count as 0, others are clamped to 0..1.
    // False, with the device released, when disabled, both levels are 0, the pad
    // index is negative, or the backend refuses.
    bool setMotors(int joystick, bool enabled, float strong, float weak);
    // Releases the active device, if any; the backend stays.
    void stop();
    // stop, then frees an owned backend, whose callbacks go with it (every call
    // afterwards returns false); callbacks not owned stay.
    void close();
    // close, then uses the given callbacks without owning anything.
    void replaceBackend(void* userData, RumbleAcquire acquire, RumblePlay play, RumbleRelease release);
    // close, then owns state (freed once with freeState by close, replaceBackend or
    // destruction) and plays through the callbacks with it as user data.
    void adoptBackend(void* state, void (*freeState)(void*), RumbleAcquire acquire, RumblePlay play,
                      RumbleRelease release);

    int activeJoystick() const;     // -1 when nothing is playing
    uint64_t activeToken() const;   // 0 when nothing is playing

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
