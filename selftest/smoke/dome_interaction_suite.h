#pragma once
// A suite of the smoke run on its App: one dome light placed from the hotbar, switched
// on without a battery, carried on the jeep, saved and reloaded, seen lit and unlit at
// night against a plywood wall, and taken back while lit.

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Writes its checks, "Dome save notice: <notice>", "Dome interaction checks=..;
// failures=.." and three views beside the save root. True when no check failed; false
// without a summary line when the placement left no part. afterStaging (if any) runs
// once the player holds the lamp in build mode, before the placement.
bool runDomeInteractionSuite(App& app, std::ostream& report, const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
