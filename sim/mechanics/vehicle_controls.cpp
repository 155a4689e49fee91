/*
 * Works out which engines of a vehicle are intact, which are fed and whether they can run, and
 * adds the tanks and fuel lines a loaded world lacks. Vehicle id 0 is the jeep, whose state sits
 * directly in World; positive ids are assemblies. Most queries start from vehicleEngineIds, narrow
 * it through engineTankId to vehicleConnectedEngineIds, and derive kind, output and fuel from that
 * list. isEngineRunning joins these answers with the stored engineState. Nothing is cached here,
 * so each query reads the current parts and fuelLines.
 */
#include "sim/mechanics/vehicle_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/engine_catalogue.h"
#include "world/world.h"

// Engines are intact while their condition is above 0. The jeep's own engine component
// stands for an engine with id 0 and burns gasoline. An engine is fed by the first fuel
// line naming it whose tank is an intact tank of the same vehicle; lines to anything
// else are ignored here, so a stale line never feeds an engine. Output and kind count
// the engines that take part in driving, or every engine when none does.

namespace korvale {

namespace {

constexpr uint32_t jeepEngineSlot = 4;
// These two values also leave this file as FuelSummary::fuelType, so changing them affects its
// readers.
constexpr int32_t gasolineIndex = 1;
constexpr int32_t dieselIndex = 2;
// A tank holds usable fuel when it holds more than this many litres ...
constexpr float usableFuelMinimumLitres = 1e-5f;
// ... of which at least this share is the engine's fuel.
constexpr float usableFuelPurity = 0.95f;

// Negative ids are turned away before any assembly lookup.
bool vehicleExists(const World& world, int32_t vehicleId)
{
    if (vehicleId == 0) {
        return world.jeepPresent;
    }
    return vehicleId > 0 && world.assemblyById(vehicleId) != nullptr;
}

// Every type other than dieselIndex reads as gasoline.
float fuelAmount(const FluidMixture& mixture, int32_t fuelType)
{
    return fuelType == dieselIndex ? mixture.diesel : mixture.gasoline;
}

// Judges the contents only; kind and condition are left to the callers. With 10 litres in the
// tank, 9.6 of gasoline passes for a gasoline engine (the limit is 9.5) and 9.4 fails. Without the
// minimum volume an empty tank would pass, since 0 >= 0.95 * 0.
bool holdsUsableFuel(const Part& tank, int32_t fuelType)
{
    const FluidMixture mixture = partFluidMixture(tank);
    const float total = mixtureVolume(mixture);
    return total > usableFuelMinimumLitres && fuelAmount(mixture, fuelType) >= usableFuelPurity * total;
}

const Part* validTank(const World& world, int32_t vehicleId, int32_t partId)
{
    const Part* tank = world.findPart(partId);
    // Written as a negated comparison so that a NaN condition is rejected too.
    if (tank == nullptr || tank->kind != kindValue(PartKind::FuelTank) || !partBelongsToVehicle(*tank, vehicleId)
        || !(tank->condition > 0.0f)) {
        return nullptr;
    }
    return tank;
}

// The part id of the tank feeding an engine; 0 = none.
int32_t engineTankId(const World& world, int32_t vehicleId, int32_t engineId)
{
    // List order decides: if the first line leads to a broken tank and the second to an intact
    // one, the second tank feeds the engine.
    for (const FuelLine& line : world.fuelLines) {
        if (line.enginePart == engineId && validTank(world, vehicleId, line.tankPart) != nullptr) {
            return line.tankPart;
        }
    }
    return 0;
}

// The connected engines, or every engine when none is connected.
std::vector<int32_t> engineList(const World& world, int32_t vehicleId)
{
    // Both lists come from vehicleEngineIds, so broken engines are left out even in the fallback.
    std::vector<int32_t> ids = world.vehicleConnectedEngineIds(vehicleId);
    return ids.empty() ? world.vehicleEngineIds(vehicleId) : ids;
}

// The part of a non-zero engine id; null for the jeep's engine and unknown ids.
const Part* enginePart(const World& world, int32_t engineId)
{
    return engineId != 0 ? world.findPart(engineId) : nullptr;
}

// Where a new fuel tank goes on a build: under its root part.
int32_t buildRootPartId(const World& world, int32_t buildId)
{
    int32_t first = 0;
    for (const Part& part : world.parts) {
        if (part.assemblyId != buildId) {
            continue;
        }
        // The first part without a positive parent wins. If every part has a parent, the build's
        // first part in list order is used, and a build with no parts gives 0.
        if (part.parentPartId <= 0) {
            return part.id;
        }
        if (first == 0) {
            first = part.id;
        }
    }
    return first;
}

// Must name the same kinds as engineFuelType: the fuel summary and the new tank go by this test,
// while the check for usable fuel goes by that one.
bool isDieselKind(int32_t kind)
{
    return kind == kindValue(PartKind::DieselEngine5900) || kind == kindValue(PartKind::DieselEngine7600);
}

// Fuel of an engine id: its part's kind decides; id 0 and ids naming no part burn gasoline.
int32_t engineIdFuelType(const World& world, int32_t engineId)
{
    if (engineId != 0) {
        for (const Part& part : world.parts) {
            if (part.id == engineId) {
                return engineFuelType(part.kind);
            }
        }
    }
    return gasolineIndex;
}

}  // namespace

// An assemblyId of 0 does not by itself make a part the jeep's; onJeep must be set as well.
bool partBelongsToVehicle(const Part& part, int32_t vehicleId)
{
    return part.assemblyId == vehicleId && (vehicleId > 0 || part.onJeep);
}

bool isEnginePartKind(int32_t partKind)
{
    return partKind == kindValue(PartKind::GasolineEngine1600) || partKind == kindValue(PartKind::DieselEngine5900)
        || partKind == kindValue(PartKind::DieselEngine7600) || partKind == kindValue(PartKind::RoadsterEngine1275);
}

int32_t engineFuelType(int32_t partKind)
{
    if (partKind == kindValue(PartKind::DieselEngine5900) || partKind == kindValue(PartKind::DieselEngine7600)) {
        return dieselIndex;
    }
    return gasolineIndex;
}

// The pointer leads to the live controls, so writing through it changes the vehicle. It is null
// when the vehicle does not exist.
VehicleControls* World::vehicleControls(int32_t vehicleId)
{
    if (vehicleId == 0) {
        return jeepPresent ? &jeepControls : nullptr;
    }
    Assembly* build = findAssembly(vehicleId);
    return build != nullptr ? &build->controls : nullptr;
}

const VehicleControls* World::constVehicleControls(int32_t vehicleId) const
{
    if (vehicleId == 0) {
        return jeepPresent ? &jeepControls : nullptr;
    }
    const Assembly* build = assemblyById(vehicleId);
    return build != nullptr ? &build->controls : nullptr;
}

// The jeep's own engine comes first, then engine parts in list order. vehicleEngineKind depends on
// this order when it picks among several diesels.
std::vector<int32_t> World::vehicleEngineIds(int32_t vehicleId) const
{
    std::vector<int32_t> ids;
    if (!vehicleExists(*this, vehicleId)) {
        return ids;
    }
    if (vehicleId == 0 && hasJeepComponent(jeepEngineSlot) && jeepComponentCondition[jeepEngineSlot] > 0.0f) {
        ids.push_back(0);
    }
    for (const Part& part : parts) {
        if (partBelongsToVehicle(part, vehicleId) && isEnginePartKind(part.kind) && part.condition > 0.0f) {
            ids.push_back(part.id);
        }
    }
    return ids;
}

// Horizontal speed, never negative. A moving vehicle with velocity (3, -2, 4) gives 5, as y is
// ignored; otherwise a stored speed of -6 gives 6.
float World::vehicleSpeed(int32_t vehicleId) const
{
    bool moving = false;
    Vec3 velocity;
    float storedSpeed = 0.0f;
    if (vehicleId == 0) {
        if (!jeepPresent) {
            return 0.0f;
        }
        moving = jeepMotionValid;
        velocity = jeepVelocity;
        storedSpeed = jeepSpeed;
    } else {
        const Assembly* build = assemblyById(vehicleId);
        if (build == nullptr) {
            return 0.0f;
        }
        moving = build->simulated;
        velocity = build->velocity;
        storedSpeed = build->speed;
    }
    if (moving) {
        return static_cast<float>(std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z));
    }
    return std::fabs(storedSpeed);
}

