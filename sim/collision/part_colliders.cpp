// Gathering order: parts in list order, free-standing storages in list order, the
// built-in jeep (five body boxes, then its installed components by slot, the bonnet
// as swung), then, on request, the world colliders. Callers rely on this order: the
// first overlapping box wins several on-foot tests.
//
// Every part's boxes are placed in world coordinates once per list of kept poses
// (keptPartPoses, which gives the same list only while the parts are byte for byte
// those it was computed from and no frame a part rides has moved) and kept per thread
// and keeper slot
// (world/keeper_slot.h); a query tests each part's reach and copies the boxes of those
// near. Poses a caller supplies use the kept boxes only when they equal the kept poses
// bit for bit.

#include "sim/collision/part_colliders.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "sim/collision/colliders.h"
#include "sim/collision/world_colliders.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/construction/register_search.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/part_pose.h"
#include "world/jeep_components.h"
#include "world/keeper_slot.h"
#include "world/rotation.h"
#include "world/static_boxes.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

int32_t ownerOf(bool onJeep, int32_t assemblyId)
{
    if (assemblyId > 0) {
        return assemblyId;
    }
    return onJeep ? 0 : -1;
}

OrientedBox poseBox(const PartPose& pose, const Vec3& localCentre, const Vec3& fullSize)
{
    OrientedBox box;
    box.centre = pose.origin + pose.xAxis * localCentre.x + pose.yAxis * localCentre.y + pose.zAxis * localCentre.z;
    box.halfExtents = fullSize * 0.5;
    box.axes = {pose.xAxis, pose.yAxis, pose.zAxis};
    return box;
}

// Half the part's box diagonal, as the near test reads it.
float halfDiagonal(const Part& part)
{
    return static_cast<float>(length(partSize(part) * 0.5));
}

// Whether a part with its origin there and that half diagonal is gathered by a query.
bool isPartNear(const Vec3& origin, float halfDiagonal, float radius, const Vec3& position)
{
    const float reach = halfDiagonal + radius;
    const Vec3 d = origin - position;
    return std::fabs(d.x) < reach && std::fabs(d.z) < reach && std::fabs(d.y) < reach;
}

// Every box of the part at the pose.
void appendPartShape(const Part& part, const PartPose& pose, std::vector<CollisionBox>& out)
{
    const Vec3 size = partSize(part);
    const int32_t owner = ownerOf(part.onJeep, part.assemblyId);
    auto appendStatic = [&](const std::vector<StaticBox>& boxes) {
        for (const StaticBox& local : boxes) {
            out.push_back(CollisionBox{poseBox(pose, local.center, local.size), owner, part.id});
        }
    };
    if (isCampFurniturePartKind(part.kind)) {
        appendStatic(campFurnitureCollisionBoxes(part.kind, size.x, size.y, size.z));
    } else if (part.kind == kindValue(PartKind::WoodenPallet)) {
        appendStatic(palletCollisionBoxes(size.x, size.y, size.z));
    } else if (hasBodyBoxes(part.kind)) {
        const std::shared_ptr<const std::vector<LocalBox>> shape = keptBodyPartColliderBoxes(part);
        for (const LocalBox& local : *shape) {
            out.push_back(CollisionBox{poseBox(pose, local.centre, local.size), owner, part.id});
        }
    } else {
        out.push_back(CollisionBox{poseBox(pose, Vec3{}, size), owner, part.id});
    }
}

// Every part's boxes in world coordinates for one list of kept poses, with what each
// part's near test reads, so that a query filters and copies instead of placing boxes.
struct PartBoxes {
    struct Reach {
        Vec3 origin;
        float halfDiagonal = 0.0f;
        uint32_t end = 0;  // one past the part's last box; its first is the previous part's end
    };
    // Held: while it is, no other poses can take its address, so the address is the key.
    // keptPartPoses gives these poses only while the parts are those they were placed from.
    std::shared_ptr<const std::vector<PartPose>> poses;
    std::vector<Part> parts;     // as they were placed, for reusing a part's boxes
    std::vector<Reach> reaches;  // one per part, in list order
    std::vector<CollisionBox> boxes;
    // worldReachOf of each box once a gathering has asked for them; else empty. Placed
    // anew, a part keeps its boxes' reaches with its boxes.
    std::vector<WorldReach> boxReaches;

