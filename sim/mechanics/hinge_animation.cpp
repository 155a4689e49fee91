// The swing step works part by part within each substep: it builds the swinging part's
// new record and the new records of everything hanging on it, measures how far each
// occupant sinks into the old records, writes the new ones, measures again and puts the
// old ones back when any occupant would be pushed further in. Only records that move
// are copied; the parent chains are resolved once per swinging part and substep, each
// part visited once, so a swing costs a pass over the parts and not a chain walk each.

#include "sim/mechanics/hinge_animation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

#include "sim/collision/posture_tables.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/hinged_parts.h"
#include "sim/vehicles/pose_angles.h"
#include "sim/vehicles/seats.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float longestStep = 0.25f;        // seconds; longer steps are cut
constexpr float longestSubstep = 0.016f;    // seconds
constexpr float jeepHoodSeconds = 0.55f;
constexpr double pushTolerance = 0.00005;   // metres an occupant may sink further
// Has to exceed the distance from an occupant's position to the far side of its body spheres, or
// the quick test in occupantPenetration would skip real contact.
constexpr double occupantReach = 2.5;       // metres beyond the boxes' bounding radius
constexpr uint32_t jeepHoodSlot = 7;
// Indices are signed so that -1 can mean "no part", because 0 is a real list index.
constexpr std::ptrdiff_t noPart = -1;

// The bus entry door folds and the soft top folds inside their frames: their own pose
// never changes, so nothing hangs on them and they push no one.
bool keepsOwnPose(int32_t kind)
{
    return kind == kindValue(PartKind::BusEntryDoor) || kind == kindValue(PartKind::RoadsterSoftTop);
}

float stepToward(float current, float target, float seconds, float swingSeconds)
{
    const float limit = seconds / swingSeconds;
    return current + std::clamp(target - current, -limit, limit);
}

// Index of the first part with each id, so parent links resolve as a list search would.
struct PartLookup {
    explicit PartLookup(const std::vector<Part>& parts)
    {
        byId.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            byId.emplace_back(parts[i].id, i);
        }
        // Pairs sort by id and then by index, so among equal ids the lowest index comes first.
        std::sort(byId.begin(), byId.end());
    }

    std::ptrdiff_t find(int32_t id) const
    {
        // Index 0 is the smallest possible, so the search lands on the first pair with this id, if
        // there is one.
        const auto found = std::lower_bound(byId.begin(), byId.end(), std::pair<int32_t, std::size_t>{id, 0});
        if (found == byId.end() || found->first != id) {
            return noPart;
        }
        return static_cast<std::ptrdiff_t>(found->second);
    }

    // Pairs of part id and list index. They go stale as soon as parts are added, removed or
    // reordered.
    std::vector<std::pair<int32_t, std::size_t>> byId;
};

// Parent index of every part; noPart for parent 0 or an id no part has.
std::vector<std::ptrdiff_t> parentIndices(const std::vector<Part>& parts, const PartLookup& lookup)
{
    std::vector<std::ptrdiff_t> parents(parts.size(), noPart);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].parentPartId != 0) {
            parents[i] = lookup.find(parts[i].parentPartId);
        }
    }
    return parents;
}

// Whether a part's chain of parents reaches one swinging part, and through which link.
enum class Mount : signed char { Unknown, Visiting, Apart, Carried, Loose };

// Remembers the answer per part, relative to one swinging part, so each swing needs a new
// resolver. Apart means the chain never reaches that part, Carried that it arrives through a
// pivoting link, Loose through one that does not pivot. The two referenced lists must outlive the
// resolver.
struct MountResolver {
    MountResolver(const std::vector<Part>& parts, const std::vector<std::ptrdiff_t>& parents, std::size_t swinging)
        : parts(parts), parents(parents), swinging(swinging), state(parts.size(), Mount::Unknown)
    {
    }

