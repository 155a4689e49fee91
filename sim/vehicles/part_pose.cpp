#include "sim/vehicles/part_pose.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_bytes.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/keeper_slot.h"
#include "world/rotation.h"
#include "world/same_bits.h"
#include "world/world.h"

// Part poses follow the parent chain of a part up to its build (or the jeep, or the
// world), turning the pose about every bearing whose rotating face the chain hangs
// from. Stored poses are always relative to the unturned bearings, so the turns are
// applied nearest bearing first. The whole-list pose query composes each part from its
// parent's transform; duplicate ids and loops fall back to the per-part walk.
//
// The lookup index is per thread: a stack of open scopes whose top one answers
// World::findPart, checked against the World's identity, its part storage and count,
// and the revision stamp that every change to the list moves.

namespace korvale {

namespace {

// Each part id with the position of its first occurrence in the list, sorted by id:
// one allocation for the whole list, where a map would take one per part.
class FirstPositions {
public:
    FirstPositions() = default;
    explicit FirstPositions(const std::vector<Part>& parts)
    {
        entries.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            entries.emplace_back(parts[i].id, i);
        }
        // Equal ids sort by position, so unique keeps each id's first occurrence.
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                      entries.end());
    }

    std::size_t size() const { return entries.size(); }

    // The first position of the id, or none.
    std::size_t find(int32_t id) const
    {
        const auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                            [](const Entry& e, int32_t key) { return e.first < key; });
        return found != entries.end() && found->first == id ? found->second : none;
    }

    static constexpr std::size_t none = static_cast<std::size_t>(-1);

private:
    using Entry = std::pair<int32_t, std::size_t>;
    std::vector<Entry> entries;
};

// The first positions of a list's ids. They depend on the id sequence alone, and the
// physics asks for them many times a tick for a list whose ids have not moved, so each
// thread keeps the last answer with the ids it was made from: comparing the ids costs a
// pass, making the answer a sort.
std::shared_ptr<const FirstPositions> firstPositionsOf(const std::vector<Part>& parts)
{
    thread_local std::vector<int32_t> keptIds[keeperSlotCount];
    thread_local std::shared_ptr<const FirstPositions> kept[keeperSlotCount];
    std::vector<int32_t>& lastIds = keptIds[keeperSlot()];
    std::shared_ptr<const FirstPositions>& last = kept[keeperSlot()];
    bool same = last != nullptr && lastIds.size() == parts.size();
    for (std::size_t i = 0; same && i < parts.size(); ++i) {
        same = lastIds[i] == parts[i].id;
    }
    if (!same) {
        lastIds.resize(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            lastIds[i] = parts[i].id;
        }
        last = std::make_shared<const FirstPositions>(parts);
    }
    return last;
}

// A lookup index of one World's parts, valid while that World's part list keeps the
// storage, count and revision stamp recorded here.
struct PartIndex {
    const World* world = nullptr;
    const Part* storage = nullptr;
    std::size_t count = 0;
    uint64_t revision = 0;
    std::shared_ptr<const FirstPositions> positions;
    PartIndex* previous = nullptr;  // the index current before this one opened
};

thread_local PartIndex* currentIndex = nullptr;

std::atomic<uint64_t> revisionStamps{0};

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

bool isBearing(const Part& part)
{
    return part.kind == kindValue(PartKind::Bearing);
}

// Bearing axis: its stored y axis.
Vec3 bearingAxis(const Part& bearing)
{
    return rotateYawPitchRoll(bearing.yaw, bearing.pitch, bearing.roll, unitY);
}

// A bearing's turn: its axis, and the cosine and sine of its angle taken in float.
struct BearingSpin {
    Vec3 axis;
    double c = 1.0;
    double s = 0.0;
};

BearingSpin spinOf(const Part& bearing)
{
    return {bearingAxis(bearing), std::cos(bearing.turnAngle), std::sin(bearing.turnAngle)};
}

// Rodrigues' rotation of a direction by the bearing's turn.
Vec3 turnDirection(const BearingSpin& spin, const Vec3& d)
{
    const Vec3& a = spin.axis;
    return d * spin.c + cross(a, d) * spin.s + a * (dot(a, d) * (1.0 - spin.c));
}

Vec3 turnDirection(const Part& bearing, const Vec3& d)
{
    return turnDirection(spinOf(bearing), d);
}

Vec3 turnPoint(const Part& bearing, const BearingSpin& spin, const Vec3& point)
{
    return bearing.position + turnDirection(spin, point - bearing.position);
}