    // Whether part i keeps the boxes it was placed with: its record and pose are byte
    // for byte those.
    bool keepsBoxes(std::size_t i, const Part& part, const PartPose& pose) const
    {
        return i < parts.size() && std::memcmp(&parts[i], &part, sizeof(Part)) == 0 &&
               std::memcmp(&(*poses)[i], &pose, sizeof(PartPose)) == 0;
    }
    // Where part i's boxes start.
    uint32_t firstBox(std::size_t i) const { return i == 0 ? 0 : reaches[i - 1].end; }
    bool keepsBoxReaches() const { return boxReaches.size() == boxes.size() && !boxes.empty(); }

    // Placed anew each time the poses change, a part keeps its boxes while its record
    // and pose are byte for byte those it was placed with: most stand still while one
    // build settles.
    void place(const World& world, std::shared_ptr<const std::vector<PartPose>> from)
    {
        if (placeChangedInPlace(world, *from)) {
            poses = std::move(from);
            return;
        }
        thread_local std::vector<Reach> nextReaches;
        thread_local std::vector<CollisionBox> nextBoxes;
        thread_local std::vector<WorldReach> nextBoxReaches;
        nextReaches.clear();
        nextBoxes.clear();
        nextBoxReaches.clear();
        const bool withBoxReaches = keepsBoxReaches();
        // The kept boxes of consecutive parts that keep them are copied as one run.
        uint32_t runFrom = 0;
        uint32_t runTo = 0;
        auto copyRun = [&] {
            nextBoxes.insert(nextBoxes.end(), boxes.begin() + runFrom, boxes.begin() + runTo);
            if (withBoxReaches) {
                nextBoxReaches.insert(nextBoxReaches.end(), boxReaches.begin() + runFrom,
                                      boxReaches.begin() + runTo);
            }
            runFrom = runTo;
        };
        const std::vector<PartPose>& now = *from;
        for (std::size_t i = 0; i < world.parts.size(); ++i) {
            const Part& part = world.parts[i];
            if (keepsBoxes(i, part, now[i])) {
                const uint32_t first = firstBox(i);
                if (first != runTo) {
                    copyRun();
                    runFrom = first;
                }
                runTo = reaches[i].end;
                nextReaches.push_back(Reach{reaches[i].origin, reaches[i].halfDiagonal,
                                            static_cast<uint32_t>(nextBoxes.size() + (runTo - runFrom))});
                continue;
            }
            copyRun();
            appendPartShape(part, now[i], nextBoxes);
            if (withBoxReaches) {
                appendReachesOf(nextBoxes, nextBoxReaches);
            }
            nextReaches.push_back(Reach{now[i].origin, halfDiagonal(part), static_cast<uint32_t>(nextBoxes.size())});
        }
        copyRun();
        reaches.swap(nextReaches);
        boxes.swap(nextBoxes);
        boxReaches.swap(nextBoxReaches);
        parts = world.parts;
        poses = std::move(from);
    }

    // With the same number of parts, each changed part that still has as many boxes
    // overwrites its own: the jeep creeping moves its few parts, and the rest of the
    // list stays where it is instead of being copied. False, with nothing changed, when
    // a part's count of boxes differs.
    bool placeChangedInPlace(const World& world, const std::vector<PartPose>& now)
    {
        if (!poses || parts.size() != world.parts.size() || reaches.size() != parts.size()) {
            return false;
        }
        struct Changed {
            std::size_t part;
            uint32_t first;
            uint32_t placedFrom;  // where its boxes start in placed
        };
        thread_local std::vector<Changed> changed;
        thread_local std::vector<CollisionBox> placed;
        changed.clear();
        placed.clear();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Part& part = world.parts[i];
            if (keepsBoxes(i, part, now[i])) {
                continue;
            }
            const uint32_t first = firstBox(i);
            const auto placedFrom = static_cast<uint32_t>(placed.size());
            appendPartShape(part, now[i], placed);
            if (placed.size() - placedFrom != reaches[i].end - first) {
                return false;
            }
            changed.push_back(Changed{i, first, placedFrom});
        }
        const bool withBoxReaches = keepsBoxReaches();
        if (!withBoxReaches) {
            boxReaches.clear();
        }
        for (const Changed& c : changed) {
            const Part& part = world.parts[c.part];
            const uint32_t end = reaches[c.part].end;
            for (uint32_t b = c.first, from = c.placedFrom; b < end; ++b, ++from) {
                boxes[b] = placed[from];
                if (withBoxReaches) {
                    boxReaches[b] = worldReachOf(boxes[b].box);
                }
            }
            reaches[c.part] = Reach{now[c.part].origin, halfDiagonal(part), end};
            parts[c.part] = part;
        }
        return true;
    }

    // The near parts' boxes in list order; consecutive parts' boxes are copied as one run.
    // outReaches, when given, gets their reaches alongside.
    void appendNear(float radius, const Vec3& position, std::vector<CollisionBox>& out,
                    std::vector<WorldReach>* outReaches)
    {
        if (outReaches != nullptr && boxReaches.size() != boxes.size()) {
            boxReaches.clear();
            appendReachesOf(boxes, boxReaches);
        }
        uint32_t first = 0;
        uint32_t runStart = 0;
        uint32_t runEnd = 0;
        auto copyRun = [&] {
            out.insert(out.end(), boxes.begin() + runStart, boxes.begin() + runEnd);
            if (outReaches != nullptr) {
                outReaches->insert(outReaches->end(), boxReaches.begin() + runStart, boxReaches.begin() + runEnd);
            }
        };
        for (const Reach& reach : reaches) {
            if (isPartNear(reach.origin, reach.halfDiagonal, radius, position)) {
                if (runEnd != first) {
                    copyRun();
                    runStart = first;
                }
                runEnd = reach.end;
            }
            first = reach.end;
        }
        copyRun();
    }
};

