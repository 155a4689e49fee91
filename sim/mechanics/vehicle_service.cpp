/*
 * Simulates the upkeep of a vehicle: battery charge, cooling, engine oil, temperatures, distance
 * and wheel wear, and fits a battery and a radiator where an engine has none. Charge, water and
 * condition live in the parts, so vehicleBatteryState sums them afresh from the part list, while
 * oil level, temperatures and distances live in VehicleControls. stepVehicleService drives the
 * regular work in a fixed order: electricity, heat, oil and stalling, boiling, then distance,
 * which hands bus builds on to the wheel wear. Between steps, checkStarter draws on the same
 * batteries and addEngineOil fills the same sump.
 */
#include "sim/mechanics/vehicle_service.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/engine_catalogue.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/world.h"

// Service parts of a vehicle are the parts that belong to it. A battery works while its condition is above
// 0 and then supplies its nominal capacity scaled by that condition. The engine model
// of the vehicle's engine kind gives the sump size and the fuel, which decides the
// starting charge and the cooling the engine needs. A negative oil level means a full
// sump; the service step turns it into litres the first time it runs.

namespace korvale {

namespace {

constexpr uint32_t jeepEngineSlot = 4;
// A bus wheel set wears out over this many metres on a smooth road at light load.
constexpr double busWheelLifeMetres = 3'000'000.0;
// Heavier buses wear their wheels in proportion above this mass, kg.
constexpr double busWheelWearMass = 13154.0;
constexpr double odometerMarkMetres = 100.0;
// The camp's spare service crate is added only while the part list holds at most this
// many parts; it holds one of each item kind from the compact radiator to the trip
// odometer.
constexpr std::size_t serviceCrateMaxParts = 2036;

bool isBatteryKind(int32_t kind)
{
    return kind == kindValue(PartKind::Battery45Ah) || kind == kindValue(PartKind::Battery100Ah);
}

bool isRadiatorKind(int32_t kind)
{
    return kind == kindValue(PartKind::CompactRadiator) || kind == kindValue(PartKind::HeavyDutyRadiator);
}

// Nominal amp-hours of a battery part kind.
float batteryNominalAh(int32_t partKind)
{
    if (partKind == kindValue(PartKind::Battery45Ah)) {
        return 45.0f;
    }
    if (partKind == kindValue(PartKind::Battery100Ah)) {
        return 100.0f;
    }
    return 0.0f;
}

// Cooling a full radiator of the kind gives; an engine model needs 1.0 (gasoline) or
// 2.8 (diesel).
float radiatorRating(int32_t partKind)
{
    if (partKind == kindValue(PartKind::CompactRadiator)) {
        return 1.0f;
    }
    if (partKind == kindValue(PartKind::HeavyDutyRadiator)) {
        return 2.8f;
    }
    return 0.0f;
}

bool isWorkingBattery(const Part& part)
{
    return isBatteryKind(part.kind) && part.condition > 0.0f;
}

// The jeep's own headlight switch is enough for vehicle 0; otherwise a bonnet or roadster floor of
// the vehicle must have the lowest bit of its flags set.
bool lampsOn(const World& world, int32_t vehicleId)
{
    if (vehicleId == 0 && world.jeepHeadlights) {
        return true;
    }
    for (const Part& part : world.parts) {
        if (partBelongsToVehicle(part, vehicleId)
            && (part.kind == kindValue(PartKind::BusBonnet) || part.kind == kindValue(PartKind::RoadsterFloor))
            && (part.flags & 1u) != 0) {
            return true;
        }
    }
    return false;
}

// A new service part takes the next id; nothing is made once the list is full or the
// id counter has left the valid range (its record would be invalid).
bool canAddPart(const World& world)
{
    return world.parts.size() < maxParts && world.nextPartId >= 1 && world.nextPartId <= maxRecordId;
}

// Appends to world.parts, which can move the list in memory, so callers must not keep pointers or
// references to parts across this call.
void addServicePart(World& world, int32_t vehicleId, int32_t kind, const Vec3& position, int32_t parentId)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = kind;
    part.onJeep = vehicleId == 0;
    part.assemblyId = vehicleId;
    part.parentPartId = parentId;
    part.onRotatingFace = false;
    part.position = position;
    part.attachPoint = position;
    // A new radiator starts full. The capacity is asked of the part itself, so its kind has to be
    // set before this.
    if (isRadiatorKind(kind)) {
        part.contents.water = partLiquidCapacity(part);
        part.contents.stored = true;
    }
    world.parts.push_back(part);
    notePartListChanged(world);
}

// Ah the starter draws, and cooling rating the engine needs, by the model's fuel.
float starterAmpHours(int32_t fuelType)
{
    return fuelType == 2 ? 0.22f : 0.09f;
}

float neededCooling(int32_t fuelType)
{
    return fuelType == 2 ? 2.8f : 1.0f;
}

// Reads a negative level as a full sump without changing the stored value, so queries work before
// the first service step has run.
float sumpLitres(const VehicleControls& controls, float capacity)
{
    return controls.oilLevel < 0.0f ? capacity : controls.oilLevel;
}

}  // namespace

