/*
 * Answers what a liquid vessel holds, how much it can hold, what the liquid weighs and where its
 * opening lies, for vessels carried as items and for those placed as parts. Parts are mapped to
 * their item kind, and a fuel tank's size is taken from the part, so both forms share the same
 * capacity and opening rules. Contents never stored are replaced by the factory contents of the
 * kind before they are weighed. World::endpointItem finds the item record that a liquid endpoint
 * refers to.
 */
#include "sim/fluid_mixture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "sim/construction/part_geometry.h"
#include "sim/part.h"
#include "sim/part_kind.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t steelBarrelKind = 50;
constexpr int32_t waterBottleKind = 51;
constexpr int32_t fuelTankKind = 79;
constexpr int32_t jerryCanKind = 80;
constexpr int32_t compactRadiatorKind = 87;
constexpr int32_t heavyRadiatorKind = 88;
constexpr int32_t remoteFillerKind = 101;

// Part kinds are numbered apart from item kinds: the fuel tank is 61 here and 79 as an item, so
// the two must not be compared directly.
constexpr int32_t fuelTankPartKind = 61;

// Litres a tank holds per cubic metre of its box.
constexpr double fuelTankLitresPerCubicMetre = 375.0;
constexpr float defaultFuelTankLitres = 60.0f;
constexpr float waterBottleFactoryLitres = 0.5f;

// Kilograms per litre.
constexpr float gasolineDensity = 0.74f;
constexpr float dieselDensity = 0.84f;
constexpr float oilDensity = 0.88f;

// The order of the measurements does not matter, since they are only multiplied: 1 by 0.5 by 0.4 m
// gives 75 L. All three at zero mean an unmeasured tank and give the default; a single zero,
// negative or non-finite one gives 0, which makes the tank unusable.
float fuelTankCapacity(double a, double b, double c)
{
    if (a == 0.0 && b == 0.0 && c == 0.0) {
        return defaultFuelTankLitres;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || a <= 0.0 || b <= 0.0 || c <= 0.0) {
        return 0.0f;
    }
    return static_cast<float>(std::min(a * b * c * fuelTankLitresPerCubicMetre,
                                       static_cast<double>(maxLiquidCapacity)));
}

// The result has stored set even when the input did not. For an item of zero capacity
// isValidMixture refuses a stored mixture, so validate the raw contents, not this result.
FluidMixture effectiveMixture(const FluidMixture& contents, int32_t itemKind)
{
    if (contents.stored) {
        return contents;
    }
    FluidMixture factory;
    factory.stored = true;
    if (itemKind == waterBottleKind) {
        factory.water = waterBottleFactoryLitres;
    }
    return factory;
}

// Any index other than 0, 1 or 2 yields oil, so callers must keep theirs below fluidCount.
double amount(const FluidMixture& mixture, int32_t index)
{
    switch (index) {
    case 0:
        return mixture.water;
    case 1:
        return mixture.gasoline;
    case 2:
        return mixture.diesel;
    default:
        return mixture.oil;
    }
}

// The pointer leads into the grid's own entry, so it lasts only until the entries are changed.
const ItemRecord* gridEntryItem(const InventoryGrid& grid, int32_t entryId)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.id == entryId) {
            return &entry.item;
        }
    }
    return nullptr;
}

// The loose item a dropped-item world id names: tag 4, loose-item id in the low 60 bits.
const LooseItem* findDroppedItem(const World& world, uint64_t worldItemId)
{
    if (identityTag(worldItemId) != droppedItemTag) {
        return nullptr;
    }
    const uint64_t looseId = worldItemId & ((uint64_t{1} << identityTagShift) - 1u);
    // Tested before narrowing to 32 bits: an id of 4294967301 would otherwise become 5 and match
    // another item.
    if (looseId < 1 || looseId > static_cast<uint64_t>(maxRecordId)) {
        return nullptr;
    }
    for (const LooseItem& loose : world.looseItems) {
        if (loose.id == static_cast<int32_t>(looseId)) {
            return &loose;
        }
    }
    return nullptr;
}

// The item standing for a placed vessel part; a fuel tank carries its extents as
// measurements (z, x, y).
ItemRecord vesselItemOfPart(const Part& part)
{
    ItemRecord item;
    item.kind = itemKindForPart(part.kind);
    item.count = 1;
    item.condition = part.condition;
    item.contents = part.contents;
    // A box of 0.8 by 0.4 by 0.5 m in x, y, z is stored as 0.5, 0.8, 0.4; vesselGeometry reverses
    // this order, so both must change together.
    if (part.kind == fuelTankPartKind) {
        const Vec3 size = partSize(part);
        item.sizeX = static_cast<float>(size.z);
        item.sizeY = static_cast<float>(size.x);
        item.sizeZ = static_cast<float>(size.y);
    }
    return item;
}

}  // namespace