thread_local PartBoxes partBoxesBySlot[keeperSlotCount];

bool samePoseBits(const std::vector<PartPose>& a, const std::vector<PartPose>& b)
{
    static_assert(sizeof(PartPose) == 12 * sizeof(double), "poses are compared as bytes");
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PartPose)) == 0);
}

void appendJeepBoxes(const World& world, std::vector<CollisionBox>& out)
{
    const std::array<Vec3, 3> axes{rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {1.0, 0.0, 0.0}),
                                   rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0.0, 1.0, 0.0}),
                                   rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0.0, 0.0, 1.0})};
    auto append = [&](const Vec3& local, float hx, float hy, float hz) {
        OrientedBox box;
        box.centre = world.jeepPointToWorld(local);
        box.halfExtents = {hx, hy, hz};
        box.axes = axes;
        out.push_back(CollisionBox{box, 0, 0});
    };
    auto appendAt = [&](const Vec3& origin, const JeepBox& b) {
        append(origin + Vec3{b.x, b.y, b.z}, b.hx, b.hy, b.hz);
    };

    static constexpr JeepBox body[] = {
        {0.0f, 0.81f, 0.16f, 0.85f, 0.04f, 1.05f},       // floor
        {0.0f, 1.1f, -0.38f, 0.795f, 0.115f, 0.095f},    // dash
        {0.0f, 0.7f, 0.0f, 0.86f, 0.08f, 1.9f},          // chassis
        {-0.84f, 1.015f, 0.99f, 0.0115f, 0.13f, 0.225f}, // rear side panels
        {0.84f, 1.015f, 0.99f, 0.0115f, 0.13f, 0.225f},
    };
    for (const JeepBox& b : body) {
        appendAt(Vec3{}, b);
    }
    for (uint32_t slot = 0; slot < jeepComponentSlots; ++slot) {
        if (!world.hasJeepComponent(slot)) {
            continue;
        }
        const Vec3 o = jeepComponentOffset(slot);
        if (slot <= 3) {
            appendAt(o, {0.0f, 0.0f, 0.0f, 0.195f, 0.58f, 0.58f});
        } else if (slot == 4) {
            appendAt(o, {0.0f, 0.0f, 0.0f, 0.475f, 0.23f, 0.35f});
        } else if (slot == 5 || slot == 6) {
            appendAt(o, {0.0f, -0.14f, 0.0f, 0.29f, 0.07f, 0.275f});
            appendAt(o, {0.0f, 0.16f, 0.23f, 0.29f, 0.285f, 0.05f});
        } else if (slot == 7) {
            // The bonnet collides where it is swung to.
            const Part bonnet = world.jeepHoodAsPart();
            OrientedBox box;
            box.centre = world.partWorldPosition(bonnet);
            box.halfExtents = partSize(bonnet) * 0.5;
            box.axes = {world.partVectorToWorld(bonnet, {1.0, 0.0, 0.0}),
                        world.partVectorToWorld(bonnet, {0.0, 1.0, 0.0}),
                        world.partVectorToWorld(bonnet, {0.0, 0.0, 1.0})};
            out.push_back(CollisionBox{box, 0, 0});
        } else if (slot == 8) {
            for (const JeepBox& b : jeepRollBarBoxes()) {
                appendAt(Vec3{}, b);
            }
        }
    }
}