// Charge is averaged by effective capacity: 100 Ah at condition 50 and charge 80, beside 45 Ah at
// condition 100 and charge 20, gives (50 * 80 + 45 * 20) / 95, about 51.6 percent.
BatteryState World::vehicleBatteryState(int32_t vehicleId) const
{
    BatteryState state;
    float weightedCharge = 0.0f;
    for (const Part& part : parts) {
        if (!partBelongsToVehicle(part, vehicleId)) {
            continue;
        }
        if (isWorkingBattery(part)) {
            const float capacity = batteryNominalAh(part.kind) * part.condition / 100.0f;
            state.capacityAh += capacity;
            weightedCharge += capacity * part.batteryCharge;
            ++state.batteryCount;
        } else if (isRadiatorKind(part.kind)) {
            const float water = partFluidMixture(part).water;
            const float capacity = partLiquidCapacity(part);
            state.radiatorWater += water;
            state.radiatorCapacity += capacity;
            const float fill = capacity > 0.0f ? std::clamp(water / capacity, 0.0f, 1.0f) : 0.0f;
            // A half-full heavy-duty radiator at condition 80 adds 0.5 * 0.8 * 2.8 = 1.12, so lost
            // water and wear both reduce cooling.
            state.coolingRating += fill * part.condition / 100.0f * radiatorRating(part.kind);
            ++state.radiatorCount;
        }
    }
    if (state.capacityAh > 0.0f) {
        state.averageCharge = weightedCharge / state.capacityAh;
    }
    return state;
}

// A weaker test than checkStarter: almost any charge will do, and a running engine counts even
// without a battery. Nothing is drawn.
bool World::hasStarterPower(int32_t vehicleId) const
{
    if (vehicleBatteryState(vehicleId).averageCharge > 0.01f) {
        return true;
    }
    const VehicleControls* controls = constVehicleControls(vehicleId);
    return controls != nullptr && controls->engineState == EngineState::Running;
}

// Net current in amps, positive when charging: a running engine with lamps and horn on gives 35 -
// 10 - 8 = 17, and lamps alone with the engine off give -10.
float vehicleBatteryCurrent(const World& world, int32_t vehicleId)
{
    const VehicleControls* controls = world.constVehicleControls(vehicleId);
    if (controls == nullptr) {
        return 0.0f;
    }
    float amps = controls->engineState == EngineState::Running ? 35.0f : 0.0f;
    if (lampsOn(world, vehicleId)) {
        amps -= 10.0f;
    }
    if (controls->hornTimer > 0.0f) {
        amps -= 8.0f;
    }
    return amps;
}

// Moves the charge of each working battery by the same number of percentage points; a negative
// ampHours discharges. With 50 Ah of effective capacity, 5 Ah is 10 points. What the clamp cuts
// off at 0 or 100 is not passed on to another battery.
void chargeVehicleBatteries(World& world, int32_t vehicleId, float ampHours)
{
    const float capacity = world.vehicleBatteryState(vehicleId).capacityAh;
    // Without a working battery the capacity is 0 and the division below would fail.
    if (!(capacity > 0.0f)) {
        return;
    }
    const float points = ampHours / capacity * 100.0f;
    for (Part& part : world.parts) {
        if (partBelongsToVehicle(part, vehicleId) && isWorkingBattery(part)) {
            part.batteryCharge = std::clamp(part.batteryCharge + points, 0.0f, 100.0f);
        }
    }
}

