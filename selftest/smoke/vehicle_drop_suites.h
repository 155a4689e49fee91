#pragma once
// Two suites of the smoke run on its App: the built-in jeep in the air, on its roof and
// righted with V; and dropping and picking up a held item and a measured stack.

#include <cstdint>
#include <iosfwd>

#include "world/vec.h"

namespace korvale {

class App;

// Turns the acting player toward point: the yaw from the player's position, then the
// pitch from the aim camera that yaw gives (0 when the camera stands on the point).
void aimAtWorldPoint(App& app, const Vec3& point);

// The jeep suite; writes its checks, "Vehicle interaction checks=..; failures=..;
// captures=.." and three views into "vehicle-views" beside the save root. Returns the
// failures.
int32_t runVehicleInteractionSuite(App& app, std::ostream& report);

// The drop suite; writes its checks, "Drop interaction checks=10; failures=.." and
// "dropped-stock.png" beside the save root. Returns the failures.
int32_t runDropInteractionSuite(App& app, std::ostream& report);

}  // namespace korvale
