/*
 * Lets a player pick up, place and join groups of building parts. World::grabBuild turns a part
 * into the id of a carried build, moveBuild poses that build by its id, and attachBuild merges it
 * into another frame, calling grabBuild on its own trial copy when the target is a loose part.
 * Each of the three clears the message first, and the checks made here leave a sentence in it
 * before returning 0 or false. Part pointers belong to one World, so steps that work on the trial
 * copy look their parts up there again.
 */
#include "sim/construction/build_moves.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "sim/collision/oriented_box.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/radio_beacon.h"
#include "world/storage.h"
#include "world/world.h"

// Carrying builds. Grabbing a loose or jeep-mounted part gathers it and everything
// joined to it (parent links, or boxes within 4 cm) in the same frame into a new build
// at the part's world position; storage regions within 20 cm of a gathered part and
// radios standing on one come along. Attaching re-frames every part, storage region
// and radio of the carried build into the target's frame, hangs its roots from the
// target and takes the target's bearing turns out of the stored poses. Grabbing and
// attaching work on a copy that replaces the World only at the end; moving checks
// everything before it writes.

namespace korvale {

namespace {

constexpr float grabTouchMargin = 0.04f;     // metres between boxes that still join
constexpr float contactMargin = 0.2f;        // metres between boxes that still touch
constexpr double maxWorldHorizontal = 1'000'000.0;
constexpr double maxWorldVertical = 10'000.0;

// The limits are inclusive and tighter for height: x = 1,000,000 passes while y = 10,001 does not.
// A NaN coordinate fails as well.
bool isWithinWorldBounds(const Vec3& point)
{
    return isFinite(point) && std::fabs(point.x) <= maxWorldHorizontal && std::fabs(point.z) <= maxWorldHorizontal
           && std::fabs(point.y) <= maxWorldVertical;
}

// The build is hitched, or another build is hitched to it.
bool isTowLinked(const World& world, int32_t assemblyId)
{
    // The towing side carries no mark of its own that is read here, so it is found by scanning for
    // a hitched build whose towParentId names it. A towParentId on a build that is not hitched is
    // ignored.
    return std::any_of(world.assemblies.begin(), world.assemblies.end(), [assemblyId](const Assembly& build) {
        return build.hitched && (build.id == assemblyId || build.towParentId == assemblyId);
    });
}

// Clears the state flags along with the motion, so the build stays put until something such as
// updateAssemblyRest marks it falling again. It leaves hitched alone; callers refuse tow-linked
// builds first.
void stopBuild(Assembly& build)
{
    build.simulated = false;
    build.falling = false;
    build.velocity = {};
    build.angularVelocity = {};
    build.speed = 0.0f;
}

bool isWithinJeepReach(const Vec3& local)
{
    // The largest single axis counts, so the limit is a cube and not a sphere: with a 20 m reach,
    // (19, 19, 19) passes although it lies about 33 m from the origin.
    return std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)}) <= jeepMountReach;
}

bool isAtJeepChassis(const Vec3& local)
{
    return std::fabs(local.x) < 2.1 && std::fabs(local.y) < 3.8 && std::fabs(local.z) < 3.7;
}

// Writes a proxy's re-expressed pose back to the storage region it stands for.
void applyStorageProxy(const Part& proxy, Storage& storage)
{
    // Only the size survives from the old corners, so it must be taken before either is
    // overwritten. Corners (0, 0, 0) and (2, 1, 2) with the proxy at (5, 1, 5) become (4, 0.5, 4)
    // and (6, 1.5, 6).
    const Vec3 half = (storage.maxCorner - storage.minCorner) * 0.5;
    storage.minCorner = proxy.position - half;
    storage.maxCorner = proxy.position + half;
    storage.yaw = proxy.yaw;
    storage.pitch = proxy.pitch;
    storage.roll = proxy.roll;
}

}  // namespace

float reducedStoredAngle(float radians)
{
    // The remainder is taken from the nearest multiple, not the one below, so 4.0 becomes about
    // -2.283. An infinite angle would give NaN; moveBuild refuses such input before it calls this.
    return std::remainder(radians, 6.2831855f);
}