// Gives each intact engine that no line names one line to a tank. Tanks are not reserved, so
// several engines may share one.
void World::autoConnectFuelLines()
{
    std::vector<int32_t> vehicles{0};
    for (const Assembly& build : assemblies) {
        vehicles.push_back(build.id);
    }
    for (const int32_t vehicle : vehicles) {
        for (const int32_t engine : vehicleEngineIds(vehicle)) {
            bool served = false;
            for (const FuelLine& line : fuelLines) {
                // Any line naming the engine counts, even one whose tank is broken or gone, so
                // existing connections are never supplemented.
                served = served || line.enginePart == engine;
            }
            if (served) {
                continue;
            }
            const int32_t fuelType = engineIdFuelType(*this, engine);
            int32_t usableTank = 0;
            int32_t anyTank = 0;
            // Prefers the first intact tank with usable fuel, else takes the first tank of any
            // state. For a gasoline engine with tanks 7 (empty), 9 (diesel) and 12 (gasoline), 12
            // is chosen; without 12 it would be 7.
            for (const Part& part : parts) {
                if (part.kind != kindValue(PartKind::FuelTank) || fluidPortVehicle(part.id, true) != vehicle) {
                    continue;
                }
                if (anyTank == 0) {
                    anyTank = part.id;
                }
                if (part.condition > 0.0f && holdsUsableFuel(part, fuelType)) {
                    usableTank = part.id;
                    break;
                }
            }
            const int32_t tank = usableTank != 0 ? usableTank : anyTank;
            if (tank != 0) {
                // Old saves knew no lines: every engine was fed, so the limits of a
                // player's connection do not apply here.
                fuelLines.push_back(FuelLine{tank, engine, {}});
            }
        }
    }
}

