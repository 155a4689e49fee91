#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <string>

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// The loopback server's checkpoint: version 2, next character id 2, the world's save
// text, then one roster entry (id 1, "Steering test", the token, not banned) whose
// character state is the same save text.
std::string steeringCheckpointText(const std::string& worldText, const std::string& identityToken);

// A point lies inside a box when, along each of the box's unit axes, its distance from
// the centre is less than half the box's size on that axis.
bool pointInsideBox(const Vec3& point, const Vec3& centre, const std::array<Vec3, 3>& axes, const Vec3& size);

// Test hook to break the run on purpose; an empty one does nothing.
struct VehicleCleanupCheckHooks {
    // Changes the staged World once the compact bus stands in it, before its parts are read.
    std::function<void(World&)> staged;
    // When set, replaces the loopback server's bind address (one that cannot be bound
    // leaves the server steps out).
    std::string bindAddress;
};

// The vehicle cleanup check: the compact bus's front steering rebuilt with the ordinary
// tools, a used battery placed, steering routes made with the connection tool and the
// wire reticle, the seated camera kept out of the bus while it rolls over and moved by
// Alt + wheel, and the steering route sent to a loopback server inside the client. The
// staged World stays in the App. False when a check failed.
bool runVehicleCleanupCheck(App& app, std::ostream& report, const VehicleCleanupCheckHooks& hooks = {});

}  // namespace korvale
