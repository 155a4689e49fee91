/*
 * Switches lights on and off, swaps fluorescent tubes, takes fixtures and wall switches into the
 * pack or hotbar, and checks stored lighting for validity. A target with partId above 0 is a Part
 * in the world; anything else is a fixture of a building. For both, resolveLightTarget yields one
 * BuildingFixture value, the tube and fixture actions edit it, and storeLightFixture writes it
 * back to the part or to buildingLights. That write can add a record, so each action on a building
 * calls hasLightingRoom before it.
 */
#include "sim/construction/building_lighting.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/carried_items.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

// Light actions check in a fixed order and touch nothing until every check has
// passed: items go to copies of the pack and hotbar, building states are built as
// copies, and both are written back at the end. A building gets a stored record on
// its first change; a change that would need a new record while the store is full
// is refused last, just before anything is written, so a World always stays within
// what saves and the server accept.

namespace korvale {

namespace {

constexpr double maxStructureReach = 1.0e6;   // metres, horizontally
constexpr double maxStructureHeight = 1.0e4;  // metres, either way
// Compared with a squared distance, so no square root is needed.
constexpr float wiringReachSquared = 64.0f;   // 8 m

ItemRecord singleItem(int32_t kind, float condition)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = condition;
    return item;
}

// Both ends count: 0 and 100 pass. NaN and the -1 of an empty tube slot fail, so callers have to
// let empty slots through themselves.
bool inPercentRange(float value) { return std::isfinite(value) && value >= 0.0f && value <= 100.0f; }

// The building's switch as it stands now, in lighting; false with the sentence when
// the building or its switch is gone.
bool usableBuildingSwitch(const World& world, const PointOfInterest& structure, BuildingLighting& lighting,
                          std::string& message)
{
    if (!world.isLightStructurePresent(structure)) {
        message = "That light switch is unavailable.";
        return false;
    }
    lighting = world.buildingLightingState(structure);
    if (lighting.switchRemoved) {
        message = "That switch has been removed.";
        return false;
    }
    return true;
}

// Whether the building's state can be stored: its key has a record already or the
// store has room for one more.
bool hasLightingRoom(const World& world, const PointOfInterest& structure, std::string& message)
{
    // Changing a known key overwrites its record instead of adding one, so a full store of 4096
    // still accepts changes to the buildings already in it.
    if (world.buildingLights.count(structureLightingKey(structure)) != 0 ||
        world.buildingLights.size() < maxBuildingLightingRecords) {
        return true;
    }
    message = "This world cannot record any more lighting changes.";
    return false;
}

// The light kinds a wall switch part can drive; togglePartSwitch passes over every other kind.
bool isSwitchedLightKind(int32_t kind)
{
    return kind == kindValue(PartKind::DomeLight) || kind == kindValue(PartKind::HangingCampLamp) ||
           kind == kindValue(PartKind::FluorescentTroffer);
}

// Takes a light part out of the world once every check has passed: what hung from it
// hangs from its parent, riding items fall free, its connections go, and a build left
// with neither part nor storage goes with it.
void takeLightPartOut(World& world, int32_t partId)
{
    // Read before the part is erased, because the build id is still needed afterwards to tell
    // whether that part was the last of its build.
    const int32_t assemblyId = world.findPart(partId)->assemblyId;
    world.removePart(partId);
    world.releaseCargoOnPart(partId);
    std::erase_if(world.parts, [partId](const Part& part) { return part.id == partId; });
    notePartListChanged(world);
    world.removeConnectionsOfPart(partId);
    if (assemblyId != 0) {
        // Both lists must be free of the build id. A build that lost its last part but still
        // carries a storage is kept.
        const bool emptied =
            std::none_of(world.parts.begin(), world.parts.end(),
                         [assemblyId](const Part& part) { return part.assemblyId == assemblyId; }) &&
            std::none_of(world.storages.begin(), world.storages.end(),
                         [assemblyId](const Storage& storage) { return storage.assemblyId == assemblyId; });
        if (emptied) {
            eraseAssembly(world, assemblyId);
        }
    }
    world.recheckAssemblySupport(assemblyId);
}

// Two forms of key pass: the small numbers 1 to 4, and any key whose identity tag is siteTag.
bool isValidLightingKey(uint64_t key) { return (key >= 1 && key <= 4) || identityTag(key) == siteTag; }

}  // namespace

