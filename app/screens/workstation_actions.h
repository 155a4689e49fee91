#pragma once
// The workstation screen's actions are App members (App::millLog,
// App::secureStockInVise, App::storageLinkLabel, App::setWorkstationStorageLinks,
// App::makePlywoodPanels); the pure rules they share with the screen are here.

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct ItemRecord;
struct Part;
struct World;

// The held item may be clamped: it builds a plank, sheet, MBK, plywood panel, log or
// flat metal sheet, and the stack is not empty.
bool isClampableStock(const ItemRecord& item);

// The part a clamped item becomes: centred on top of the station in its frame and
// orientation, sized by the item's measurements taken as (second, third, first).
Part clampedStockPart(const Part& station, const ItemRecord& item);

// The storage's centre in world metres: the middle of its region through its frame.
Vec3 storageWorldCentre(const World& world, const struct Storage& storage);

// What a link role may step through: 0 (no link), then every storage within 4.5 m of
// the station and 6.0 m of the player (ground plane, inclusive), ids ascending.
std::vector<int32_t> workstationLinkCandidates(const World& world, const Part& station);

}  // namespace korvale