    // Carried: the chain reaches the swinging part and its link hangs with pivot set.
    Mount ofPart(std::size_t candidate)
    {
        // Walks up the parents and then gives the answer to all parts passed. If knob 9 hangs on
        // handle 8 and 8 pivots with swinging door 5, asking about 9 marks both 8 and 9 Carried.
        // The candidate must not be the swinging part itself.
        path.clear();
        Mount result = Mount::Apart;
        std::size_t current = candidate;
        for (;;) {
            // Only final answers are met here, since each walk replaces its Visiting marks before
            // it returns.
            if (state[current] != Mount::Unknown) {
                result = state[current];
                break;
            }
            state[current] = Mount::Visiting;
            path.push_back(current);
            const std::ptrdiff_t parent = parents[current];
            if (parent == noPart) {
                break;
            }
            if (static_cast<std::size_t>(parent) == swinging) {
                // Only the link that touches the swinging part decides; links further down the
                // chain may be of either sort.
                result = parts[current].onRotatingFace ? Mount::Carried : Mount::Loose;
                break;
            }
            // Tested before current moves on, because the check at the top of the loop would
            // otherwise take the Visiting mark for an answer.
            if (state[static_cast<std::size_t>(parent)] == Mount::Visiting) {
                break;  // a loop of parents that never reaches the swinging part
            }
            current = static_cast<std::size_t>(parent);
        }
        for (std::size_t member : path) {
            state[member] = result;
        }
        return result;
    }

    // The same for a storage's or radio's proxy, which hangs on parent (noPart for none).
    Mount ofProxy(std::ptrdiff_t parent, bool pivot)
    {
        if (parent == noPart) {
            return Mount::Apart;
        }
        // Answered here because ofPart must not be asked about the swinging part. Further down the
        // chain, the proxy's own pivot flag makes no difference.
        if (static_cast<std::size_t>(parent) == swinging) {
            return pivot ? Mount::Carried : Mount::Loose;
        }
        return ofPart(static_cast<std::size_t>(parent));
    }

    const std::vector<Part>& parts;
    const std::vector<std::ptrdiff_t>& parents;
    std::size_t swinging;
    std::vector<Mount> state;
    // Scratch list of ofPart, kept as a member so its memory is reused between calls.
    std::vector<std::size_t> path;
};

// New records of everything carried by a swinging part, with their list indices.
struct CarriedRecords {
    // Each pair is an index into the matching World list and a complete record. After swapIn the
    // records held are the old ones, so the same object can undo the swing.
    std::vector<std::pair<std::size_t, Part>> parts;
    std::vector<std::pair<std::size_t, Storage>> storages;
    std::vector<std::pair<std::size_t, RadioBeacon>> radios;
};

// A storage has corners instead of a position, so its motion is worked out on a part-shaped proxy
// and carried back.
Storage movedStorage(const Storage& storage, const Part& before, const Part& after)
{
    Part proxy = storageAsPart(storage);
    followParentMotion(proxy, before, after);
    Storage moved = storage;
    const Vec3 half = (storage.maxCorner - storage.minCorner) * 0.5;
    // The corners describe the box before rotation, so the size stays fixed and only the centre
    // moves: a 2 x 1 x 1 box whose proxy lands at (5, 1, 0) gets corners (4, 0.5, -0.5) and (6,
    // 1.5, 0.5). The turn goes into the three angles.
    moved.minCorner = proxy.position - half;
    moved.maxCorner = proxy.position + half;
    moved.yaw = proxy.yaw;
    moved.pitch = proxy.pitch;
    moved.roll = proxy.roll;
    return moved;
}

RadioBeacon movedRadio(const RadioBeacon& radio, const Part& before, const Part& after)
{
    Part proxy = radioBeaconAsPart(radio);
    followParentMotion(proxy, before, after);
    RadioBeacon moved = radio;
    moved.position = proxy.position;
    moved.yaw = proxy.yaw;
    moved.pitch = proxy.pitch;
    moved.roll = proxy.roll;
    return moved;
}

