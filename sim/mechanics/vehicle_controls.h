#pragma once

#include <cstdint>

namespace korvale {

struct Part;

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

// Electrical and cooling supply of one vehicle (World::vehicleBatteryState). Batteries
// count while their condition is above 0; radiators count whatever their condition.
struct BatteryState {
    float averageCharge = 0.0f;     // percent, weighted by effective capacity; 0 without capacity
    float capacityAh = 0.0f;        // sum of nominal Ah times condition / 100
    float radiatorWater = 0.0f;     // litres in all radiators
    float radiatorCapacity = 0.0f;  // litres
    float coolingRating = 0.0f;     // sum of fill share times condition / 100 times rating
    int32_t batteryCount = 0;       // working batteries
    int32_t radiatorCount = 0;
    bool operator==(const BatteryState&) const = default;
};

// Fuel carried for a vehicle's engines (World::vehicleFuelSummary). A connected tank is
// an intact tank of the vehicle that feeds at least one of its engines.
struct FuelSummary {
    float liquidLitres = 0.0f;    // all liquid in the connected tanks
    float capacityLitres = 0.0f;  // their total capacity
    float usableLitres = 0.0f;    // liquid of the connected tanks holding usable fuel
    int32_t tankCount = 0;        // connected tanks
    int32_t fuelType = 1;         // 1 gasoline, 2 diesel, by the vehicle's engine kind
    bool operator==(const FuelSummary&) const = default;
};

// A part belongs to vehicle v when its build id is v and, for the jeep (v = 0), it is
// mounted on the jeep.
bool partBelongsToVehicle(const Part& part, int32_t vehicleId);

// The four engine part kinds: 1.6 L gasoline, 5.9 L diesel, 7.6 L diesel, 1275 cc.
bool isEnginePartKind(int32_t partKind);

// Fuel index of an engine part kind in a FluidMixture: 2 (diesel) for the two diesel
// kinds, 1 (gasoline) for every other kind, the jeep's engine included.
int32_t engineFuelType(int32_t partKind);

}  // namespace korvale