std::vector<int32_t> World::vehicleConnectedEngineIds(int32_t vehicleId) const
{
    std::vector<int32_t> ids;
    for (const int32_t engine : vehicleEngineIds(vehicleId)) {
        // The jeep's own engine counts without a line, and engineDrivesBuild admits engines
        // without a tank, so being connected does not mean having fuel.
        if (engine == 0 || engineTankId(*this, vehicleId, engine) != 0 || engineDrivesBuild(engine)) {
            ids.push_back(engine);
        }
    }
    return ids;
}

// The first diesel settles the kind at once; failing that, any roadster engine outranks the 1600.
// The jeep's own engine has no part and leaves the default, which is also the answer when there
// are no engines.
int32_t World::vehicleEngineKind(int32_t vehicleId) const
{
    bool roadster = false;
    for (const int32_t engine : engineList(*this, vehicleId)) {
        const Part* part = enginePart(*this, engine);
        if (part == nullptr) {
            continue;
        }
        if (isDieselKind(part->kind)) {
            return part->kind;
        }
        roadster = roadster || part->kind == kindValue(PartKind::RoadsterEngine1275);
    }
    return kindValue(roadster ? PartKind::RoadsterEngine1275 : PartKind::GasolineEngine1600);
}

// A weighted mean of engine conditions from 0 to 100, not a sum, so a second engine does not push
// it past 100. Weights 1 and 3 with conditions 100 and 60 give (100 + 180) / 4 = 70.
float World::vehicleEngineOutput(int32_t vehicleId) const
{
    if (!vehicleExists(*this, vehicleId)) {
        return 0.0f;
    }
    float weightSum = 0.0f;
    float weightedCondition = 0.0f;
    for (const int32_t engine : engineList(*this, vehicleId)) {
        const Part* part = enginePart(*this, engine);
        const int32_t kind = part != nullptr ? part->kind : kindValue(PartKind::GasolineEngine1600);
        const float condition = part != nullptr ? part->condition : jeepComponentCondition[jeepEngineSlot];
        // Every engine is weighed with the same last two arguments, so only its kind affects its
        // share.
        const float weight = engineWheelForce(kind, 0.0f, 0.592f);
        weightSum += weight;
        weightedCondition += weight * std::clamp(condition, 0.0f, 100.0f);
    }
    return weightSum > 0.0f ? weightedCondition / weightSum : 0.0f;
}

// Looks at connected engines only: an intact diesel that is neither fed nor driving does not clash
// with a gasoline engine.
bool World::hasMixedFuelEngines(int32_t vehicleId) const
{
    bool gasoline = false;
    bool diesel = false;
    for (const int32_t engine : vehicleConnectedEngineIds(vehicleId)) {
        if (engineIdFuelType(*this, engine) == dieselIndex) {
            diesel = true;
        } else {
            gasoline = true;
        }
    }
    return gasoline && diesel;
}

// One connected engine without usable fuel fails the whole vehicle.
bool World::enginesHaveUsableFuel(int32_t vehicleId) const
{
    const std::vector<int32_t> engines = vehicleConnectedEngineIds(vehicleId);
    if (engines.empty()) {
        return false;
    }
    for (const int32_t engine : engines) {
        // An engine without a feeding tank yields id 0, which must not match a part. The jeep's
        // own engine therefore needs a line here although it counts as connected without one.
        const Part* tank = findPart(engineTankId(*this, vehicleId, engine));
        if (tank == nullptr || !holdsUsableFuel(*tank, engineIdFuelType(*this, engine))) {
            return false;
        }
    }
    return true;
}

