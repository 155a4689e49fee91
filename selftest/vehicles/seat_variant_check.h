#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "gfx/types.h"
#include "world/inventory_grid.h"

namespace korvale {

class App;
struct World;

// The held slot (5, 6 or 7, counted from 1) that first holds a stack equal to item;
// 0 when none does.
int32_t seatHeldSlot(const Hotbar& hotbar, const ItemRecord& item);

// Pixels whose colour differs in any channel between two pictures; -1 when either
// cannot be read or their sizes differ.
int32_t differingIconPixels(const Image& first, const Image& second);
// Two icons differ visibly from 21 differing pixels on.
bool iconsDifferVisibly(int32_t differingPixels);

// Test hook to break the run on purpose; an empty one does nothing.
struct SeatVariantCheckHooks {
    // Changes the staged World after the low seat and the chair were put in held slots
    // 5 and 6 and the bus was spawned; the run takes those two items from the slots.
    std::function<void(World&)> staged;
};

// The seat variant check: the two-person bench, the dining chair and the low seat are
// carried through bus recovery and refit, preview, pack moves, save and reload, Q and E,
// ground placement and recovery, each keeping its own item; icons and names are compared
// and four pictures go beside the save root. The staged World stays in the App. False
// when a check failed; a failed required check stops the run.
bool runSeatVariantCheck(App& app, std::ostream& report, const SeatVariantCheckHooks& hooks = {});

}  // namespace korvale
