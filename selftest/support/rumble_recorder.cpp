/*
 * Stands in for a rumble device: the callbacks cast their untyped pointer back to one shared
 * recorder, which keeps the latest request and running counts. Installing passes that recorder's
 * address with the callbacks, so it must stay alive while it is the backend. The row writer runs
 * one rumble update before printing, so a row shows the state after that frame.
 */
#include "selftest/support/rumble_recorder.h"

#include <ostream>

#include "app/core/app.h"

namespace korvale {

uint64_t recorderAcquire(void* recorder, int joystick)
{
    const RumbleRecorder& state = *static_cast<RumbleRecorder*>(recorder);
    // Compared unsigned so that a negative index has no device either.
    if (static_cast<unsigned>(joystick) < 4u && state.connected) {
        // Joystick 0 gives 1, since a returned 0 already means no device.
        return static_cast<uint64_t>(joystick) + 1u;
    }
    return 0;
}

bool recorderPlay(void* recorder, int joystick, uint64_t /*token*/, float strong, float weak)
{
    RumbleRecorder& state = *static_cast<RumbleRecorder*>(recorder);
    state.controller = joystick;
    state.low = strong;
    state.high = weak;
    ++state.plays;
    return true;
}

void recorderRelease(void* recorder)
{
    RumbleRecorder& state = *static_cast<RumbleRecorder*>(recorder);
    state.controller = -1;
    state.low = 0.0f;
    state.high = 0.0f;
    ++state.releases;
}

void installRumbleRecorder(App& app, RumbleRecorder& recorder)
{
    app.rumble.replaceBackend(&recorder, recorderAcquire, recorderPlay, recorderRelease);
}

void writeRumbleRow(App& app, std::ostream& csv, bool midget, const RumbleRecorder& recorder,
                    const std::string& caseText, bool focused, float dt)
{
    app.updateRumble(focused, dt);
    csv << (midget ? "midget" : "jeep") << ',' << caseText << ',' << recorder.controller << ',' << recorder.low
        << ',' << recorder.high << '\n';
}

}  // namespace korvale
