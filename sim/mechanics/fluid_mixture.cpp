#include "sim/mechanics/fluid_mixture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "sim/construction/item_size.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"
#include "world/world_pickups.h"

namespace korvale {

namespace {

// The starting camp's two fixed containers (world-item indexes) and where they stand
// from the camp position; the offsets are the single-precision values of the listing.
constexpr uint64_t campBarrelIndex = 1620;
constexpr uint64_t campJerryCanIndex = 1621;
const Vec3 campBarrelOffset{static_cast<double>(2.6f), 0.52, -static_cast<double>(1.6f)};
const Vec3 campJerryCanOffset{static_cast<double>(2.6f), 0.29, static_cast<double>(0.55f)};

// World items and props farther than this from the player (metres) are out of reach
// of every liquid operation.
constexpr float vesselReach = 8.0f;
// A generated item rests this far above the highest ground under it, metres.
constexpr double restClearance = 0.025;
// Radians of yaw per step of an item's index within its grid square.
constexpr float yawPerIndex = 0.39f;

// Litres a tank holds per cubic metre of its box.
constexpr double fuelTankLitresPerCubicMetre = 375.0;
// Equals the volume rule for a tank of 0.8 by 0.4 by 0.5 m: 0.16 cubic metres times 375 is 60
// litres.
constexpr float defaultFuelTankLitres = 60.0f;
constexpr float waterBottleFactoryLitres = 0.5f;

// Kilograms per litre.
constexpr float gasolineDensity = 0.74f;
constexpr float dieselDensity = 0.84f;
constexpr float oilDensity = 0.88f;

// The order of the three extents does not matter here, only their product. A tank of 2 by 2 by 2 m
// would come to 3000 litres and is cut to maxLiquidCapacity, 2000.
float fuelTankCapacity(double a, double b, double c)
{
    // Three zeros mean a tank without measurements, which gets the default; a single zero among
    // real extents falls through to the next test and gives no capacity at all.
    if (a == 0.0 && b == 0.0 && c == 0.0) {
        return defaultFuelTankLitres;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || a <= 0.0 || b <= 0.0 || c <= 0.0) {
        return 0.0f;
    }
    return static_cast<float>(std::min(a * b * c * fuelTankLitresPerCubicMetre,
                                       static_cast<double>(maxLiquidCapacity)));
}

FluidMixture effectiveMixture(const FluidMixture& contents, int32_t itemKind)
{
    // The flag decides, not the amounts: a water bottle that was emptied has the flag set with
    // zero litres and must stay empty instead of reading as full again.
    if (contents.stored) {
        return contents;
    }
    FluidMixture factory;
    factory.stored = true;
    if (itemKind == kindValue(ItemKind::WaterBottle)) {
        factory.water = waterBottleFactoryLitres;
    }
    return factory;
}

// The result points into the grid itself, so it must not be kept across a change to the entries.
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
    // Checked at 64 bits before the cast below; otherwise an id of 2^32 + 5 would be cut to 5 and
    // match an unrelated loose item.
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
    // Other kinds have a fixed capacity and opening, so their measurements stay at the defaults.
    // The tank's order must match the one vesselGeometry undoes, or its opening would land on the
    // wrong side.
    if (part.kind == kindValue(PartKind::FuelTank)) {
        const Vec3 size = partSize(part);
        item.sizeX = static_cast<float>(size.z);
        item.sizeY = static_cast<float>(size.x);
        item.sizeZ = static_cast<float>(size.y);
    }
    return item;
}

// A part with nothing but the kind, size and contents of the item, for placing a
// stand-in where the item lies.
Part proxyPartOf(const ItemRecord& item)
{
    // The pose is left at its defaults; callers set position and angles afterwards.
    Part part;
    part.kind = partKindForItem(item.kind);
    part.size = itemSize(item);
    part.condition = item.condition;
    part.contents = item.contents;
    return part;
}

// Centre height that sets the box of the part, turned by its pose, on the highest
// ground under its centre and corners.
double restingCentreHeight(const World& world, const Part& part)
{
    // Reads the part's size, angles, x and z, so these must be set before the call; its y is
    // ignored. An upright box 0.8 m high on flat ground at 10 m has its lowest corner at -0.4,
    // which gives 10 + 0.4 + 0.025 = 10.425. On a slope the lowest corner is set above the highest
    // ground sampled, so the box may stand clear of the ground on the downhill side.
    const Vec3 half = part.size * 0.5;
    double lowest = 0.0;
    float ground = world.groundHeight(part.position.x, part.position.z);
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            for (const double sz : {-1.0, 1.0}) {
                const Vec3 corner =
                    rotateYawPitchRoll(part.yaw, part.pitch, part.roll, Vec3{sx * half.x, sy * half.y, sz * half.z});
                lowest = std::min(lowest, corner.y);
                ground = std::max(ground, world.groundHeight(part.position.x + corner.x, part.position.z + corner.z));
            }
        }
    }
    return static_cast<double>(ground) - lowest + restClearance;
}