void World::wearReferenceBusWheels(int32_t buildId, double odometerBefore, double odometerAfter,
                                   float roughness, float mass)
{
    const bool isBus = buildId > 0 && std::any_of(parts.begin(), parts.end(), [buildId](const Part& part) {
        return part.assemblyId == buildId && part.kind == kindValue(PartKind::ReferenceBusFrame);
    });
    if (!isBus) {
        return;
    }
    // Distance is charged in whole 100 m marks: going from 250 to 310 m crosses one mark and
    // counts as 100 m, while 210 to 290 m counts as none.
    const double distance = (std::floor(odometerAfter / odometerMarkMetres)
                             - std::floor(odometerBefore / odometerMarkMetres)) * odometerMarkMetres;
    if (!std::isfinite(distance) || distance <= 0.0) {
        return;
    }
    // Result is in points of condition. On smooth ground at or below the reference mass, 100 m
    // costs about 0.0033 points; twice that mass and a roughness of 0.5 each double it, to about
    // 0.0133.
    const double wear = std::max(1.0, static_cast<double>(mass) / busWheelWearMass)
        * (1.0 + 2.0 * std::clamp(static_cast<double>(roughness), 0.0, 1.0))
        * (distance / busWheelLifeMetres * 100.0);
    // Written as a negation so that a NaN wear stops here too instead of reaching the wheels.
    if (!(wear > 0.0)) {
        return;
    }
    for (Part& part : parts) {
        if (part.assemblyId == buildId
            && (part.kind == kindValue(PartKind::Wheel) || part.kind == kindValue(PartKind::SpokedRoadWheel))) {
            part.condition = static_cast<float>(std::max(0.0, static_cast<double>(part.condition) - wear));
        }
    }
}

// Can be repeated: parts fitted by one call are found by the next, which then adds nothing. A
// vehicle without an engine is left alone.
void World::ensureVehicleServiceParts(int32_t vehicleId)
{
    bool hasEngine = false;
    if (vehicleId == 0) {
        if (!jeepPresent) {
            return;
        }
        // The jeep's engine can be a component rather than a part, so hasEngine may be true while
        // firstEngine stays null.
        hasEngine = hasJeepComponent(jeepEngineSlot);
    } else if (assemblyById(vehicleId) == nullptr) {
        return;
    }
    int32_t frameId = 0;
    bool bus = false;
    bool hasBattery = false;
    bool hasRadiator = false;
    const Part* firstEngine = nullptr;
    for (const Part& part : parts) {
        if (!partBelongsToVehicle(part, vehicleId)) {
            continue;
        }
        if (isEnginePartKind(part.kind)) {
            hasEngine = true;
            if (firstEngine == nullptr) {
                firstEngine = &part;
            }
        }
        if (part.kind == kindValue(PartKind::BusFrame) || part.kind == kindValue(PartKind::ReferenceBusFrame)) {
            frameId = part.id;
        }
        bus = bus || part.kind == kindValue(PartKind::BusWindshield);
        // Tests the kind, not the condition, so a worn-out battery still counts as present and is
        // not replaced.
        hasBattery = hasBattery || isBatteryKind(part.kind);
        hasRadiator = hasRadiator || isRadiatorKind(part.kind);
    }
    if (!hasEngine) {
        return;
    }

    Vec3 batteryAt;
    Vec3 radiatorAt;
    int32_t parentId = frameId;
    // The windshield selects the bus layout, while the parent comes from the frame; with no frame
    // found the parent id stays 0.
    if (bus) {
        batteryAt = Vec3{0.73, 0.98, -3.85};
        radiatorAt = Vec3{0.0, 1.32, -5.02};
    } else if (vehicleId == 0) {
        // Fixed places for the jeep, because firstEngine may be null here. For a build, hasEngine
        // is set only together with firstEngine, so the branch below can use the pointer.
        batteryAt = Vec3{-0.65, 0.83, -0.5};
        radiatorAt = Vec3{0.0, 0.95, -1.33};
    } else {
        // A build's first engine carries both, beside and behind it.
        const Vec3 engine = firstEngine->position;
        batteryAt = Vec3{engine.x + 0.8, engine.y, engine.z};
        radiatorAt = Vec3{engine.x + 0.8, engine.y, engine.z - 0.7};
        // The engine's id and position are copied before any part is added, since growing the part
        // list can leave firstEngine dangling.
        parentId = firstEngine->id;
    }
    if (!hasBattery && canAddPart(*this)) {
        const int32_t kind = kindValue(bus ? PartKind::Battery100Ah : PartKind::Battery45Ah);
        addServicePart(*this, vehicleId, kind, batteryAt, parentId);
    }
    // Room is checked again because the battery may have taken the last free place or the last
    // valid id.
    if (!hasRadiator && canAddPart(*this)) {
        const int32_t kind = kindValue(bus ? PartKind::HeavyDutyRadiator : PartKind::CompactRadiator);
        addServicePart(*this, vehicleId, kind, radiatorAt, parentId);
    }
}

