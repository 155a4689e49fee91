// Searching cash registers, and the consistency check of beds, gardens and registers.
#include "sim/construction/registers.h"

#include <cmath>
#include <set>

#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint64_t propTag = 2;

ItemRecord supplies(int32_t kind, int32_t count, float condition)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = condition;
    return item;
}

// Both bounds are allowed values; NaN and infinity fail, so a damaged number cannot pass as in
// range.
bool inRange(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

// Returns the id of the register's container, making it on the first search, or 0 with a message
// when the search is refused. A register searched before is answered ahead of the storage limits,
// so it still opens when no more storages can be made.
int32_t World::searchRegister(uint64_t propId, std::string& message)
{
    message.clear();
    const WorldProp* found = nullptr;
    // The list stays in a local because found points into it until the end. A prop within 5 m of
    // the point 0.8 m above the feet is less than 6 m from playerPosition.
    const std::vector<WorldProp> props = propsNear(6.0f, playerPosition);
    for (const WorldProp& prop : props) {
        if (prop.id != propId || prop.kind != registerPropKind) {
            continue;
        }
        const float dx = static_cast<float>(prop.position.x - playerPosition.x);
        const float dy = static_cast<float>(prop.position.y - (playerPosition.y + 0.8));
        const float dz = static_cast<float>(prop.position.z - playerPosition.z);
        // The comparison is strict, so a register at exactly registerReach is out of reach.
        if (dx * dx + dy * dy + dz * dz < registerReach * registerReach) {
            found = &prop;
            break;
        }
    }
    if (found == nullptr || isPlayerSeated()) {
        message = "That register is out of reach.";
        return 0;
    }
    const auto searched = searchedRegisters.find(propId);
    if (searched != searchedRegisters.end()) {
        if (findStorage(searched->second) != nullptr) {
            return searched->second;
        }
        // The entry stays in the map and no second container is made, so a lost one is not
        // refilled.
        message = "Register storage is missing.";
        return 0;
    }
    if (storages.size() >= maxStorages || nextStorageId >= maxIdCounter) {
        message = "Storage limit reached.";
        return 0;
    }
    const Vec3& at = found->position;
    Storage container;
    container.id = nextStorageId;
    // A box 0.5 m wide, 0.125 m high and 0.25 m deep whose top lies at the prop's y. No parent,
    // assembly or jeep is set here, as validateFurniture refuses a register container that has
    // one.
    container.minCorner = {at.x - 0.25, at.y - 0.125, at.z - 0.125};
    container.maxCorner = {at.x + 0.25, at.y, at.z + 0.125};
    container.yaw = found->yaw;
    container.condition = found->condition;
    container.pivotsWithParent = true;
    container.contents = gridShapeForCells(registerContainerCells);
    // The same register of the same world always holds the same supplies.
    const uint64_t k = propId ^ static_cast<uint64_t>(seed);
    // The lowest bit of k gives one or two of these. For k = 15 the container gets two, and as 15
    // divides by both 3 and 5 it gets the bottle and the hardware as well.
    container.contents.addItems(supplies(kindValue(ItemKind::Jerky), 1 + static_cast<int32_t>(k & 1u), 100.0f));
    if (k % 3 == 0) {
        container.contents.addItems(supplies(kindValue(ItemKind::WaterBottle), 1, 100.0f));
    }
    if (k % 5 == 0) {
        container.contents.addItems(supplies(kindValue(ItemKind::SmallChestHardware), 1, found->condition));
    }
    storages.push_back(std::move(container));
    ++nextStorageId;
    // The stored container, the raised counter and this entry belong together; without the entry
    // the next search would fill another container.
    searchedRegisters[propId] = storages.back().id;
    return storages.back().id;
}

// Changes nothing but the message and stops at the first failure, so the message names only that
// one.
bool World::validateFurniture(std::string& message) const
{
    message.clear();
    if (claimedBed < 0 || sleepingBed < -1) {
        message = "Invalid bed identity.";
        return false;
    }
    // Each searched register needs a container of its own, so more registers than storages cannot
    // be valid.
    if (gardens.size() > parts.size() || searchedRegisters.size() > storages.size()) {
        message = "Invalid furniture state count.";
        return false;
    }
    for (const auto& [partId, state] : gardens) {
        const Part* part = findPart(partId);
        if (part == nullptr || (part->kind != kindValue(PartKind::PottedTomatoPlant) &&
                                part->kind != kindValue(PartKind::DewCollector))) {
            message = "Garden refers to a missing planter or collector.";
            return false;
        }
        // The upper bounds lie 0.001 above 1.25 and 1, so a value slightly over through rounding
        // passes: water of 1.2505 is accepted, 1.252 is not.
        if (!inRange(state.growth, 0.0f, maxGardenGrowthDays) || !inRange(state.water, 0.0f, 1.251f) ||
            !inRange(state.dew, 0.0f, 1.001f)) {
            message = "Invalid garden growth or water.";
            return false;
        }
        for (const float tomato : state.tomatoGrowth) {
            if (!inRange(tomato, -0.601f, 0.801f)) {
                message = "Invalid individual tomato growth.";
                return false;
            }
        }
    }
    std::set<int32_t> containers;
    for (const auto& [propId, containerId] : searchedRegisters) {
        // The insert fails when an earlier register already claimed this container, which catches
        // two registers sharing one inventory.
        if ((propId >> 60) != propTag || containerId <= 0 || !containers.insert(containerId).second) {
            message = "Invalid searched container identity.";
            return false;
        }
        bool exists = false;
        // The loop runs on after a match, so every storage with this id has its attachment
        // checked.
        for (const Storage& storage : storages) {
            if (storage.id != containerId) {
                continue;
            }
            exists = true;
            if (storage.parentPartId != 0 || storage.assemblyId != 0 || storage.onJeep) {
                message = "Static register storage changed attachment.";
                return false;
            }
        }
        if (!exists) {
            message = "Searched register inventory is missing.";
            return false;
        }
    }
    return true;
}

}  // namespace korvale
