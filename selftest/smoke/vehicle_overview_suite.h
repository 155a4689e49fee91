#pragma once

#include <iosfwd>

namespace korvale {

class App;

// The whole-vehicle overview reached through E on an aimed engine, for the built-in jeep
// and for a custom build: wheels, engine condition, missing components, physics mass and
// chest cargo as the simulation has them, the save text untouched by opening and drawing
// it, and no target without an engine or while driving. Two captures beside the save
// root; no check stops the suite. Puts back the World, screen, build mode and on-foot
// chase distance. Returns the failure count.
int runVehicleOverviewSuite(App& app, std::ostream& report);

}  // namespace korvale
