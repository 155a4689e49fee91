#pragma once

#include <functional>
#include <iosfwd>

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// Two placed positions agree when they lie strictly less than this far apart (metres).
constexpr double placementMatchTolerance = 0.002;
bool positionsMatch(const Vec3& a, const Vec3& b);

// Test hook to break the run on purpose; an empty one does nothing.
struct PlacementInventoryCheckHooks {
    // Called on the storage section's World once its rotated deck and chest hardware
    // are staged, before the first corner is clicked.
    std::function<void(World&)> deckStaged;
};

// The placement and inventory check: a bus bonnet refitted at its seam, a foundation's
// removal dropping what stood on it, a storage region on a rotated deck, Q during a
// placement, an inventory drop of a chosen quantity, cargo riding a held build, a full
// loose-item list near the camp, and thumbnails keyed by size; an inventory picture
// goes beside the save root. No check stops the run; an exception becomes a failed
// check and skips the remaining sections. The last World stays in the App. False when
// a check failed.
bool runPlacementInventoryCheck(App& app, std::ostream& report, const PlacementInventoryCheckHooks& hooks = {});

}  // namespace korvale