Vec3 turnPoint(const Part& bearing, const Vec3& point)
{
    return turnPoint(bearing, spinOf(bearing), point);
}

bool turnsChild(const Part& parent, const Part& child)
{
    return isBearing(parent) && child.onRotatingFace && parent.turnAngle != 0.0f;
}

// The starting part itself, whether the caller passed the list element or a copy.
bool isSamePart(const Part& a, const Part& b)
{
    return &a == &b || (b.id > 0 && a.id == b.id);
}

// Walks the parent chain of part, handing every bearing that turns the chain to turn
// and every parent found, whether the walk goes on from it or not, to read.
template <typename Turn, typename Read>
void walkTurningChain(const World& world, const Part& part, Turn turn, Read read)
{
    const std::size_t limit = world.parts.size();
    std::size_t links = 0;
    const Part* child = &part;
    while (child->parentPartId > 0) {
        const Part* parent = world.findPart(child->parentPartId);
        if (parent == nullptr) {
            return;
        }
        read(*parent);
        if (isSamePart(*parent, part) || parent->assemblyId != part.assemblyId || parent->onJeep != part.onJeep) {
            return;
        }
        if (turnsChild(*parent, *child)) {
            turn(*parent);
        }
        if (++links >= limit) {
            return;
        }
        child = parent;
    }
}

template <typename Turn>
void walkTurningChain(const World& world, const Part& part, Turn turn)
{
    walkTurningChain(world, part, turn, [](const Part&) {});
}

// The pose of partPoseInAssembly, also handing every parent the walk read to read.
template <typename Read>
PartPose poseInAssembly(const World& world, const Part& part, Read read)
{
    // One walk and one set of sines for all four; each follows the same arithmetic as
    // partPositionInAssembly and partVectorInAssembly.
    const YawPitchRoll own = yawPitchRollOf(part.yaw, part.pitch, part.roll);
    PartPose pose{part.position, rotateYawPitchRoll(own, unitX), rotateYawPitchRoll(own, unitY),
                  rotateYawPitchRoll(own, unitZ)};
    walkTurningChain(
        world, part,
        [&pose](const Part& bearing) {
            const BearingSpin spin = spinOf(bearing);
            pose.origin = turnPoint(bearing, spin, pose.origin);
            pose.xAxis = turnDirection(spin, pose.xAxis);
            pose.yAxis = turnDirection(spin, pose.yAxis);
            pose.zAxis = turnDirection(spin, pose.zAxis);
        },
        read);
    return pose;
}

// An affine map x -> rotation * x + offset, rows of the rotation in double.
struct Transform {
    std::array<Vec3, 3> rows{unitX, unitY, unitZ};
    Vec3 offset;
};

Vec3 rotateBy(const Transform& t, const Vec3& v)
{
    return {dot(t.rows[0], v), dot(t.rows[1], v), dot(t.rows[2], v)};
}

Vec3 apply(const Transform& t, const Vec3& point)
{
    return rotateBy(t, point) + t.offset;
}

// outer(inner(x)).
Transform compose(const Transform& outer, const Transform& inner)
{
    Transform result;
    const Vec3 columns[3] = {rotateBy(outer, {inner.rows[0].x, inner.rows[1].x, inner.rows[2].x}),
                             rotateBy(outer, {inner.rows[0].y, inner.rows[1].y, inner.rows[2].y}),
                             rotateBy(outer, {inner.rows[0].z, inner.rows[1].z, inner.rows[2].z})};
    result.rows[0] = {columns[0].x, columns[1].x, columns[2].x};
    result.rows[1] = {columns[0].y, columns[1].y, columns[2].y};
    result.rows[2] = {columns[0].z, columns[1].z, columns[2].z};
    result.offset = apply(outer, inner.offset);
    return result;
}

// The bearing's turn about its stored pivot as a transform.
Transform bearingTurn(const Part& bearing)
{
    Transform turn;
    const Vec3 columns[3] = {turnDirection(bearing, unitX), turnDirection(bearing, unitY),
                             turnDirection(bearing, unitZ)};
    turn.rows[0] = {columns[0].x, columns[1].x, columns[2].x};
    turn.rows[1] = {columns[0].y, columns[1].y, columns[2].y};
    turn.rows[2] = {columns[0].z, columns[1].z, columns[2].z};
    turn.offset = bearing.position - rotateBy(turn, bearing.position);
    return turn;
}


