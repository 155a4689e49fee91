#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/vec.h"

// What each instrument part reads and the factory fitting of the two basic gauges are
// World members (world/world.h): World::dashboardReadout, World::dashboardGaugeReadings
// and World::fitDashboardGauges.

namespace korvale {

struct Part;

// One gauge's reading for the HUD, inspection screen and renderer.
struct GaugeReading {
    bool valid = false;  // a working gauge of a usable vehicle
    bool lit = false;    // headlights on and electrical power
    float value = 0.0f;  // the number shown, in the unit
    float fraction = 0.0f;  // needle position 0..1
    std::string unit;    // "" when not valid
    bool operator==(const GaugeReading&) const = default;
};

// A vehicle's speedometer and fuel gauge as the HUD shows them.
struct DashboardReadings {
    bool hasSpeedometer = false;
    bool hasFuelGauge = false;
    bool lit = false;          // any working dial lit
    float speed = 0.0f;        // km/h shown
    float fuel = 100.0f;       // percent shown; 100 without a fuel gauge
    bool operator==(const DashboardReadings&) const = default;
};

// One factory gauge position: in the dashboard part's frame, or the jeep frame.
struct GaugeSlot {
    int32_t kind = 0;
    Vec3 position;  // metres
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;  // radians
    bool operator==(const GaugeSlot&) const = default;
};

// Speedometer, fuel gauge, tachometer, oil temperature, oil level, coolant, battery
// charge and odometer.
bool isGaugePartKind(int32_t kind);

// Default extents (metres) of the diesel engines, radiators, batteries and gauges; zero
// for any other kind.
Vec3 fixedComponentSize(int32_t kind);

// Factory speedometer and fuel gauge positions: the jeep's for a null dashboard, the
// bus windshield-and-dashboard's for that kind, none for any other part.
std::vector<GaugeSlot> dashboardGaugeLayout(const Part* dashboard);

}  // namespace korvale