// Only computes; the World is not touched until swapIn, so all new records derive from the same
// old state.
CarriedRecords carriedRecords(const World& world, const PartLookup& lookup, const std::vector<std::ptrdiff_t>& parents,
                              std::size_t swinging, const Part& before, const Part& after)
{
    CarriedRecords carried;
    MountResolver mounts(world.parts, parents, swinging);
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        if (i != swinging && mounts.ofPart(i) == Mount::Carried) {
            Part moved = world.parts[i];
            // Each carried part follows the swinging part's motion directly, not that of its
            // immediate parent. A whole chain thus moves as one rigid body, whatever the order of
            // the list.
            followParentMotion(moved, before, after);
            carried.parts.emplace_back(i, std::move(moved));
        }
    }
    for (std::size_t i = 0; i < world.storages.size(); ++i) {
        const Storage& storage = world.storages[i];
        const std::ptrdiff_t parent = storage.parentPartId != 0 ? lookup.find(storage.parentPartId) : noPart;
        if (mounts.ofProxy(parent, storage.pivotsWithParent) == Mount::Carried) {
            carried.storages.emplace_back(i, movedStorage(storage, before, after));
        }
    }
    for (std::size_t i = 0; i < world.beacons.size(); ++i) {
        const RadioBeacon& radio = world.beacons[i];
        const std::ptrdiff_t parent = radio.supportPartId != 0 ? lookup.find(radio.supportPartId) : noPart;
        if (mounts.ofProxy(parent, radio.onRotatingFace) == Mount::Carried) {
            carried.radios.emplace_back(i, movedRadio(radio, before, after));
        }
    }
    return carried;
}

// Writes the records into the World and hands back the ones they replaced.
void swapIn(World& world, CarriedRecords& records)
{
    // Swapping makes the call its own inverse: a second call with the same object restores the
    // World. The lists must not change size or order in between.
    for (auto& [index, part] : records.parts) {
        std::swap(world.parts[index], part);
    }
    for (auto& [index, storage] : records.storages) {
        std::swap(world.storages[index], storage);
    }
    for (auto& [index, radio] : records.radios) {
        std::swap(world.beacons[index], radio);
    }
}

// The boxes of every record the swing moves, in the World as it stands: the swinging
// part first, then carried parts, storages and radios.
std::vector<WorldBoxSet> movedBoxes(const World& world, std::size_t swinging, const CarriedRecords& records)
{
    // The order of the sets is the same on each call, so depths measured before and after a swing
    // can be compared by position.
    std::vector<WorldBoxSet> sets;
    sets.reserve(1 + records.parts.size() + records.storages.size() + records.radios.size());
    sets.push_back(partWorldBoxes(world, world.parts[swinging]));
    for (const auto& entry : records.parts) {
        sets.push_back(partWorldBoxes(world, world.parts[entry.first]));
    }
    for (const auto& entry : records.storages) {
        sets.push_back(partWorldBoxes(world, storageAsPart(world.storages[entry.first])));
    }
    for (const auto& entry : records.radios) {
        sets.push_back(partWorldBoxes(world, radioBeaconAsPart(world.beacons[entry.first])));
    }
    return sets;
}

// One flat list, set by set and occupant by occupant within a set: with 3 occupants, set 1 and
// occupant 2 (counting from 0) are at index 5.
std::vector<double> penetrations(const World& world, const std::vector<WorldBoxSet>& sets,
                                 const std::vector<MovableOccupant>& occupants)
{
    std::vector<double> depths;
    depths.reserve(sets.size() * occupants.size());
    for (const WorldBoxSet& set : sets) {
        for (const MovableOccupant& occupant : occupants) {
            depths.push_back(occupantPenetration(world, set, occupant));
        }
    }
    return depths;
}

// Compares the growth in depth, not the depth itself, so someone already touching a door does not
// stop it from moving away. From 0.02 m, 0.02004 is accepted and 0.0201 blocks. Both lists must
// come from the same sets and occupants.
bool pushesFurther(const std::vector<double>& before, const std::vector<double>& after)
{
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (after[i] > before[i] + pushTolerance) {
            return true;
        }
    }
    return false;
}