void World::ensureAllVehicleServiceParts()
{
    std::vector<int32_t> buildIds;
    buildIds.reserve(assemblies.size());
    for (const Assembly& build : assemblies) {
        buildIds.push_back(build.id);
    }
    ensureVehicleServiceParts(0);
    for (const int32_t id : buildIds) {
        ensureVehicleServiceParts(id);
    }

    if (!campEnabled || parts.size() > serviceCrateMaxParts || storages.size() > maxStorages - 1
        || !canAddPart(*this)) {
        return;
    }
    // The crate is built and filled in a copy of the World, which replaces this one only when
    // everything has fitted. A failure on the way therefore leaves no half-filled crate and no
    // used id. The service parts added above are kept either way.
    World trial = *this;
    Part crate;
    crate.id = trial.nextPartId++;
    crate.kind = kindValue(PartKind::StorageCrate);
    crate.position = campPosition + Vec3{6.0, 0.5, 5.0};
    crate.size = Vec3{2.0, 1.0, 1.0};
    trial.parts.push_back(crate);
    notePartListChanged(trial);
    const int32_t storageId = trial.ensureFurnitureStorage(crate.id);
    Storage* storage = trial.findStorageOfPart(crate.id);
    if (storageId == 0 || storage == nullptr) {
        return;
    }
    // Walks the numeric range of item kinds, so it depends on their order: a kind inserted between
    // these two would also land in the crate.
    for (int32_t kind = kindValue(ItemKind::CompactRadiator); kind <= kindValue(ItemKind::Odometer); ++kind) {
        ItemRecord item;
        item.kind = kind;
        item.count = 1;
        if (!storage->contents.addItems(item)) {
            return;
        }
    }
    *this = std::move(trial);
}

bool World::resetTripMeter(int32_t vehicleId, std::string& message)
{
    VehicleControls* controls = vehicleControls(vehicleId);
    if (controls == nullptr) {
        message = "Vehicle no longer exists.";
        return false;
    }
    // The odometer stays as it is, so the trip distance remains within it.
    controls->tripDistance = 0.0;
    message.clear();
    return true;
}

// Not a mere query: each successful call takes the starter's energy out of the batteries, while a
// refused one leaves them unchanged.
bool World::checkStarter(int32_t vehicleId, std::string& message)
{
    message.clear();
    const BatteryState battery = vehicleBatteryState(vehicleId);
    const float required = starterAmpHours(engineModel(vehicleEngineKind(vehicleId)).fuelType);
    // Both the charge level and the stored energy must suffice. A 45 Ah battery at condition 1 and
    // charge 10 passes the 5 percent test but holds only 0.045 Ah, less than the 0.09 a gasoline
    // engine needs. The negated comparisons also refuse NaN.
    if (!(battery.averageCharge >= 5.0f) || !(battery.capacityAh * battery.averageCharge / 100.0f >= required)) {
        message = "Starter needs a working, charged vehicle battery.";
        return false;
    }
    // The energy test above ensures a capacity above 0. For a gasoline engine on a sound 45 Ah
    // battery this is 0.09 / 45 * 100 = 0.2 points.
    const float points = required / battery.capacityAh * 100.0f;
    for (Part& part : parts) {
        if (partBelongsToVehicle(part, vehicleId) && isWorkingBattery(part)) {
            part.batteryCharge = std::max(0.0f, part.batteryCharge - points);
        }
    }
    return true;
}

