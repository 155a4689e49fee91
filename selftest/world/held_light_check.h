#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct HeldLightCheckHooks {
    // Changes the staged night World (the lamp is in held slot 5) before the first frame.
    std::function<void(World&)> staged;
};

// The held lantern check, third of the items option: at night the hanging camp lamp in the
// hand is posed with one light whose power follows its condition, stays while crouching,
// goes with build mode or a slot change, stays dark when broken, and a remote player's
// lamp lights, goes out and leaves no rig behind. Six captures in "held-light-views"
// beside the save root. Leaves its night World in play. False when a check failed.
bool runHeldLightCheck(App& app, std::ostream& report, const HeldLightCheckHooks& hooks = {});

}  // namespace korvale