// The acting player first, then every other seated player once.
std::vector<MovableOccupant> occupantsOf(const World& world)
{
    // The result always holds at least the acting player.
    std::vector<MovableOccupant> occupants;
    occupants.reserve(1 + world.seatOccupants.size());
    MovableOccupant player;
    player.position = world.playerPosition;
    player.posture = static_cast<int32_t>(world.character.posture);
    player.seatAssemblyId = world.seatAssemblyId;
    player.seatPartId = world.seatPartId;
    player.seatSlot = world.seatSlot;
    player.seated = world.isPlayerSeated();
    occupants.push_back(player);
    for (const SeatOccupancy& seat : world.seatOccupants) {
        if (seat.characterId == 0) {
            continue;  // the acting player, already counted
        }
        MovableOccupant rider;
        // A rider's position is looked up from the seat, since only the seat's ids are recorded
        // here.
        rider.position = world.seatPose(seat.assemblyId, seat.partId, seat.slot).seatPosition;
        rider.posture = static_cast<int32_t>(Posture::Sitting);
        rider.seatAssemblyId = seat.assemblyId;
        rider.seatPartId = seat.partId;
        rider.seatSlot = seat.slot;
        rider.seated = true;
        occupants.push_back(rider);
    }
    return occupants;
}

// Tries one substep: compute the new records, measure, write them, measure again, and restore if
// someone is pushed further in.
void swingPart(World& world, const PartLookup& lookup, const std::vector<std::ptrdiff_t>& parents,
               std::size_t index, const std::vector<MovableOccupant>& occupants, float seconds)
{
    // A copy, not a reference, because the World's record is overwritten below and this one is
    // needed to put it back.
    const Part before = world.parts[index];
    const float target = before.isOpen() ? 1.0f : 0.0f;
    const float next = stepToward(before.openFraction(), target, seconds, hingedPartMotionSeconds(before.kind));
    Part after = before;
    World::startHingeSwing(after, next);
    // A negative value ends the swing: isSwinging then skips the part. It is stored only when the
    // fraction has reached the target exactly.
    after.openAnimation = next == target ? -1.0f : next;

    CarriedRecords records;
    if (!keepsOwnPose(before.kind)) {
        records = carriedRecords(world, lookup, parents, index, before, after);
    }
    std::vector<double> depthsBefore;
    // Must run before the writes below, since movedBoxes reads the poses from the World.
    if (!occupants.empty()) {
        depthsBefore = penetrations(world, movedBoxes(world, index, records), occupants);
    }
    world.parts[index] = after;
    swapIn(world, records);
    if (occupants.empty()) {
        return;
    }
    const std::vector<double> depthsAfter = penetrations(world, movedBoxes(world, index, records), occupants);
    // A blocked part gets its old fraction back and so is still swinging; it tries again on the
    // next substep and goes on once the way is clear.
    if (pushesFurther(depthsBefore, depthsAfter)) {
        world.parts[index] = before;
        swapIn(world, records);
    }
}

// Same trial as swingPart for the jeep's hood, which has no record in the parts list and carries
// nothing here. Its boxes come from jeepHoodAsPart, and only the animation value is written or
// restored.
void swingJeepHood(World& world, const std::vector<MovableOccupant>& occupants, float seconds)
{
    const float saved = world.jeepBonnetAnimation;
    const float target = world.jeepBonnetOpen ? 1.0f : 0.0f;
    const float next = stepToward(jeepHoodFraction(world), target, seconds, jeepHoodSeconds);
    // -1 marks the hood as at rest; jeepHoodFraction then takes its answer from the open flag.
    const float settled = next == target ? -1.0f : next;
    if (occupants.empty()) {
        world.jeepBonnetAnimation = settled;
        return;
    }
    const std::vector<WorldBoxSet> before{partWorldBoxes(world, world.jeepHoodAsPart())};
    const std::vector<double> depthsBefore = penetrations(world, before, occupants);
    world.jeepBonnetAnimation = next;
    const std::vector<WorldBoxSet> after{partWorldBoxes(world, world.jeepHoodAsPart())};
    const bool blocked = pushesFurther(depthsBefore, penetrations(world, after, occupants));
    world.jeepBonnetAnimation = blocked ? saved : settled;
}

bool isSwinging(const Part& part)
{
    // 0 counts as swinging, because a closed part that has just been told to open starts there.
    return part.openAnimation >= 0.0f && isHingedPartKind(part.kind);
}

