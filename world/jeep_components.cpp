/*
 * Tracks which of the jeep's built-in components are fitted, using one mask bit per slot beside
 * arrays of condition and finish, and moves points between the jeep frame and the world. A single
 * constant table gives each slot its item kind and position; installing checks against it, and
 * removing rebuilds an item from it. Mounted mass and the radar answers are worked out from the
 * current parts, storages and loose items on every call, so they follow changes to those lists.
 */
#include "world/jeep_components.h"

#include <cmath>

#include "save/finish_checks.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/vehicles/jeep_speed.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

struct ComponentSlot {
    int32_t itemKind;
    float x, y, z;  // jeep frame, metres; single-precision constants
};

// A row's place in the table is its slot number, which also indexes the mask bits and the
// condition and finish arrays. Reordering rows would change what set bits mean and break the fixed
// numbers used below, 4 for the engine and 10 for the radar.
constexpr ComponentSlot componentSlots[jeepComponentSlots] = {
    {kindValue(ItemKind::Wheel), -1.04f, 0.58f, -1.35f},  // front left
    {kindValue(ItemKind::Wheel), 1.04f, 0.58f, -1.35f},   // front right
    {kindValue(ItemKind::Wheel), -1.04f, 0.58f, 1.35f},   // rear left
    {kindValue(ItemKind::Wheel), 1.04f, 0.58f, 1.35f},    // rear right
    {kindValue(ItemKind::GasolineEngine1600), 0.0f, 1.0f, 1.37f},
    {kindValue(ItemKind::DriverSeat), -0.43f, 1.1f, 0.35f},
    {kindValue(ItemKind::PassengerSeat), 0.43f, 1.1f, 0.35f},
    {kindValue(ItemKind::Hood), 0.0f, 0.98f, -1.28f},
    {kindValue(ItemKind::RollBar), 0.0f, 1.5f, 0.9f},
    {kindValue(ItemKind::SteeringAssembly), -0.4f, 1.32f, -0.03f},
    {kindValue(ItemKind::RadarScreen), 0.4f, 1.35f, -0.27f},
};

constexpr std::array<JeepBox, 3> rollBarBoxes{{
    {-0.86f, 1.62f, 0.7f, 0.045f, 0.675f, 0.045f},  // left post
    {0.86f, 1.62f, 0.7f, 0.045f, 0.675f, 0.045f},   // right post
    {0.0f, 2.28f, 0.7f, 0.9f, 0.045f, 0.045f},      // top bar
}};

// A nonzero assembly id fails even when the object is flagged as on the jeep.
bool mountedDirectlyOnJeep(bool onJeep, int32_t assemblyId)
{
    return onJeep && assemblyId == 0;
}

// Kilograms of a stack: sheets weigh per square metre, everything else scales with its
// volume against the kind's default measurements and carries its liquid.
float itemMass(const ItemRecord& item)
{
    const ItemKindInfo& info = itemKindInfo(item.kind);
    const ItemRecord m = itemMeasurements(item);
    if (item.kind == kindValue(ItemKind::CorrugatedMetalSheet) || item.kind == kindValue(ItemKind::FlatMetalSheet)) {
        // Thickness plays no part: two sheets of 1.5 by 2 weigh 2 * 3 = 6 times the table weight.
        return static_cast<float>(item.count) * info.weightKg * m.sizeX * m.sizeY;
    }
    // A bare unit of the same kind goes through the same measuring function, so an item with half
    // the default volume gets ratio 0.5. A kind with no default volume gets ratio 1, which avoids
    // dividing by zero.
    ItemRecord unit;
    unit.kind = item.kind;
    unit.count = 1;
    const ItemRecord d = itemMeasurements(unit);
    const float defaultVolume = d.sizeX * d.sizeY * d.sizeZ;
    const float ratio = defaultVolume > 0.0f ? (m.sizeX * m.sizeY * m.sizeZ) / defaultVolume : 1.0f;
    // The liquid is added once for the whole record, not multiplied by the count.
    return static_cast<float>(item.count) * info.weightKg * ratio + itemFluidMass(item);
}

}  // namespace

int32_t jeepComponentItemKind(uint32_t slot)
{
    if (slot >= jeepComponentSlots) {
        return 0;
    }
    return componentSlots[slot].itemKind;
}

Vec3 jeepComponentOffset(uint32_t slot)
{
    if (slot >= jeepComponentSlots) {
        return {};
    }
    const ComponentSlot& s = componentSlots[slot];
    return {s.x, s.y, s.z};
}

const std::array<JeepBox, 3>& jeepRollBarBoxes()
{
    return rollBarBoxes;
}

bool World::hasJeepComponent(uint32_t slot) const
{
    // The range test must come before the shift, which is undefined for 32 and above. With no
    // jeep, every slot reads as empty whatever the mask holds.
    if (slot >= jeepComponentSlots || !jeepPresent) {
        return false;
    }
    return (jeepComponentMask & (1u << slot)) != 0u;
}

