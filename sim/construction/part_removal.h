#pragma once

// Taking a part out of the world is split into a check (World::canRemovePart) and a
// preparation (World::removePart) that recover actions, light fixtures and salvage
// combine with their own steps; both are declared in world/world.h. The callers'
// order: canRemovePart, hand the item (and an axle's fitted wheels) to the player,
// removeBuiltInStorages, removePart with removeConnectionsOfPart and
// releaseCargoOnPart, erase the record (notePartListChanged), erase the emptied build
// (eraseAssemblyIfEmpty or eraseAssembly), then recheckAssemblySupport of that build.
