#pragma once
// The gauge strip: the occupied vehicle's fitted dashboard instruments repeated as
// text lines near the bottom of the screen while the player sits in it.

#include <string>
#include <vector>

namespace korvale {

struct World;

struct VehicleGaugeStrip {
    std::vector<std::string> lines;  // in part order, one per gauge kind, the trip after the odometer
    bool lit = false;                // some listed instrument's lighting is on
};

// The strip of the vehicle the acting player sits in; no lines on foot.
VehicleGaugeStrip vehicleGaugeStrip(const World& world);

}  // namespace korvale