bool World::installJeepComponent(uint32_t slot, uint32_t itemKind, float condition, const Finish& finish)
{
    // Written as a negated range so that a NaN condition, which fails both comparisons, is refused
    // too. Every check runs before the first write, so a refused install changes nothing.
    if (!jeepPresent || !(condition >= 0.0f && condition <= 100.0f) || !isValidFinish(finish)) {
        return false;
    }
    // Only painted kinds keep a finish; slot 10, the radar screen, is never fitted here.
    const bool painted = itemKind < static_cast<uint32_t>(itemKindCount)
        && itemKindHasFinish(static_cast<int32_t>(itemKind));
    if (slot > 9 || (!painted && !finishEquals(finish, Finish{}))) {
        return false;
    }
    // Comparing in 64 bits keeps a huge unsigned kind from wrapping into a valid one. An occupied
    // slot is refused, so its condition and finish are never overwritten.
    if (static_cast<int64_t>(itemKind) != jeepComponentItemKind(slot) || hasJeepComponent(slot)) {
        return false;
    }
    jeepComponentMask |= 1u << slot;
    jeepComponentCondition[slot] = condition;
    jeepComponentFinish[slot] = finish;
    return true;
}

bool World::removeJeepComponent(uint32_t slot, ItemRecord& out, std::string& message)
{
    message.clear();
    if (!hasJeepComponent(slot)) {
        message = "That component is not installed.";
        return false;
    }
    if (inDriverSeat || korvale::jeepSpeed(*this) > 0.05f) {
        message = "Park and leave the driver seat before removing components.";
        return false;
    }
    // The item is put together from the slot's own arrays. Installing takes no charge value, so
    // the charge comes back as 100 whatever the item held before.
    ItemRecord item;
    item.kind = jeepComponentItemKind(slot);
    item.count = 1;
    item.condition = jeepComponentCondition[slot];
    item.finish = jeepComponentFinish[slot];
    item.charge = 100.0f;
    jeepComponentMask &= ~(1u << slot);
    // Taking out the engine also disconnects its fuel line. Any text from that call goes to a
    // throwaway string, so the caller's message stays empty on success.
    if (slot == 4) {
        std::string ignored;
        disconnectFuelLine(0, false, ignored);  // the jeep engine's inlet
    }
    out = item;
    return true;
}

Vec3 World::jeepPointToWorld(const Vec3& point) const
{
    return jeepPosition + rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, point);
}

Vec3 World::worldPointToJeep(const Vec3& point) const
{
    // Undoes jeepPointToWorld in reverse order: the translation comes off first, then the
    // rotation.
    return detail::unrotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, point - jeepPosition);
}

Vec3 World::partWorldPosition(const Part& part) const
{
    return assemblyPointToWorld(part.onJeep, part.assemblyId, partPositionInAssembly(part));
}

// Built-in components held in the mask are not part of this sum; only what is attached on top of
// them counts.
float World::jeepMountedMass() const
{
    float mass = 0.0f;
    for (const Part& part : parts) {
        if (!mountedDirectlyOnJeep(part.onJeep, part.assemblyId)) {
            continue;
        }
        mass += itemMass(itemFromPart(part));
        if (part.kind == kindValue(PartKind::TrailerAxle)) {
            // Each fitted axle wheel (flag bits 0 and 1) adds its own weight.
            for (uint32_t bit = 0; bit < 2; ++bit) {
                // An axle with both bits set adds 36 kg to the weight of its own item.
                if ((part.flags & (1u << bit)) != 0u) {
                    mass += 18.0f;
                }
            }
        }
    }
    for (const Storage& storage : storages) {
        if (!mountedDirectlyOnJeep(storage.onJeep, storage.assemblyId)) {
            continue;
        }
        for (const InventoryEntry& entry : storage.contents.entries) {
            mass += itemMass(entry.item);
        }
    }
    for (const LooseItem& loose : looseItems) {
        // Carrier id 0 means nothing carries the item. A carrier id that matches no part adds no
        // mass.
        if (loose.carrierPartId == 0) {
            continue;
        }
        const Part* carrier = findPart(loose.carrierPartId);
        if (carrier != nullptr && mountedDirectlyOnJeep(carrier->onJeep, carrier->assemblyId)) {
            mass += itemMass(loose.item);
        }
    }
    return mass;
}

bool World::hasRadar() const
{
    if (hasJeepComponent(10)) {
        return true;
    }
    for (const Part& part : parts) {
        if (part.kind == kindValue(PartKind::RadarScreen) && mountedDirectlyOnJeep(part.onJeep, part.assemblyId)) {
            return true;
        }
    }
    return false;
}

int32_t World::radarChannel(const Part* part) const
{
    if (part == nullptr) {
        return jeepRadioChannel;
    }
    // Nonzero flags are the channel number itself, so flags of 5 give channel 5. With flags of 0,
    // a part on the jeep follows the jeep's channel, whatever its assembly, and one elsewhere uses
    // channel 1.
    if (part->flags != 0u) {
        return static_cast<int32_t>(part->flags);
    }
    if (!part->onJeep) {
        return 1;
    }
    return jeepRadioChannel;
}

}  // namespace korvale