// The part swung shut and, when it hangs with pivot on a parent of its own World,
// expressed relative to that parent.
Part closedPose(const Part& part, const World& world)
{
    Part closed = part;
    // Shutting both copies first lets sameHingedPart compare a part with itself at different
    // stages of a swing.
    World::startHingeSwing(closed, 0.0f);
    if (part.parentPartId != 0 && part.onRotatingFace) {
        if (const Part* parent = world.findPart(part.parentPartId)) {
            // Moving the parent to the origin without rotation, and the part along with it, leaves
            // the part's pose in the parent's own frame. A parent that is itself swinging then
            // makes no difference.
            Part origin = *parent;
            origin.position = Vec3{};
            origin.yaw = 0.0f;
            origin.pitch = 0.0f;
            origin.roll = 0.0f;
            followParentMotion(closed, *parent, origin);
        }
    }
    return closed;
}

}  // namespace

// Time for the full travel from 0 to 1. stepToward divides by it, so it must stay above 0.
float hingedPartMotionSeconds(int32_t kind)
{
    switch (kind) {
    case kindValue(PartKind::BusBonnet):
        return 0.85f;
    case kindValue(PartKind::BusEntryDoor):
        return 0.65f;
    case kindValue(PartKind::RoadsterSoftTop):
        return 2.4f;
    default:
        return 0.55f;
    }
}

float jeepHoodFraction(const World& world)
{
    // A value of 0 or more is a swing in progress and overrides the open flag, which already shows
    // where the hood is heading.
    if (world.jeepBonnetAnimation >= 0.0f) {
        return world.jeepBonnetAnimation;
    }
    return world.jeepBonnetOpen ? 1.0f : 0.0f;
}

// Only starts a swing; stepMovableParts carries it out. False means nothing changed: either the
// kind has no hinge or the part is already set that way.
bool Part::setOpenAnimated(bool open)
{
    if (!isHingedPartKind(kind) || isOpen() == open) {
        return false;
    }
    // Read before the flag changes, so the swing starts where the part stands now: reversed at
    // 0.4, it goes back from 0.4 without a jump.
    openAnimation = openFraction();
    const uint32_t bit = hingeOpenBit(kind);
    // Only the bit belonging to this kind changes; the other flags keep their values.
    flags = open ? (flags | bit) : (flags & ~bit);
    return true;
}

bool World::toggleOpenablePart(int32_t partId)
{
    Part* part = findPart(partId);
    if (part == nullptr || !isHingedPartKind(part->kind)) {
        return false;
    }
    // Turns round the flag, not the pose, so a toggle in mid-swing reverses the motion.
    return part->setOpenAnimated(!part->isOpen());
}

bool World::setJeepHoodOpen(bool open)
{
    if (!jeepPresent || !hasJeepComponent(jeepHoodSlot) || jeepBonnetOpen == open) {
        return false;
    }
    // The order matters: for a closed hood at rest this yields 0 and starts a swing. With the flag
    // set first it would yield 1, and the hood would jump open.
    jeepBonnetAnimation = jeepHoodFraction(*this);
    jeepBonnetOpen = open;
    return true;
}

bool World::toggleJeepHood()
{
    return setJeepHoodOpen(!jeepBonnetOpen);
}