bool isLoneConstructionPart(const World& world, const Part& part, const std::map<int32_t, int32_t>& partsPerBuild,
                            const std::set<int32_t>& storageBuilds)
{
    if (part.onJeep || part.parentPartId != 0) {
        return false;
    }
    if (part.assemblyId == 0) {
        // Without a build id there is no count to look up, so the whole part list is searched for
        // a child. One child is enough to make the part not lone.
        for (const Part& other : world.parts) {
            if (other.parentPartId == part.id) {
                return false;
            }
        }
        return true;
    }
    // The counts and the storage set come from the caller and must match the current lists. A
    // build counted once passes if it has no storage; one counted twice fails, as does an id
    // without an assembly.
    const auto count = partsPerBuild.find(part.assemblyId);
    const Assembly* build = world.assemblyById(part.assemblyId);
    return count != partsPerBuild.end() && count->second == 1 && build != nullptr && !build->hitched &&
           !build->simulated && storageBuilds.count(part.assemblyId) == 0;
}

bool World::isLightStructurePresent(const PointOfInterest& structure) const
{
    const float x = static_cast<float>(structure.x);
    const float z = static_cast<float>(structure.z);
    // Rejects NaN, infinite and far-off coordinates before the position is used for the site
    // search.
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > maxStructureReach ||
        std::fabs(z) > maxStructureReach || !std::isfinite(structure.y) ||
        std::fabs(structure.y) > maxStructureHeight) {
        return false;
    }
    if (buildingFixtureOffsets(structure.kind).empty()) {
        return false;
    }
    const Vec3 position{structure.x, structure.y, structure.z};
    for (const PointOfInterest& site : pointsOfInterestNear(1.0f, position)) {
        const Vec3 d = Vec3{site.x, site.y, site.z} - position;
        // The target is the caller's copy, so id, kind and place must all agree with a site the
        // world itself reports. The limit is a squared distance, about 0.032 on a side: an offset
        // of 0.03 gives 0.0009 and passes, 0.04 gives 0.0016 and fails.
        if (site.id == structure.id && site.kind == structure.kind && static_cast<float>(dot(d, d)) < 0.001f) {
            return true;
        }
    }
    return false;
}

// Sets fixture and lightKind only on success, and as copies, so edits reach the world only through
// storeLightFixture. On success the message is left as it was, which is why the actions clear it
// themselves.
bool World::resolveLightTarget(const LightTarget& target, BuildingFixture& fixture, int32_t& lightKind,
                               std::string& message) const
{
    if (target.partId <= 0) {
        if (!isLightStructurePresent(target.structure)) {
            message = "That building fixture is unavailable.";
            return false;
        }
        const BuildingLighting lighting = buildingLightingState(target.structure);
        // The range tests come first, so the removed flag is read only for an index that exists.
        if (target.fixtureIndex < 0 || static_cast<std::size_t>(target.fixtureIndex) >= lighting.fixtures.size() ||
            lighting.fixtures[static_cast<std::size_t>(target.fixtureIndex)].removed) {
            message = "That fixture has already been removed.";
            return false;
        }
        fixture = lighting.fixtures[static_cast<std::size_t>(target.fixtureIndex)];
        // Building fixtures count as troffers throughout: they accept tubes, and taking one out
        // gives the item of that kind.
        lightKind = kindValue(PartKind::FluorescentTroffer);
        return true;
    }
    const Part* part = findPart(target.partId);
    if (part == nullptr || !isLightPartKind(part->kind)) {
        message = "That fixture is no longer present.";
        return false;
    }
    // A part has no removed state, since taking it out erases the part itself; the flag is
    // therefore always false here.
    fixture = BuildingFixture{part->condition, part->tubeCondition, false};
    lightKind = part->kind;
    return true;
}

void World::storeLightFixture(const LightTarget& target, const BuildingFixture& fixture)
{
    if (target.partId <= 0) {
        // Starts from the building's full current state, so replacing one fixture keeps the others
        // and the switch. The assignment below creates the record if the key is new. An index out
        // of range, or a part that is gone, changes nothing.
        BuildingLighting lighting = buildingLightingState(target.structure);
        if (target.fixtureIndex < 0 || static_cast<std::size_t>(target.fixtureIndex) >= lighting.fixtures.size()) {
            return;
        }
        lighting.fixtures[static_cast<std::size_t>(target.fixtureIndex)] = fixture;
        buildingLights[structureLightingKey(target.structure)] = lighting;
        return;
    }
    if (Part* part = findPart(target.partId)) {
        part->condition = fixture.condition;
        part->tubeCondition = fixture.tubeCondition;
    }
}