bool isUsableVesselItem(const ItemRecord& item)
{
    return itemLiquidCapacity(item) > 0.0f && isValidItemRecord(item);
}

}  // namespace

// Returns a reference into the mixture, so callers can change the amount in place. An index out of
// range reaches the oil, so loops must stay within fluidCount.
float& fluidAmount(FluidMixture& mixture, int32_t index)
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

float fluidAmount(const FluidMixture& mixture, int32_t index)
{
    // The cast only lets the switch above be shared; the amount is read and returned by value, and
    // nothing is written.
    return fluidAmount(const_cast<FluidMixture&>(mixture), index);
}

ItemRecord itemOfWorldItem(const WorldItem& worldItem)
{
    ItemRecord item;
    item.kind = worldItem.kind;
    item.count = worldItem.count;
    item.sizeX = worldItem.measurements.x;
    item.sizeY = worldItem.measurements.y;
    item.sizeZ = worldItem.measurements.z;
    item.condition = worldItem.condition;
    item.finish = worldItem.finish;
    item.loadedShells = worldItem.loadedShells;
    item.contents = worldItem.fluid;
    return item;
}

const char* fluidName(int32_t index)
{
    static const char* const names[fluidCount] = {"Water", "Gasoline", "Diesel", "Oil"};
    // The unsigned cast makes negative indexes fail the same test as those that are too large.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(fluidCount)) {
        return "Unknown";
    }
    return names[index];
}

float mixtureVolume(const FluidMixture& mixture)
{
    float total = 0.0f;
    total += mixture.water;
    total += mixture.gasoline;
    total += mixture.diesel;
    total += mixture.oil;
    return total;
}

// Water counts as one kilogram per litre, hence no factor. Ten litres of diesel weigh 8.4 kg.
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

// The contents describe one item of the stack, so the mass is multiplied by the count: three
// untouched water bottles carry 3 x 0.5 = 1.5 kg of water.
float itemFluidMass(const ItemRecord& item)
{
    if (item.count <= 0) {
        return 0.0f;
    }
    return mixtureMass(itemFluidMixture(item)) * static_cast<float>(item.count);
}

// Capacity of a single item, whatever its count. Several callers use a result above zero as the
// test for being a vessel, so a new kind of vessel needs a case here as well as in vesselGeometry.
float itemLiquidCapacity(const ItemRecord& item)
{
    switch (item.kind) {
    case kindValue(ItemKind::SteelBarrel):
        return 200.0f;
    case kindValue(ItemKind::WaterBottle):
        return 0.5f;
    case kindValue(ItemKind::FuelTank):
        return fuelTankCapacity(item.sizeX, item.sizeY, item.sizeZ);
    case kindValue(ItemKind::JerryCan):
        return 20.0f;
    case kindValue(ItemKind::CompactRadiator):
        return 5.0f;
    case kindValue(ItemKind::HeavyDutyRadiator):
        return 14.0f;
    default:
        return 0.0f;
    }
}

float partLiquidCapacity(const Part& part)
{
    if (part.kind == kindValue(PartKind::FuelTank)) {
        const Vec3 size = partSize(part);
        // The part's own extents are used because a bare item of this kind has no measurements and
        // would report the default 60 litres.
        return fuelTankCapacity(size.z, size.x, size.y);
    }
    ItemRecord item;
    item.kind = itemKindForPart(part.kind);
    return itemLiquidCapacity(item);
}

