#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Test hooks to break the suite on purpose; empty ones do nothing.
struct PoiPropHooks {
    // Runs on the App right after the staging, before the props are listed; it may throw.
    std::function<void(App&)> staged;
};

// The salvage props of generated sites as world objects, on a journey of its own: the
// camera ray selects a barrel, a pallet and a shelf post, a built wall hides the barrel,
// E recovers the barrel, which is placed again keeping its condition, X dismantles the
// pallet and the shelving, and a real save and reload keeps all of it. Three captures
// beside the save root. A failed requirement or an exception ends the suite with a stop
// line and at least one failure; the App stays in the suite's journey and World.
// Returns the failure count.
int runPoiPropSuite(App& app, std::ostream& report);
int runPoiPropSuiteWith(App& app, std::ostream& report, const PoiPropHooks& hooks);

}  // namespace korvale