// Flips the building's own switch and stores the complete state. Flipping it back does not drop
// the record; it stays with the original switch position.
bool World::toggleBuildingSwitch(const PointOfInterest& structure, std::string& message)
{
    BuildingLighting lighting;
    if (!usableBuildingSwitch(*this, structure, lighting, message)) {
        return false;
    }
    if (!hasLightingRoom(*this, structure, message)) {
        return false;
    }
    lighting.on = !lighting.on;
    buildingLights[structureLightingKey(structure)] = lighting;
    message.clear();
    return true;
}

bool World::takeBuildingSwitch(const PointOfInterest& structure, std::string& message)
{
    BuildingLighting lighting;
    if (!usableBuildingSwitch(*this, structure, lighting, message)) {
        return false;
    }
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    // The building's state holds no condition for its switch, so the item is handed out at 100.
    if (!giveCarriedItem(packCopy, hotbarCopy, singleItem(kindValue(ItemKind::WallLightSwitch), 100.0f))) {
        message = "Make room for the switch.";
        return false;
    }
    if (!hasLightingRoom(*this, structure, message)) {
        return false;
    }
    // The lights stay as they are: burning for good or dark for good.
    lighting.switchRemoved = true;
    buildingLights[structureLightingKey(structure)] = lighting;
    pack = std::move(packCopy);
    hotbar = hotbarCopy;
    message.clear();
    return true;
}

// Gives every light it reaches the switch's new state instead of flipping each one. If the switch
// goes on while one lamp is lit and another dark, both end up lit.
bool World::togglePartSwitch(int32_t switchPartId, std::string& message)
{
    const Part* found = findPart(switchPartId);
    if (found == nullptr || found->kind != kindValue(PartKind::WallLightSwitch)) {
        message = "That switch is unavailable.";
        return false;
    }
    // Written as a negated comparison so that a NaN condition counts as broken too.
    if (!(found->condition > 0.0f)) {
        message = "The switch is broken.";
        return false;
    }
    const Part lightSwitch = *found;
    const uint32_t newState = (lightSwitch.flags & 1u) == 0 ? 1u : 0u;

    // Parts joined to the switch through parent links, directly or in a chain.
    std::set<int32_t> connected{lightSwitch.id};
    // Repeats until a pass adds nothing, because a child may be listed before its parent. With
    // switch 5 and the list 9 (parent 8), 8 (parent 5), the first pass adds 8, the second adds 9
    // and the third ends the loop.
    for (bool added = true; added;) {
        added = false;
        for (const Part& part : parts) {
            // Parent 0 means no parent. Without this skip, 0 would enter the set and link all
            // parentless parts to each other.
            if (part.parentPartId == 0) {
                continue;
            }
            if (connected.count(part.id) != 0 || connected.count(part.parentPartId) != 0) {
                // The insert stands left of the || so that it runs even when added is already
                // true.
                added = connected.insert(part.id).second || added;
                added = connected.insert(part.parentPartId).second || added;
            }
        }
    }
    // Counted once here, so the lone-part test need not walk all parts again for each candidate
    // light.
    std::map<int32_t, int32_t> partsPerBuild;
    for (const Part& part : parts) {
        if (part.assemblyId != 0) {
            ++partsPerBuild[part.assemblyId];
        }
    }
    std::set<int32_t> storageBuilds;
    for (const Storage& storage : storages) {
        if (storage.assemblyId != 0) {
            storageBuilds.insert(storage.assemblyId);
        }
    }
    const bool switchIsLone = isLoneConstructionPart(*this, lightSwitch, partsPerBuild, storageBuilds);
    const Vec3 switchPosition = partWorldPosition(lightSwitch);

    // Decide every part against the unchanged list, then write.
    std::vector<std::size_t> switched;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        // The switch is not a light kind, so it is recognised by address before the kind filter.
        // The pointer still holds because parts is not changed until the loop is over.
        if (&part == found) {
            switched.push_back(i);
            continue;
        }
        if (!isSwitchedLightKind(part.kind)) {
            continue;
        }
        bool sameBuild = false;
        // Exactly one rule applies. A switch in a build reaches that build only, one on the jeep
        // without a build reaches jeep lights that have no build either, and only a switch with
        // neither uses the parent links.
        if (lightSwitch.assemblyId != 0) {
            sameBuild = part.assemblyId == lightSwitch.assemblyId;
        } else if (lightSwitch.onJeep) {
            sameBuild = part.onJeep && part.assemblyId == 0;
        } else {
            sameBuild = connected.count(part.id) != 0;
        }
        bool wiredByReach = false;
        // Reach joins two lone parts only. An offset of (0, 3, 7) gives 58 and is wired; (0, 4, 7)
        // gives 65 and is not.
        if (!sameBuild && switchIsLone && isLoneConstructionPart(*this, part, partsPerBuild, storageBuilds)) {
            const Vec3 d = partWorldPosition(part) - switchPosition;
            wiredByReach = static_cast<float>(dot(d, d)) <= wiringReachSquared;
        }
        if (sameBuild || wiredByReach) {
            switched.push_back(i);
        }
    }
    for (std::size_t i : switched) {
        parts[i].flags = newState;
    }
    message.clear();
    return true;
}