const char* fluidName(int32_t index)
{
    static const char* const names[fluidCount] = {"Water", "Gasoline", "Diesel", "Oil"};
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(fluidCount)) {
        return "Unknown";
    }
    return names[index];
}

// Adds the amounts as they stand and ignores the stored flag. An untouched water bottle counts 0 L
// from its raw contents but 0.5 L through itemFluidMixture.
float mixtureVolume(const FluidMixture& mixture)
{
    float total = 0.0f;
    total += mixture.water;
    total += mixture.gasoline;
    total += mixture.diesel;
    total += mixture.oil;
    return total;
}

// Water has no factor because a litre weighs one kilogram. Ten litres each of gasoline and diesel
// give 7.4 + 8.4 = 15.8 kg.
float mixtureMass(const FluidMixture& mixture)
{
    return mixture.water + gasolineDensity * mixture.gasoline + dieselDensity * mixture.diesel
        + oilDensity * mixture.oil;
}

FluidMixture itemFluidMixture(const ItemRecord& item)
{
    return effectiveMixture(item.contents, item.kind);
}

FluidMixture partFluidMixture(const Part& part)
{
    return effectiveMixture(part.contents, itemKindForPart(part.kind));
}

// Covers the liquid of the whole stack, without the vessels: three untouched water bottles give
// 1.5 kg.
float itemFluidMass(const ItemRecord& item)
{
    if (item.count <= 0) {
        return 0.0f;
    }
    return mixtureMass(itemFluidMixture(item)) * static_cast<float>(item.count);
}

// Litres for one item of the stack. Zero marks a kind that holds no liquid, including the remote
// filler.
float itemLiquidCapacity(const ItemRecord& item)
{
    switch (item.kind) {
    case steelBarrelKind:
        return 200.0f;
    case waterBottleKind:
        return 0.5f;
    case fuelTankKind:
        return fuelTankCapacity(item.sizeX, item.sizeY, item.sizeZ);
    case jerryCanKind:
        return 20.0f;
    case compactRadiatorKind:
        return 5.0f;
    case heavyRadiatorKind:
        return 14.0f;
    default:
        return 0.0f;
    }
}

float partLiquidCapacity(const Part& part)
{
    if (part.kind == fuelTankPartKind) {
        const Vec3 size = partSize(part);
        return fuelTankCapacity(size.z, size.x, size.y);
    }
    // This bare item carries no measurements, which is why the fuel tank is handled above from its
    // real size.
    ItemRecord item;
    item.kind = itemKindForPart(part.kind);
    return itemLiquidCapacity(item);
}

bool isValidMixture(const FluidMixture& mixture, float capacity)
{
    if (!std::isfinite(capacity) || capacity < 0.0f || capacity > maxLiquidCapacity) {
        return false;
    }
    double total = 0.0;
    for (int32_t index = 0; index < fluidCount; ++index) {
        const double litres = amount(mixture, index);
        // Each fluid alone must fit without slack; only the sum below may exceed the capacity by
        // the slack, which absorbs rounding across several amounts.
        if (!std::isfinite(litres) || litres < 0.0 || litres > capacity) {
            return false;
        }
        total += litres;
    }
    // Amounts without the flag would be ignored by effectiveMixture, so they are refused.
    if (total != 0.0 && !mixture.stored) {
        return false;
    }
    if (capacity > 0.0f) {
        return total <= static_cast<double>(capacity) + liquidCapacitySlack;
    }
    // An item that holds no liquid must have untouched contents; even a stored but empty mixture
    // fails.
    return !mixture.stored && total == 0.0;
}

// The zeros are exact, so any trace of another fluid makes this false, as does an empty mixture.
bool isPureWaterMixture(const FluidMixture& mixture)
{
    return mixture.water > 0.0f && mixture.gasoline == 0.0f && mixture.diesel == 0.0f && mixture.oil == 0.0f;
}

std::string describeMixture(const FluidMixture& mixture)
{
    const float total = mixtureVolume(mixture);
    if (total <= 0.000001f) {
        return "Empty";
    }
    // to_chars keeps the decimal point whatever the process locale is.
    char text[64];
    // The longest finite float takes 42 characters in this format, so the buffer cannot run out
    // and the error code needs no test.
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, total, std::chars_format::fixed, 2);
    std::string description(text, written.ptr);
    int32_t present = 0;
    int32_t only = -1;
    for (int32_t index = 0; index < fluidCount; ++index) {
        if (amount(mixture, index) > 0.0) {
            ++present;
            only = index;
        }
    }
    description += " L ";
    // The index is meaningful only when one fluid was found. 12.5 L of gasoline reads "12.50 L
    // Gasoline"; 10 L with 5 L of diesel reads "15.00 L mixture".
    description += present == 1 ? fluidName(only) : "mixture";
    return description;
}

