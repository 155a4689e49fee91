#pragma once
// The smoke run's new start section: the new-journey form's camp toggle decides between
// the natural canopy-only start (kept so across a save and reload) and the experimental
// camp with its supplies and wardrobe.

#include <iosfwd>

namespace korvale {

class App;

// Title of the summary line ("New start application checks=9; failures=..").
constexpr const char* newStartTitle = "New start application";

// Starts two journeys through the form ("Canopy start validation", then "Experimental
// start validation", seed 922236) and leaves the second open and playing. Captures
// "canopy-only.png" and "experimental-camp-option.png" beside the save root. No check
// stops it. Returns the failures counted.
int runNewStartSuite(App& app, std::ostream& report);

}  // namespace korvale