// For a building the fixture only has to exist: the wall switch is what flips, so all its lights
// change together, and the call fails if the switch has been taken. A part light flips alone.
bool World::toggleLight(const LightTarget& target, std::string& message)
{
    BuildingFixture fixture;
    int32_t lightKind = 0;
    if (!resolveLightTarget(target, fixture, lightKind, message)) {
        return false;
    }
    if (target.partId <= 0) {
        return toggleBuildingSwitch(target.structure, message);
    }
    // Not null here: resolveLightTarget has just found this part and nothing has changed since.
    findPart(target.partId)->flags ^= 1u;
    message.clear();
    return true;
}

// A hotbarSlot of -1 lets takeCarriedTube search for a tube, while 0 and up names the slot to take
// from. An occupied position is swapped, and the old tube goes back to the player.
bool World::installFluorescentTube(const LightTarget& target, int32_t tubeSlot, int32_t hotbarSlot,
                                   std::string& message)
{
    if (tubeSlot < 0 || tubeSlot >= static_cast<int32_t>(tubeSlotCount) || hotbarSlot < -1 ||
        hotbarSlot >= static_cast<int32_t>(hotbarSlotCount)) {
        message = "Choose a valid tube position.";
        return false;
    }
    BuildingFixture fixture;
    int32_t lightKind = 0;
    if (!resolveLightTarget(target, fixture, lightKind, message)) {
        return false;
    }
    if (lightKind != kindValue(PartKind::FluorescentTroffer)) {
        message = "This light does not use fluorescent tubes.";
        return false;
    }
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    ItemRecord tube;
    // The new tube is taken before the old one is given back, so the space it frees can hold the
    // old one even when everything else is full.
    if (!takeCarriedTube(packCopy, hotbarCopy, hotbarSlot, tube)) {
        message = "Carry a fluorescent tube first.";
        return false;
    }
    float& slot = fixture.tubeCondition[static_cast<std::size_t>(tubeSlot)];
    // A dead tube at 0 still counts as installed and is returned; only a negative value means an
    // empty position.
    if (slot >= 0.0f &&
        !giveCarriedItem(packCopy, hotbarCopy, singleItem(kindValue(ItemKind::FluorescentTube), slot))) {
        message = "Make room for the removed tube.";
        return false;
    }
    if (target.partId <= 0 && !hasLightingRoom(*this, target.structure, message)) {
        return false;
    }
    // Overwritten only now, because the old value was needed as the condition of the returned
    // tube.
    slot = tube.condition;
    storeLightFixture(target, fixture);
    pack = std::move(packCopy);
    hotbar = hotbarCopy;
    message.clear();
    return true;
}