void World::stepMovableParts(const std::vector<MovableOccupant>& occupants, float dt)
{
    // A zero, negative, infinite or NaN time changes nothing.
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    // Looks for work first, so a World with nothing in motion avoids the lookup and occupant lists
    // built below.
    bool anySwinging = jeepBonnetAnimation >= 0.0f;
    for (std::size_t i = 0; i < parts.size() && !anySwinging; ++i) {
        anySwinging = isSwinging(parts[i]);
    }
    if (!anySwinging) {
        return;
    }
    // An empty list means the caller leaves it to the World to say who is present. The list is
    // taken once and serves all substeps.
    const std::vector<MovableOccupant> present = occupants.empty() ? occupantsOf(*this) : occupants;
    const float h = std::min(dt, longestStep);
    // A dt of 0.04 s gives 0.04 / 0.016 = 2.5, rounded up to 3 substeps of about 0.0133 s. The cut
    // at 0.25 s limits a call to 16 substeps.
    const int32_t count = std::max(1, static_cast<int32_t>(std::ceil(h / longestSubstep)));
    const float seconds = h / static_cast<float>(count);
    // Swings change poses, never ids or parent links, so one lookup serves the whole step.
    const PartLookup lookup(parts);
    const std::vector<std::ptrdiff_t> parents = parentIndices(parts, lookup);
    // Substeps form the outer loop so that all moving parts advance together in small steps.
    // Within one, a part is tested against the poses that parts earlier in the list have just
    // taken.
    for (int32_t substep = 0; substep < count; ++substep) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Asked again on each substep, because a part may have reached its target in an
            // earlier one.
            if (isSwinging(parts[i])) {
                swingPart(*this, lookup, parents, i, present, seconds);
            }
        }
        if (jeepBonnetAnimation >= 0.0f) {
            swingJeepHood(*this, present, seconds);
        }
    }
}

WorldBoxSet partWorldBoxes(const World& world, const Part& part)
{
    std::vector<LocalBox> local;
    if (hasBodyBoxes(part.kind)) {
        local = bodyPartColliderBoxes(part);
    } else {
        local.push_back(LocalBox{Vec3{}, partSize(part)});
    }
    WorldBoxSet set;
    // A set without boxes is a normal result; occupantPenetration reports depth 0 for it.
    if (local.empty()) {
        return set;
    }
    const Vec3 origin = world.partWorldPosition(part);
    // The boxes of one part share its rotation, so the axes are computed once.
    const Vec3 axisX = world.partVectorToWorld(part, {1.0, 0.0, 0.0});
    const Vec3 axisY = world.partVectorToWorld(part, {0.0, 1.0, 0.0});
    const Vec3 axisZ = world.partVectorToWorld(part, {0.0, 0.0, 1.0});
    set.boxes.reserve(local.size());
    for (const LocalBox& box : local) {
        WorldBox placed;
        placed.centre = origin + world.partVectorToWorld(part, box.centre);
        placed.halfExtents = box.size * 0.5;
        placed.axisX = axisX;
        placed.axisY = axisY;
        placed.axisZ = axisZ;
        placed.partId = part.id;
        placed.assemblyId = part.assemblyId;
        set.boxes.push_back(placed);
    }
    // The bounding sphere is centred on the first box, not on the tightest centre; the radius
    // below makes up for that.
    set.boundingCentre = set.boxes.front().centre;
    for (const WorldBox& box : set.boxes) {
        // Distance to the box's centre plus its half diagonal: a box 1 m away with half extents
        // (0.3, 0.4, 0) needs a radius of 1.5.
        set.boundingRadius =
            std::max(set.boundingRadius, length(box.centre - set.boundingCentre) + length(box.halfExtents));
    }
    return set;
}

