#pragma once
// The weapons driven through the App as input reaches them: equipping from the toolbar,
// the machete's swing and stab with their shared cooldown, holstering where attacks are
// not allowed, the shotgun's aim, shot, pump, reload and drop, placing every tool and
// weapon and taking it back with E, and the positional combat cues of the audio.

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct PlacementState;

// Title of the summary line ("Combat application checks=<n> failures=<n>").
constexpr const char* combatApplicationTitle = "Combat application";

// A preview that confirms as an ordinary part placement: not a loose item, a storage
// region, a held build, a trailer wheel or a jeep component.
bool isNormalPlacementPreview(const PlacementState& placement);

// Test hook to break the run on purpose; an empty one does nothing.
struct CombatApplicationHooks {
    // Called once the World and the App state are staged, before the first check.
    std::function<void(App&)> staged;
};

// Runs offline on a staged World in place of the App's; the World, screen, options,
// selected slot, journey-open flag and build mode are put back afterwards, the placement
// preview emptied and the weapon synchronisation forgotten. Starts and shuts down the
// audio device itself; without one the audio checks give way to a single line. Writes
// no files. True when no check failed.
bool runCombatApplicationCheck(App& app, std::ostream& report, const CombatApplicationHooks& hooks = {});

}  // namespace korvale