// Returns the id of the build that now holds the part, or 0 on refusal. A part already in a build
// takes the short path: that build is stopped and its id returned, with no gathering and no copy.
int32_t World::grabBuild(int32_t partId, std::string& message)
{
    message.clear();
    const Part* part = partId > 0 ? findPart(partId) : nullptr;
    if (part == nullptr) {
        message = "No building part selected.";
        return 0;
    }
    // A loose part and a jeep-mounted part both have assemblyId 0. The onJeep test lets the 0
    // passed on stand for the jeep, and keeps a loose part from being refused because someone sits
    // in the jeep.
    if ((part->assemblyId != 0 || part->onJeep) && isVehicleOccupied(part->assemblyId)) {
        message = "Everyone must leave this vehicle before it can be grabbed.";
        return 0;
    }
    if (part->assemblyId != 0) {
        Assembly* build = findAssembly(part->assemblyId);
        if (build == nullptr) {
            message = "Missing assembly.";
            return 0;
        }
        if (isTowLinked(*this, build->id)) {
            message = "Disconnect the towing joints before grabbing this build.";
            return 0;
        }
        // This path writes to the World directly, which is sound only because nothing after it can
        // fail.
        stopBuild(*build);
        return build->id;
    }

    // Gather the part's neighbours in its own frame until a pass adds nothing.
    const std::size_t grabbed = static_cast<std::size_t>(part - parts.data());
    // Kept as a filter because assemblyId is 0 in both cases: without it, a loose part lying
    // against the jeep would be gathered together with the mounted ones.
    const bool onJeep = part->onJeep;
    const std::size_t n = parts.size();
    std::vector<bool> candidate(n, false);
    std::vector<OrientedBox> boxes(n);
    // Sum of half extents: no pair the box test could join lies farther apart than
    // their two sums and twice the margin, so far pairs are skipped cheaply.
    std::vector<double> reach(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (parts[i].assemblyId == 0 && parts[i].onJeep == onJeep) {
            candidate[i] = true;
            boxes[i] = partBox(parts[i]);
            reach[i] = boxes[i].halfExtents.x + boxes[i].halfExtents.y + boxes[i].halfExtents.z;
        }
    }
    const auto touch = [&](std::size_t a, std::size_t b) {
        const Vec3 d = boxes[a].centre - boxes[b].centre;
        // Two boxes with half extents of 0.5 on each axis have a reach of 1.5 each, so the limit
        // is 3.08 m. Centres 4 m apart give 16 against about 9.49, and the costlier overlap test
        // is skipped.
        const double limit = reach[a] + reach[b] + 2.0 * grabTouchMargin;
        return dot(d, d) <= limit * limit && boxes[a].overlaps(boxes[b], grabTouchMargin);
    };
    // Breadth first: the same closure as repeated passes over the list, in O(n^2) tests.
    std::vector<bool> member(n, false);
    std::vector<std::size_t> members{grabbed};
    member[grabbed] = true;
    // The list grows while it is walked, so it is indexed; push_back may move the storage and
    // would invalidate an iterator.
    for (std::size_t next = 0; next < members.size(); ++next) {
        const std::size_t m = members[next];
        for (std::size_t i = 0; i < n; ++i) {
            // The candidate test must come first, since boxes were filled in only for candidates.
            // Parent links are followed in both directions and join parts even when their boxes
            // are apart.
            if (candidate[i] && !member[i]
                && (parts[i].parentPartId == parts[m].id || parts[m].parentPartId == parts[i].id
                    || touch(i, m))) {
                member[i] = true;
                members.push_back(i);
            }
        }
    }
    std::set<int32_t> memberIds;
    for (const std::size_t m : members) {
        memberIds.insert(parts[m].id);
    }
    std::vector<bool> storageJoins(storages.size(), false);
    for (std::size_t s = 0; s < storages.size(); ++s) {
        const Storage& storage = storages[s];
        if (storage.assemblyId != 0 || storage.onJeep != onJeep) {
            continue;
        }
        const OrientedBox box = storageBox(storage);
        // Regions are tested after the gathering is complete, so a region can join the build but
        // cannot pull further parts in.
        storageJoins[s] = std::any_of(members.begin(), members.end(),
                                      [&](std::size_t m) { return box.overlaps(boxes[m], contactMargin); });
    }

    World trial = *this;
    int32_t buildId = 0;
    // The position is read through this World's part, which the trial leaves untouched. The new
    // build's origin therefore starts at the grabbed part, and a failure here changes nothing.
    if (!createAssembly(trial, buildId, message, partWorldPosition(*part))) {
        return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!member[i]) {
            continue;
        }
        Part& moved = trial.parts[i];
        trial.reparentPart(moved, false, buildId);
        // Gathering follows links both ways, so a parent outside the set is 0, gone or in another
        // frame. Such a part becomes a root of the new build.
        if (memberIds.count(moved.parentPartId) == 0) {
            moved.parentPartId = 0;
        }
    }
    for (std::size_t s = 0; s < trial.storages.size(); ++s) {
        if (!storageJoins[s]) {
            continue;
        }
        Storage& storage = trial.storages[s];
        trial.reparentStorage(storage, false, buildId);
        if (memberIds.count(storage.parentPartId) == 0) {
            storage.parentPartId = 0;
        }
    }
    // Radios come along through their support link alone, without a box test, so the link always
    // names a gathered part and needs no cutting.
    for (RadioBeacon& radio : trial.beacons) {
        if (memberIds.count(radio.supportPartId) != 0) {
            trial.reparentRadio(radio, false, buildId);
        }
    }
    // The remaining upkeep runs on the copy before it replaces this World. Part pointers obtained
    // before the call must not be used after that replacement.
    trial.pruneFuelHoses();
    notePartListChanged(trial);
    *this = std::move(trial);
    return buildId;
}

