#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Staging hooks a test uses to break the run on purpose; empty ones do nothing.
struct MidgetCheckHooks {
    // Changes the parts layout's factory world right after its spawn.
    std::function<void(World&, int32_t carId)> layoutFactory;
    // Changes the App's World just before the night headlight capture.
    std::function<void(World&)> beforeHeadlights;
};

// The reference roadster check: spawns the factory roadster on the flattest ground
// nearby and proves in the running App that it settles, that its models keep their
// budgets, that it survives saves, opens, raises and folds its top from outside, seats
// two, lights its headlamps on battery only, gives back its driver seat, and finally
// that the whole car lays out as stock (checkRoadsterPartsLayout). Writes its checks,
// its summary and 23 captures into reportDirectory; the App's World is put back and its
// HUD shown at the end. False when a check failed, or at once, without a summary, when
// the car cannot be spawned.
bool runMidgetCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                    const MidgetCheckHooks& hooks = {});

}  // namespace korvale
