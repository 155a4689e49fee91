#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hooks to break the run on purpose; empty ones do nothing.
struct FluidPourCheckHooks {
    // Changes the staged World before the first frame.
    std::function<void(World&)> staged;
    // Stands in for the App's held-vessel wheel handler (App::adjustHeldVessel).
    std::function<bool(App&, bool shiftHeld, float wheel)> wheel;
};

// The pouring check: a held jerry can tipped over a fuel tank pours 2 L/s and stops on
// release or look-away; empty hands inspect; a bottle stack pours from one bottle; the
// placement preview takes vessels; Q drops a vessel keeping pose and fluids; a bottle
// pours into a loose can; Shift-wheel moves the held vessel through the App's own wheel
// handler; a barrel's body aligns to its lid. Twelve captures go beside the save root.
// The staged World stays. False when a check failed.
bool runFluidPourCheck(App& app, std::ostream& report, const FluidPourCheckHooks& hooks = {});

}  // namespace korvale