PartPose composedPose(const Transform& t, const Part& part)
{
    return {apply(t, part.position),
            rotateBy(t, rotateYawPitchRoll(part.yaw, part.pitch, part.roll, unitX)),
            rotateBy(t, rotateYawPitchRoll(part.yaw, part.pitch, part.roll, unitY)),
            rotateBy(t, rotateYawPitchRoll(part.yaw, part.pitch, part.roll, unitZ))};
}

struct Frame {
    Vec3 origin;
    Vec3 x, y, z;
};

Frame frameOf(const Vec3& origin, float yaw, float pitch, float roll)
{
    return {origin, rotateYawPitchRoll(yaw, pitch, roll, unitX), rotateYawPitchRoll(yaw, pitch, roll, unitY),
            rotateYawPitchRoll(yaw, pitch, roll, unitZ)};
}

Vec3 inFrame(const Frame& f, const Vec3& v)
{
    return f.x * v.x + f.y * v.y + f.z * v.z;
}

Vec3 normalisedOrZero(const Vec3& v)
{
    const double len = length(v);
    if (!(len > 1e-7)) {
        return {};
    }
    return v * (1.0 / len);
}

const Part* searchParts(const World& world, int32_t id)
{
    const PartIndex* index = currentIndex;
    if (index != nullptr && index->world == &world && index->storage == world.parts.data()
        && index->count == world.parts.size() && index->revision == world.partListRevision.value) {
        const std::size_t found = index->positions->find(id);
        if (found == FirstPositions::none) {
            return nullptr;
        }
        const Part& part = world.parts[found];
        if (part.id == id) {
            return &part;
        }
        // An id rewritten in place: the list search below still answers correctly.
    }
    for (const Part& part : world.parts) {
        if (part.id == id) {
            return &part;
        }
    }
    return nullptr;
}

}  // namespace

struct PartIndexScope::Impl {
    PartIndex index;
};

void notePartListChanged(World& world)
{
    world.partListRevision.value = ++revisionStamps;
}

PartIndexScope::PartIndexScope(const World& world) : impl(std::make_unique<Impl>())
{
    PartIndex& index = impl->index;
    index.world = &world;
    index.storage = world.parts.data();
    index.count = world.parts.size();
    index.revision = world.partListRevision.value;
    index.positions = firstPositionsOf(world.parts);
    index.previous = currentIndex;
    currentIndex = &index;
}

PartIndexScope::~PartIndexScope()
{
    currentIndex = impl->index.previous;
}

const Part* World::findPart(int32_t id) const
{
    return searchParts(*this, id);
}

Part* World::findPart(int32_t id)
{
    return const_cast<Part*>(searchParts(*this, id));
}

Vec3 World::partPositionInAssembly(const Part& part) const
{
    Vec3 point = part.position;
    walkTurningChain(*this, part, [&point](const Part& bearing) { point = turnPoint(bearing, point); });
    return point;
}

Vec3 World::partVectorInAssembly(const Part& part, const Vec3& vector) const
{
    Vec3 v = rotateYawPitchRoll(part.yaw, part.pitch, part.roll, vector);
    walkTurningChain(*this, part, [&v](const Part& bearing) { v = turnDirection(bearing, v); });
    return v;
}

PartPose World::partPoseInAssembly(const Part& part) const
{
    return poseInAssembly(*this, part, [](const Part&) {});
}

PartPose partPoseInAssemblyReading(const World& world, const Part& part, std::vector<const Part*>& read)
{
    return poseInAssembly(world, part, [&read](const Part& parent) { read.push_back(&parent); });
}

namespace {

// The list's poses in their builds' or the jeep's frames, made afresh.
std::vector<PartPose> posesOfParts(const World& world);

}  // namespace

std::shared_ptr<const std::vector<PartPose>> keptPartPosesInAssemblies(const World& world)
{
    thread_local PartListBytes keptParts[keeperSlotCount];
    thread_local std::shared_ptr<const std::vector<PartPose>> keptPoses[keeperSlotCount];
    PartListBytes& lastParts = keptParts[keeperSlot()];
    std::shared_ptr<const std::vector<PartPose>>& lastPoses = keptPoses[keeperSlot()];
    if (!lastPoses || !lastParts.matches(world.parts)) {
        lastPoses = std::make_shared<const std::vector<PartPose>>(posesOfParts(world));
        lastParts.keep(world.parts);
    }
    return lastPoses;
}

std::vector<PartPose> World::partPosesInAssemblies() const
{
    return *keptPartPosesInAssemblies(*this);
}

