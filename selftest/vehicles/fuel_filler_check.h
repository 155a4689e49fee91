#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; empty does nothing.
struct FuelFillerCheckHooks {
    // Changes the staged (or loaded) World before the bus is looked at.
    std::function<void(World&)> staged;
};

// The fuel filler check: the reference bus's remote filler fed through its fill hose,
// the hose taken off and routed again with the hose tool, a held jerry can filling and
// siphoning one litre through the filler, a disconnected filler moving nothing, an exact
// save round trip, and a jeep-mounted filler's grab undone exactly. With a source save
// (empty: stage a World) a copy of it is diagnosed instead, with its camp's benches and
// test bay, and the file is proven unchanged. A failed fatal check ends the run with the
// stop line. The staged World is put back after the grab part. False when a check failed.
bool runFuelFillerCheck(App& app, std::ostream& report, const std::filesystem::path& source,
                        const FuelFillerCheckHooks& hooks = {});

}  // namespace korvale
