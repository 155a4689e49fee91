#pragma once

#include <filesystem>
#include <iosfwd>

namespace korvale {

class App;

// Drives the App's own rumble frames against the built-in jeep and a factory roadster
// with a recorder in place of the pad's device; checks into report, every rumble frame
// into "rumble-output.csv" in reportDirectory. Puts the World and the App's state back.
// True when no check failed and the CSV was written whole.
bool runVehicleFeedbackCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory);

}  // namespace korvale