// Opening and axis are in the vessel's own frame; vesselGeometryAtPose and partVesselGeometry
// carry them into the world.
VesselGeometry vesselGeometry(const ItemRecord& item)
{
    VesselGeometry geometry;
    switch (item.kind) {
    case steelBarrelKind:
        geometry.opening = Vec3{-0.13, 0.52, 0.12};
        geometry.radius = 0.035f;
        break;
    case waterBottleKind:
        geometry.opening = Vec3{0.0, 0.135, 0.0};
        geometry.radius = 0.02f;
        break;
    case fuelTankKind: {
        // Measurements run z, x, y; a tank of unusable size opens like the default one.
        double x = item.sizeY;
        double y = item.sizeZ;
        double z = item.sizeX;
        // Written as negated comparisons so that a NaN is caught too. One bad measurement replaces
        // all three, giving an opening at (0.25, 0.212, 0.15) and a radius of 0.04.
        if (!(x > 0.0) || !(y > 0.0) || !(z > 0.0)) {
            x = 0.8;
            y = 0.4;
            z = 0.5;
        }
        geometry.opening = Vec3{0.3125 * x, 0.53 * y, 0.3 * z};
        geometry.radius = static_cast<float>(0.04 * std::min(2.0 * z, x / 0.8));
        break;
    }
    case jerryCanKind:
        geometry.opening = Vec3{-0.116, 0.207, 0.0};
        geometry.radius = 0.035f;
        break;
    case compactRadiatorKind:
        geometry.opening = Vec3{0.0, 0.31, 0.0};
        geometry.radius = 0.035f;
        break;
    case heavyRadiatorKind:
        geometry.opening = Vec3{0.0, 0.43, 0.0};
        geometry.radius = 0.035f;
        break;
    case remoteFillerKind:
        geometry.opening = Vec3{0.0, 0.0, -0.065};
        geometry.axis = Vec3{0.0, 0.0, -1.0};
        geometry.radius = 0.045f;
        // Set directly and returned early, because the capacity test at the end would mark the
        // filler invalid.
        geometry.valid = true;
        return geometry;
    default:
        return VesselGeometry{Vec3{}, Vec3{0.0, 1.0, 0.0}, 0.0f, false};
    }
    // Among tanks given the fallback box, only one with all measurements zero ends up valid, at 60
    // L; a partly bad set has capacity 0.
    geometry.valid = itemLiquidCapacity(item) > 0.0f;
    return geometry;
}

// The endpoint's kind decides which fields count: id is a slot index for the hotbar and an entry
// id for the pack or a storage, while a world item uses worldItemId alone. Null means nothing
// matched, but a hotbar slot is returned whatever it holds.
const ItemRecord* World::endpointItem(const LiquidEndpoint& endpoint) const
{
    switch (endpoint.kind) {
    case endpointHotbarSlot:
        if (endpoint.id < 0 || static_cast<std::size_t>(endpoint.id) >= hotbar.size()) {
            return nullptr;
        }
        return &hotbar[static_cast<std::size_t>(endpoint.id)];
    case endpointPackEntry:
        return gridEntryItem(pack, endpoint.id);
    case endpointStorageEntry:
        for (const Storage& storage : storages) {
            if (storage.id == endpoint.storageId) {
                return gridEntryItem(storage.contents, endpoint.id);
            }
        }
        return nullptr;
    case endpointWorldItem: {
        const LooseItem* dropped = findDroppedItem(*this, endpoint.worldItemId);
        return dropped != nullptr ? &dropped->item : nullptr;
    }
    default:
        return nullptr;
    }
}

ItemRecord* World::endpointItem(const LiquidEndpoint& endpoint)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is allowed because this World is not const.
    return const_cast<ItemRecord*>(std::as_const(*this).endpointItem(endpoint));
}

// Only the position and angles of the pose are used; the item alone decides the vessel's shape.
VesselGeometry vesselGeometryAtPose(const ItemRecord& item, const Part& pose)
{
    if (!isFinite(pose.position) || !std::isfinite(pose.yaw) || !std::isfinite(pose.pitch)
        || !std::isfinite(pose.roll)) {
        return VesselGeometry{};
    }
    VesselGeometry geometry = vesselGeometry(item);
    if (!geometry.valid) {
        return geometry;
    }
    geometry.opening = pose.position + rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, geometry.opening);
    // The axis is a direction, so it is rotated but not shifted by the position.
    geometry.axis = rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, geometry.axis);
    return geometry;
}

VesselGeometry partVesselGeometry(const World& world, const Part& part)
{
    // The part is described as an item first, so a placed tank's opening follows its actual size.
    const ItemRecord item = vesselItemOfPart(part);
    VesselGeometry geometry = vesselGeometry(item);
    if (!geometry.valid) {
        return geometry;
    }
    geometry.opening = world.partWorldPosition(part) + world.partVectorToWorld(part, geometry.opening);
    geometry.axis = world.partVectorToWorld(part, geometry.axis);
    return geometry;
}

}  // namespace korvale
