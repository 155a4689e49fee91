#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; empty does nothing.
struct DrinkingCheckHooks {
    // Changes the staged World before the scenario.
    std::function<void(World&)> staged;
};

// The drinking check: starts a journey, stages an empty site and drinks through the F
// action and its prompt from a placed water barrel, a held jerry can (refusing it once
// it holds fuel) and a loose fuel tank of water. Three captures go to "drinking-views"
// beside the save root. The staged World, the journey and the App state stay. False when
// a check failed.
bool runDrinkingCheck(App& app, std::ostream& report, const DrinkingCheckHooks& hooks = {});

}  // namespace korvale