template <typename T>
unsigned char* putBytes(unsigned char* at, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(at, &value, sizeof(T));
    return at + sizeof(T);
}

// Sized once and filled in place: the poses' key is taken on every gathering.
void appendFrameBytesTo(const World& world, std::vector<unsigned char>& out)
{
    constexpr std::size_t perBuild = sizeof(int32_t) + sizeof(Vec3) + 3 * sizeof(float);
    const std::size_t start = out.size();
    out.resize(start + world.assemblies.size() * perBuild + sizeof(Vec3) + 3 * sizeof(float));
    unsigned char* at = out.data() + start;
    for (const Assembly& build : world.assemblies) {
        at = putBytes(at, build.id);
        at = putBytes(at, build.position);
        at = putBytes(at, build.yaw);
        at = putBytes(at, build.pitch);
        at = putBytes(at, build.roll);
    }
    at = putBytes(at, world.jeepPosition);
    at = putBytes(at, world.jeepYaw);
    at = putBytes(at, world.jeepPitch);
    at = putBytes(at, world.jeepRoll);
    assert(at == out.data() + out.size());
}

struct PoseKeeper {
    PartListBytes parts;
    std::vector<unsigned char> frames;
    std::shared_ptr<const std::vector<PartPose>> inWorld;
    // What inWorld was made from besides the parts: held while the parts are unchanged.
    std::shared_ptr<const std::vector<PartPose>> inAssemblies;
    PartFrames framesMadeIn;
    std::vector<unsigned char> scratch;  // the frames now, in storage kept between checks

    // Gives the poses of world, keeping those of the parts whose frame held still when only
    // frames moved (a parked jeep creeps a little every tick while the builds stand).
    std::shared_ptr<const std::vector<PartPose>> posesOf(const World& world)
    {
        if (!parts.matches(world.parts)) {
            parts.keep(world.parts);
            inWorld.reset();
        }
        scratch.clear();
        appendFrameBytesTo(world, scratch);
        if (scratch != frames) {
            frames.swap(scratch);
            if (inWorld) {
                // A frame that moved with no part on it (a held build taken out of the
                // list) leaves every pose, so the list stays the same one and what was
                // made from it stays usable.
                PartFrames now(world);
                auto moved = std::make_shared<std::vector<PartPose>>(*inWorld);
                if (moveFramesOfPartPoses(world.parts, *inAssemblies, framesMadeIn, now, *moved)) {
                    inWorld = std::move(moved);
                }
                framesMadeIn = std::move(now);
            }
        }
        if (!inWorld) {
            inAssemblies = keptPartPosesInAssemblies(world);
            framesMadeIn = PartFrames(world);
            inWorld = std::make_shared<const std::vector<PartPose>>(
                partPosesInFrames(world.parts, *inAssemblies, framesMadeIn));
        }
        return inWorld;
    }
};

thread_local PoseKeeper poseKeepers[keeperSlotCount];

}  // namespace

void appendFrameBytes(const World& world, std::vector<unsigned char>& out)
{
    appendFrameBytesTo(world, out);
}

static_assert(sizeof(Placement) == 6 * sizeof(double) + 8 * sizeof(int32_t) + 8, "placements are compared as bytes");

void placementsOf(const World& world, std::vector<Placement>& out)
{
    out.clear();
    for (const Storage& s : world.storages) {
        Placement& p = out.emplace_back();
        p.first = s.minCorner;
        p.second = s.maxCorner;
        p.id = s.id;
        p.assemblyId = s.assemblyId;
        p.partId = s.parentPartId;
        p.yaw = s.yaw;
        p.pitch = s.pitch;
        p.roll = s.roll;
        p.condition = s.condition;
        p.flags = {static_cast<unsigned char>(s.onJeep), static_cast<unsigned char>(s.pivotsWithParent), 0, 0, 0, 0, 0, 0};
    }
    for (const RadioBeacon& b : world.beacons) {
        Placement& p = out.emplace_back();
        p.first = b.position;
        p.id = b.id;
        p.assemblyId = b.assemblyId;
        p.partId = b.supportPartId;
        p.channel = b.channel;
        p.yaw = b.yaw;
        p.pitch = b.pitch;
        p.roll = b.roll;
        p.condition = b.condition;
        p.flags = {static_cast<unsigned char>(b.onJeep), static_cast<unsigned char>(b.transmitting),
                   static_cast<unsigned char>(b.onRotatingFace), 1, 0, 0, 0, 0};
    }
}

