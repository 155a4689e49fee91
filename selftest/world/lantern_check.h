#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct LanternCheckHooks {
    // Changes the staged camp World before the player takes the roof aim.
    std::function<void(World&)> staged;
};

// The lantern placement check, second of the detail option: the hanging camp lamp's
// build preview rests on the shelter roof and hangs from it, the placed lamp stays put
// through two seconds of physics and lights, and its "Base" face is offered looking at
// the ground. Three captures beside the save root. Leaves its camp World in play with
// build mode off. False when a check failed.
bool runLanternCheck(App& app, std::ostream& report, const LanternCheckHooks& hooks = {});

}  // namespace korvale
