#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct Storage;
struct World;

// A card of wrappedLines body lines fits its panel: 21 n + 66 layout units below 400.
bool itemCardFits(int32_t wrappedLines);

// The camp's spare-parts chest: the first storage carried by a live build that holds a
// diesel engine (item kind 62); null when there is none.
const Storage* sparePartsChest(World& world);

// Test hook to break the run on purpose; an empty one does nothing.
struct ItemCardCheckHooks {
    // Changes the fresh camp World before the checks.
    std::function<void(World&)> staged;
};

// The item card check, first of the items option: a fresh camp World with its spare-parts
// chest carried by a live build, and a mixed-fluid card that fits its panel; two
// captures beside the save root. Leaves the camp World in play for the next fixture.
// False when a check failed.
bool runItemCardCheck(App& app, std::ostream& report, const ItemCardCheckHooks& hooks = {});

}  // namespace korvale
