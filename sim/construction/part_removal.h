#pragma once

#include <cstdint>

// Taking a part out of the world is split into a check (World::canRemovePart) and a
// preparation (World::removePart) that recover actions, light fixtures and salvage
// combine with their own steps; both are declared in world/world.h. The callers'
// order: canRemovePart, hand the item (and an axle's fitted wheels) to the player,
// removeBuiltInStorages, removePart with removeConnectionsOfPart and
// releaseCargoOnPart, erase the record (notePartListChanged), erase the emptied build
// (World::removeAssemblyIfEmpty or eraseAssembly), then recheckAssemblySupport of that build.

namespace korvale {

struct Part;
struct World;

// What handing a recovered part back to the acting player came to.
enum class PartReturn : int32_t {
    Given = 0,
    NoRoomForPart = 1,    // the part's own item did not fit
    NoRoomForWheels = 2,  // the item fitted, a trailer axle's fitted wheel did not
};

// Gives the part's item (itemFromPart) and, for a trailer axle, one wheel per fitted
// end with that wheel's condition, stopping at the first that does not fit. What was
// given before a failure stays given: callers work on a copy of the World.
PartReturn givePartToActingPlayer(World& world, const Part& part);

// Takes a part whose items were handed back out of the World in the callers' order
// above, including its per-part records, the parents that still name it, connections
// left dangling and its build when that is left empty; nothing for an unknown id.
void eraseRecoveredPart(World& world, int32_t partId);

}  // namespace korvale
