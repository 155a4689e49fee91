#pragma once

#include <string>

namespace korvale {

struct World;

// Load migrations of the items of older saves, run on a freshly read World before it
// is validated.

// Revision 1: the plank and sheet counters become stacks, offered to the pack, then to
// each container in order, then to new 1.5 m containers on the ground in rows of eight
// from (-14, 0, 14); also installs jeep components 0 to 9 and derives the day count
// from the elapsed time. False with one sentence when the counters or the collected
// mask are out of range or the stacks find no room; the World may then hold some of
// the new stacks and containers.
bool recoverLegacyInventory(World& world, std::string& failure);

// Revision 13: passenger seats measured like dining chairs become dining chairs, as
// items and as parts.
void migrateChairItems(World& world);

// Revisions up to 16: sheet items saved without measurements get 1 x 1 x 0.125 m.
void migrateSheetMeasurements(World& world);

// The three above in their order, each for the save revisions it serves (by
// World::saveRevision); false with the recovery's sentence when it fails.
bool migrateLegacyItems(World& world, std::string& failure);

}  // namespace korvale
