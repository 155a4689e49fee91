#pragma once
// The App's analog pad driving, end to end on the built-in jeep and a factory roadster:
// proportional stick, one ignition and one parking-brake action per press, steering
// that follows the stick, every state that must ignore the pad, then the same input
// through an in-process server on loopback. Pads are only described, never actuated:
// every sample under test is synthetic.

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// The physical steering: the jeep's steering as the World holds it (-1..1), a build's
// steering-assembly wheel angle in radians (the mean of its linked, working steering
// bearings); 0 without steering.
float physicalSteeringAngle(const World& world, int32_t vehicleId);

// Ground height 0 everywhere, for the steering runs.
float levelGroundHeight(uint32_t seed, double x, double z);

// "driving-gamepad-report.txt" is the report; writes "controller-driving-samples.csv",
// two HUD captures and the two servers' world folders into reportDirectory. Restores
// the App. True when no check failed.
bool runDrivingGamepadCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory);

}  // namespace korvale
