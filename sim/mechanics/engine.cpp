/*
 * Turns start and horn presses into timers and engine states, then advances them step by step.
 * startEngine decides whether the engine will catch and leaves that answer with a crank timer in
 * the vehicle's VehicleControls. stepEngine counts the timer down, moves to Running or
 * FailedStart, burns fuel while running and lets the rpm follow. The free functions hold the
 * arithmetic for chance, roll and fuel rate and touch no world state. stepEngine finishes by
 * passing its clamped time step to stepVehicleService.
 */
#include "sim/mechanics/engine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/world.h"

// The start action checks in a fixed order and changes nothing until the starter has
// drawn its charge; the catch is decided by a roll every peer can repeat, at the start
// of cranking. The step burns fuel into a remainder and takes it from the tanks only in
// steps of at least 0.01 L (or when the tanks hold less than the remainder), shared
// equally between the connected engines' tanks; the mixture shrinks as a whole.

namespace korvale {

namespace {

// A healthy engine catches every time; below this health the chance falls away.
constexpr float sureCatchHealth = 85.0f;
constexpr float hornSeconds = 0.45f;
// A horn with less than this left may be pressed again.
constexpr float hornRetriggerSeconds = 0.02f;
constexpr int32_t dieselIndex = 2;

// Litres per hour: at idle, per unit of throttle, per m/s of speed.
struct FuelRates {
    float idle;
    float perThrottle;
    float perSpeed;
};
constexpr FuelRates gasolineRates{1.1f, 14.0f, 0.25f};
constexpr FuelRates dieselRates{2.2f, 32.0f, 0.65f};

// Shifts and odd multipliers are each reversible modulo 2^32, so different inputs never give the
// same output. Unsigned overflow wraps by definition, which keeps results equal on every machine.
uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x;
}

}  // namespace

float engineCatchChance(float health)
{
    if (health >= sureCatchHealth) {
        return 1.0f;
    }
    return 0.9f * std::pow(health / sureCatchHealth, 1.6f) + 0.08f;
}

uint32_t engineStartRoll(int32_t vehicleId, uint32_t startAttempts, uint32_t seed)
{
    const uint32_t a = mix(static_cast<uint32_t>(vehicleId) + 41372u);
    const uint32_t b = mix(startAttempts);
    const uint32_t c = a ^ b;
    const uint32_t d = mix(c ^ (c >> 16) ^ seed);
    // Both operands fit in 24 bits, so the roll stays below 2^24 and converts to float without
    // rounding.
    return (d & 0xffffffu) ^ (d >> 16);
}

bool engineStartCatches(float health, int32_t vehicleId, uint32_t startAttempts, uint32_t seed)
{
    const float roll = static_cast<float>(engineStartRoll(vehicleId, startAttempts, seed));
    // Scaling by 2^-24 puts the roll in [0, 1), so a chance of 1 beats every roll.
    return engineCatchChance(health) > roll * 0x1p-24f;
}

// Litres per hour for all engines together. One gasoline engine at full throttle, 20 m/s and
// health 50 burns (1.1 + 14 + 5) * 1.3 = 26.13. Any fuel type other than diesel uses the gasoline
// rates, and a count below one is treated as one.
float engineFuelRate(int32_t fuelType, int32_t engineCount, float throttle, float speed, float health)
{
    const FuelRates& rates = fuelType == dieselIndex ? dieselRates : gasolineRates;
    const float engines = static_cast<float>(std::max(1, engineCount));
    return engines * (rates.idle + throttle * rates.perThrottle + speed * rates.perSpeed)
        * (1.0f + 0.006f * (100.0f - health));
}

bool World::soundHorn(int32_t vehicleId, std::string& message)
{
    message.clear();
    VehicleControls* controls = vehicleControls(vehicleId);
    if (controls == nullptr) {
        message = "Vehicle no longer exists.";
        return false;
    }
    // A press sets 0.45 s, so the next one is accepted once about 0.43 s have passed.
    if (controls->hornTimer > hornRetriggerSeconds) {
        message = "Horn is already sounding.";
        return false;
    }
    if (!hasStarterPower(vehicleId)) {
        message = "Horn needs electrical power.";
        return false;
    }
    controls->hornTimer = hornSeconds;
    ++controls->hornCount;
    return true;
}

