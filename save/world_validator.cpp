/*
 * Decides whether a World's values and cross references hold together, reading it without changing
 * it. isValidWorld clears the message and hands over to validateWorld, which alternates local
 * checks with neighbouring modules' validators and stops at the first refusal, leaving one
 * sentence in the message. The later checks lean on two collections built on the way: the set of
 * assembly ids and an index from part id to part. So assemblies are checked before parts, parts
 * are indexed before parents and radio supports are looked up, and parents are proven to exist
 * before the cycle search follows them. The index holds pointers into world.parts, which must
 * therefore stay put for the whole call.
 */
#include "save/world_validator.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/creatures/bandits_section.h"
#include "sim/creatures/wildlife_section.h"
#include "sim/mechanics/engine_controls_section.h"
#include "sim/mechanics/pouring.h"
#include "sim/mechanics/vehicle_animation_section.h"
#include "sim/mechanics/vehicle_service_section.h"
#include "world/item_kind.h"
#include "world/world.h"

// Check order, first failure wins: the mechanics, fluids and combat validators; jeep
// bodywork; creatures; camp, jeep components, character; positions, orientation and
// the jeep's state and motion; the driver seat; counters, survival, clock and resource
// history; radios, inventory and loose items; assemblies and their towing links; parts
// one by one, then their parents, the radios' mountings, attachment cycles and empty
// assemblies; last the container, animation, lighting, mechanical, furniture and
// loose-item validators. Every bound includes its ends and refuses NaN: comparisons
// are written so that NaN fails them.

