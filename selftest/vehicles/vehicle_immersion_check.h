#pragma once
// The seat of the factory roadster as a player meets it: the car on gentle ground, the
// driver's hands on the real steering wheel, gauges in sight, legs in the footwell, the
// opening parts swinging frame by frame, the left door from either seat, the rear lamps
// on the real controls and battery, service views of the front-left corner and the
// fuel filler, and a remote walker skinned on every frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "selftest/vehicles/roadster_check_rules.h"

namespace korvale {

class App;
struct World;

// The flattest of 16 x 16 candidates 32 m apart (x from 3744, z from 3744, both to
// 4224) over nine samples of a 1.6 m by 3.8 m footprint along z; x ascending, then z;
// only a strictly smaller spread replaces the best (start: (4000, 4000), 1e9).
SiteChoice immersionSite(const GroundSampler& ground);

// The steering wheel's angle (radians) from the bearings the steering part steers
// through links of type 1: the mean of turn / maximum turn (negated when reversed) over
// the working steering bearings of the same vehicle, clamped to [-1, 1] and scaled to
// 110 degrees; 0 when none qualifies or the part is missing.
float immersionWheelAngle(const World& world, int32_t steeringPartId);

// Rear lamp bits: 0 headlight circuit (tail lamps), 8 brake, 16 reverse.
bool lampsTailOnly(uint32_t state);
bool lampsBrake(uint32_t state);
bool lampsReverse(uint32_t state);
bool lampsDark(uint32_t state);

// One motion step moved the fraction more than 0.05 towards the target.
bool motionStepMoved(float previous, float now, bool opening);
// The fraction lies within 0.001 of the target's end (1 open, 0 closed).
bool motionEndReached(float fraction, bool opening);
// "<sequence>-<frame, two digits at least>.png".
std::string motionFrameFileName(const std::string& sequence, int frame);
// "<sequence>,<frame>,<fraction>,<seconds>\n", numbers in the stream's default format.
std::string motionLogRow(const std::string& sequence, int frame, float fraction, double seconds);
// "ACTUAL CONTINUOUS MOTION | <sequence> / physical fraction <f with three decimals>".
std::string motionCaption(const std::string& sequence, float fraction);

// The first bearing of the car in part order whose position in its parent frame lies on
// the left (x below 0); 0 when there is none.
int32_t firstLeftBearing(const World& world, int32_t carId);
// Erases the wheels (kinds 12 and 94) hanging from the bearing, keeping the order of the
// rest; nothing for bearing 0.
void eraseWheelsOfBearing(World& world, int32_t bearingId);

// Staging hooks a test uses to break the run on purpose; empty ones do nothing.
struct ImmersionHooks {
    // Changes the World right after the roadster's spawn, before its parts are looked up.
    std::function<void(World&, int32_t carId)> afterSpawn;
    // Changes the World after the cockpit views, before the opening motion.
    std::function<void(World&, int32_t carId)> afterCockpit;
};

// "immersion-report.txt" is the report; writes "animation-fractions.csv" and 88
// captures into reportDirectory. Restores the World, the App's play state and the
// window on every path and writes the summary. True when no check failed.
bool runVehicleImmersionCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                              const ImmersionHooks& hooks = {});

}  // namespace korvale
