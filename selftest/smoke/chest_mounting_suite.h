#pragma once
// The smoke run's chest mounting section: a new world's premade outfit chest grabbed
// whole with the assembly tool, placed on the jeep's body (a target without the
// jeep-mount toggle) as a rigid part of the jeep, followed as the jeep moves and turns,
// its cargo compared entry by entry and read back from a real save.

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Title of the summary line ("Chest mounting checks=..; failures=..").
constexpr const char* chestMountingTitle = "Chest mounting";

// Test hook to break the run on purpose; an empty one does nothing.
struct ChestMountingHooks {
    // Called once the World is staged, before the chest is made.
    std::function<void(App&)> staged;
};

// Stages its own World in the App and leaves the mounted chest behind (the reloaded
// journey when the reload worked). Stops early, with no summary line, when the chest
// cannot be made, grabbed or placed or its storage is not the jeep's. Any held build is
// cancelled on every path. "chest-mounted.png" goes beside the save root. True when every
// check passed.
bool runChestMountingSuite(App& app, std::ostream& report, const ChestMountingHooks& hooks = {});

}  // namespace korvale
