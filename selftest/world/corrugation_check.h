#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

#include "world/finish.h"
#include "world/vec.h"

namespace korvale {

class App;
struct World;

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct CorrugationCheckHooks {
    // Changes each saw-cut test World before its first cut.
    std::function<void(World&)> cutStaged;
};

// Where an offcut lies in the laid-out rust picture: its crop window's place in the uncut
// 2 m x 3 m sheet, centred on (36.4, level, 35), with 0.2 m gaps after each cut.
Vec3 offcutLayoutPosition(const Finish& crop, double level);

// The corrugation check: crests every 125 mm and a 40 mm depth for new stock whether
// placed, previewed, loose or dropped unmeasured, older depths kept, a bounded sheet
// cache, and saw cuts of rusty sheets through a rust hole that reproduce the uncut
// sheet's surface and mask. Three captioned screenshots go into reportDirectory, which
// is made first. The App's World, screen and capture view are put back. False when a
// check failed.
bool runCorrugationCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                         const CorrugationCheckHooks& hooks = {});

}  // namespace korvale
