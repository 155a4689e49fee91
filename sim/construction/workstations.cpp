/*
 * Links a workstation part to the storage regions it takes from and gives to, and words what a
 * bench can do from the parts around it. A station keeps two storage ids, 0 meaning unset.
 * linkWorkstationStorage writes both once each has passed checkLinkedStorage, and
 * checkWorkstationLinks later puts the ids, resolved to input and output, through the same check.
 * Refusals come back as false with a sentence in message; the capability text only reads the
 * World.
 */
#include "sim/construction/workstations.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/storage.h"
#include "world/world.h"

// Links are checked where they are used as well as when they are made: a linked region
// may since have moved, broken or been shut in its compartment, and a batch must not
// take from or give to a region the player could not reach.

namespace korvale {

namespace {

// Metres. The first two are also spelled out in checkLinkedStorage's message, so change number and
// text together.
constexpr float linkedStorageReach = 4.5f;
constexpr float playerStorageReach = 6.0f;
constexpr float stationReach = 4.5f;
constexpr float looseWorkspaceReach = 2.5f;

float distanceBetween(const Vec3& a, const Vec3& b)
{
    return static_cast<float>(length(a - b));
}

bool sameFrame(const Part& a, const Part& b)
{
    return a.assemblyId == b.assemblyId && a.onJeep == b.onJeep;
}

}  // namespace

// One set id serves both directions: with A = 0 and B = 7 the input resolves to 7 as well. With
// neither set the result is 0, which checkLinkedStorage accepts as no link.
int32_t workstationInputStorage(const Part& station)
{
    return station.workstationStorageA != 0 ? station.workstationStorageA : station.workstationStorageB;
}

int32_t workstationOutputStorage(const Part& station)
{
    return station.workstationStorageB != 0 ? station.workstationStorageB : station.workstationStorageA;
}

bool World::checkLinkedStorage(const Part& station, int32_t storageId, std::string& message) const
{
    message.clear();
    if (storageId == 0) {
        return true;
    }
    const auto found = std::find_if(storages.begin(), storages.end(),
                                    [storageId](const Storage& s) { return s.id == storageId; });
    if (found == storages.end()) {
        message = "Linked storage is missing. Relink the workstation before crafting.";
        return false;
    }
    // Reach is measured to the middle of the region's box, so a long region can be out of reach
    // although its near end is close.
    const Vec3 centre = storagePointToWorld(*found, (found->minCorner + found->maxCorner) * 0.5);
    if (distanceBetween(centre, partWorldPosition(station)) > linkedStorageReach
        || distanceBetween(centre, playerPosition) > playerStorageReach) {
        message = "Keep linked storage within 4.5 m of the station and stay within 6 m of it.";
        return false;
    }
    // The compartment test applies only to a region that storagePartOf ties to a part; for others
    // condition alone decides.
    if (found->condition <= 0.0f || (storagePartOf(*found) && !isCompartmentOpen(found->parentPartId))) {
        message = "Linked storage is inaccessible. Open its compartment first.";
        return false;
    }
    return true;
}

bool World::checkWorkstationLinks(int32_t partId, std::string& message) const
{
    message.clear();
    const Part* station = findPart(partId);
    if (station == nullptr || !isWorkstationPartKind(station->kind)) {
        message = "Select a placed workstation.";
        return false;
    }
    // The output is checked only after the input passes, because each check clears message and
    // would wipe the first one's reason.
    return checkLinkedStorage(*station, workstationInputStorage(*station), message)
        && checkLinkedStorage(*station, workstationOutputStorage(*station), message);
}

bool World::linkWorkstationStorage(int32_t partId, int32_t inputId, int32_t outputId, std::string& message)
{
    message.clear();
    Part* station = findPart(partId);
    // Written as a negated comparison so that a NaN condition is refused too.
    if (station == nullptr || !isWorkstationPartKind(station->kind) || !(station->condition > 0.0f)) {
        message = "Select a working placed workstation.";
        return false;
    }
    if (isPlayerSeated() || distanceBetween(playerPosition, partWorldPosition(*station)) > stationReach) {
        message = "Stand near the workstation to link storage.";
        return false;
    }
    // Both ids are checked before either is stored, so a bad output leaves the old pair intact.
    // Passing 0 for both unlinks the station.
    if (inputId >= 0 && outputId >= 0 && checkLinkedStorage(*station, inputId, message)
        && checkLinkedStorage(*station, outputId, message)) {
        station->workstationStorageA = inputId;
        station->workstationStorageB = outputId;
        return true;
    }
    // Still empty only when an id was negative, since a failed checkLinkedStorage leaves its own
    // sentence.
    if (message.empty()) {
        message = "Invalid storage identity.";
    }
    return false;
}

std::string workbenchCapabilityText(const World& world, int32_t partId)
{
    const Part* station = world.findPart(partId);
    if (station == nullptr) {
        return "No workbench selected";
    }
    bool workbench = false;
    bool vise = false;
    bool sawMount = false;
    bool research = false;
    for (const Part& part : world.parts) {
        if (!sameFrame(part, *station)) {
            continue;
        }
        // Within a build every part counts, however far away; without one, only parts up to 2.5 m
        // from the station do. Stored positions can be compared directly because sameFrame has
        // already matched.
        const bool inWorkspace = part.assemblyId > 0 || part.id == station->id
                                 || distanceBetween(part.position, station->position) <= looseWorkspaceReach;
        if (!inWorkspace) {
            continue;
        }
        workbench = workbench || part.kind == kindValue(PartKind::WorkbenchHardware);
        vise = vise || part.kind == kindValue(PartKind::BenchVise);
        sawMount = sawMount || part.kind == kindValue(PartKind::SawMount);
        research = research || part.kind == kindValue(PartKind::ResearchEquipment);
    }
    // These three kinds describe themselves whatever stands nearby; any other kind is judged by
    // the flags gathered above.
    switch (static_cast<PartKind>(station->kind)) {
    case PartKind::BenchVise:
        return "Vise: clamp selected stock directly";
    case PartKind::SawMount:
        return "Saw station: plywood panels and log processing";
    case PartKind::ResearchEquipment:
        return "Inspection equipment: examine selected stock";
    default:
        break;
    }
    if (!workbench) {
        return "Fit workbench hardware to designate this workspace";
    }
    std::string text = "Workbench: measuring and material processing";
    if (vise) {
        text += " / vise: secured work";
    }
    if (sawMount) {
        text += " / saw mount: log processing";
    }
    if (research) {
        text += " / research equipment installed (research progression planned)";
    }
    return text;
}

}  // namespace korvale
