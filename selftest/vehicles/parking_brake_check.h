#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace korvale {

class App;
struct World;

// The capture of the reference bus, named by its brake state at the moment it is taken.
std::string referenceBusCaptureName(bool applied);

// Test hook to break the run on purpose; an empty one does nothing.
struct ParkingBrakeCheckHooks {
    // Changes the lever steps' World right after it was staged (the jeep is there, no bus yet).
    std::function<void(World&)> staged;
};

// The parking brake check: every driver seat of the jeep, a compact bus, the reference
// bus (with a second driver seat) and the roadster works its own lever by aim and click,
// four App captures go into reportDirectory (made when missing), then the apply and
// release cues are counted on the App's audio with a ready device. The App's World,
// options, screen, online and HUD-hidden flags and camera distances are put back. False
// when a check failed.
bool runParkingBrakeCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                          const ParkingBrakeCheckHooks& hooks = {});

}  // namespace korvale
