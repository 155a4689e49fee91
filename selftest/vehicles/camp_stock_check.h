#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct CampStockCheckHooks {
    // Changes the App's World right after the journey was begun.
    std::function<void(World&)> staged;
};

// The fresh camp check: begins a journey with the experimental camp through the App's
// Begin Journey action and proves the factory stock is there exactly once, the reference
// bus starts parked with its filler hosed, a second stock call changes nothing, the save
// text round-trips byte for byte and every storage has a label; five captioned captures
// go to reportDirectory. The journey stays open. False when a check failed, or at once,
// without a summary, when the World has no reference bus frame.
bool runCampStockCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                       const CampStockCheckHooks& hooks = {});

}  // namespace korvale