namespace {

std::vector<PartPose> posesOfParts(const World& world)
{
    const std::vector<Part>& parts = world.parts;
    const std::size_t n = parts.size();
    std::vector<PartPose> poses(n);
    if (n == 0) {
        return poses;
    }
    const std::shared_ptr<const FirstPositions> positions = firstPositionsOf(parts);
    const FirstPositions& firstById = *positions;
    if (firstById.size() < n) {
        for (std::size_t i = 0; i < n; ++i) {
            poses[i] = world.partPoseInAssembly(parts[i]);
        }
        return poses;
    }

    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> parentOf(n, none);
    for (std::size_t i = 0; i < n; ++i) {
        const Part& part = parts[i];
        if (part.parentPartId <= 0) {
            continue;
        }
        const std::size_t found = firstById.find(part.parentPartId);
        if (found == FirstPositions::none || found == i) {
            continue;
        }
        const Part& parent = parts[found];
        if (parent.assemblyId == part.assemblyId && parent.onJeep == part.onJeep) {
            parentOf[i] = found;
        }
    }

    enum class Mark { Unvisited, InProgress, Done, Independent };
    std::vector<Mark> marks(n, Mark::Unvisited);
    std::vector<Transform> transforms(n);
    std::vector<std::size_t> chain;
    for (std::size_t start = 0; start < n; ++start) {
        if (marks[start] != Mark::Unvisited) {
            continue;
        }
        chain.clear();
        std::size_t current = start;
        bool independent = false;
        for (;;) {
            marks[current] = Mark::InProgress;
            chain.push_back(current);
            const std::size_t parent = parentOf[current];
            if (parent == none) {
                break;
            }
            if (marks[parent] == Mark::Unvisited) {
                current = parent;
                continue;
            }
            independent = marks[parent] == Mark::InProgress || marks[parent] == Mark::Independent;
            break;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const std::size_t i = *it;
            if (independent) {
                poses[i] = world.partPoseInAssembly(parts[i]);
                marks[i] = Mark::Independent;
                continue;
            }
            const std::size_t parent = parentOf[i];
            Transform t;
            if (parent != none) {
                t = transforms[parent];
                if (turnsChild(parts[parent], parts[i])) {
                    t = compose(t, bearingTurn(parts[parent]));
                }
            }
            transforms[i] = t;
            poses[i] = composedPose(t, parts[i]);
            marks[i] = Mark::Done;
        }
    }
    return poses;
}

}  // namespace

namespace {

bool sameFramePose(const PartFrames::Pose& a, const PartFrames::Pose& b)
{
    return sameBits(a.origin, b.origin) && sameBits(a.yaw, b.yaw) && sameBits(a.pitch, b.pitch)
           && sameBits(a.roll, b.roll);
}

Frame frameOf(const PartFrames::Pose& pose)
{
    return frameOf(pose.origin, pose.yaw, pose.pitch, pose.roll);
}

// A pose in its build's or the jeep's frame, placed in the world.
void placeInFrame(const Frame& frame, const PartPose& inAssembly, PartPose& pose)
{
    pose.origin = frame.origin + inFrame(frame, inAssembly.origin);
    pose.xAxis = inFrame(frame, inAssembly.xAxis);
    pose.yAxis = inFrame(frame, inAssembly.yAxis);
    pose.zAxis = inFrame(frame, inAssembly.zAxis);
}

// Each frame's axes, made once per call and only when a part asks for them.
class FrameMaker {
public:
    explicit FrameMaker(const PartFrames& frames) : frames(frames), made(frames.slots()), have(frames.slots(), false) {}

    const Frame& of(std::size_t slot)
    {
        if (!have[slot]) {
            made[slot] = frameOf(frames.pose(slot));
            have[slot] = true;
        }
        return made[slot];
    }

private:
    const PartFrames& frames;
    std::vector<Frame> made;
    std::vector<bool> have;
};

}  // namespace

PartFrames::PartFrames(const World& world)
    : jeep{world.jeepPosition, world.jeepYaw, world.jeepPitch, world.jeepRoll}
{
    builds.reserve(world.assemblies.size());
    for (const Assembly& assembly : world.assemblies) {
        builds.push_back(Build{assembly.id, Pose{assembly.position, assembly.yaw, assembly.pitch, assembly.roll}});
    }
    // Stable, so unique keeps each id's first build, as a map's emplace would.
    std::stable_sort(builds.begin(), builds.end(), [](const Build& a, const Build& b) { return a.id < b.id; });
    builds.erase(std::unique(builds.begin(), builds.end(), [](const Build& a, const Build& b) { return a.id == b.id; }),
                 builds.end());
}

