/*
 * Splits one piece of stock into two along its own x, y or z axis and decides which pieces may be
 * split. The cut is measured as a length s from the low end of the axis; one piece gets s, the
 * other the remainder. The record with the old id stays in its assembly, while the new one is
 * moved into an assembly created for it. A refused cut leaves the World as it was and returns
 * false.
 */
#include "sim/construction/saw_cuts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/collision/oriented_box.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

// A cut checks everything in a fixed order before it copies the World: the part, the
// cut type, the kind, the position, what the piece carries, the grid and the limits.
// The two pieces are then made on the copy, which replaces the World only once the new
// piece's build exists. The piece that keeps the part id is the one holding the parent
// link, so whatever the part hangs from still holds the same record.

namespace korvale {

namespace {

constexpr float cargoRegionMargin = 0.12f;
// Just under one grid unit of 0.125, so a piece exactly one unit long still passes when float
// subtraction makes it a hair short.
constexpr float gridTolerance = 0.12499f;
constexpr double beamSide = 0.125;
constexpr double beamTolerance = 1e-4;

// Returns a reference so that the caller can write the component; an axis other than 0 or 1 means
// z.
double& extentAlong(Vec3& v, int32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

double componentAlong(const Vec3& v, int32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The crop range of a sheet along the cut: x for a rip, y for a crosscut. A keeps the
// share s/L from the same start, B the rest up to the old end.
void splitCrop(Finish& a, Finish& b, bool rip, float s, float length)
{
    double& startA = rip ? a.cropOrigin.x : a.cropOrigin.y;
    double& sizeA = rip ? a.cropSize.x : a.cropSize.y;
    double& startB = rip ? b.cropOrigin.x : b.cropOrigin.y;
    double& sizeB = rip ? b.cropSize.x : b.cropSize.y;
    // Start and width are read first because sizeA refers to the field written next. With start
    // 0.2, width 0.6, s 0.25 and length 1, A covers 0.2 to 0.35 and B 0.35 to 0.8.
    const double start = startA;
    const double width = sizeA;
    sizeA = width * static_cast<double>(s) / static_cast<double>(length);
    startB = start + sizeA;
    sizeB = start + width - startB;
}

// Both x and y must be within 0.1 mm of 125 mm. A plank 0.25 wide and 0.125 thick, ripped at
// 0.125, gives two beams.
void becomeBeamIfSquare(Part& piece)
{
    if (piece.kind == kindValue(PartKind::WeatheredPlank) && std::fabs(piece.size.x - beamSide) <= beamTolerance
        && std::fabs(piece.size.y - beamSide) <= beamTolerance) {
        piece.kind = kindValue(PartKind::WoodenMbk);
    }
}

}  // namespace

bool isSawableStockKind(int32_t partKind)
{
    // This relies on the order of PartKind: a kind inserted between the two ends becomes sawable.
    return (partKind >= kindValue(PartKind::WeatheredPlank) && partKind <= kindValue(PartKind::DeadwoodLog))
        || partKind == kindValue(PartKind::FlatMetalSheet);
}

bool isFiletablePlank(const Part& part)
{
    if (part.kind != kindValue(PartKind::WeatheredPlank)) {
        return false;
    }
    const float thickness = static_cast<float>(partSize(part).y);
    // A 0.125 plank halves to 0.0625 and then to 0.03125, which matches neither value, so a plank
    // can be fileted twice at most.
    return std::fabs(thickness - 0.125f) <= 1e-6f || std::fabs(thickness - 0.0625f) <= 1e-6f;
}

// Stops at the first obstacle and names it in the message, so after removing one the player may
// meet the next.
bool World::checkCutSupports(const Part& part, std::string& message) const
{
    message.clear();
    if (part.assemblyId > 0) {
        const Assembly* build = assemblyById(part.assemblyId);
        // The assembly counts as towed through its own hitched flag and as towing when a hitched
        // assembly names it as tow parent; either end of the joint blocks the cut.
        const bool towing = std::any_of(assemblies.begin(), assemblies.end(), [&part](const Assembly& other) {
            return other.hitched && other.towParentId == part.assemblyId;
        });
        if ((build != nullptr && build->hitched) || towing) {
            message = "Disconnect the towing joints before processing these parts.";
            return false;
        }
    }
    const OrientedBox box = partBox(part);
    const bool nearCargo = std::any_of(storages.begin(), storages.end(), [&](const Storage& storage) {
        // Only regions in the same parent frame count; a region of another assembly does not
        // block, however close it is.
        return storage.assemblyId == part.assemblyId && storage.onJeep == part.onJeep
            && box.overlaps(storageBox(storage), cargoRegionMargin);
    });
    if (nearCargo) {
        message = "Move the attached cargo region before cutting this support.";
        return false;
    }
    if (std::any_of(parts.begin(), parts.end(), [&part](const Part& p) { return p.parentPartId == part.id; })) {
        message = "Remove attachments from this piece before cutting it.";
        return false;
    }
    // The parent link is tested apart from the box test above, so a linked region lying clear of
    // the piece still blocks.
    if (std::any_of(storages.begin(), storages.end(),
                    [&part](const Storage& s) { return s.parentPartId == part.id; })) {
        message = "Move the attached storage region before cutting this support.";
        return false;
    }
    if (std::any_of(beacons.begin(), beacons.end(),
                    [&part](const RadioBeacon& r) { return r.supportPartId == part.id; })) {
        message = "Recover the attached radio before cutting this support.";
        return false;
    }
    return true;
}

// Position is the distance in metres from the low end of the cut axis. A filet ignores its value,
// but it must still be finite.
bool World::sawCut(int32_t partId, int32_t cutType, std::string& message, float position)
{
    message.clear();
    const Part* found = findPart(partId);
    if (found == nullptr) {
        message = "No material selected.";
        return false;
    }
    if (cutType < 0 || cutType > 2) {
        message = "Choose a crosscut, width rip, or thickness filet.";
        return false;
    }
    if (!isSawableStockKind(found->kind)) {
        message = "Hardware cannot be cut with this saw.";
        return false;
    }
    // NaN would pass the grid test below, since its comparisons are false, and end up in the sizes
    // and positions.
    if (!std::isfinite(position)) {
        return false;
    }
    if (!checkCutSupports(*found, message)) {
        return false;
    }
    const Vec3 size = partSize(*found);
    const int32_t axis = cutType == static_cast<int32_t>(CutType::WidthRip)         ? 0
                         : cutType == static_cast<int32_t>(CutType::ThicknessFilet) ? 1
                                                                                    : 2;
    const float length = static_cast<float>(componentAlong(size, axis));
    float s = 0.0f;
    if (axis == 1) {
        if (!isFiletablePlank(*found)) {
            message = "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm.";
            return false;
        }
        s = length / 2.0f;
    } else {
        // Rounds to the nearest grid unit: 0.3 is 2.4 units and becomes 0.25. A position of 0.05
        // becomes 0 and is refused below.
        s = std::round(position / stockGridUnit) * stockGridUnit;
        if (s < gridTolerance || length - s < gridTolerance) {
            message = "Leave at least one 12.5 cm grid unit on each side of the cut.";
            return false;
        }
    }
    if (parts.size() >= maxParts || nextPartId > maxRecordId) {
        message = "Part limit reached.";
        return false;
    }

    // From here on only the copy changes, so a later failure can simply return and drop it.
    World trial = *this;
    trial.releaseCargoOnPart(partId);
    const auto at = std::find_if(trial.parts.begin(), trial.parts.end(),
                                 [partId](const Part& p) { return p.id == partId; });
    const std::size_t index = static_cast<std::size_t>(at - trial.parts.begin());
    const Part uncut = trial.parts[index];
    Part a = uncut;
    Part b = uncut;
    b.id = trial.nextPartId++;
    b.parentPartId = 0;
    b.flags = 0;
    a.size = size;
    b.size = size;

    const float m = length - s;
    Vec3 unit;
    extentAlong(unit, axis) = 1.0;
    const Vec3 direction = rotateYawPitchRoll(uncut.yaw, uncut.pitch, uncut.roll, unit);
    extentAlong(a.size, axis) = s;
    // Each centre moves by half of what the other piece takes. For length 1 and s 0.25, A's centre
    // goes to -0.375 and B's to 0.125, so they meet at -0.25.
    a.position = uncut.position + direction * static_cast<double>(-m / 2.0f);
    extentAlong(b.size, axis) = m;
    b.position = uncut.position + direction * static_cast<double>(s / 2.0f);

    const bool sheet = uncut.kind == kindValue(PartKind::CorrugatedMetalSheet)
                       || uncut.kind == kindValue(PartKind::FlatMetalSheet);
    if (sheet && axis != 1) {
        splitCrop(a.finish, b.finish, axis == 0, s, length);
    }

    if (uncut.parentPartId != 0) {
        const Vec3 local = inverseRotateYawPitchRoll(uncut.yaw, uncut.pitch, uncut.roll,
                                                     uncut.attachPoint - uncut.position);
        // The contact point is taken into the piece's own axes and compared with the cut plane.
        // For length 1 and s 0.25 the plane is at -0.25, so a contact at 0.1 gives the old id the
        // longer piece. A contact exactly on the plane stays with the low piece.
        if (componentAlong(local, axis) > static_cast<double>(-length / 2.0f + s)) {
            std::swap(a.position, b.position);
            std::swap(a.size, b.size);
            std::swap(a.finish, b.finish);
        }
    }
    // Must follow the swap, which exchanges sizes but not kinds; done earlier, the beam kind could
    // end up on the wrong piece.
    becomeBeamIfSquare(a);
    becomeBeamIfSquare(b);

    int32_t buildId = 0;
    if (!createAssembly(trial, buildId, message, trial.partWorldPosition(b))) {
        return false;
    }
    // The new piece still carries the old assembly and jeep flag here, which reparentPart needs to
    // take its pose through the world into the new frame.
    trial.reparentPart(b, false, buildId);
    b.attachPoint = {};  // no parent: no contact
    trial.parts[index] = a;
    trial.parts.push_back(b);
    notePartListChanged(trial);
    trial.recheckAssemblySupport(a.assemblyId);
    trial.updateAssemblyRest(buildId);
    *this = std::move(trial);
    message.clear();
    return true;
}

}  // namespace korvale