// Checks the raw record, before any factory contents are filled in. A clear flag is valid only
// with zero amounts, and something without capacity must have the flag clear too.
bool isValidMixture(const FluidMixture& mixture, float capacity)
{
    if (!std::isfinite(capacity) || capacity < 0.0f || capacity > maxLiquidCapacity) {
        return false;
    }
    double total = 0.0;
    for (int32_t index = 0; index < fluidCount; ++index) {
        const double litres = static_cast<double>(fluidAmount(mixture, index));
        // Each fluid alone must fit without slack; only the sum below gets it. In a 20 litre can,
        // 10 litres of one fluid and 10.00001 of another pass, while 20.00001 litres of a single
        // fluid do not.
        if (!std::isfinite(litres) || litres < 0.0 || litres > capacity) {
            return false;
        }
        total += litres;
    }
    if (total != 0.0 && !mixture.stored) {
        return false;
    }
    if (capacity > 0.0f) {
        return total <= static_cast<double>(capacity) + liquidCapacitySlack;
    }
    return !mixture.stored && total == 0.0;
}

bool isPureWaterMixture(const FluidMixture& mixture)
{
    return mixture.water > 0.0f && mixture.gasoline == 0.0f && mixture.diesel == 0.0f && mixture.oil == 0.0f;
}

std::string describeMixture(const FluidMixture& mixture)
{
    const float total = mixtureVolume(mixture);
    // Amounts just above this limit are still named, so two millionths of a litre of water read
    // "0.00 L Water".
    if (total <= 0.000001f) {
        return "Empty";
    }
    // to_chars keeps the decimal point whatever the process locale is.
    char text[64];
    // With two decimals even the largest float needs fewer than 64 characters. to_chars writes no
    // terminator, so the string is built from the returned end pointer.
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, total, std::chars_format::fixed, 2);
    std::string description(text, written.ptr);
    int32_t present = 0;
    int32_t only = -1;
    for (int32_t index = 0; index < fluidCount; ++index) {
        // Any trace counts as present: 5 litres of gasoline with a thousandth of a litre of oil
        // reads "5.00 L mixture".
        if (static_cast<double>(fluidAmount(mixture, index)) > 0.0) {
            ++present;
            only = index;
        }
    }
    description += " L ";
    description += present == 1 ? fluidName(only) : "mixture";
    return description;
}

VesselGeometry vesselGeometry(const ItemRecord& item)
{
    VesselGeometry geometry;
    switch (item.kind) {
    case kindValue(ItemKind::SteelBarrel):
        geometry.opening = Vec3{-0.13, 0.52, 0.12};
        geometry.radius = 0.035f;
        break;
    case kindValue(ItemKind::WaterBottle):
        geometry.opening = Vec3{0.0, 0.135, 0.0};
        geometry.radius = 0.02f;
        break;
    case kindValue(ItemKind::FuelTank): {
        // Measurements run z, x, y; a tank of unusable size opens like the default one.
        double x = item.sizeY;
        double y = item.sizeZ;
        double z = item.sizeX;
        // Written as negated comparisons so that NaN also takes the default extents. This settles
        // only the opening; whether the tank counts as a vessel is decided by its capacity at the
        // end.
        if (!(x > 0.0) || !(y > 0.0) || !(z > 0.0)) {
            x = 0.8;
            y = 0.4;
            z = 0.5;
        }
        // The opening scales with the box. The default 0.8 by 0.4 by 0.5 m tank gets (0.25, 0.212,
        // 0.15), just above its half height of 0.2. The radius follows the tighter of length and
        // width, 0.04 m for the default, so a small tank gets a narrower opening.
        geometry.opening = Vec3{0.3125 * x, 0.53 * y, 0.3 * z};
        geometry.radius = static_cast<float>(0.04 * std::min(2.0 * z, x / 0.8));
        break;
    }
    case kindValue(ItemKind::JerryCan):
        geometry.opening = Vec3{-0.116, 0.207, 0.0};
        geometry.radius = 0.035f;
        break;
    case kindValue(ItemKind::CompactRadiator):
        geometry.opening = Vec3{0.0, 0.31, 0.0};
        geometry.radius = 0.035f;
        break;
    case kindValue(ItemKind::HeavyDutyRadiator):
        geometry.opening = Vec3{0.0, 0.43, 0.0};
        geometry.radius = 0.035f;
        break;
    // The filler has an opening but no capacity of its own, so it sets valid itself and returns
    // before the capacity test, which would reject it. Its opening faces along negative z instead
    // of up.
    case kindValue(ItemKind::RemoteFuelFiller):
        geometry.opening = Vec3{0.0, 0.0, -0.065};
        geometry.axis = Vec3{0.0, 0.0, -1.0};
        geometry.radius = 0.045f;
        geometry.valid = true;
        return geometry;
    default:
        return VesselGeometry{Vec3{}, Vec3{0.0, 1.0, 0.0}, 0.0f, false};
    }
    // A tank with one zero extent was given the default opening above but has no capacity, so it
    // ends up invalid; one with all three at zero holds 60 litres and stays valid.
    geometry.valid = itemLiquidCapacity(item) > 0.0f;
    return geometry;
}

