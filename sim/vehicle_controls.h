#pragma once

#include <cstdint>

namespace korvale {

enum class EngineState : uint32_t {
    Off = 0,
    Cranking = 1,
    Running = 2,
    FailedStart = 3,  // the last cranking ended without the engine catching
};

// Ignition, engine, horn and instrument state of one vehicle: the World's
// `jeepControls` for the built-in jeep, `Assembly::controls` for a build. The change
// counters let observers that only see successive World states (sound cues) react to
// every event exactly once; they wrap around.
struct VehicleControls {
    EngineState engineState = EngineState::Off;
    float crankTimer = 0.0f;       // s, 0..3; cranking time left while Cranking
    float rpm = 0.0f;              // rev/min, 0..6000; follows its target
    float throttle = 0.0f;         // 0..1, the driver's throttle in the last engine step
    float hornTimer = 0.0f;        // s, 0..0.5; time left of the sounding horn
    uint32_t startAttempts = 0;    // crankings started; seeds the start roll
    uint32_t stateChanges = 0;     // advanced on every start, stop, stall and end of cranking
    uint32_t hornCount = 0;        // advanced on every horn
    bool startWillCatch = false;   // the current cranking will end Running
    float oilTemperature = 22.0f;     // deg C, -100..200
    float engineTemperature = 22.0f;  // deg C, -100..200; coolant and engine
    float oilLevel = -1.0f;        // L in the sump, -1..26.5; any negative value = full
    double odometer = 0.0;         // m, 0..1e15
    double tripDistance = 0.0;     // m since the last trip reset, 0..odometer + 0.001
    double fuelRemainder = 0.0;    // L burnt but not yet taken from the tanks, 0..0.02 (below 0.02)
    bool operator==(const VehicleControls&) const = default;
};

}  // namespace korvale