bool samePlacements(const std::vector<Placement>& a, const std::vector<Placement>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Placement)) == 0);
}

std::shared_ptr<const std::vector<PartPose>> keptPartPoses(const World& world)
{
    return poseKeepers[keeperSlot()].posesOf(world);
}

namespace {

// Each storage's frame as bytes, in place of out: its build's pose, else the jeep's
// while it rides the jeep, else nothing; as World::assemblyPointToWorld picks it.
void storageFrameBytes(const World& world, std::vector<unsigned char>& out)
{
    constexpr std::size_t perStorage = 1 + sizeof(Vec3) + 3 * sizeof(float);
    out.assign(world.storages.size() * perStorage, 0);
    unsigned char* at = out.data();
    for (const Storage& storage : world.storages) {
        unsigned char* const next = at + perStorage;
        if (const Assembly* build = world.assemblyById(storage.assemblyId)) {
            at = putBytes(at, static_cast<unsigned char>(1));
            at = putBytes(at, build->position);
            at = putBytes(at, build->yaw);
            at = putBytes(at, build->pitch);
            at = putBytes(at, build->roll);
        } else if (storage.onJeep) {
            at = putBytes(at, static_cast<unsigned char>(2));
            at = putBytes(at, world.jeepPosition);
            at = putBytes(at, world.jeepYaw);
            at = putBytes(at, world.jeepPitch);
            at = putBytes(at, world.jeepRoll);
        }
        at = next;
    }
}

// The free-standing storages' boxes, placed once per kept part poses (the parts a
// storage hangs from), storages' frames, storage placements and searched registers
// (which containers count as built in). The frames are compared apart: the kept poses
// stay the same list when only a build with no parts moves, and a storage may ride it.
struct StorageBoxes {
    struct Kept {
        CollisionBox box;
        float halfDiagonal = 0.0f;
        WorldReach reach;
    };
    std::shared_ptr<const std::vector<PartPose>> poses;  // held, as PartBoxes::poses
    std::vector<Placement> placements;
    std::vector<unsigned char> frames;
    SearchedRegisterMap registers;
    std::vector<Kept> kept;
    std::vector<Placement> scratch;
    std::vector<unsigned char> framesScratch;

    void check(const World& world, std::shared_ptr<const std::vector<PartPose>> nowPoses)
    {
        placementsOf(world, scratch);
        storageFrameBytes(world, framesScratch);
        if (poses && nowPoses == poses && samePlacements(scratch, placements) && framesScratch == frames &&
            registers == world.searchedRegisters) {
            return;
        }
        poses = std::move(nowPoses);
        placements.swap(scratch);
        frames.swap(framesScratch);
        registers = world.searchedRegisters;
        kept.clear();
        // Each storage looks up its parent part; index the parts once for the whole list.
        std::optional<PartIndexScope> partIndex;
        if (!world.parts.empty()) {
            partIndex.emplace(world);
        }
        for (const Storage& storage : world.storages) {
            if (world.isBuiltInStorage(storage)) {
                continue;  // what it is built into collides already
            }
            const Part proxy = storageAsPart(storage);
            OrientedBox box;
            box.centre = world.partWorldPosition(proxy);
            box.halfExtents = partSize(proxy) * 0.5;
            box.axes = {world.partVectorToWorld(proxy, {1.0, 0.0, 0.0}),
                        world.partVectorToWorld(proxy, {0.0, 1.0, 0.0}),
                        world.partVectorToWorld(proxy, {0.0, 0.0, 1.0})};
            kept.push_back(Kept{CollisionBox{box, ownerOf(proxy.onJeep, proxy.assemblyId), 0},
                                static_cast<float>(length(box.halfExtents)), worldReachOf(box)});
        }
    }

    void appendNear(float radius, const Vec3& position, std::vector<CollisionBox>& out,
                    std::vector<WorldReach>* outReaches) const
    {
        for (const Kept& storage : kept) {
            const float reach = storage.halfDiagonal + radius;
            if (reach > static_cast<float>(length(storage.box.box.centre - position))) {
                out.push_back(storage.box);
                if (outReaches != nullptr) {
                    outReaches->push_back(storage.reach);
                }
            }
        }
    }
};

thread_local StorageBoxes storageBoxesBySlot[keeperSlotCount];

}  // namespace

