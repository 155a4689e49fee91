/*
 * Adds up what a vehicle pulls: the riders, parts, storages and carried loose items of the builds
 * towed by it, directly or through other builds. cargoMass selects the builds with towedBy, then
 * goes through the World's lists for each of them and weighs parts and items alike through
 * itemRecordMass. The vehicle's own load is left out. Nothing is stored, so each call reflects the
 * World as it is. hasTrailerHitchedTo looks at direct hitches only.
 */
#include "sim/vehicles/towed_mass.h"

#include <algorithm>
#include <cstddef>

#include "sim/construction/part_geometry.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/world.h"

// A build counts toward a vehicle's towed mass when walking up its towing parents
// reaches that vehicle; the walk is bounded by the number of builds so that a damaged
// chain cannot loop. Masses are summed in single precision in list order.

namespace korvale {

namespace {

// Kilograms added for each storage, even an empty one.
constexpr float storageShellMass = 6.0f;

Vec3 extents(const ItemRecord& item)
{
    const ItemRecord measured = itemMeasurements(item);
    return Vec3{measured.sizeX, measured.sizeY, measured.sizeZ};
}

bool towedBy(const World& world, const Assembly& build, int32_t vehicleId)
{
    const Assembly* current = &build;
    for (std::size_t steps = 0; steps <= world.assemblies.size() && current->hitched; ++steps) {
        // Compared before the test for ids below 1, because 0 is the jeep and a valid goal. With
        // build 3 behind build 2 behind the jeep, the walk from 3 goes to 2, finds parent 0 and
        // succeeds for vehicle 0.
        if (current->towParentId == vehicleId) {
            return true;
        }
        if (current->towParentId < 1) {
            return false;
        }
        current = world.assemblyById(current->towParentId);
        if (current == nullptr) {
            return false;
        }
    }
    return false;
}

}  // namespace

float itemRecordMass(const ItemRecord& item)
{
    const Vec3 measured = extents(item);
    const float weight = itemKindInfo(item.kind).weightKg;
    const float count = static_cast<float>(item.count);
    if (item.kind == kindValue(ItemKind::FlatMetalSheet) || item.kind == kindValue(ItemKind::CorrugatedMetalSheet)) {
        // Sheets weigh by area, so weightKg acts per square metre here and thickness has no
        // effect.
        return count * weight * static_cast<float>(measured.x) * static_cast<float>(measured.y);
    }
    ItemRecord standard;
    standard.kind = item.kind;
    standard.count = 1;
    const Vec3 base = extents(standard);
    const float baseVolume = static_cast<float>(base.x) * static_cast<float>(base.y) * static_cast<float>(base.z);
    const float volume = static_cast<float>(measured.x) * static_cast<float>(measured.y) * static_cast<float>(measured.z);
    // Weight scales with volume against a standard item of the kind: doubling all three extents
    // gives ratio 8. A kind without a standard volume keeps its listed weight.
    const float ratio = baseVolume > 0.0f ? volume / baseVolume : 1.0f;
    return count * weight * ratio + itemFluidMass(item);
}

float World::cargoMass(int32_t vehicleId) const
{
    const float wheelWeight = itemKindInfo(kindValue(ItemKind::Wheel)).weightKg;
    float total = 0.0f;
    for (const Assembly& build : assemblies) {
        // A damaged chain that loops could lead the vehicle back to itself, so it is excluded by
        // id first.
        if (build.id == vehicleId || !towedBy(*this, build, vehicleId)) {
            continue;
        }
        total += riderMass(build.id);
        for (const Part& part : parts) {
            if (part.assemblyId != build.id) {
                continue;
            }
            total += itemRecordMass(itemFromPart(part));
            if (part.kind == kindValue(PartKind::TrailerAxle)) {
                for (uint32_t side = 0; side < 2; ++side) {
                    // Bits 0 and 1 of the flags each add one wheel to the axle's own mass.
                    if ((part.flags & (1u << side)) != 0) {
                        total += wheelWeight;
                    }
                }
            }
        }
        for (const Storage& storage : storages) {
            if (storage.assemblyId != build.id) {
                continue;
            }
            total += storageShellMass;
            for (const InventoryEntry& entry : storage.contents.entries) {
                total += itemRecordMass(entry.item);
            }
        }
        for (const LooseItem& loose : looseItems) {
            if (loose.carrierPartId == 0) {
                continue;
            }
            const Part* carrier = findPart(loose.carrierPartId);
            // A loose item belongs to the build of the part carrying it; if that part is gone, it
            // is not counted.
            if (carrier != nullptr && carrier->assemblyId == build.id) {
                total += itemRecordMass(loose.item);
            }
        }
    }
    return total;
}

float World::jeepCargoMass() const
{
    return cargoMass(0);
}

bool World::hasTrailerHitchedTo(int32_t vehicleId) const
{
    return std::any_of(assemblies.begin(), assemblies.end(), [vehicleId](const Assembly& build) {
        return build.hitched && build.towParentId == vehicleId;
    });
}

}  // namespace korvale
