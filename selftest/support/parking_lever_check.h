#pragma once
// The parking-lever body of the parking brake fixture, called once per driver seat: the
// seat's own lever is found, the seated view aimed at its grip through the production aim
// test, the click dispatched as the left mouse button would, and the toggle, the handle's
// travel and the reticle judged. Older "PASS "/"FAIL " lines through expect; nothing throws.

#include <cstdint>
#include <functional>

#include "world/vec.h"

namespace korvale {

class App;
struct ControlFrame;
struct FixtureReport;

// Radians the lever swings from released to applied.
constexpr float leverAppliedPitch = 0.65f;
// Metres the grip must travel between the two states, exclusive.
constexpr double leverGripTravel = 0.12;
constexpr int32_t parkingBrakeControl = 4;  // App::aimedDashboardControl's answer for the lever

// The grip in the lever's own frame: (0, 0.045, -0.26) turned by leverAppliedPitch when applied.
Vec3 leverGripLocal(bool applied);
// The grip in world space through the lever's frame.
Vec3 leverGripWorld(const ControlFrame& lever, bool applied);
// The hover text for a brake in that state.
const char* parkingBrakeActionText(bool applied);
// The brake flipped and its change counter grew by exactly one.
bool toggledOnce(bool before, uint32_t countBefore, bool after, uint32_t countAfter);

// What a left click does on the dashboard control kind: 1 ignition, 2 headlights, 3 horn,
// 4 parking brake; other kinds nothing.
void dispatchDashboardClick(App& app, int32_t control);

// Seats the player in driver seat seatPart of vehicle and runs the checks; a seat without
// a lever of its own fails the first check and writes nothing more. dispatch stands for
// the click (a test may break it).
void checkLevers(App& app, FixtureReport& report, int32_t vehicle, int32_t seatPart,
                 const std::function<void(App&, int32_t)>& dispatch = dispatchDashboardClick);

}  // namespace korvale
