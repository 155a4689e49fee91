#pragma once

#include <iosfwd>

namespace korvale {

class App;

// A private journey made with a 60-minute day and a quarter night and a hosted profile
// made with permanent night, both read back; then six views of the private world at
// chosen hours and night shares, captured beside the save root. Leaves the journey, the
// profile and the pictures. True when no check failed.
bool runDayNightCheck(App& app, std::ostream& report);

}  // namespace korvale