bool World::startEngine(int32_t vehicleId, std::string& message)
{
    message.clear();
    VehicleControls* controls = vehicleControls(vehicleId);
    if (controls == nullptr) {
        message = "Vehicle no longer exists.";
        return false;
    }
    // The same action also switches off: a press while cranking or running stops the engine and
    // skips all the checks below. The unburnt fuelRemainder is not cleared here.
    if (controls->engineState == EngineState::Cranking || controls->engineState == EngineState::Running) {
        controls->engineState = EngineState::Off;
        controls->crankTimer = 0.0f;
        controls->throttle = 0.0f;
        ++controls->stateChanges;
        return true;
    }
    const float health = vehicleEngineOutput(vehicleId);
    // Written as a negated comparison so that NaN is refused too.
    if (!(health > 0.0f)) {
        message = "A working engine is needed to start this vehicle.";
        return false;
    }
    if (hasMixedFuelEngines(vehicleId)) {
        message = "Use one fuel type per vehicle. Mixed gasoline/diesel drivetrains are not supported yet.";
        return false;
    }
    const FuelSummary fuel = vehicleFuelSummary(vehicleId);
    if (fuel.usableLitres <= 1e-5f) {
        message = fuel.tankCount > 0 ? std::string("Needs usable ") + fluidName(fuel.fuelType)
                + " in a connected fuel tank (at least 95% pure)."
                                     : std::string("Attach a fuel tank and connect its fuel line to the engine.");
        return false;
    }
    // The summary above covers the whole vehicle, so it can show fuel while one engine still has
    // no line to it.
    if (!enginesHaveUsableFuel(vehicleId)) {
        message = "Every working engine needs a fuel line to a tank with usable fuel.";
        return false;
    }
    if (oilLevelFraction(vehicleId) < 0.15f) {
        message = "Engine oil is critically low. Add oil before starting.";
        return false;
    }
    if (controls->engineTemperature > 120.0f) {
        message = "Engine is too hot. Let it cool and check radiator water.";
        return false;
    }
    // Kept last so that a start refused for any other reason costs no charge.
    if (!checkStarter(vehicleId, message)) {
        return false;
    }
    controls = vehicleControls(vehicleId);
    controls->engineState = EngineState::Cranking;
    controls->crankTimer = 0.0f;
    // Must be raised before the roll, which takes the new count as input; each attempt therefore
    // gets its own roll.
    ++controls->startAttempts;
    ++controls->stateChanges;
    controls->startWillCatch = engineStartCatches(health, vehicleId, controls->startAttempts, seed);
    // Worn engines crank longer: 0.65 s at health 100, 1.45 s at 50, nearing 2.25 s at zero.
    controls->crankTimer = 0.65f + 1.6f * (1.0f - std::min(1.0f, health / 100.0f));
    return true;
}