std::vector<CollisionBox> World::gatherColliders(const std::vector<PartPose>* poses, bool includeWorld,
                                                 float radius, const Vec3& position) const
{
    std::vector<CollisionBox> out;
    if (!std::isfinite(radius)) {
        out.reserve(parts.size() + storages.size());  // everything is gathered: size the list once
    }
    appendColliders(out, poses, includeWorld, radius, position);
    return out;
}

namespace {

// World::appendColliders; reaches, when given, gets worldReachOf of each box appended,
// the kept boxes bringing theirs.
void appendCollidersTo(const World& world, std::vector<CollisionBox>& out, std::vector<WorldReach>* reaches,
                       const std::vector<PartPose>* poses, bool includeWorld, float radius, const Vec3& position)
{
    assert(poses == nullptr || poses->size() == world.parts.size());
    assert(reaches == nullptr || reaches->size() == out.size());
    std::shared_ptr<const std::vector<PartPose>> kept;
    PartBoxes& partBoxes = partBoxesBySlot[keeperSlot()];
    if (!world.parts.empty()) {
        kept = keptPartPoses(world);
        if (poses == nullptr || samePoseBits(*poses, *kept)) {
            if (partBoxes.poses != kept) {
                partBoxes.place(world, kept);
            }
            partBoxes.appendNear(radius, position, out, reaches);
        } else {
            for (std::size_t i = 0; i < world.parts.size(); ++i) {
                const PartPose& pose = (*poses)[i];
                if (isPartNear(pose.origin, halfDiagonal(world.parts[i]), radius, position)) {
                    appendPartShape(world.parts[i], pose, out);
                }
            }
            if (reaches != nullptr) {
                appendReachesOf(out, *reaches);
            }
        }
    }

    if (!world.storages.empty()) {
        if (!kept) {
            kept = keptPartPoses(world);
        }
        StorageBoxes& storageBoxes = storageBoxesBySlot[keeperSlot()];
        storageBoxes.check(world, kept);
        storageBoxes.appendNear(radius, position, out, reaches);
    }

    if (world.jeepPresent && length(world.jeepPosition - position) < 4.0 + static_cast<double>(radius)) {
        appendJeepBoxes(world, out);
        if (reaches != nullptr) {
            appendReachesOf(out, *reaches);
        }
    }

    if (includeWorld) {
        if (!kept) {
            kept = keptPartPoses(world);
        }
        appendWorldCollidersNear(world, radius, position, out, std::move(kept), reaches);
    }
}

}  // namespace

void World::appendColliders(std::vector<CollisionBox>& out, const std::vector<PartPose>* poses, bool includeWorld,
                            float radius, const Vec3& position) const
{
    appendCollidersTo(*this, out, nullptr, poses, includeWorld, radius, position);
}

void gatherCollidersWithReaches(const World& world, float radius, const Vec3& position,
                                std::vector<CollisionBox>& boxes, std::vector<WorldReach>& reaches)
{
    boxes.clear();
    reaches.clear();
    appendCollidersTo(world, boxes, &reaches, nullptr, true, radius, position);
    assert(reaches.size() == boxes.size());
}

namespace {

// The boxes of a gathering that is converted to Colliders at once, kept by the thread
// so that hundreds of boxes near the camp do not grow a fresh list each query.
std::vector<Collider> gatheredColliders(const World& world, const std::vector<PartPose>* poses, float radius,
                                        const Vec3& position)
{
    thread_local std::vector<CollisionBox> boxes;
    boxes.clear();
    world.appendColliders(boxes, poses, true, radius, position);
    return toColliders(boxes);
}

}  // namespace

std::vector<Collider> World::collidersNear(float radius, const Vec3& position) const
{
    return gatheredColliders(*this, nullptr, radius, position);
}

std::vector<Collider> World::allColliders() const
{
    std::vector<Collider> out;
    allCollidersInto(out);
    return out;
}

void World::allCollidersInto(std::vector<Collider>& out) const
{
    // The whole stock's boxes are asked for every substep; gathering them into a list
    // this thread keeps spares the allocator growing and returning a list that large.
    thread_local std::vector<CollisionBox> boxes;
    boxes.clear();
    appendColliders(boxes, nullptr, false, std::numeric_limits<float>::infinity(), Vec3{});
    toCollidersInto(boxes, out);
}

std::vector<Collider> World::collidersNearWithPoses(const std::vector<PartPose>& poses, float radius,
                                                    const Vec3& position) const
{
    if (poses.size() != parts.size()) {
        return collidersNear(radius, position);
    }
    return gatheredColliders(*this, &poses, radius, position);
}

}  // namespace korvale
