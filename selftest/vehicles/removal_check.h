#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct RemovalCheckHooks {
    // Changes the World of the first (jeep) staging before anything is aimed at.
    std::function<void(World&)> jeepStaged;
};

// The removal check: every factory jeep component aimed at through its visible mesh and
// recovered with X, a sheet over the hood owning the reticle, the compact bus bonnet
// recovered under an added beam that passes to the frame, five more bus parts, and an
// ordinary part of a bus towing a trailer. One picture goes beside the save root. The
// App's World and view settings are put back. False when a check failed.
bool runRemovalCheck(App& app, std::ostream& report, const RemovalCheckHooks& hooks = {});

}  // namespace korvale