float World::oilLevelFraction(int32_t vehicleId) const
{
    const VehicleControls* controls = constVehicleControls(vehicleId);
    if (controls == nullptr) {
        return 0.0f;
    }
    const float capacity = engineModel(vehicleEngineKind(vehicleId)).oilCapacity;
    return std::clamp(sumpLitres(*controls, capacity) / capacity, 0.0f, 1.0f);
}

// Pours from the held vessel into the sump as much as fits. The vessel, the pack and the oil level
// change only after the last possible refusal, so a failed call costs no oil.
bool World::addEngineOil(int32_t vehicleId, int32_t hotbarSlot, std::string& message)
{
    message.clear();
    // Any slot outside the hotbar is refused before it indexes it.
    VehicleControls* controls = vehicleControls(vehicleId);
    if (hotbarSlot < 0 || hotbarSlot >= static_cast<int32_t>(hotbar.size()) || controls == nullptr) {
        message = "Select a vessel of oil on the hotbar.";
        return false;
    }
    ItemRecord& held = hotbar[static_cast<std::size_t>(hotbarSlot)];
    const FluidMixture inVessel = itemFluidMixture(held);
    if (inVessel.water != 0.0f || inVessel.gasoline != 0.0f || inVessel.diesel != 0.0f || !(inVessel.oil > 0.0f)) {
        message = "The held vessel must contain unmixed oil.";
        return false;
    }
    const float capacity = engineModel(vehicleEngineKind(vehicleId)).oilCapacity;
    const float level = sumpLitres(*controls, capacity);
    // With a 4 L sump at 3.5 L and 2 L in the vessel, 0.5 L is poured and 1.5 L stays behind.
    const float amount = std::min(inVessel.oil, capacity - level);
    // Also catches a sump already above its capacity, where the amount would be negative.
    if (!(amount >= 1e-5f)) {
        message = "Oil sump is full.";
        return false;
    }
    ItemRecord emptied = held;
    emptied.contents = inVessel;
    emptied.contents.oil -= amount;
    emptied.contents.stored = true;
    emptied.count = 1;
    // A single vessel is changed in place. From a stack one vessel is split off, because its
    // contents now differ from the rest, and it needs room in the pack.
    if (held.count < 2) {
        held = emptied;
    } else {
        // Adding to a copy keeps the pack unchanged if the vessel does not fit.
        InventoryGrid packCopy = pack;
        if (!packCopy.addItems(emptied)) {
            message = "Make room for the partially emptied oil vessel.";
            return false;
        }
        pack = std::move(packCopy);
        --held.count;
    }
    controls->oilLevel = level + amount;
    return true;
}