FuelSummary World::vehicleFuelSummary(int32_t vehicleId) const
{
    FuelSummary summary;
    // One fuel type stands for the whole vehicle. With a diesel among the engines, gasoline tanks
    // add to the liquid but not to the usable litres.
    summary.fuelType = isDieselKind(vehicleEngineKind(vehicleId)) ? dieselIndex : gasolineIndex;
    std::vector<int32_t> connectedTanks;
    for (const int32_t engine : vehicleEngineIds(vehicleId)) {
        const int32_t tank = engineTankId(*this, vehicleId, engine);
        if (tank != 0) {
            connectedTanks.push_back(tank);
        }
    }
    // Walking the parts rather than connectedTanks counts a tank once even when it feeds several
    // engines.
    for (const Part& part : parts) {
        if (std::find(connectedTanks.begin(), connectedTanks.end(), part.id) == connectedTanks.end()
            || validTank(*this, vehicleId, part.id) != &part) {
            continue;
        }
        const float volume = mixtureVolume(partFluidMixture(part));
        ++summary.tankCount;
        summary.capacityLitres += partLiquidCapacity(part);
        summary.liquidLitres += volume;
        if (holdsUsableFuel(part, summary.fuelType)) {
            // A tank that passes adds its whole volume, impurities included: 19.5 litres of
            // gasoline in 20 adds 20.
            summary.usableLitres += volume;
        }
    }
    return summary;
}

// A stored Running state is not enough, and it is not reset here when fuel or condition fails.
bool World::isEngineRunning(int32_t vehicleId) const
{
    const VehicleControls* controls = constVehicleControls(vehicleId);
    return controls != nullptr && controls->engineState == EngineState::Running && vehicleEngineOutput(vehicleId) > 0.0f
        && !hasMixedFuelEngines(vehicleId) && enginesHaveUsableFuel(vehicleId);
}

// Adds one tank to a vehicle that has none and connects it to the intact engines. Any existing
// tank, even a broken or empty one, stops it.
void World::ensureVehicleFuelTank(int32_t vehicleId, bool fill)
{
    if (!vehicleExists(*this, vehicleId)) {
        return;
    }
    for (const Part& part : parts) {
        if (part.kind == kindValue(PartKind::FuelTank) && partBelongsToVehicle(part, vehicleId)) {
            return;
        }
    }
    // The new record must be valid: a full list or a spent id counter adds nothing.
    if (parts.size() >= maxParts || nextPartId < 1 || nextPartId > maxRecordId) {
        return;
    }
    // A single diesel among the engines considered makes this a diesel tank, which sets its place,
    // size and filling.
    const bool diesel = isDieselKind(vehicleEngineKind(vehicleId));
    Part tank;
    tank.id = nextPartId++;
    tank.kind = kindValue(PartKind::FuelTank);
    tank.onJeep = vehicleId == 0;
    tank.assemblyId = vehicleId;
    if (diesel) {
        tank.position = Vec3{0.0, 1.35, 3.1};
        tank.size = Vec3{1.2, 0.5, 0.6};
        tank.yaw = std::numbers::pi_v<float>;
    } else {
        tank.position = Vec3{0.0, 0.54, 1.08};
        tank.size = Vec3{0.8, 0.4, 0.5};
    }
    tank.attachPoint = tank.position;
    tank.contents.stored = true;
    if (vehicleId > 0) {
        tank.parentPartId = buildRootPartId(*this, vehicleId);
        tank.onRotatingFace = false;
    }
    if (fill) {
        (diesel ? tank.contents.diesel : tank.contents.gasoline) = partLiquidCapacity(tank);
    }
    // The tank must be in the list before it is connected, because lines refer to it by id.
    parts.push_back(tank);
    notePartListChanged(*this);
    std::string ignored;
    // Whatever connectFuelLine reports is dropped, so an engine it does not connect simply stays
    // without a line.
    for (const int32_t engine : vehicleEngineIds(vehicleId)) {
        connectFuelLine(tank.id, engine, ignored, {});
    }
}

void World::ensureFuelTanksAfterLoad()
{
    // Saves from before liquids ran every engine without fuel: a full tank keeps them
    // running.
    if (jeepPresent) {
        ensureVehicleFuelTank(0, true);
    }
    std::vector<int32_t> builds;
    for (const Assembly& build : assemblies) {
        // Builds without a working engine get no tank, whereas the jeep gets one regardless.
        if (vehicleEngineOutput(build.id) > 0.0f) {
            builds.push_back(build.id);
        }
    }
    for (const int32_t build : builds) {
        ensureVehicleFuelTank(build, true);
    }
}

// Applies only to the vehicle whose driver seat is taken. Fuel is not checked here, so
// isEngineRunning may still answer false afterwards.
void World::restoreDrivenEngineAfterLoad()
{
    if (!inDriverSeat || inPassengerSeat) {
        return;
    }
    VehicleControls* controls = vehicleControls(seatAssemblyId);
    if (controls != nullptr && vehicleEngineOutput(seatAssemblyId) > 0.0f) {
        controls->engineState = EngineState::Running;
        controls->rpm = 750.0f;
    }
}

}  // namespace korvale