// Gives the World's own record, not a copy, for the kinds of endpoint that have one. Placed parts,
// remote fillers and generated world items yield null; resolveVesselObject builds an item for
// those instead.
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
    case endpointStorageEntry: {
        const Storage* storage = findStorage(endpoint.storageId);
        return storage != nullptr ? gridEntryItem(storage->contents, endpoint.id) : nullptr;
    }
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
    // as_const selects the const overload, without which this would call itself without end.
    // Casting the result back is legal because this World is not const here.
    return const_cast<ItemRecord*>(std::as_const(*this).endpointItem(endpoint));
}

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
    // The opening is a point, so it is turned and then moved; the axis is a direction and is only
    // turned, which keeps it at unit length.
    geometry.opening = pose.position + rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, geometry.opening);
    geometry.axis = rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, geometry.axis);
    return geometry;
}

VesselGeometry partVesselGeometry(const World& world, const Part& part)
{
    const ItemRecord item = vesselItemOfPart(part);
    VesselGeometry geometry = vesselGeometry(item);
    if (!geometry.valid) {
        return geometry;
    }
    // Goes through the World's transforms for the part rather than its raw position and angles,
    // unlike vesselGeometryAtPose, which takes the pose as already being in world coordinates.
    geometry.opening = world.partWorldPosition(part) + world.partVectorToWorld(part, geometry.opening);
    geometry.axis = world.partVectorToWorld(part, geometry.axis);
    return geometry;
}

Part worldItemAsPart(const World& world, const WorldItem& worldItem)
{
    Part part = proxyPartOf(itemOfWorldItem(worldItem));
    part.position = Vec3{worldItem.x, worldItem.y, worldItem.z};
    part.yaw = worldItem.yaw;
    part.pitch = worldItem.pitch;
    part.roll = worldItem.roll;
    // These keep the pose just copied; the cases below replace some or all of it.
    if (identityTag(worldItem.id) == droppedItemTag || worldItem.kind == kindValue(ItemKind::WaterBottle)
        || world.isAuthoredPickup(worldItem.id)) {
        return part;
    }
    const bool campBarrel = worldItem.id == campThingId(itemTag, campBarrelIndex);
    if (campBarrel || worldItem.id == campThingId(itemTag, campJerryCanIndex)) {
        part.position = world.campPosition + (campBarrel ? campBarrelOffset : campJerryCanOffset);
        part.yaw = 0.0f;
        part.pitch = 0.0f;
        part.roll = 0.0f;
        return part;
    }
    // Only the low 12 bits of the id count, so 3 there gives a yaw of 1.17 radians. The yaw must
    // be set before the height, because turning the box moves the corners whose ground is sampled.
    // Pitch and roll stay as the world item has them.
    part.yaw = static_cast<float>(worldItem.id & 0xfffu) * yawPerIndex;
    part.position.y = restingCentreHeight(world, part);
    return part;
}