// Models the body as a few spheres and returns the deepest sink of any of them into any box, in
// metres, or 0 without contact.
double occupantPenetration(const World& world, const WorldBoxSet& boxes, const MovableOccupant& occupant)
{
    // Cheap rejection by bounding sphere. Written as a negated comparison so that a NaN distance
    // also ends here with 0.
    if (boxes.boxes.empty()
        || !(length(occupant.position - boxes.boundingCentre) <= boxes.boundingRadius + occupantReach)) {
        return 0.0;
    }
    struct Sphere {
        Vec3 centre;
        double radius = 0.0;
    };
    // Room for the larger case: an unseated body uses 6 spheres, a seated one 4.
    Sphere spheres[6];
    int32_t count = 0;
    if (occupant.seated) {
        const SeatPose pose = world.seatPose(occupant.seatAssemblyId, occupant.seatPartId, occupant.seatSlot);
        if (!pose.valid) {
            return 0.0;
        }
        // The head sphere sits slightly behind and above the eye point, along the seat's own
        // directions, so it tilts with the vehicle.
        const Vec3 head = pose.eyePoint - pose.forward * 0.075 + pose.up * 0.005;
        spheres[count++] = {head, 0.12};
        const Vec3 base = pose.seatPosition - pose.up * 0.06;
        // Three torso spheres at the base and at 33 and 66 percent of the way up to the head,
        // which has its own sphere.
        for (double f : {0.0, 0.33, 0.66}) {
            spheres[count++] = {base + (head - base) * f, 0.16};
        }
    } else {
        const double height = bodyHeightForPosture(static_cast<uint32_t>(occupant.posture));
        // The cap shapes tall postures and the factor low ones: a height of 1.8 gives 0.28, a
        // height of 0.5 gives 0.225. Keeping the radius below half the height keeps the spacing
        // below positive.
        const double radius = std::min(0.45 * height, 0.28);
        for (int32_t i = 0; i < 6; ++i) {
            // The centres run evenly from one radius above the position to one radius below the
            // top: for height 1.8 from 0.28 to 1.52 in steps of 0.248.
            spheres[count++] = {occupant.position + Vec3{0.0, radius + i * (height - 2.0 * radius) / 5.0, 0.0}, radius};
        }
    }
    double deepest = 0.0;
    for (const WorldBox& box : boxes.boxes) {
        const Vec3* axes[3] = {&box.axisX, &box.axisY, &box.axisZ};
        const double half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
        for (int32_t s = 0; s < count; ++s) {
            const Vec3 d = spheres[s].centre - box.centre;
            double squared = 0.0;
            for (int32_t k = 0; k < 3; ++k) {
                // How far the centre lies outside the box along this axis, 0 when it is within the
                // half extent. Together the three give the distance to the nearest point of the
                // box.
                const double e = std::max(0.0, std::fabs(dot(d, *axes[k])) - half[k]);
                squared += e * e;
            }
            // A sphere of radius 0.16 with its centre 0.1 outside the box sinks in by 0.06. With
            // the centre inside, the distance is 0 and the depth equals the radius.
            deepest = std::max(deepest, spheres[s].radius - std::sqrt(squared));
        }
    }
    return deepest;
}

void followParentMotion(Part& part, const Part& before, const Part& after)
{
    // Takes a vector out of the parent's old rotation and into its new one. It reads before and
    // after by reference, so part must be a different object from both.
    const auto turn = [&before, &after](const Vec3& v) {
        return rotateYawPitchRoll(after.yaw, after.pitch, after.roll,
                                  detail::unrotateYawPitchRoll(before.yaw, before.pitch, before.roll, v));
    };
    part.position = after.position + turn(part.position - before.position);
    // The attach point is a position of its own and has to follow too, or it would stay behind at
    // the old place.
    part.attachPoint = after.position + turn(part.attachPoint - before.position);
    // Yaw, pitch and roll cannot simply be added up when several are in play, so the part's axes
    // are turned one by one and the angles read back from the result.
    const RotationAxes own = rotationAxes(part.yaw, part.pitch, part.roll);
    const PoseAngles angles = anglesOfAxes(RotationAxes{turn(own.x), turn(own.y), turn(own.z)});
    part.yaw = angles.yaw;
    part.pitch = angles.pitch;
    part.roll = angles.roll;
}

// Decides whether two Worlds hold the same part on the same hinge, however far each copy is open.
// Interpolation relies on it not to blend a part that was moved, resized or mounted elsewhere.
bool sameHingedPart(const Part& a, const World& worldA, const Part& b, const World& worldB)
{
    if (a.kind != b.kind || a.parentPartId != b.parentPartId || a.assemblyId != b.assemblyId || a.onJeep != b.onJeep
        || a.onRotatingFace != b.onRotatingFace) {
        return false;
    }
    const Vec3 sizeA = partSize(a);
    const Vec3 sizeB = partSize(b);
    if (std::fabs(sizeA.x - sizeB.x) + std::fabs(sizeA.y - sizeB.y) + std::fabs(sizeA.z - sizeB.z) > 0.00001) {
        return false;
    }
    const Part closedA = closedPose(a, worldA);
    const Part closedB = closedPose(b, worldB);
    const Vec3 offset = closedA.position - closedB.position;
    // The limit is a squared distance, so it stands for 0.0001 m; a NaN offset counts as
    // different.
    if (!(dot(offset, offset) < 1e-8)) {
        return false;
    }
    const RotationAxes axesA = rotationAxes(closedA.yaw, closedA.pitch, closedA.roll);
    const RotationAxes axesB = rotationAxes(closedB.yaw, closedB.pitch, closedB.roll);
    // 0.99999 allows about 0.26 degrees between the axes. Two matching axes are enough, because
    // they fix the third.
    return dot(axesA.x, axesB.x) > 0.99999 && dot(axesA.y, axesB.y) > 0.99999;
}