std::size_t PartFrames::slotOf(const Part& part) const
{
    if (part.assemblyId > 0) {
        const auto found = std::lower_bound(builds.begin(), builds.end(), part.assemblyId,
                                            [](const Build& b, int32_t id) { return b.id < id; });
        if (found != builds.end() && found->id == part.assemblyId) {
            return static_cast<std::size_t>(found - builds.begin());
        }
    }
    return part.onJeep ? builds.size() : none;
}

std::vector<PartPose> partPosesInFrames(const std::vector<Part>& parts, const std::vector<PartPose>& inAssemblies,
                                        const PartFrames& frames)
{
    std::vector<PartPose> poses = inAssemblies;
    FrameMaker made(frames);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t slot = frames.slotOf(parts[i]);
        if (slot != PartFrames::none) {
            placeInFrame(made.of(slot), inAssemblies[i], poses[i]);
        }
    }
    return poses;
}

bool PartFrames::sameSlotsAs(const PartFrames& other) const
{
    return std::equal(builds.begin(), builds.end(), other.builds.begin(), other.builds.end(),
                      [](const Build& a, const Build& b) { return a.id == b.id; });
}

void moveFramesOfPartPoses(const std::vector<Part>& parts, const std::vector<PartPose>& inAssemblies,
                           const PartFrames& before, const PartFrames& now, std::vector<PartPose>& poses)
{
    FrameMaker made(now);
    if (now.sameSlotsAs(before)) {
        // Every part keeps its slot, so only the parts riding a moved one are placed again.
        std::vector<bool> moved(now.slots());
        bool any = false;
        for (std::size_t slot = 0; slot < now.slots(); ++slot) {
            moved[slot] = !sameFramePose(before.pose(slot), now.pose(slot));
            any = any || moved[slot];
        }
        for (std::size_t i = 0; any && i < parts.size(); ++i) {
            const Part& part = parts[i];
            if (part.assemblyId <= 0 && !part.onJeep) {
                continue;
            }
            const std::size_t slot = now.slotOf(part);
            if (slot != PartFrames::none && moved[slot]) {
                placeInFrame(made.of(slot), inAssemblies[i], poses[i]);
            }
        }
        return;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t was = before.slotOf(parts[i]);
        const std::size_t is = now.slotOf(parts[i]);
        if (was == PartFrames::none && is == PartFrames::none) {
            continue;
        }
        if (was != PartFrames::none && is != PartFrames::none && sameFramePose(before.pose(was), now.pose(is))) {
            continue;
        }
        if (is == PartFrames::none) {
            poses[i] = inAssemblies[i];
        } else {
            placeInFrame(made.of(is), inAssemblies[i], poses[i]);
        }
    }
}

std::vector<PartPose> World::computePartPoses() const
{
    return partPosesInFrames(parts, *keptPartPosesInAssemblies(*this), PartFrames(*this));
}

const Part* World::wheelSpinBearing(const Part& part) const
{
    const Vec3 w = normalisedOrZero(partVectorInAssembly(part, unitX));
    const std::size_t limit = parts.size();
    for (const Part& bearing : parts) {
        if (bearing.assemblyId != part.assemblyId || !isBearing(bearing) || bearing.bearingMode == 1
            || bearing.onJeep != part.onJeep) {
            continue;
        }
        bool qualifies = false;
        const Part* child = &part;
        for (std::size_t steps = 0; steps < limit && child->parentPartId > 0; ++steps) {
            const Part* parent = findPart(child->parentPartId);
            if (parent == nullptr || parent->assemblyId != part.assemblyId || parent->onJeep != part.onJeep) {
                break;
            }
            if (parent == &bearing) {
                qualifies = child->onRotatingFace;
                break;
            }
            child = parent;
        }
        if (!qualifies) {
            continue;
        }
        const Vec3 b = normalisedOrZero(partVectorInAssembly(bearing, unitY));
        if (std::fabs(static_cast<float>(dot(w, b))) > 0.9f) {
            return &bearing;
        }
    }
    return nullptr;
}

float World::partDisplayAngle(const Part& part) const
{
    const Assembly* build = assemblyById(part.assemblyId);
    if ((build != nullptr && build->hitched) || wheelSpinBearing(part) == nullptr) {
        return part.spinAngle;
    }
    return 0.0f;
}

}  // namespace korvale
