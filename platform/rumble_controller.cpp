/*
 * Drives one pad's motors at a time through a set of backend callbacks. Each request acquires a
 * token for the pad, releases the previous pad if the pad or token changed, then plays the levels.
 * A zero token or a failed play leaves no pad active. The backend state is either borrowed from
 * the caller or owned here, and only owned state is freed.
 */
#include "platform/rumble_controller.h"

#include <algorithm>
#include <cmath>

namespace korvale {

struct RumbleController::Impl {
    void* ownedState = nullptr;
    void (*freeState)(void*) = nullptr;
    void* userData = nullptr;
    RumbleAcquire acquire = nullptr;
    RumblePlay play = nullptr;
    RumbleRelease release = nullptr;
    // -1 means that no release is owed; stop and setMotors both test this before calling release.
    int activeJoystick = -1;
    uint64_t activeToken = 0;
};

namespace {

float motorLevel(float level)
{
    // NaN would pass through clamp unchanged, so non-finite levels become 0: 1.7 gives 1, but
    // infinity gives 0.
    return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

RumbleController::RumbleController() : impl(std::make_unique<Impl>()) {}

RumbleController::RumbleController(void* userData, RumbleAcquire acquire, RumblePlay play, RumbleRelease release)
    : impl(std::make_unique<Impl>())
{
    impl->userData = userData;
    impl->acquire = acquire;
    impl->play = play;
    impl->release = release;
}

RumbleController::~RumbleController()
{
    close();
}

bool RumbleController::setMotors(int joystick, bool enabled, float strong, float weak)
{
    Impl& s = *impl;
    strong = motorLevel(strong);
    weak = motorLevel(weak);
    // Levels are cleaned before this test, so a request with two NaN levels counts as silence and
    // stops the pad.
    if (joystick < 0 || !enabled || (strong == 0.0f && weak == 0.0f) || s.acquire == nullptr || s.play == nullptr) {
        stop();
        return false;
    }
    const uint64_t token = s.acquire(s.userData, joystick);
    if (token == 0) {
        stop();
        return false;
    }
    // Another pad, or the same pad after it reconnected.
    if (s.activeJoystick >= 0 && (s.activeJoystick != joystick || s.activeToken != token) && s.release != nullptr) {
        s.release(s.userData);
    }
    s.activeJoystick = joystick;
    s.activeToken = token;
    if (s.play(s.userData, joystick, token, strong, weak)) {
        return true;
    }
    if (s.release != nullptr) {
        s.release(s.userData);
    }
    s.activeJoystick = -1;
    s.activeToken = 0;
    return false;
}

void RumbleController::stop()
{
    Impl& s = *impl;
    if (s.activeJoystick >= 0 && s.release != nullptr) {
        s.release(s.userData);
    }
    s.activeJoystick = -1;
    s.activeToken = 0;
}

void RumbleController::close()
{
    // Release has to run first, as it may use the state that freeState is about to destroy.
    stop();
    Impl& s = *impl;
    // Borrowed callbacks stay in place after closing, so setMotors can start them again; an owned
    // backend is forgotten entirely.
    if (s.ownedState != nullptr) {
        if (s.freeState != nullptr) {
            s.freeState(s.ownedState);
        }
        // The callbacks work on the state just freed.
        s = Impl{};
    }
}

void RumbleController::replaceBackend(void* userData, RumbleAcquire acquire, RumblePlay play, RumbleRelease release)
{
    // Closes through the old callbacks before they are overwritten.
    close();
    impl->userData = userData;
    impl->acquire = acquire;
    impl->play = play;
    impl->release = release;
}

void RumbleController::adoptBackend(void* state, void (*freeState)(void*), RumbleAcquire acquire, RumblePlay play,
                                    RumbleRelease release)
{
    replaceBackend(state, acquire, play, release);
    // Ownership is recorded only after replaceBackend, whose close would otherwise free the new
    // state and clear its callbacks.
    impl->ownedState = state;
    impl->freeState = freeState;
}

int RumbleController::activeJoystick() const
{
    return impl->activeJoystick;
}

uint64_t RumbleController::activeToken() const
{
    return impl->activeToken;
}

}  // namespace korvale
