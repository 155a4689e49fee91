#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct WorkstationCheckHooks {
    // Changes the staged World (player at the site, hands empty) before anything is built.
    std::function<void(World&)> staged;
};

// One piece of a measured plywood bin: centre and size in metres.
struct BinPiece {
    Vec3 centre;
    Vec3 size;
};
// The bin around a storage whose centre lies at x = bx on ground at h0, in placing
// order: the base, then for each side s = -1, +1 its side wall and its end wall.
std::vector<BinPiece> measuredBin(double bx, float h0);

// The workstation check: a workbench with a plywood worktop on four beam legs, a saw
// mount and a vise, an input and an output storage in measured plywood bins, the saw
// opening its panel page, the storage links cycled, twelve boards cut from the input
// into the output, the save text read back and the vise opening its own page; four
// screenshots into "workstation-views" beside the save root. The App keeps the staged
// World. False when a check failed.
bool runWorkstationCheck(App& app, std::ostream& report, const WorkstationCheckHooks& hooks = {});

}  // namespace korvale
