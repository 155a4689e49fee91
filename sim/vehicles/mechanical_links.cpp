/*
 * Decides which links may exist between parts, adds and drops them, and works out which parts an
 * engine turns. The link list is shared state: connectMechanical appends to it after the validity
 * test, pruneConnections runs that same test again over the stored links, and
 * mechanicallyConnectedParts reads it to spread a drive. Links hold ids, so each use looks the
 * parts up afresh and copes with one that is gone. Connecting to a bearing also changes that
 * bearing's mode, while removing a link leaves the mode as it was.
 */
#include "sim/vehicles/mechanical_links.h"

#include <algorithm>
#include <set>
#include <string>

#include "sim/vehicles/mechanical_link.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/part_pose.h"
#include "sim/vehicles/seats.h"
#include "world/world.h"

// A link is valid only between two distinct parts of one build (or two parts mounted on
// the jeep) of kinds fitting its type; condition does not matter for validity, only
// for what a drive reaches. The connect action checks validity, then duplicates, then
// the list limit, so an invalid request always hears about its parts first.
//
// A drive spreads from engines along drive links (from parts already reached) and
// through the parent relation, but only across a drive shaft; passes repeat until one
// adds nothing.

namespace korvale {

namespace {

bool isKind(const Part& part, PartKind kind)
{
    return part.kind == kindValue(kind);
}

// Direction matters: an engine to a wheel fits a drive link, a wheel to an engine fits nothing. A
// bearing is the one target that all three types accept.
bool fitsLinkType(const Part& from, const Part& to, int32_t type)
{
    switch (type) {
    case mechanicalDriverLink:
        return isKind(from, PartKind::DriverSeat)
            && (isKind(to, PartKind::SteeringAssembly) || isKind(to, PartKind::Bearing)
                || isKind(to, PartKind::Handlebar));
    case mechanicalSteeringLink:
        return (isKind(from, PartKind::SteeringAssembly) || isKind(from, PartKind::Handlebar))
            && isKind(to, PartKind::Bearing);
    case mechanicalDriveLink:
        return (isEnginePartKind(from.kind) || isKind(from, PartKind::DriveShaft))
            && (isKind(to, PartKind::TrailerAxle) || isKind(to, PartKind::Wheel) || isKind(to, PartKind::Bearing)
                || isKind(to, PartKind::DriveShaft) || isKind(to, PartKind::SpokedRoadWheel));
    default:
        return false;
    }
}

// An unknown type also ends at the drive sentence, so a refused request always gets some text.
const char* invalidLinkSentence(int32_t type)
{
    if (type == mechanicalDriverLink) {
        return "Connect a driver seat directly to a bearing on the same build. Legacy handlebars are also supported.";
    }
    if (type == mechanicalSteeringLink) {
        return "Connect a steering control to a bearing on the same build.";
    }
    return "Connect an engine or shaft to a shaft, axle, bearing, or wheel on the same build.";
}

bool isIntact(const Part& part)
{
    return part.condition > 0.0f;
}

}  // namespace

// Seats and steering parts are left out, so a drive cannot pass through them by way of the parent
// relation.
bool isDrivetrainPartKind(int32_t partKind)
{
    return partKind == kindValue(PartKind::TrailerAxle) || partKind == kindValue(PartKind::Wheel)
        || isEnginePartKind(partKind) || partKind == kindValue(PartKind::Bearing)
        || partKind == kindValue(PartKind::DriveShaft) || partKind == kindValue(PartKind::SpokedRoadWheel);
}

bool World::isMechanicalConnectionValid(const MechanicalLink& link) const
{
    const Part* from = findPart(link.fromPartId);
    const Part* to = findPart(link.toPartId);
    if (from == nullptr || to == nullptr || from == to || from->id == to->id) {
        return false;
    }
    // Both parts must agree on build and on being mounted on the jeep. Build 0 alone is not a
    // shared build: two parts with build 0 pass only when both have onJeep set.
    if (from->assemblyId != to->assemblyId || from->onJeep != to->onJeep
        || !(from->assemblyId > 0 || from->onJeep)) {
        return false;
    }
    return fitsLinkType(*from, *to, link.type);
}

bool World::connectMechanical(int32_t fromPartId, int32_t toPartId, int32_t type, std::string& message)
{
    message.clear();
    const MechanicalLink link{fromPartId, toPartId, type};
    if (!isMechanicalConnectionValid(link)) {
        message = invalidLinkSentence(type);
        return false;
    }
    // Equality includes the direction, so shaft 7 to shaft 9 and shaft 9 to shaft 7 count as two
    // different links.
    if (std::find(mechanicalLinks.begin(), mechanicalLinks.end(), link) != mechanicalLinks.end()) {
        message = "These parts are already connected.";
        return false;
    }
    if (mechanicalLinks.size() >= maxMechanicalLinks) {
        message = "This world's mechanical connection limit is reached.";
        return false;
    }
    mechanicalLinks.push_back(link);
    // The newest link decides the bearing's mode: a drive link makes it powered, a driver or
    // steering link makes it steering, even if an earlier link of the other sort remains.
    Part* to = findPart(toPartId);
    if (to != nullptr && isKind(*to, PartKind::Bearing)) {
        if (type == mechanicalDriveLink) {
            // The text goes to a throwaway string because message must stay empty on success.
            std::string ignored;
            setBearingMode(toPartId, bearingModePowered, ignored);
        } else {
            to->bearingMode = bearingModeSteering;
            to->bearingSpeed = 0.0f;
        }
    }
    return true;
}

// A hose goes entirely even if the part was just one of its supports, since its route would
// otherwise name a missing part.
void World::removeConnectionsOfPart(int32_t partId)
{
    std::erase_if(mechanicalLinks, [partId](const MechanicalLink& link) {
        return link.fromPartId == partId || link.toPartId == partId;
    });
    std::erase_if(fuelLines, [partId](const FuelLine& line) {
        return line.tankPart == partId || line.enginePart == partId;
    });
    std::erase_if(fillHoses, [partId](const FillHose& hose) {
        return hose.fillerPart == partId || hose.tankPart == partId
            || std::any_of(hose.supports.begin(), hose.supports.end(),
                           [partId](const HosePoint& point) { return point.partId == partId; });
    });
}

void World::pruneConnections()
{
    {
        const PartIndexScope index(*this);
        std::erase_if(mechanicalLinks,
                      [this](const MechanicalLink& link) { return !isMechanicalConnectionValid(link); });
    }
    pruneFuelHoses();
    // A seated player whose seat no longer gives a valid pose is unseated by clearing both seat
    // flags and the three seat fields together, so no stale seat id survives.
    if (isPlayerSeated() && !seatPose(seatAssemblyId, seatPartId, seatSlot).valid) {
        inDriverSeat = false;
        inPassengerSeat = false;
        seatAssemblyId = 0;
        seatPartId = 0;
        seatSlot = 0;
    }
}

bool World::setBearingMode(int32_t partId, int32_t mode, std::string& message)
{
    message.clear();
    Part* part = findPart(partId);
    // The unsigned cast checks both ends at once: mode -1 becomes 4294967295 and fails just as 3
    // does, leaving 0 to 2.
    if (part == nullptr || static_cast<uint32_t>(mode) > static_cast<uint32_t>(bearingModePowered)
        || !isKind(*part, PartKind::Bearing)) {
        message = "Select a bearing and a valid rotation mode.";
        return false;
    }
    part->bearingMode = mode;
    part->bearingSpeed = 0.0f;
    return true;
}

// An enginePartId of 0 starts from every intact engine of the build. The result includes the
// starting engines and is empty if none qualifies. The loop ends because the set only grows and is
// bounded by the parts.
std::set<int32_t> World::mechanicallyConnectedParts(int32_t buildId, int32_t enginePartId) const
{
    const PartIndexScope index(*this);
    std::set<int32_t> reached;
    for (const Part& part : parts) {
        if (part.assemblyId == buildId && isEnginePartKind(part.kind) && isIntact(part)
            && (enginePartId == 0 || part.id == enginePartId)) {
            reached.insert(part.id);
        }
    }
    bool grew = true;
    while (grew) {
        grew = false;
        for (const MechanicalLink& link : mechanicalLinks) {
            if (link.type != mechanicalDriveLink || !reached.contains(link.fromPartId)) {
                continue;
            }
            const Part* to = findPart(link.toPartId);
            if (to != nullptr && to->assemblyId == buildId && isIntact(*to)) {
                // The insert stands before the || so that it still runs when grew is already true;
                // swapped, later parts would be skipped in that pass.
                grew = reached.insert(to->id).second || grew;
            }
        }
        for (const Part& child : parts) {
            if (child.assemblyId != buildId || !isIntact(child) || !isDrivetrainPartKind(child.kind)) {
                continue;
            }
            // Links carry the drive one way, but this relation carries it both ways. With engine 1
            // linked to shaft 2 and wheel 3 a child of shaft 2, the result is 1, 2 and 3; a wheel
            // that is a child of a bearing needs its own link.
            const Part* parent = findPart(child.parentPartId);
            if (parent == nullptr || parent->assemblyId != buildId || parent->onJeep != child.onJeep
                || !(buildId > 0 || child.onJeep) || !isIntact(*parent) || !isDrivetrainPartKind(parent->kind)
                || !(isKind(child, PartKind::DriveShaft) || isKind(*parent, PartKind::DriveShaft))) {
                continue;
            }
            if (reached.contains(parent->id)) {
                grew = reached.insert(child.id).second || grew;
            }
            if (reached.contains(child.id)) {
                grew = reached.insert(parent->id).second || grew;
            }
        }
    }
    return reached;
}

bool World::engineDrivesBuild(int32_t enginePartId) const
{
    const Part* engine = findPart(enginePartId);
    if (engine == nullptr || !isEnginePartKind(engine->kind) || !isIntact(*engine)) {
        return false;
    }
    // The set holds the engine itself, so a size of 1 means it drives nothing.
    return mechanicallyConnectedParts(engine->assemblyId, engine->id).size() > 1;
}

}  // namespace korvale
