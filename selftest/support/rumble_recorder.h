#pragma once
// A rumble backend that remembers the last request instead of reaching a device, so a
// check can watch what the App's rumble sends to a pad.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace korvale {

class App;

struct RumbleRecorder {
    int32_t controller = -1;  // joystick of the last accepted play; -1 after a release
    int32_t plays = 0;
    int32_t releases = 0;
    float low = 0.0f;         // strong motor of the last play, 0 after a release
    float high = 0.0f;        // weak motor likewise
    bool connected = true;    // off: no pad can be acquired (unplugged)
};

// The backend callbacks; user data is the RumbleRecorder.
// joystick + 1 for joysticks 0..3 while connected, else 0 (no device).
uint64_t recorderAcquire(void* recorder, int joystick);
bool recorderPlay(void* recorder, int joystick, uint64_t token, float strong, float weak);
void recorderRelease(void* recorder);

// Puts the recorder behind the App's rumble controller in place of its device backend.
void installRumbleRecorder(App& app, RumbleRecorder& recorder);

// One rumble frame of the App, then one row "<vehicle>,<case>,<controller>,<low>,<high>"
// from the recorder ("midget" when midget is set, else "jeep").
void writeRumbleRow(App& app, std::ostream& csv, bool midget, const RumbleRecorder& recorder,
                    const std::string& caseText, bool focused, float dt);

}  // namespace korvale