void interpolateHingedParts(World& presented, const World& older, const World& newer, int32_t heldAssemblyId,
                            float blend)
{
    // Limits the blend to 0..1; NaN fails both comparisons and becomes 0, the older state.
    const float t = blend > 1.0f ? 1.0f : (blend >= 0.0f ? blend : 0.0f);
    if (presented.hasJeepComponent(jeepHoodSlot) && older.hasJeepComponent(jeepHoodSlot)
        && newer.hasJeepComponent(jeepHoodSlot)) {
        const float from = jeepHoodFraction(older);
        // From 0.2 to 0.6 at a blend of 0.5 shows 0.4. The flag in presented is left alone, since
        // a value of 0 or more overrides it.
        presented.jeepBonnetAnimation = from + (jeepHoodFraction(newer) - from) * t;
    }
    std::map<int32_t, std::size_t> olderHinged;
    for (std::size_t i = 0; i < older.parts.size(); ++i) {
        if (isHingedPartKind(older.parts[i].kind)) {
            // emplace keeps the first entry for an id, so a repeated id refers to the earliest
            // part, as in PartLookup.
            olderHinged.emplace(older.parts[i].id, i);
        }
    }
    std::map<int32_t, std::size_t> newerHinged;
    for (std::size_t i = 0; i < newer.parts.size(); ++i) {
        // A part needs a record in both Worlds to be blended; one that has just appeared keeps its
        // presented pose.
        if (isHingedPartKind(newer.parts[i].kind) && olderHinged.count(newer.parts[i].id) != 0) {
            newerHinged.emplace(newer.parts[i].id, i);
        }
    }
    if (newerHinged.empty()) {
        return;
    }
    // Built from the presented World, whose list order may differ from that of the other two;
    // parts are matched between Worlds by id.
    const PartLookup lookup(presented.parts);
    const std::vector<std::ptrdiff_t> parents = parentIndices(presented.parts, lookup);
    for (std::size_t i = 0; i < presented.parts.size(); ++i) {
        const Part& entry = presented.parts[i];
        // The held build's parts are left as presented; 0 means no build is held.
        if (heldAssemblyId != 0 && entry.assemblyId == heldAssemblyId) {
            continue;
        }
        const auto inNewer = newerHinged.find(entry.id);
        if (inNewer == newerHinged.end()) {
            continue;
        }
        const Part& from = older.parts[olderHinged.at(entry.id)];
        const Part& to = newer.parts[inNewer->second];
        // The first test makes sure the two ends of the blend describe one hinge, the second that
        // presented still has the part there. A part pivoting on a door already moved in this loop
        // still passes, because closedPose compares it relative to its parent.
        if (!sameHingedPart(from, older, to, newer) || !sameHingedPart(entry, presented, to, newer)) {
            continue;
        }
        const float fromFraction = from.openFraction();
        const float fraction = fromFraction + (to.openFraction() - fromFraction) * t;
        // entry refers to the live record that the next line changes, so the old pose is copied
        // first as the starting point for carried records.
        const Part remembered = entry;
        if (World::startHingeSwing(presented.parts[i], fraction) && !keepsOwnPose(remembered.kind)) {
            CarriedRecords records =
                carriedRecords(presented, lookup, parents, i, remembered, presented.parts[i]);
            // The replaced records are simply dropped. No occupant is tested here, as both blended
            // states come from given Worlds.
            swapIn(presented, records);
        }
    }
}

}  // namespace korvale