// The outputs are reset first, but a refusal further on can leave them partly filled, so use them
// only when the result is true. The id is that of the placed part or filler and stays 0 for world
// items.
bool World::resolveVesselObject(const LiquidEndpoint& endpoint, ItemRecord& item, Part& part, int32_t& id) const
{
    item = ItemRecord{};
    part = Part{};
    id = 0;
    if (endpoint.kind == endpointPlacedPart) {
        const Part* placed = findPart(endpoint.id);
        if (placed == nullptr) {
            return false;
        }
        item = vesselItemOfPart(*placed);
        part = *placed;
        id = placed->id;
        return isUsableVesselItem(item);
    }
    // The item comes from the tank and the part from the filler, so the contents are the tank's
    // while the pose is where the hose opening is.
    if (endpoint.kind == endpointRemoteFiller) {
        const int32_t tankId = fillHoseTarget(endpoint.id);
        const Part* filler = findPart(endpoint.id);
        const Part* tank = tankId != 0 ? findPart(tankId) : nullptr;
        if (filler == nullptr || tank == nullptr) {
            return false;
        }
        item = vesselItemOfPart(*tank);
        part = *filler;
        id = filler->id;
        return isValidItemRecord(item);
    }
    if (endpoint.kind != endpointWorldItem || endpoint.worldItemId == 0) {
        return false;
    }
    // Dropped items have their own record, whose contents and pose are used as stored. The tag
    // separates them from generated items, which are looked up by id around the player.
    if (identityTag(endpoint.worldItemId) == droppedItemTag) {
        const LooseItem* dropped = findDroppedItem(*this, endpoint.worldItemId);
        if (dropped == nullptr) {
            return false;
        }
        item = dropped->item;
        part = proxyPartOf(item);
        part.position = dropped->position;
        part.yaw = dropped->yaw;
        part.pitch = dropped->pitch;
        part.roll = dropped->roll;
        return isUsableVesselItem(item);
    }
    // Must come before the searches below, so that something marked as removed is not offered as a
    // vessel even if a search still lists it.
    if (isResourceRemoved(endpoint.worldItemId)) {
        return false;
    }
    for (const WorldItem& near : worldItemsNear(vesselReach, playerPosition)) {
        if (near.id == endpoint.worldItemId) {
            item = itemOfWorldItem(near);
            part = worldItemAsPart(*this, near);
            return isUsableVesselItem(item);
        }
    }
    // A barrel may also exist as scenery. It has no stored contents, so its mixture stays at the
    // default with the flag clear and reads as an empty 200 litre barrel.
    for (const WorldProp& prop : propsNear(vesselReach, playerPosition)) {
        if (prop.kind == barrelPropKind && prop.id == endpoint.worldItemId) {
            item.kind = kindValue(ItemKind::SteelBarrel);
            item.count = 1;
            item.condition = prop.condition;
            part = proxyPartOf(item);
            part.position = prop.position;
            part.yaw = prop.yaw;
            part.pitch = prop.pitch;
            part.roll = prop.roll;
            return true;
        }
    }
    return false;
}

// On refusal the contents stay empty and the capacity 0, since both are filled in only just before
// success.
bool World::resolveLiquidEndpoint(const LiquidEndpoint& endpoint, FluidMixture& contents, float& capacity) const
{
    contents = FluidMixture{};
    capacity = 0.0f;
    // Endpoints arrive in gameplay commands: unknown kinds and slots are refused here
    // rather than left to a lookup further down.
    if (endpoint.kind < endpointHotbarSlot || endpoint.kind > endpointRemoteFiller) {
        return false;
    }
    if (endpoint.kind == endpointHotbarSlot
        && (endpoint.id < 0 || static_cast<std::size_t>(endpoint.id) >= hotbarSlotCount)) {
        return false;
    }
    if (endpoint.kind == endpointHotbarSlot || endpoint.kind == endpointPackEntry
        || endpoint.kind == endpointStorageEntry) {
        const ItemRecord* item = endpointItem(endpoint);
        if (item == nullptr || !isValidItemRecord(*item)) {
            return false;
        }
        const float litres = itemLiquidCapacity(*item);
        // Being a valid item is not enough: anything without capacity is refused here, so success
        // implies a capacity above zero.
        if (!(litres > 0.0f)) {
            return false;
        }
        contents = itemFluidMixture(*item);
        capacity = litres;
        return true;
    }
    if (endpoint.kind == endpointWorldItem) {
        ItemRecord item;
        Part proxy;
        int32_t id = 0;
        if (!resolveVesselObject(endpoint, item, proxy, id)) {
            return false;
        }
        const float litres = itemLiquidCapacity(item);
        if (!(litres > 0.0f)) {
            return false;
        }
        contents = itemFluidMixture(item);
        capacity = litres;
        return true;
    }
    // A remote filler stands for the tank its hose feeds; a placed part for itself.
    int32_t partId = endpoint.id;
    if (endpoint.kind == endpointRemoteFiller) {
        partId = fillHoseTarget(endpoint.id);
        if (partId == 0) {
            return false;
        }
    }
    const Part* part = findPart(partId);
    if (part == nullptr) {
        return false;
    }
    const float litres = partLiquidCapacity(*part);
    // The stored contents are checked against this part's own capacity before the factory rule is
    // applied, because partFluidMixture sets the flag and would hide amounts recorded with it
    // clear.
    if (!(litres > 0.0f) || !isValidMixture(part->contents, litres)) {
        return false;
    }
    contents = partFluidMixture(*part);
    capacity = litres;
    return true;
}

}  // namespace korvale
