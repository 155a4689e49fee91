#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "sim/construction/part.h"

namespace korvale {

class App;
struct World;

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct SheetMetalCheckHooks {
    // Changes the World once the deck, posts, strip and sheets are laid.
    std::function<void(World&)> laid;
};

// Length (metres) of a post standing on ground at groundHeight under a deck at
// deckHeight: its top reaches 8 cm below the deck, and it is never shorter than 0.25 m.
double sheetPostLength(double deckHeight, double groundHeight);

// The stock scene around (35, 35) in laying order: the plywood deck, four posts (x -4
// then +4, each z -2 then +2), the wood strip and sheets 1 to 4 (the fourth the rusty
// flat sheet the strip reaches into). Ids are left 0. ground: terrain height at (x, z).
std::vector<Part> sheetMetalScene(double deckHeight, const std::function<double(double, double)>& ground);

// The sheet metal check: mesh statistics of both sheet styles in the rusty finish and of
// the steel barrel's caps, the stock laid out on a plywood deck, the rusty flat sheet
// touching wood kept perforated in its resolved draw mesh, and two screenshots into
// the parent of the App's save root. The App keeps the staged World. False when a check
// failed.
bool runSheetMetalCheck(App& app, std::ostream& report, const SheetMetalCheckHooks& hooks = {});

}  // namespace korvale
