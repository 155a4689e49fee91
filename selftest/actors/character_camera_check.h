#pragma once
// The local character's cameras: the eye computed by a renderer that was never loaded,
// eyes that no outfit moves, the posed view in seven postures, a jump and five seats
// (a turned seat on a tilted bus and a seat placed freely on the jeep among them), the
// head hidden in first person and back in third, a chase camera pulled into the head,
// and the chase ray still meeting a loose part with the jeep's own models excluded.

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Title of the summary line ("Character camera checks=..; failures=..; captures=..").
constexpr const char* characterCameraTitle = "Character camera";

// Test hook to break the run on purpose; an empty one does nothing.
struct CharacterCameraHooks {
    // Called once the World has been staged, before the first stance.
    std::function<void(App&)> staged;
};

// Captures go to character-camera-views beside the save root. No check stops the run
// (a seat that cannot be entered skips the rest of its case). The World, screen, HUD
// flag, options, remote list and both chase distances are put back before the summary.
// True when no check failed.
bool runCharacterCameraCheck(App& app, std::ostream& report, const CharacterCameraHooks& hooks = {});

}  // namespace korvale