// Poses the build's origin in world space; the parts follow because their positions are stored
// relative to it. The build ends up stopped and not falling, as no ground test is run here.
bool World::moveBuild(int32_t assemblyId, std::string& message, float yaw, float pitch, float roll,
                      const Vec3& position)
{
    message.clear();
    Assembly* build = findAssembly(assemblyId);
    if (build == nullptr) {
        message = "Assembly no longer exists.";
        return false;
    }
    if (isTowLinked(*this, assemblyId)) {
        message = "Disconnect the towing joints before moving this build.";
        return false;
    }
    if (isVehicleOccupied(assemblyId)) {
        message = "Everyone must leave this vehicle before it can be moved.";
        return false;
    }
    if (!isWithinWorldBounds(position) || !std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll)) {
        message = "Invalid assembly pose.";
        return false;
    }
    for (const Part& part : parts) {
        // The negated comparison also refuses a NaN distance. Part positions are measured, not box
        // corners, so a part centred at 63.9 m passes even if its far end lies beyond 64 m.
        if (part.assemblyId == assemblyId && !(static_cast<float>(length(part.position)) <= maxBuildMoveRadius)) {
            message = "This assembly exceeds the 64 m placement radius.";
            return false;
        }
    }
    build->position = position;
    build->yaw = reducedStoredAngle(yaw);
    build->pitch = reducedStoredAngle(pitch);
    build->roll = reducedStoredAngle(roll);
    stopBuild(*build);
    return true;
}

