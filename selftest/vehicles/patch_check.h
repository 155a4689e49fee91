#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "world/vec.h"

namespace korvale {

class App;
struct ControlFrame;
struct World;

// Dashboard button 1, 2 or 3 of a panel: its origin + x axis * (-0.085, 0, 0.085) + z axis * 0.035.
Vec3 dashboardButtonPoint(const ControlFrame& panel, int32_t button);

// Head bob off: the eye at stride and clock still (e1) and moved on (e0) lies under 1e-4 m apart.
bool headBobStill(const Vec3& e1, const Vec3& e0);
// The gentle eye eg lies within 1e-4 m of e0 + 0.15 (ef - e0), ef being the full eye.
bool gentleBobMatches(const Vec3& e0, const Vec3& ef, const Vec3& eg);

// Test hook to break the run on purpose; an empty one does nothing.
struct PatchCheckHooks {
    // Changes the staged World (the jeep and the player, no bus yet) before the head bob steps.
    std::function<void(World&)> staged;
};

// The dashboard and audio patch check: head bob in every posture, the jeep's and a
// compact bus's dashboards by aim and click, two vehicles' headlights, the audio options
// screen, the chat panel and a blank chat draft, then the engine, horn and footstep
// cues on the App's audio when its device is ready. Five App captures go into
// "patch-0714-views" beside the save root. The App's World, options, screen, HUD-hidden
// and online flags and chat log are put back. False when a check failed.
bool runPatchCheck(App& app, std::ostream& report, const PatchCheckHooks& hooks = {});

}  // namespace korvale