// Advances one vehicle by the given seconds. The order matters: the oil level must be in litres
// before the stall test, and the new engine temperature feeds the oil temperature, the stall test
// and the boiling.
void World::stepVehicleService(int32_t vehicleId, float seconds)
{
    VehicleControls* controls = vehicleControls(vehicleId);
    if (controls == nullptr || !(seconds > 0.0f)) {
        return;
    }
    const float d = seconds;
    const BatteryState battery = vehicleBatteryState(vehicleId);
    const EngineModel model = engineModel(vehicleEngineKind(vehicleId));
    // Left negative, the level would look like an empty sump to the stall test below and stop a
    // running engine.
    if (controls->oilLevel < 0.0f) {
        controls->oilLevel = model.oilCapacity;
    }
    if (battery.capacityAh > 0.0f) {
        // Amps times seconds over 3600 gives amp-hours: 35 A for 60 s is about 0.58 Ah.
        chargeVehicleBatteries(*this, vehicleId, vehicleBatteryCurrent(*this, vehicleId) * d / 3600.0f);
    }
    const float speed = vehicleSpeed(vehicleId);
    // Taken once, so a step in which the engine stalls still boils off water as a running one.
    const bool running = controls->engineState == EngineState::Running;

    float oilTarget = 22.0f;
    if (running) {
        const float ratio = std::min(1.5f, battery.coolingRating / neededCooling(model.fuelType));
        // With the needed cooling exactly met, the target is 62 + 22 = 84 at idle and 109 at full
        // throttle. Without a radiator the ratio is held at 0.25, and even idling gives 270,
        // capped at 180, which is above the stall limit.
        const float target = std::min(180.0f, (25.0f * controls->throttle + 62.0f) / std::max(0.25f, ratio) + 22.0f);
        // Road speed makes the temperature settle faster but does not change the target: 0.004 per
        // second at rest, 0.007 from 30 m/s upwards.
        const float rate = 0.0001f * std::min(30.0f, speed) + 0.004f;
        // The exponential step covers a share of the gap below 1, so even a long step does not
        // overshoot the target. At rest, 250 s closes about 63 percent of it.
        controls->engineTemperature += (1.0f - std::exp(-rate * d)) * (target - controls->engineTemperature);
        oilTarget = controls->engineTemperature + 8.0f;
    } else {
        controls->engineTemperature += (1.0f - std::exp(-0.003f * d)) * (22.0f - controls->engineTemperature);
    }
    controls->oilTemperature += (1.0f - std::exp(-0.003f * d)) * (oilTarget - controls->oilTemperature);

    if (running) {
        const float health = vehicleEngineOutput(vehicleId);
        if (health < 25.0f) {
            // A worn engine loses oil in proportion to how far its output lies below 25; at 0 this
            // is 0.0005 L per second, or 1.8 L per hour.
            controls->oilLevel = std::max(0.0f, controls->oilLevel - (25.0f - health) * 0.00002f * d);
        }
        const float temperature = controls->engineTemperature;
        if (temperature > 135.0f || controls->oilLevel / model.oilCapacity < 0.15f) {
            controls->engineState = EngineState::Off;
            controls->throttle = 0.0f;
            // The counter has to move with the state so that observers notice the stall.
            ++controls->stateChanges;
        }
        if (temperature > 110.0f) {
            // Litres lost by each radiator, not shared among them: 0.002 L per second at 130
            // degrees. Less water lowers the cooling rating in the next step, which pushes the
            // temperature target up further.
            const float boiled = (temperature - 110.0f) * 0.0001f * d;
            for (Part& part : parts) {
                if (partBelongsToVehicle(part, vehicleId) && isRadiatorKind(part.kind)) {
                    FluidMixture water = partFluidMixture(part);
                    water.water = std::max(0.0f, water.water - boiled);
                    water.stored = true;
                    part.contents = water;
                }
            }
        }
    }

    // Speeds of 100 m/s and above, or not finite, add no distance and so no wheel wear; the
    // temperatures and the charge have already been updated.
    if (!std::isfinite(speed) || !(speed < 100.0f)) {
        return;
    }
    const double before = controls->odometer;
    const double travelled = static_cast<double>(speed * d);
    // The sum is kept in double because a float near 10,000 km can no longer hold steps of a
    // fraction of a metre.
    controls->odometer += travelled;
    controls->tripDistance += travelled;
    const double after = controls->odometer;
    // The jeep ends here, and so does a build that crossed no 100 m mark, which keeps the ground
    // sampling and the drivetrain analysis below out of most steps.
    if (vehicleId <= 0 || std::floor(before / odometerMarkMetres) == std::floor(after / odometerMarkMetres)) {
        return;
    }
    const Assembly* build = assemblyById(vehicleId);
    // A build with no wheel on the ground at this moment passes the mark without wear.
    if (build == nullptr || build->groundedWheels == 0) {
        return;
    }
    const bool hasBusFrame = std::any_of(parts.begin(), parts.end(), [vehicleId](const Part& part) {
        return part.assemblyId == vehicleId && part.kind == kindValue(PartKind::ReferenceBusFrame);
    });
    if (!hasBusFrame) {
        return;
    }
    const double x = build->position.x;
    const double z = build->position.z;
    const float centre = groundHeight(x, z);
    // Compares the ground 1 m to either side with the centre along both axes. An even slope
    // cancels out: heights 1, 2 and 3 give 1 + 3 - 4 = 0. A lone 0.2 m bump at the centre gives
    // 0.4 for each axis, 0.8 in total.
    const float roughness = std::min(1.0f, std::fabs(groundHeight(x - 1.0, z) + groundHeight(x + 1.0, z) - 2.0f * centre)
                                              + std::fabs(groundHeight(x, z - 1.0) + groundHeight(x, z + 1.0) - 2.0f * centre));
    const float mass = analyzeDrivetrain(vehicleId).mass;
    wearReferenceBusWheels(vehicleId, before, after, roughness, mass);
}

}  // namespace korvale
