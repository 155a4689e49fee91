#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Seconds of one rest step at most.
constexpr float restStepSeconds = 10.0f;

// A third of a day of dayMinutes, in seconds (single precision).
float restSeconds(float dayMinutes);

struct RestOutcome {
    bool morning = false;  // the time ran out; false when a step left the player depleted
    int32_t steps = 0;
};

// Calls step with min(remaining, restStepSeconds) until the seconds are used up or step
// answers false (the player has no health left after it).
RestOutcome restLoop(float seconds, const std::function<bool(float dt)>& step);

// A night's rest of the App's World: time and vitals advance together, needs draining.
// Ends at exactly 07:00 with no heat strain, or with a respawn where health ran out; the
// notice says which. True when it reached the morning.
bool restThroughNight(App& app);

// The smoke run's 0.7.0 survival suite: a journey "Survival test" of its own with hunger
// off and thirst on, drinking, eating from a held slot and from the inventory, disabled
// needs through a save and reload, and a night's rest. Captures go into the parent of the
// App's save root. Puts back the App's World, screen, journey and new-journey form.
// Returns the failure count.
int runSurvival070Suite(App& app, std::ostream& report);

}  // namespace korvale