bool World::removeFluorescentTube(const LightTarget& target, int32_t tubeSlot, std::string& message)
{
    if (tubeSlot < 0 || tubeSlot >= static_cast<int32_t>(tubeSlotCount)) {
        message = "Choose a valid tube position.";
        return false;
    }
    BuildingFixture fixture;
    int32_t lightKind = 0;
    if (!resolveLightTarget(target, fixture, lightKind, message)) {
        return false;
    }
    float& slot = fixture.tubeCondition[static_cast<std::size_t>(tubeSlot)];
    // Lights that take no tubes get the same answer as an empty position, and the negated
    // comparison treats NaN as empty as well.
    if (lightKind != kindValue(PartKind::FluorescentTroffer) || !(slot >= 0.0f)) {
        message = "That tube position is empty.";
        return false;
    }
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    if (!giveCarriedItem(packCopy, hotbarCopy, singleItem(kindValue(ItemKind::FluorescentTube), slot))) {
        message = "Make room for the removed tube.";
        return false;
    }
    if (target.partId <= 0 && !hasLightingRoom(*this, target.structure, message)) {
        return false;
    }
    slot = emptyTubeSlot;
    storeLightFixture(target, fixture);
    pack = std::move(packCopy);
    hotbar = hotbarCopy;
    message.clear();
    return true;
}

// Takes the fixture and its installed tubes as separate items, up to five in all. They go one
// after another into the same copies, so each finds the room left by those before it, and one that
// does not fit calls off the whole removal.
bool World::removeLightFixture(const LightTarget& target, std::string& message)
{
    BuildingFixture fixture;
    int32_t lightKind = 0;
    if (!resolveLightTarget(target, fixture, lightKind, message)) {
        return false;
    }
    if (target.partId > 0 && !canRemovePart(target.partId, message)) {
        return false;
    }
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    if (!giveCarriedItem(packCopy, hotbarCopy, singleItem(itemKindForPart(lightKind), fixture.condition))) {
        message = "Make room for the fixture and tubes.";
        return false;
    }
    for (float tube : fixture.tubeCondition) {
        if (tube >= 0.0f &&
            !giveCarriedItem(packCopy, hotbarCopy, singleItem(kindValue(ItemKind::FluorescentTube), tube))) {
            message = "Make room for the fixture and all installed tubes.";
            return false;
        }
    }
    if (target.partId > 0) {
        takeLightPartOut(*this, target.partId);
    } else {
        // Only a building needs a record, so this test sits in its branch; the part branch has
        // nothing left that can refuse.
        if (!hasLightingRoom(*this, target.structure, message)) {
            return false;
        }
        // The building's other fixtures and its switch stay; the fixture keeps its condition.
        fixture.removed = true;
        fixture.tubeCondition = {emptyTubeSlot, emptyTubeSlot, emptyTubeSlot, emptyTubeSlot};
        storeLightFixture(target, fixture);
    }
    pack = std::move(packCopy);
    hotbar = hotbarCopy;
    message.clear();
    return true;
}

// Stops at the first fault and leaves its message; the world is not changed. Building records are
// checked before parts.
bool World::validateBuildingLighting(std::string& message) const
{
    if (buildingLights.size() > maxBuildingLightingRecords) {
        message = "Too many modified building lighting records.";
        return false;
    }
    for (const auto& [key, lighting] : buildingLights) {
        if (!isValidLightingKey(key) || lighting.fixtures.empty() || lighting.fixtures.size() > maxBuildingFixtures) {
            message = "Building lighting identity or fixture count is invalid.";
            return false;
        }
    }
    for (const auto& [key, lighting] : buildingLights) {
        for (const BuildingFixture& fixture : lighting.fixtures) {
            if (!inPercentRange(fixture.condition)) {
                message = "Fixture condition is invalid.";
                return false;
            }
            for (float tube : fixture.tubeCondition) {
                // The empty value must match exactly: -1 passes, while -0.5 is neither empty nor
                // within 0 to 100.
                if (tube != emptyTubeSlot && !inPercentRange(tube)) {
                    message = "Installed tube condition is invalid.";
                    return false;
                }
            }
            if (fixture.removed) {
                for (float tube : fixture.tubeCondition) {
                    if (tube != emptyTubeSlot) {
                        message = "Removed fixture still contains tubes.";
                        return false;
                    }
                }
            }
        }
    }
    for (const Part& part : parts) {
        // Tube values are allowed on troffers only. On any other kind even a 0 fails, since that
        // would mean a dead tube where none can be.
        for (float tube : part.tubeCondition) {
            if (tube != emptyTubeSlot &&
                !(part.kind == kindValue(PartKind::FluorescentTroffer) && inPercentRange(tube))) {
                message = "Part tube slots are invalid.";
                return false;
            }
        }
    }
    message.clear();
    return true;
}

}  // namespace korvale