namespace korvale {

namespace {

constexpr double maxWorldHorizontal = 1'000'000.0;
constexpr double maxWorldVertical = 10'000.0;
// Just short of a quarter turn (about 1.5708 radians), so a pitch of exactly straight up or down
// is refused.
constexpr double maxPlayerPitch = 1.56;
// Slightly above pi (about 3.14159), so a half turn still passes after rounding to a float.
constexpr double maxJeepTilt = 3.142;
constexpr double maxJeepSpeed = 100.0;
constexpr double maxJeepOdometer = 1'000'000'000.0;
constexpr double maxJeepVelocity = 150.0;
constexpr double maxJeepSpin = 30.0;
constexpr uint32_t maxJeepGroundedWheels = 4;
// Bit 5 of jeepComponentMask, value 32. The mask must have it set before the player may be driving
// from the jeep's own seat.
constexpr uint32_t driverSeatBit = 1u << 5;
constexpr std::size_t jeepHoodSlot = 7;
constexpr uint64_t maxLegacyCounter = 100000;
constexpr uint32_t maxHeatSeverity = 3;
constexpr double maxElapsedSeconds = 1'000'000'000.0;
constexpr uint32_t maxContentRevision = 8;
constexpr int32_t minGeneration = 2;
constexpr int32_t maxGeneration = 4;
constexpr int32_t maxChannel = 99;
constexpr int32_t packWidth = 10;
constexpr int32_t packHeight = 6;
// Must stay packWidth times packHeight (10 * 6), because inventoryValid demands all three numbers
// at once.
constexpr int32_t packCells = 60;

// Generated identities carry their kind in the top four bits.
uint64_t tagOf(uint64_t id)
{
    // The shift is on an unsigned value, so zeros come in from the left and the result lies in 0
    // to 15. For example, 0x3000000000000007 gives 3.
    return id >> 60;
}

// Float arguments widen to double exactly, so a stored 100.0f meets a bound of 100.0 without
// rounding trouble.
bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

// Finite, at least 0 (-0 included) and at most high.
bool amountUpTo(double value, double high)
{
    return within(value, 0.0, high);
}

// The vertical axis is y and has the tighter limit: y = 20,000 is refused while x or z = 20,000
// passes.
bool inWorldBounds(const Vec3& p)
{
    return within(p.x, -maxWorldHorizontal, maxWorldHorizontal) && within(p.y, -maxWorldVertical, maxWorldVertical)
        && within(p.z, -maxWorldHorizontal, maxWorldHorizontal);
}

// Each coordinate within the reach of the jeep's mounting points from its origin.
bool withinJeepMount(const Vec3& p)
{
    return within(p.x, -jeepMountReach, jeepMountReach) && within(p.y, -jeepMountReach, jeepMountReach)
        && within(p.z, -jeepMountReach, jeepMountReach);
}

bool storedAngle(float angle)
{
    return within(angle, -maxStoredAngle, maxStoredAngle);
}

// A counter is the exclusive upper limit for the ids of its list. validateWorld tests the part,
// beacon, loose item and assembly counters before it compares the ids of those lists with them.
bool validCounter(int32_t counter)
{
    return counter >= minIdCounter && counter <= maxIdCounter;
}

// The comparisons are exact on purpose: a crop counts as full with origin 0, 0 and size 1, 1, and
// a size of 0.999 is already a cropped piece.
bool hasFullCrop(const Finish& finish)
{
    return finish.cropOrigin.x == 0.0 && finish.cropOrigin.y == 0.0 && finish.cropSize.x == 1.0
        && finish.cropSize.y == 1.0;
}

// Each component as a float, as the physics keeps it.
bool velocityWithin(const Vec3& v, double limit)
{
    // Rounding comes before the comparison, so a double a hair over the limit can pass: 150.000001
    // becomes 150.0f and is accepted against 150.
    return within(static_cast<float>(v.x), -limit, limit) && within(static_cast<float>(v.y), -limit, limit)
        && within(static_cast<float>(v.z), -limit, limit);
}

// The constant false result lets a caller set the sentence and fail in one return statement.
bool refuse(std::string& message, const char* sentence)
{
    message = sentence;
    return false;
}

// A neighbour's validator: its own sentence reaches message only on failure.
template <class Check>
bool passes(std::string& message, Check&& check)
{
    // Each check writes to a fresh string, so text that a successful check may leave behind is
    // dropped and the caller's message stays as it was.
    std::string sentence;
    if (check(sentence)) {
        return true;
    }
    message = std::move(sentence);
    return false;
}

// Slot 7 alone may carry a weather seed or a partial crop. In the other slots the seed must be 0
// and the crop full, on top of what isValidFinish asks of them all.
bool jeepComponentFinishesValid(const World& world)
{
    for (std::size_t slot = 0; slot < world.jeepComponentFinish.size(); ++slot) {
        const Finish& finish = world.jeepComponentFinish[slot];
        // isValidFinish already keeps a pristine seed free of wear.
        if (!isValidFinish(finish) || (slot != jeepHoodSlot && (finish.weatherSeed != 0 || !hasFullCrop(finish)))) {
            return false;
        }
    }
    return true;
}

// Speed is signed, so -100 to 100 passes, while the odometer cannot be negative. Velocity, spin
// and grounded wheels are left to validateWorld, which has separate sentences for them.
bool jeepStateValid(const World& world)
{
    return within(world.jeepSpeed, -maxJeepSpeed, maxJeepSpeed) && amountUpTo(world.jeepOdometer, maxJeepOdometer)
        && world.jeepComponentMask <= maxJeepComponentMask && within(world.jeepPitch, -maxJeepTilt, maxJeepTilt)
        && within(world.jeepRoll, -maxJeepTilt, maxJeepTilt) && storedAngle(world.jeepWheelSpin)
        && within(world.jeepSteer, -1.0, 1.0) && world.jeepRadioChannel >= minRadioChannel
        && world.jeepRadioChannel <= maxChannel;
}

bool survivalValid(const World& world)
{
    // The cast lets one comparison cover both ends: a severity of -1 turns into 4294967295 and
    // fails against 3. Since bounds include their ends, a timeOfDay of exactly 24.0 passes as well
    // as 0.0.
    return static_cast<uint32_t>(world.heatSeverity) <= maxHeatSeverity && amountUpTo(world.heatStress, 100.0)
        && amountUpTo(world.health, 100.0) && amountUpTo(world.hunger, 100.0) && amountUpTo(world.thirst, 100.0)
        && within(world.bodyTemperature, -50.0, 70.0) && amountUpTo(world.timeOfDay, 24.0)
        && amountUpTo(world.elapsedSeconds, maxElapsedSeconds);
}

bool clockValid(const World& world)
{
    return amountUpTo(world.nightShare, 1.0) && within(world.dayMinutes, 10.0, 96.0)
        && amountUpTo(world.dayCount, 10'000'000.0) && amountUpTo(world.heightAboveGround, 1000.0)
        && within(world.verticalSpeed, -100.0, 100.0);
}

bool resourceHistoryValid(const World& world)
{
    // Only the sizes of the three collections are judged here. Their entries are walked afterwards
    // by removedIdsValid, suppressedIdsValid and treeDamageValid, so an oversized collection is
    // refused before those loops run.
    return static_cast<uint32_t>(world.contentRevision) <= maxContentRevision && world.generation >= minGeneration
        && world.generation <= maxGeneration && world.removedResources.size() <= maxRemovedResources
        && world.treeDamage.size() <= maxTreeDamageEntries && world.suppressedSites.size() <= maxSuppressedSites;
}

bool removedIdsValid(const World& world)
{
    // Kind tags 2, 3 and 14 may be recorded as removed. A new kind of removable resource has to be
    // added here, or worlds that record its removal are refused.
    for (const uint64_t id : world.removedResources) {
        const uint64_t tag = tagOf(id);
        if (tag != 2 && tag != 3 && tag != 14) {
            return false;
        }
    }
    return true;
}

bool suppressedIdsValid(const World& world)
{
    // Tag 1 is the single kind accepted here, and removedResources does not accept it, so no id
    // can be valid in both collections.
    for (const uint64_t id : world.suppressedSites) {
        if (tagOf(id) != 1) {
            return false;
        }
    }
    return true;
}

bool treeDamageValid(const World& world)
{
    // A damage entry needs tag 3 and a value of 1 to 3, so an undamaged tree must have no entry
    // rather than a 0. An id listed as removed may not have an entry too: whoever removes a tree
    // must drop its damage record.
    for (const auto& [id, damage] : world.treeDamage) {
        if (tagOf(id) != 3 || damage < 1 || damage > 3 || world.removedResources.count(id) != 0) {
            return false;
        }
    }
    return true;
}

// Above 0, below the list's counter and not seen before in the list.
bool freshId(int32_t id, int32_t counter, std::set<int32_t>& seen)
{
    // The insert runs last, so an id outside the range never enters the set. With a counter of 5,
    // the list 1, 4 passes, 1, 1 fails on the second insert, and 5 fails because the counter
    // itself is not yet handed out.
    return id > 0 && id < counter && seen.insert(id).second;
}

// Covers what a radio can show by itself. Its assembly, supporting part and place on the jeep need
// the part index and wait for radioMountingsValid.
bool radiosValid(const World& world)
{
    std::set<int32_t> seen;
    for (const RadioBeacon& radio : world.beacons) {
        if (!freshId(radio.id, world.nextBeaconId, seen) || !inWorldBounds(radio.position)
            || radio.channel < minRadioChannel || radio.channel > maxChannel
            || !amountUpTo(radio.condition, 100.0)) {
            return false;
        }
    }
    return true;
}

bool inventoryValid(const World& world)
{
    // Being consistent in itself is not enough for the pack: a grid of another shape, say 6 by 10
    // with the same 60 cells, is refused too.
    const InventoryGrid& pack = world.pack;
    return pack.isValid() && pack.width == packWidth && pack.height == packHeight && pack.cellCount == packCells
        && isValidHotbar(world.hotbar);
}

bool looseItemsValid(const World& world)
{
    std::set<int32_t> seen;
    for (const LooseItem& loose : world.looseItems) {
        // The count test stands beside isValidItemRecord because something lying in the world must
        // be at least one item; a count of 0 is refused whatever the record check says of it.
        if (!freshId(loose.id, world.nextLooseItemId, seen) || !inWorldBounds(loose.position)
            || !isValidItemRecord(loose.item) || loose.item.count <= 0) {
            return false;
        }
    }
    return true;
}

// Fills the assembly set as it goes.
bool assembliesValid(const World& world, std::set<int32_t>& assemblyIds)
{
    // The caller passes in an empty set and uses it only after success, since a refusal leaves it
    // partly filled.
    for (const Assembly& assembly : world.assemblies) {
        if (!freshId(assembly.id, world.nextAssemblyId, assemblyIds) || !inWorldBounds(assembly.position)
            || !storedAngle(assembly.yaw) || !storedAngle(assembly.pitch) || !storedAngle(assembly.roll)
            || !storedAngle(assembly.towedWheelAngle)) {
            return false;
        }
    }
    return true;
}

// One part's checks in their order; joins the index when all pass.
bool partValid(const World& world, const Part& part, const std::set<int32_t>& assemblyIds,
               std::map<int32_t, const Part*>& partsById, std::string& message)
{
    // Identity 0 stands for no storage, and other values must lie below nextStorageId. A part that
    // is not a workstation must have 0 in both fields: A = 0 with B = 3 is refused for it even
    // when 3 is in range.
    if (part.workstationStorageA < 0 || part.workstationStorageA >= world.nextStorageId
        || part.workstationStorageB < 0 || part.workstationStorageB >= world.nextStorageId
        || ((part.workstationStorageA != 0 || part.workstationStorageB != 0) && !isWorkstationPartKind(part.kind))) {
        return refuse(message, "Workstation storage identity is invalid.");
    }
    const int32_t itemKind = itemKindForPart(part.kind);
    // A part whose item kind has no finish must still hold the default Finish, so stray bodywork
    // data on it is an error rather than ignored.
    if (!isValidFinish(part.finish) || (!itemKindHasFinish(itemKind) && !finishEquals(part.finish, Finish{}))) {
        return refuse(message, "Part bodywork is invalid.");
    }
    if (itemKind == kindValue(ItemKind::CorrugatedMetalSheet) || itemKind == kindValue(ItemKind::FlatMetalSheet)) {
        // The crop is measured against the size that partSize returns for the part, of which x and
        // z are the sheet's two faces' extents, and not against the stored size field directly.
        const Vec3 size = partSize(part);
        if (!isValidSheetCrop(size.x, size.z, part.finish)) {
            return refuse(message, "Sheet crop exceeds its original stock bounds.");
        }
    }
    // For an item kind without condition the field must be exactly 100, so 99.5 is refused there
    // while it is fine on a kind that wears.
    if (!amountUpTo(part.condition, 100.0) || (!itemKindHasCondition(itemKind) && part.condition != 100.0f)) {
        return refuse(message, "Part condition is invalid.");
    }
    // Both values are checked whatever the part's kind, so a part that is no axle also needs
    // numbers from 0 to 100 here.
    if (!amountUpTo(part.axleWheelCondition[0], 100.0) || !amountUpTo(part.axleWheelCondition[1], 100.0)) {
        return refuse(message, "Axle wheel condition is invalid.");
    }
    // The index holds just the parts accepted so far, so of two parts sharing an id the later one
    // in the list is refused.
    if (part.id <= 0 || part.id >= world.nextPartId || partsById.count(part.id) != 0) {
        return refuse(message, "Constructed part identifiers are invalid or repeated.");
    }
    if (part.kind < 0 || part.kind >= partKindCount) {
        return refuse(message, "Save contains an unknown material.");
    }
    if (!inWorldBounds(part.position) || !storedAngle(part.yaw) || !storedAngle(part.pitch)
        || !storedAngle(part.roll)) {
        return refuse(message, "Constructed part placement is invalid.");
    }
    if (!isValidPartSize(part.size)) {
        return refuse(message, "Constructed part dimensions are invalid.");
    }
    // Assembly 0 means none, and a part may belong to an assembly or sit on the jeep, not both. A
    // part naming itself as parent is caught at once, but whether another parent exists must wait
    // for parentsValid, because a child may stand before its parent in the list.
    if (part.assemblyId < 0 || (part.assemblyId > 0 && (assemblyIds.count(part.assemblyId) == 0 || part.onJeep))
        || part.parentPartId < 0 || part.parentPartId == part.id || !inWorldBounds(part.attachPoint)) {
        return refuse(message, "Constructed part attachment is invalid.");
    }
    if (!partFlagsAllowed(part.kind, part.flags)) {
        return refuse(message, "Constructed part fittings are invalid.");
    }
    // On the jeep the position is an offset from its origin, so the world bounds tested above
    // would be far too wide.
    if (part.onJeep && !withinJeepMount(part.position)) {
        return refuse(message, "Vehicle attachment is outside supported mounting bounds.");
    }
    // Stores the address of the element in world.parts, not of a copy. attachmentsAcyclic relies
    // on this to turn a parent back into its list index.
    partsById.emplace(part.id, &part);
    return true;
}

// A child and its parent must agree on both onJeep and assemblyId. Applied link by link, this
// keeps a whole chain of attached parts on the same assembly, on the jeep, or free of both.
bool parentsValid(const World& world, const std::map<int32_t, const Part*>& partsById)
{
    for (const Part& part : world.parts) {
        if (part.parentPartId == 0) {
            continue;
        }
        const auto parent = partsById.find(part.parentPartId);
        if (parent == partsById.end() || parent->second->onJeep != part.onJeep
            || parent->second->assemblyId != part.assemblyId) {
            return false;
        }
    }
    return true;
}

bool radioMountingsValid(const World& world, const std::map<int32_t, const Part*>& partsById,
                         const std::set<int32_t>& assemblyIds, std::string& message)
{
    for (const RadioBeacon& radio : world.beacons) {
        // The same exclusion as for parts: a radio with an assembly above 0 must find it in the
        // set and may not be on the jeep as well.
        if (radio.assemblyId < 0 || (radio.assemblyId > 0 && (assemblyIds.count(radio.assemblyId) == 0 || radio.onJeep))
            || radio.supportPartId < 0 || !storedAngle(radio.yaw) || !storedAngle(radio.pitch)
            || !storedAngle(radio.roll)) {
            return refuse(message, "Radio attachment or orientation is invalid.");
        }
        // Support 0 means the radio rests on no part. Otherwise the part must exist and share the
        // radio's assembly and jeep flag, so the two move as one.
        if (radio.supportPartId != 0) {
            const auto support = partsById.find(radio.supportPartId);
            if (support == partsById.end() || support->second->onJeep != radio.onJeep
                || support->second->assemblyId != radio.assemblyId) {
                return refuse(message, "Radio support is missing or belongs to another assembly.");
            }
        }
        if (radio.onJeep && (!world.jeepPresent || !withinJeepMount(radio.position))) {
            return refuse(message, "Radio is outside its vehicle's attachment bounds.");
        }
    }
    return true;
}

// Every parent exists by now (parentsValid). A walk ends at a part without parent or
// one an earlier walk proved; meeting a part of the running walk again is a cycle.
bool attachmentsAcyclic(const World& world, const std::map<int32_t, const Part*>& partsById)
{
    // Walking marks parts of the current walk and proven those known to lead to an end. The two
    // must stay apart: reaching a proven part is a harmless join of two branches, reaching a
    // walking one closes a loop.
    enum : uint8_t { unknown, walking, proven };
    std::vector<uint8_t> state(world.parts.size(), unknown);
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < world.parts.size(); ++start) {
        walk.clear();
        std::size_t at = start;
        // Example: if part A has parent B and B has parent A, the walk marks A, then B, returns to
        // A while it is still walking, and fails. If B has no parent, the walk breaks at B, and a
        // later walk starting at B ends immediately.
        while (state[at] != proven) {
            if (state[at] == walking) {
                return false;
            }
            state[at] = walking;
            walk.push_back(at);
            const int32_t parentId = world.parts[at].parentPartId;
            if (parentId == 0) {
                break;
            }
            // Subtracting the start of the array turns the parent's pointer into its index. at()
            // would throw for an absent id, which is why parentsValid must have succeeded first.
            at = static_cast<std::size_t>(partsById.at(parentId) - world.parts.data());
        }
        // Marking the whole walk as proven means no part is walked twice, so long chains cost time
        // in proportion to the number of parts.
        for (const std::size_t index : walk) {
            state[index] = proven;
        }
    }
    return true;
}

bool assembliesHoldSomething(const World& world)
{
    // Parts and storages without an assembly add 0 to the set, which does no harm because assembly
    // ids are above 0 by this point. A storage alone is enough to keep an assembly valid.
    std::set<int32_t> used;
    for (const Part& part : world.parts) {
        used.insert(part.assemblyId);
    }
    for (const Storage& storage : world.storages) {
        used.insert(storage.assemblyId);
    }
    for (const Assembly& assembly : world.assemblies) {
        if (used.count(assembly.id) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// On success the message is left untouched, so a caller that reads it afterwards should start with
// an empty one or call isValidWorld.
bool validateWorld(const World& world, std::string& message)
{
    // The || chain stops at the first validator that fails, so its sentence is the one reported
    // and the remaining ones do not run.
    if (!passes(message, [&](std::string& m) { return world.validateCombat(m); })
        || !passes(message, [&](std::string& m) { return validateVehicleService(world, m); })
        || !passes(message, [&](std::string& m) { return validateEngineControls(world, m); })
        || !passes(message, [&](std::string& m) { return world.validateFuelHoses(m); })
        || !passes(message, [&](std::string& m) { return validateFluidContents(world, m); })) {
        return false;
    }
    if (!isValidFinish(world.jeepBodyFinish)) {
        return refuse(message, "Vehicle bodywork is invalid.");
    }
    if (!jeepComponentFinishesValid(world)) {
        return refuse(message, "Component bodywork is invalid.");
    }
    if (!passes(message, [&](std::string& m) {
            return validateWildlife(world.wildlife, world.wildlifeSpawnRecord, world.wildlifeClock, m);
        })
        || !passes(message, [&](std::string& m) { return validateBandits(world, m); })) {
        return false;
    }
    if (!inWorldBounds(world.campPosition)) {
        return refuse(message, "Camp position is invalid.");
    }
    for (const float condition : world.jeepComponentCondition) {
        if (!amountUpTo(condition, 100.0)) {
            return refuse(message, "Vehicle component condition is invalid.");
        }
    }
    if (!world.character.isValid()) {
        return refuse(message, "Character posture or clothing is invalid.");
    }
    if (!inWorldBounds(world.playerPosition) || !inWorldBounds(world.jeepPosition)
        || !inWorldBounds(world.bedPosition)) {
        return refuse(message, "Position is invalid or outside supported world bounds.");
    }
    if (!storedAngle(world.playerYaw) || !within(world.playerPitch, -maxPlayerPitch, maxPlayerPitch)
        || !storedAngle(world.jeepYaw)) {
        return refuse(message, "Orientation is invalid.");
    }
    if (!jeepStateValid(world)) {
        return refuse(message, "Vehicle state is invalid.");
    }
    if (!velocityWithin(world.jeepVelocity, maxJeepVelocity)) {
        return refuse(message, "Vehicle velocity is invalid.");
    }
    if (!velocityWithin(world.jeepAngularVelocity, maxJeepSpin)) {
        return refuse(message, "Vehicle angular velocity is invalid.");
    }
    if (world.jeepGroundedWheels > maxJeepGroundedWheels) {
        return refuse(message, "Vehicle contact count is invalid.");
    }
    // Both seat ids at 0 mean the jeep's own seat, which needs the jeep present and mask bit 5
    // set: a mask of 31 fails, 32 passes. With either id nonzero the player sits elsewhere and
    // this test does not apply.
    if (world.inDriverSeat && world.seatAssemblyId == 0 && world.seatPartId == 0
        && (!world.jeepPresent || (world.jeepComponentMask & driverSeatBit) == 0)) {
        return refuse(message, "Driving requires an installed driver seat.");
    }
    // The casts refuse negative counts with the same comparison, as -1 becomes 4294967295. The
    // part counter is tested here, well before partValid compares ids with it.
    if (static_cast<uint32_t>(world.legacyPlankCount) > maxLegacyCounter
        || static_cast<uint32_t>(world.legacySheetCount) > maxLegacyCounter || !validCounter(world.nextPartId)) {
        return refuse(message, "Inventory or part identifier is invalid.");
    }
    if (world.collectedMask > maxCollectedMask) {
        return refuse(message, "Save refers to unknown salvage identifiers.");
    }
    if (!survivalValid(world)) {
        return refuse(message, "Survival state is invalid.");
    }
    if (!clockValid(world)) {
        return refuse(message, "World clock or jump state is invalid.");
    }
    if (!resourceHistoryValid(world)) {
        return refuse(message, "World generation or resource history is invalid.");
    }
    if (!removedIdsValid(world)) {
        return refuse(message, "Removed resource identifier is invalid.");
    }
    if (!suppressedIdsValid(world)) {
        return refuse(message, "Excluded landmark identifier is invalid.");
    }
    if (!treeDamageValid(world)) {
        return refuse(message, "Tree damage record is invalid.");
    }
    // Size and counter come before the walk over the records, so radiosValid works on a bounded
    // list and compares ids with a counter already known to be in range.
    if (world.beacons.size() > maxRadioBeacons || !validCounter(world.nextBeaconId)) {
        return refuse(message, "Radio beacon count or identifier is invalid.");
    }
    if (!radiosValid(world)) {
        return refuse(message, "Radio beacon record is invalid.");
    }
    if (!inventoryValid(world)) {
        return refuse(message, "Inventory contents or layout are invalid.");
    }
    if (world.looseItems.size() > maxLooseItems || !validCounter(world.nextLooseItemId)) {
        return refuse(message, "Dropped item limit or identifier is invalid.");
    }
    if (!looseItemsValid(world)) {
        return refuse(message, "Dropped item record is invalid.");
    }
    if (world.assemblies.size() > maxAssemblies || !validCounter(world.nextAssemblyId)) {
        return refuse(message, "Assembly count or identifier is invalid.");
    }
    if (!passes(message, [&](std::string& m) { return world.validateTowing(m); })) {
        return false;
    }
    if (world.discoveredVehicles.size() > maxDiscoveredVehicles) {
        return refuse(message, "Too many vehicle discoveries.");
    }
    // Filled by assembliesValid and then consulted for parts, radio mountings and containers, so
    // it must be complete before the first of those checks.
    std::set<int32_t> assemblyIds;
    if (!assembliesValid(world, assemblyIds)) {
        return refuse(message, "Assembly pose or identifier is invalid.");
    }
    if (world.parts.size() > maxParts) {
        return refuse(message, "Save contains too many constructed parts.");
    }
    std::map<int32_t, const Part*> partsById;
    // Parts are judged in list order, and partsById is complete only after this loop; checks that
    // look up another part must stay below it.
    for (const Part& part : world.parts) {
        if (!partValid(world, part, assemblyIds, partsById, message)) {
            return false;
        }
    }
    if (!parentsValid(world, partsById)) {
        return refuse(message, "Constructed part parent is missing or belongs to another assembly.");
    }
    if (!radioMountingsValid(world, partsById, assemblyIds, message)) {
        return false;
    }
    if (!attachmentsAcyclic(world, partsById)) {
        return refuse(message, "Constructed part attachment cycle is invalid.");
    }
    if (!assembliesHoldSomething(world)) {
        return refuse(message, "An assembly must contain parts or cargo.");
    }
    // These validators run once the references between parts, radios and assemblies are proven.
    // validateContainers also receives the part index and the assembly set instead of building its
    // own.
    return passes(message, [&](std::string& m) { return validateContainers(world, partsById, assemblyIds, m); })
        && passes(message, [&](std::string& m) { return validateVehicleAnimation(world, m); })
        && passes(message, [&](std::string& m) { return world.validateBuildingLighting(m); })
        && passes(message, [&](std::string& m) { return world.validateMechanical(m); })
        && passes(message, [&](std::string& m) { return world.validateFurniture(m); })
        && passes(message, [&](std::string& m) { return world.validateLooseItems(m); });
}

bool isValidWorld(const World& world, std::string& message)
{
    // Clearing first means that an empty message after the call goes with success, even when the
    // caller reuses a string holding an earlier failure.
    message.clear();
    return validateWorld(world, message);
}

}  // namespace korvale
