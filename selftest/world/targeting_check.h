#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct TargetingCheckHooks {
    // Changes the first staged World after the loose items exist, before the first aim.
    std::function<void(World&)> staged;
};

// The reticle targeting check, first of the detail option: E picks the loose item under
// the reticle between two bottles, by the near end of long stock, never through a sheet
// or beyond reach in third person, and through the bay of a generated shelf. Puts the
// App's World, screen and chase distance back. False when a check failed.
bool runTargetingCheck(App& app, std::ostream& report, const TargetingCheckHooks& hooks = {});

}  // namespace korvale
