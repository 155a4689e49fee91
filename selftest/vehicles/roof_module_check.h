#pragma once

#include <functional>
#include <iosfwd>

#include "app/core/app.h"

namespace korvale {

struct World;

// A pointer drag as the placement's mouse handling adds it: the travel grows by pixels;
// from 4 pixels of travel on the press is a drag, and a drag's world offset is the
// travel along the press's screen axes (y down) times the metres per pixel fixed at the
// press. Nothing without a pending press.
void dragPlacementPress(App::StockDrag& drag, Vector2 pixels);

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct RoofModuleCheckHooks {
    // Changes each scenario's World once its bus is spawned and the sites are cleared.
    std::function<void(World&)> staged;
};

// The roof module check: the first, middle and last roof module of the compact bus
// (turned 0.67 rad a scenario, pitched and rolled) picked by the real aim ray, taken
// back, aimed at its neighbour, restored by face or grid snap, pressed, dragged 28
// pixels, released, clicked, turned about its seam contact, freed from both snaps,
// turned 0.37 rad, lifted and confirmed; one picture in "bus-roof077" beside the save
// root. The World, screen, build toggles, selected slot and placement adjustments are
// put back, the placement state reset. False when a check failed; a failed required
// check stops the run.
bool runRoofModuleCheck(App& app, std::ostream& report, const RoofModuleCheckHooks& hooks = {});

}  // namespace korvale
