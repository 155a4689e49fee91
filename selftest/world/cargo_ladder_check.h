#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; empty does nothing.
struct CargoLadderCheckHooks {
    // Changes the ladder scenario's World once it is staged.
    std::function<void(World&)> staged;
};

// The cargo and ladder check: starts a journey, then climbs the fixed gas station's
// ladder to its roof and holds on it after stepping back down, and drops an engine over a
// compact bus's floor that must settle there as cargo and keep its local offset exactly
// when the bus moves. Three captures go to "cargo-ladder-views" beside the save root. The
// cargo World, the journey and the App state stay. False when a check failed.
bool runCargoLadderCheck(App& app, std::ostream& report, const CargoLadderCheckHooks& hooks = {});

}  // namespace korvale
