#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct PalletCheckHooks {
    // Changes the staged World before the pallet is looked for; it may throw.
    std::function<void(World&)> staged;
};

// The pallet check, second of the items option: a generated pallet is aimed at, picked up
// whole with E, keeps its measurements in the pack, is previewed, placed, hit by rays on
// its boards and through its gaps, and recovered whole with E; two captures beside the
// save root. Leaves its staged World in play. False when a check failed or the run
// stopped.
bool runPalletCheck(App& app, std::ostream& report, const PalletCheckHooks& hooks = {});

}  // namespace korvale
