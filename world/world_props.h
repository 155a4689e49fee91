#pragma once

#include <cstdint>

namespace korvale {

// The props of the generated world are derived again on every query from the site
// records and the seed (World::propsNear); a salvaged prop is left out because its id
// is in World::removedResources. Older worlds are kept clear of newer content by the
// load step World::migrateContentRevision; World::isAuthoredPickup tells which
// generated items are placed stock of the world's content revision.

struct PointOfInterest;

// The first prop id of a site; its props add their index (0..4095). The first
// layout's landmarks (id 0) share one base.
uint64_t sitePropBase(const PointOfInterest& site);

// The name a player sees for a prop kind; "Salvage" for a kind outside 0..8.
const char* propKindName(int32_t propKind);

}  // namespace korvale