void World::stepEngine(int32_t vehicleId, float throttleInput, float dt)
{
    VehicleControls* controls = vehicleControls(vehicleId);
    if (!std::isfinite(dt) || !(dt > 0.0f) || controls == nullptr) {
        return;
    }
    // Time beyond a quarter second is dropped, not carried over to the next step.
    const float d = std::min(0.25f, dt);
    controls->hornTimer = std::max(0.0f, controls->hornTimer - d);

    // Filled in only for an active engine; the fuel burn below needs Running, which can only be
    // reached through this block.
    float health = 0.0f;
    if (controls->engineState == EngineState::Cranking || controls->engineState == EngineState::Running) {
        health = vehicleEngineOutput(vehicleId);
        if (!(health > 0.0f) || hasMixedFuelEngines(vehicleId) || !enginesHaveUsableFuel(vehicleId)) {
            controls->engineState = EngineState::Off;
            controls->crankTimer = 0.0f;
            ++controls->stateChanges;
        } else if (controls->engineState == EngineState::Cranking) {
            controls->crankTimer = std::max(0.0f, controls->crankTimer - d);
            // The exact comparison works because the max above clamps to exactly zero.
            if (controls->crankTimer == 0.0f) {
                controls->engineState = controls->startWillCatch ? EngineState::Running : EngineState::FailedStart;
                ++controls->stateChanges;
            }
        }
    }

    const bool driving = inDriverSeat && !inPassengerSeat && seatAssemblyId == vehicleId;
    // Reset on every step, so an engine left without a driver falls back to idle but keeps
    // running.
    controls->throttle = 0.0f;
    if (driving && controls->engineState == EngineState::Running && std::isfinite(throttleInput)) {
        // The absolute value makes reverse input open the throttle as forward input does.
        controls->throttle = std::min(1.0f, std::fabs(throttleInput));
    }
    const float speed = std::fabs(vehicleId == 0 ? jeepSpeed : assemblyById(vehicleId)->speed);

    if (controls->engineState == EngineState::Running) {
        const FuelSummary fuel = vehicleFuelSummary(vehicleId);
        const std::vector<int32_t> engines = vehicleConnectedEngineIds(vehicleId);
        const float rate = engineFuelRate(fuel.fuelType, static_cast<int32_t>(engines.size()), controls->throttle,
                                          speed, health);
        controls->fuelRemainder += d * rate / 3600.0f;
        const double burnt = controls->fuelRemainder;
        // At 26.13 L/h the 0.01 L threshold is reached about every 1.4 s. The last test stops a
        // zero remainder from passing when the tanks are empty.
        if ((burnt >= 0.01 || burnt >= fuel.usableLitres) && static_cast<float>(burnt) > 0.0f) {
            controls->fuelRemainder = 0.0;
            const float share = static_cast<float>(burnt) / static_cast<float>(engines.size());
            for (const int32_t engine : engines) {
                Part* tank = nullptr;
                // The first line in list order that leads to an unbroken tank on this vehicle
                // supplies the engine's whole share.
                for (const FuelLine& line : fuelLines) {
                    Part* candidate = line.enginePart == engine ? findPart(line.tankPart) : nullptr;
                    if (candidate != nullptr && candidate->kind == kindValue(PartKind::FuelTank)
                        && partBelongsToVehicle(*candidate, vehicleId) && candidate->condition > 0.0f) {
                        tank = candidate;
                        break;
                    }
                }
                if (tank == nullptr) {
                    continue;
                }
                FluidMixture mixture = partFluidMixture(*tank);
                const float total = mixtureVolume(mixture);
                if (total > 0.0f) {
                    // Taking 0.005 L from 20 L keeps 0.99975 of each fluid, so the proportions,
                    // and with them the purity, stay the same. The min stops a share larger than
                    // the contents from driving volumes negative.
                    const float keep = std::max(0.0f, 1.0f - std::min(share, total) / total);
                    mixture.water *= keep;
                    mixture.gasoline *= keep;
                    mixture.diesel *= keep;
                    mixture.oil *= keep;
                }
                mixture.stored = true;
                tank->contents = mixture;
            }
        }
        // Checked again after the burn so that the engine stops in the very step its fuel runs
        // out.
        if (!enginesHaveUsableFuel(vehicleId)) {
            controls->engineState = EngineState::Off;
            controls->crankTimer = 0.0f;
            controls->throttle = 0.0f;
            ++controls->stateChanges;
        }
    }

    float target = 0.0f;
    if (controls->engineState == EngineState::Cranking) {
        target = 240.0f;
    } else if (controls->engineState == EngineState::Running) {
        // Idle is 750; full throttle at 20 m/s gives 1300 + 1300 + 750 = 3350, and the speed
        // term's cap limits the total to 4550.
        target = controls->throttle * 1300.0f + std::min(2500.0f, 65.0f * speed) + 750.0f;
    }
    // Closes a fixed share of the gap per unit of time, about half in 0.1 s, and cannot overshoot
    // at any step length.
    controls->rpm += (1.0f - std::exp(-7.0f * d)) * (target - controls->rpm);
    // The decay only approaches zero, so small values are snapped to it.
    if (controls->rpm < 1.0f) {
        controls->rpm = 0.0f;
    }
    stepVehicleService(vehicleId, d);
}

}  // namespace korvale