// Joins the carried build where it stands, without snapping it into place. With toJeep set,
// targetPartId is ignored and the roots get parent 0; pivot is stored on whatever hangs directly
// from the target.
bool World::attachBuild(int32_t assemblyId, int32_t targetPartId, bool toJeep, std::string& message,
                        int32_t memberPartId, const Vec3& attachPoint, bool pivot)
{
    message.clear();
    const char* const occupiedSentence = "Everyone must leave these vehicles before making a rigid connection.";
    if (toJeep && !jeepPresent) {
        message = "There is no jeep chassis to attach to.";
        return false;
    }
    if (assemblyById(assemblyId) == nullptr) {
        message = "Assembly no longer exists.";
        return false;
    }
    if (isTowLinked(*this, assemblyId)) {
        message = "Disconnect the towing joints before making a rigid connection.";
        return false;
    }
    if (!isWithinWorldBounds(attachPoint)) {
        message = "Invalid attachment point.";
        return false;
    }
    // A nonzero member narrows the contact test to that one part. It does not choose the roots,
    // which follow from the parent links further down.
    if (memberPartId != 0) {
        const Part* member = findPart(memberPartId);
        if (member == nullptr || member->assemblyId != assemblyId) {
            message = "The selected attachment member does not belong to this assembly.";
            return false;
        }
    }
    const Part* target = nullptr;
    if (!toJeep) {
        target = targetPartId > 0 ? findPart(targetPartId) : nullptr;
        if (target == nullptr) {
            message = "Select a building part or the jeep as the target.";
            return false;
        }
        if (target->assemblyId == assemblyId) {
            message = "An assembly cannot attach to itself.";
            return false;
        }
    }
    if (isVehicleOccupied(assemblyId)) {
        message = occupiedSentence;
        return false;
    }

    World trial = *this;
    bool frameOnJeep = false;
    int32_t frameAssembly = 0;
    // A loose target has no build to join, so one is gathered around it on the trial copy. If a
    // later check fails, that new build disappears with the copy.
    if (target != nullptr && target->assemblyId == 0 && !target->onJeep) {
        frameAssembly = trial.grabBuild(targetPartId, message);
        if (frameAssembly == 0) {
            return false;
        }
    } else {
        // target is null when toJeep is set, so the order of this condition matters.
        frameOnJeep = toJeep || target->onJeep;
        frameAssembly = frameOnJeep ? 0 : target->assemblyId;
        if (isVehicleOccupied(frameAssembly)) {
            message = occupiedSentence;
            return false;
        }
        if (!frameOnJeep && isTowLinked(*this, frameAssembly)) {
            message = "Disconnect the target's towing joints before making a rigid connection.";
            return false;
        }
    }
    const int32_t parentId = toJeep ? 0 : targetPartId;

    // Contact, measured where everything stands now.
    const Part* targetPart = toJeep ? nullptr : trial.findPart(targetPartId);
    // The target is looked up again in the trial because grabBuild may have re-framed it there.
    const OrientedBox targetBox = targetPart != nullptr ? trial.partBox(*targetPart) : OrientedBox{};
    const bool touching = std::any_of(trial.parts.begin(), trial.parts.end(), [&](const Part& part) {
        if (part.assemblyId != assemblyId || (memberPartId != 0 && part.id != memberPartId)) {
            return false;
        }
        if (toJeep) {
            // For the chassis a point is tested and not a box: the attachment point when a member
            // is named, otherwise each part's own position.
            return isAtJeepChassis(
                trial.worldPointToJeep(memberPartId != 0 ? attachPoint : trial.partWorldPosition(part)));
        }
        return trial.partBox(part).overlaps(targetBox, contactMargin);
    });
    if (!touching) {
        message = "Bring the assembly into contact with the attachment target.";
        return false;
    }

    // Membership is recorded before anything is re-framed. Afterwards the moved parts carry the
    // target's assemblyId and could not be told from the parts already there.
    std::set<int32_t> memberIds;
    std::vector<bool> movedPart(trial.parts.size(), false);
    for (std::size_t i = 0; i < trial.parts.size(); ++i) {
        if (trial.parts[i].assemblyId == assemblyId) {
            memberIds.insert(trial.parts[i].id);
            movedPart[i] = true;
        }
    }
    const Vec3 localAttach = trial.worldPointToAssembly(frameOnJeep, frameAssembly, attachPoint);
    for (std::size_t i = 0; i < trial.parts.size(); ++i) {
        if (!movedPart[i]) {
            continue;
        }
        Part& part = trial.parts[i];
        // Links inside the build are kept. With target 5, part 11 with parent 0 gets parent 5,
        // while part 12 with parent 11 keeps it.
        const bool root = memberIds.count(part.parentPartId) == 0;
        trial.reparentPart(part, frameOnJeep, frameAssembly);
        if (root) {
            part.parentPartId = parentId;
            part.onRotatingFace = pivot;
            part.attachPoint = localAttach;
        }
    }
    if (targetPart != nullptr) {
        for (std::size_t i = 0; i < trial.parts.size(); ++i) {
            // Children are given the target's id here too, not that of their own parent, because
            // the whole build hangs from that one target.
            if (movedPart[i]) {
                trial.unturnPartPose(trial.parts[i], parentId, pivot);
            }
        }
    }

    std::vector<bool> movedStorage(trial.storages.size(), false);
    for (std::size_t s = 0; s < trial.storages.size(); ++s) {
        Storage& storage = trial.storages[s];
        if (storage.assemblyId != assemblyId) {
            continue;
        }
        movedStorage[s] = true;
        const bool root = memberIds.count(storage.parentPartId) == 0;
        trial.reparentStorage(storage, frameOnJeep, frameAssembly);
        if (root) {
            storage.parentPartId = parentId;
            storage.pivotsWithParent = pivot;
        }
        if (targetPart != nullptr) {
            // unturnPartPose works on a Part, so the region is lent to it as one, and only the
            // resulting pose is written back.
            Part proxy = storageAsPart(storage);
            trial.unturnPartPose(proxy, parentId, pivot);
            applyStorageProxy(proxy, storage);
        }
    }
    for (RadioBeacon& radio : trial.beacons) {
        if (radio.assemblyId != assemblyId) {
            continue;
        }
        const bool root = memberIds.count(radio.supportPartId) == 0;
        trial.reparentRadio(radio, frameOnJeep, frameAssembly);
        if (root) {
            radio.supportPartId = parentId;
            radio.onRotatingFace = pivot;
        }
        if (targetPart != nullptr) {
            Part proxy = radioBeaconAsPart(radio);
            trial.unturnPartPose(proxy, parentId, pivot);
            radio.position = proxy.position;
            radio.yaw = proxy.yaw;
            radio.pitch = proxy.pitch;
            radio.roll = proxy.roll;
        }
    }

    // Only moved regions against those already in the target's frame are compared; pairs within
    // either side are not tested again. Returning here drops the trial, so the World keeps its old
    // state.
    for (std::size_t a = 0; a < trial.storages.size(); ++a) {
        if (!movedStorage[a]) {
            continue;
        }
        for (std::size_t b = 0; b < trial.storages.size(); ++b) {
            const Storage& other = trial.storages[b];
            if (movedStorage[b] || other.assemblyId != frameAssembly || other.onJeep != frameOnJeep) {
                continue;
            }
            if (trial.storagesOverlap(trial.storages[a], other)) {
                message = "The joined cargo regions would overlap. Move the build or its storage region before attaching.";
                return false;
            }
        }
    }
    // Everything on the jeep is checked, including what was mounted before. Parts are measured by
    // position, regions by both corners.
    if (frameOnJeep) {
        for (const Part& part : trial.parts) {
            if (part.onJeep && !isWithinJeepReach(part.position)) {
                message = "This build extends beyond the jeep's 20 m attachment bounds.";
                return false;
            }
        }
        for (const Storage& storage : trial.storages) {
            if (storage.onJeep && (!isWithinJeepReach(storage.minCorner) || !isWithinJeepReach(storage.maxCorner))) {
                message = "This build's cargo extends beyond the jeep's attachment bounds.";
                return false;
            }
        }
    }

    // By now the carried build's parts have all moved to the target's frame, so the caller should
    // not count on assemblyId still naming a build after success.
    trial.removeAssemblyIfEmpty(assemblyId);
    trial.pruneConnections();
    notePartListChanged(trial);
    *this = std::move(trial);
    return true;
}

}  // namespace korvale
