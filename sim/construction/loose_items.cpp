// Drops and placements check everything before they touch a grid or a held slot; the
// only step that can still fail afterwards (taking from a grid) is all or nothing, so
// a refusal leaves the World as it was. Cargo poses are stored relative to the
// carrier part's own axes, offsets and axis components rounded to single precision so
// that the same pose comes back on every machine.

#include "sim/construction/loose_items.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/construction/item_size.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"
#include "world/world_items_near.h"

namespace korvale {

namespace {

// The pose code rotates these one by one, so index 0, 1 and 2 stay x, y and z in box axes, half
// extents and carrier frames alike.
constexpr std::array<Vec3, 3> unitAxes{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
constexpr int32_t lastLooseItemId = 999'999'999;
// Nine below lastLooseItemId, so one check on entry covers a whole call: starting at 999,999,990,
// eight pickups use ids up to 999,999,997.
constexpr int32_t lastMaterializeId = 999'999'990;
constexpr float dropReach = 4.0f;          // metres from the player
constexpr float releaseReach = 14.0f;      // a held part let go while placing
constexpr float storageReach = 5.0f;
// About sixteen full turns, so angles need not be wrapped to one turn before they are passed in.
constexpr float maxDropAngle = 100.0f;     // radians
constexpr double placeProbeDrop = 0.035;   // metres the support probe is lowered
// Works together with placeProbeDrop: the item's real box may sink this far into a surface, while
// the lowered probe has to reach one.
constexpr float placeClearance = 0.025f;   // overlap allowed when setting an item down
constexpr std::size_t pickupsPerCall = 8;
constexpr uint64_t lastCampItemId = 38;
constexpr uint64_t keptPickupA = 0x2020000100000654ULL;
constexpr uint64_t keptPickupB = 0x2020000100000655ULL;

// An index other than 0 or 1 gives z, so callers must stay within 0 to 2.
double component(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

float distanceFromPlayer(const World& world, const Vec3& point)
{
    // Subtracting in double before narrowing keeps short distances exact enough far from the
    // origin, where neighbouring floats near 1,000,000 are 0.0625 apart.
    const float dx = static_cast<float>(point.x - world.playerPosition.x);
    const float dy = static_cast<float>(point.y - world.playerPosition.y);
    const float dz = static_cast<float>(point.z - world.playerPosition.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool anglesUsable(float yaw, float pitch, float roll)
{
    // This has to come before the maximum below: a NaN pitch or roll loses every comparison inside
    // std::max and would go unnoticed behind a valid yaw.
    if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll)) {
        return false;
    }
    return std::max({std::fabs(yaw), std::fabs(pitch), std::fabs(roll)}) <= maxDropAngle;
}

bool positionInWorld(const Vec3& p)
{
    return isFinite(p) && std::fabs(p.x) <= 1'000'000.0 && std::fabs(p.z) <= 1'000'000.0
           && std::fabs(p.y) <= 10'000.0;
}

Vec3 roundedVec(const Vec3& v)
{
    return detail::roundedToFloat(v);
}

struct LooseAngles {
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
};

// Item angles from its three axes expressed in some frame (cargo poses); a rolled
// item standing on its side (cos roll near 0) takes its yaw from the z axis.
LooseAngles anglesFromAxes(const Vec3& x, const Vec3& y, const Vec3& z)
{
    LooseAngles out;
    // Axes rounded to single precision can come out slightly longer than 1, and asin of such a
    // value would be NaN; hence the clamp.
    out.roll = std::asin(std::clamp(x.y, -1.0, 1.0));
    if (std::fabs(static_cast<float>(std::cos(out.roll))) > 0.0001f) {
        out.yaw = std::atan2(-x.z, x.x);
        out.pitch = std::atan2(-z.y, y.y);
    } else {
        // With x pointing straight up or down, the components used above are all close to zero and
        // give no direction. Yaw and pitch then turn about the same line, so yaw takes the whole
        // turn. For x = (0, 1, 0) and z = (1, 0, 0), roll and yaw are both a quarter turn and
        // pitch is 0.
        out.yaw = std::atan2(z.x, z.z);
        out.pitch = 0.0;
    }
    return out;
}

}  // namespace

bool isLooseOnlyItemKind(int32_t kind)
{
    switch (kind) {
    case kindValue(ItemKind::Empty):
    case kindValue(ItemKind::SmallChestHardware):
    case kindValue(ItemKind::CampRadio):
        return false;
    case kindValue(ItemKind::WaterBottle):
    case kindValue(ItemKind::CannedFood):
    case kindValue(ItemKind::Tomato):
    case kindValue(ItemKind::Jerky):
        return true;
    default:
        // Kinds not listed above are loose-only exactly when no construction part corresponds to
        // them. placeLooseItem accepts nothing else.
        return partKindForItem(kind) == noPartKind;
    }
}

Collider looseItemBox(const LooseItem& item)
{
    Collider collider;
    collider.box.centre = item.position;
    collider.box.halfExtents = itemSize(item.item) * 0.5;
    for (std::size_t i = 0; i < 3; ++i) {
        // Rotating the unit axes by the item's angles gives the box's world axes; anglesFromAxes
        // goes the other way, so both must keep the same angle convention.
        collider.box.axes[i] = rotateYawPitchRoll(item.yaw, item.pitch, item.roll, unitAxes[i]);
    }
    // A loose item is not a part, and 0 is also the carrier id that stands for no carrier.
    collider.partId = 0;
    collider.ownerId = -1;
    return collider;
}

// Positive means sunk into the ground, negative is the gap above it. An upright box with its
// centre at 1.0 and half height 0.5 over level ground at 0.8 gives 0.3.
float groundPenetration(const World& world, const OrientedBox& box)
{
    const Vec3& c = box.centre;
    const Vec3& h = box.halfExtents;
    const std::array<Vec3, 3>& a = box.axes;
    // Each half extent adds its vertical share, which gives the lowest point of a tilted box.
    // Comparing that with the ground under the centre finds a hump that lies between the corners.
    const double lowest = c.y - (std::fabs(a[0].y) * h.x + std::fabs(a[1].y) * h.y + std::fabs(a[2].y) * h.z);
    double depth = static_cast<double>(world.groundHeight(c.x, c.z)) - lowest;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the signs, so corner 5 (binary 101) is plus, minus,
        // plus. Each corner is compared with the ground at its own x and z, which matters on
        // slopes.
        const double s0 = (corner & 1) != 0 ? 1.0 : -1.0;
        const double s1 = (corner & 2) != 0 ? 1.0 : -1.0;
        const double s2 = (corner & 4) != 0 ? 1.0 : -1.0;
        const Vec3 p = c + a[0] * (s0 * h.x) + a[1] * (s1 * h.y) + a[2] * (s2 * h.z);
        depth = std::max(depth, static_cast<double>(world.groundHeight(p.x, p.z)) - p.y);
    }
    return static_cast<float>(depth);
}

// Separating-axis test: the boxes overlap unless some axis shows a gap between their projections.
// On success normal is the axis of least overlap, pointing from b towards a, and depth is that
// overlap. On failure both outputs keep their earlier values, so read them only after true.
bool boxContact(const OrientedBox& a, const Collider& b, Vec3& normal, float& depth)
{
    const OrientedBox& bb = b.box;
    const Vec3 t = a.centre - bb.centre;
    float best = 1e9f;
    Vec3 bestAxis;
    // The axes in order: a's three, b's three, the nine crosses with a's outer; each made
    // when reached, since most pairs part on one of the first.
    for (std::size_t n = 0; n < 15; ++n) {
        const Vec3 candidate =
            n < 3 ? a.axes[n] : n < 6 ? bb.axes[n - 3] : cross(a.axes[(n - 6) / 3], bb.axes[(n - 6) % 3]);
        const double len = length(candidate);
        // Parallel edges have a cross product near zero, which cannot be normalised. Skipping it
        // loses nothing, as the face axes cover that case; the negated test also skips NaN.
        if (!(len >= 0.0001)) {
            continue;
        }
        const Vec3 l = candidate * (1.0 / len);
        float ra = 0.0f;
        float rb = 0.0f;
        for (std::size_t k = 0; k < 3; ++k) {
            ra += static_cast<float>(component(a.halfExtents, static_cast<int>(k)) * std::fabs(dot(a.axes[k], l)));
            rb += static_cast<float>(component(bb.halfExtents, static_cast<int>(k)) * std::fabs(dot(bb.axes[k], l)));
        }
        const float along = static_cast<float>(dot(t, l));
        // Half widths of 0.5 and 0.5 with centres 0.8 apart along the axis overlap by 0.2. An
        // overlap of exactly zero, boxes just touching, counts as no contact.
        const float overlap = ra + rb - std::fabs(along);
        if (!(overlap > 0.0f)) {
            return false;
        }
        // The strict comparison keeps the earlier axis on a tie, so a face normal wins over an
        // edge cross of equal overlap.
        if (overlap < best) {
            best = overlap;
            // Flipping the axis when a lies on its negative side makes the normal push a away from
            // b. placeLooseItem relies on this when it reads a positive normal.y as a lying on
            // top.
            bestAxis = along < 0.0f ? -l : l;
        }
    }
    normal = bestAxis;
    depth = best;
    return true;
}

// Source 0 takes from the pack, 1 from the storage named by storageId, and 2 from the hotbar,
// where entryId is the slot number. Whatever the source, the item joins looseItems last, where
// placeLooseItem picks it up again.
bool World::dropItem(int32_t source, int32_t entryId, int32_t storageId, int32_t count, std::string& message,
                     float yaw, float pitch, float roll, const Vec3& position, bool releasing)
{
    if (count < 1 || source < 0 || source > 2 || isPlayerSeated()) {
        message = "Select an item while on foot.";
        return false;
    }
    const float reach = releasing ? releaseReach : dropReach;
    // Writing the distance test as a negated <= makes a NaN distance fail as well.
    if (!positionInWorld(position) || !(distanceFromPlayer(*this, position) <= reach)
        || !anglesUsable(yaw, pitch, roll)) {
        message = "No reachable drop position.";
        return false;
    }
    // Room and a usable id are confirmed before anything is taken, so a full world cannot swallow
    // the item.
    if (looseItems.size() > maxLooseItems - 1 || nextLooseItemId < 1 || nextLooseItemId > lastLooseItemId) {
        message = "Loose-item limit reached.";
        return false;
    }
    const ItemRecord* stack = nullptr;
    InventoryGrid* grid = nullptr;
    if (source == 2) {
        if (entryId < 0 || entryId > 6) {
            message = "Invalid held slot.";
            return false;
        }
        stack = &hotbar[static_cast<std::size_t>(entryId)];
    } else {
        if (source == 1) {
            Storage* storage = nullptr;
            for (Storage& candidate : storages) {
                if (candidate.id == storageId) {
                    storage = &candidate;
                    break;
                }
            }
            if (storage == nullptr) {
                message = "Storage no longer exists.";
                return false;
            }
            // Reach is measured to the middle of the storage's box, not to its nearest side.
            const Vec3 centre = storagePointToWorld(*storage, (storage->minCorner + storage->maxCorner) * 0.5);
            if (!(distanceFromPlayer(*this, centre) <= storageReach)) {
                message = "Storage is too far away.";
                return false;
            }
            grid = &storage->contents;
        } else {
            grid = &pack;
        }
        for (const InventoryEntry& entry : grid->entries) {
            if (entry.id == entryId) {
                stack = &entry.item;
                break;
            }
        }
    }
    // A null stack means no entry in the grid had that id. Asking for more than the stack holds is
    // refused rather than cut down to what is there.
    if (stack == nullptr || !isValidItemRecord(*stack) || stack->count < count) {
        message = "That item is no longer available.";
        return false;
    }
    // Copied now because stack points into the grid or hotbar that is about to change; it must not
    // be read after the removal.
    ItemRecord taken = *stack;
    taken.count = count;
    if (grid != nullptr) {
        ItemRecord out;
        if (!grid->takeItems(entryId, count, out)) {
            message = "Could not remove that item.";
            return false;
        }
    } else {
        ItemRecord& held = hotbar[static_cast<std::size_t>(entryId)];
        held.count -= count;
        if (held.count == 0) {
            // A slot that reaches zero goes back to a default record, so no kind or other data of
            // the old item stays behind.
            held = ItemRecord{};
        }
    }
    LooseItem item;
    // The id advances only after every check has passed, so a refused drop uses none up.
    item.id = nextLooseItemId++;
    item.position = position;
    item.item = taken;
    item.yaw = yaw;
    item.pitch = pitch;
    item.roll = roll;
    // A small uneven spin about all three axes; placeLooseItem clears it again for an item that is
    // set down.
    item.angularVelocity = {static_cast<double>(0.1f), static_cast<double>(0.07f), static_cast<double>(-0.08f)};
    item.cargoCandidate = true;
    looseItems.push_back(item);
    message.clear();
    return true;
}

// Tests the item's box at the requested pose against ground, nearby colliders and other loose
// items, and looks for support with a lowered copy. Only then does dropItem take one item from the
// slot, after which the new item is put to rest and tied to its carrier, if it has one.
bool World::placeLooseItem(int32_t slot, std::string& message, float yaw, float pitch, float roll,
                           const Vec3& position)
{
    const char* const unreachable = "Select a reachable pickup to place.";
    if (slot < 0 || slot > 6) {
        message = unreachable;
        return false;
    }
    const ItemRecord& held = hotbar[static_cast<std::size_t>(slot)];
    if (!isLooseOnlyItemKind(held.kind) || !isValidItemRecord(held) || !isFinite(position)
        || !std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll)
        || !(distanceFromPlayer(*this, position) <= releaseReach) || !anglesUsable(yaw, pitch, roll)) {
        message = unreachable;
        return false;
    }
    LooseItem candidate;
    candidate.position = position;
    candidate.item = held;
    candidate.yaw = yaw;
    candidate.pitch = pitch;
    candidate.roll = roll;
    const OrientedBox box = looseItemBox(candidate).box;
    OrientedBox probe = box;
    probe.centre.y -= placeProbeDrop;

    if (groundPenetration(*this, box) > placeClearance) {
        message = "The item intersects the ground.";
        return false;
    }
    // The probe is already 35 mm lower, and another 5 mm is allowed, so a gap of up to about 40 mm
    // above the ground counts as standing on it. A 30 mm gap gives +0.005 and passes; 50 mm gives
    // -0.015 and does not.
    bool supported = groundPenetration(*this, probe) >= -0.005f;
    int32_t carrier = 0;
    // The item's full diagonal plus a metre, although its box reaches only half the diagonal from
    // the centre. A 0.3 by 0.4 by 1.2 item gives 1.3 + 1.0 = 2.3.
    const float reach = static_cast<float>(length(itemSize(held))) + 1.0f;
    for (const Collider& collider : collidersNear(reach, position)) {
        Vec3 normal;
        float depth = 0.0f;
        if (boxContact(box, collider, normal, depth) && depth > placeClearance) {
            message = "Make room on the surface for this item.";
            return false;
        }
        // A normal.y above 0.3 lies within about 72 degrees of straight up, so walls and
        // undersides give no support. If several colliders qualify, the last one becomes the
        // carrier.
        if (boxContact(probe, collider, normal, depth) && normal.y > 0.3) {
            supported = true;
            carrier = collider.partId;
        }
    }
    for (const LooseItem& other : looseItems) {
        const Collider otherBox = looseItemBox(other);
        Vec3 normal;
        float depth = 0.0f;
        if (boxContact(box, otherBox, normal, depth) && depth > placeClearance) {
            message = "Another item occupies that space.";
            return false;
        }
        // Only an item at rest can hold another. Its own carrier is handed on, so a stack on a
        // part is tied to that same part; a supporter without a carrier leaves an earlier choice
        // alone.
        if (other.resting && boxContact(probe, otherBox, normal, depth) && normal.y > 0.3) {
            supported = true;
            if (other.carrierPartId != 0) {
                carrier = other.carrierPartId;
            }
        }
    }
    if (!supported) {
        message = "Place the item on a supporting surface.";
        return false;
    }
    // dropItem runs its own checks too, such as being on foot and the item limit, and its message
    // stands if it refuses. The last argument asks for the longer releaseReach, matching the test
    // above.
    if (!dropItem(2, slot, 0, 1, message, yaw, pitch, roll, position, true)) {
        return false;
    }
    // Valid because a successful dropItem has just appended the item; the reference holds only
    // until looseItems grows again.
    LooseItem& placed = looseItems.back();
    placed.resting = true;
    placed.restTimer = 1.5f;
    placed.cargoCandidate = false;
    placed.velocity = {};
    placed.angularVelocity = {};
    if (carrier != 0) {
        attachLooseItemToPart(placed, carrier);
    }
    return true;
}

// Stores the item's world pose in the part's frame, from which updateCargoItem rebuilds it. The
// world pose must therefore be current when this is called. If the part does not exist, the item
// is left untouched.
void World::attachLooseItemToPart(LooseItem& item, int32_t partId)
{
    const Part* part = findPart(partId);
    if (part == nullptr) {
        return;
    }
    std::array<Vec3, 3> e;
    for (std::size_t i = 0; i < 3; ++i) {
        e[i] = partVectorToWorld(*part, unitAxes[i]);
    }
    const Vec3 d = item.position - partWorldPosition(*part);
    item.carrierPartId = partId;
    item.cargoCandidate = false;
    // Dot products with the part's axes undo the rotation by partVectorToWorld. If the part's x
    // axis points along world z, an item 2 m along world z from the part gets an offset of 2 in x.
    item.carrierOffset = roundedVec({dot(e[0], d), dot(e[1], d), dot(e[2], d)});
    std::array<Vec3, 3> local;
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3 axis = rotateYawPitchRoll(item.yaw, item.pitch, item.roll, unitAxes[i]);
        // The item's world axes seen from the part, so the angles taken from them stay the same
        // however the part later turns.
        local[i] = roundedVec({dot(e[0], axis), dot(e[1], axis), dot(e[2], axis)});
    }
    const LooseAngles angles = anglesFromAxes(local[0], local[1], local[2]);
    item.carrierYaw = angles.yaw;
    item.carrierPitch = angles.pitch;
    item.carrierRoll = angles.roll;
    item.resting = true;
    item.velocity = {};
    item.angularVelocity = {};
}

void World::updateCargoItem(LooseItem& item)
{
    const Part* part = findPart(item.carrierPartId);
    // The carrier is gone: the item keeps its last world pose, stops resting and has its carrier
    // id cleared, so updateCargoItems passes over it from then on.
    if (part == nullptr) {
        item.cargoCandidate = false;
        item.resting = false;
        item.restTimer = 0.0f;
        item.carrierPartId = 0;
        return;
    }
    item.position = partWorldPosition(*part) + partVectorToWorld(*part, item.carrierOffset);
    const float yaw = static_cast<float>(item.carrierYaw);
    const float pitch = static_cast<float>(item.carrierPitch);
    const float roll = static_cast<float>(item.carrierRoll);
    std::array<Vec3, 3> world;
    for (std::size_t i = 0; i < 3; ++i) {
        // The item's rotation within the part comes first and the part's own rotation second;
        // swapping them would give a wrong pose on any turned part.
        world[i] = partVectorToWorld(*part, rotateYawPitchRoll(yaw, pitch, roll, unitAxes[i]));
    }
    // The world angles are derived afresh from the stored carrier pose, which is not written here,
    // so rounding errors do not build up over repeated calls.
    const LooseAngles angles = anglesFromAxes(world[0], world[1], world[2]);
    item.yaw = static_cast<float>(angles.yaw);
    item.pitch = static_cast<float>(angles.pitch);
    item.roll = static_cast<float>(angles.roll);
}

void World::updateCargoItems()
{
    for (LooseItem& item : looseItems) {
        if (item.carrierPartId != 0) {
            updateCargoItem(item);
        }
    }
}

void World::releaseCargoOnPart(int32_t partId)
{
    // Id 0 marks items without a carrier, so letting it through would wake every uncarried item in
    // the world.
    if (partId == 0) {
        return;
    }
    for (LooseItem& item : looseItems) {
        if (item.carrierPartId != partId) {
            continue;
        }
        // Must run while carrierPartId is still set, so that the item starts from where the part
        // is now. It also needs the part to be findable; otherwise the item stays at its last
        // known pose.
        updateCargoItem(item);
        item.restTimer = 0.0f;
        item.carrierPartId = 0;
        item.velocity = {};
        item.angularVelocity = {};
        item.resting = false;
        item.carrierOffset = {};
        item.carrierYaw = 0.0;
        item.carrierPitch = 0.0;
        item.carrierRoll = 0.0;
        item.cargoCandidate = false;
    }
}

namespace {

// One call of World::materializePickupsNear; spots, when empty, is taken here and kept
// for the calls after it.
void materializeNear(World& world, float radius, const Vec3& centre, std::shared_ptr<const OccupiedSpotIndex>& spots)
{
    if (world.contentRevision < 3 || world.looseItems.size() >= looseItemMaterializeLimit
        || world.nextLooseItemId < 1 || world.nextLooseItemId > lastMaterializeId) {
        return;
    }
    // Fetched only after the checks above, so a call that can make nothing does not ask for the
    // index.
    if (!spots) {
        spots = keptOccupiedSpotIndex(world);
    }
    // Dropped items are never made again, so the query's dropped items are not asked for.
    const KeptWorldItems pickups = worldItemsBesidesDropped(world, radius, centre, spots);
    std::size_t made = 0;
    // These are plain pointers into pickups, which therefore has to stay alive for the whole loop.
    for (const std::vector<WorldItem>* list : {pickups.before.get(), pickups.after.get()}) {
        for (const WorldItem& pickup : *list) {
            // Counts items made, not pickups looked at, so skipped ones do not use up the
            // allowance of eight.
            if (made >= pickupsPerCall) {
                return;
            }
            if (pickup.id <= lastCampItemId || pickup.id == keptPickupA || pickup.id == keptPickupB
                || pickup.fixedInPlace) {
                continue;
            }
            ItemRecord record = itemOfWorldItem(pickup);
            record.charge = 100.0f;
            // Checked before the pickup is marked, so one that cannot become a valid item is not
            // recorded as taken.
            if (record.count <= 0 || !isValidItemRecord(record)) {
                continue;
            }
            // A pickup that cannot be recorded as taken would come back and be made twice.
            if (!world.markResourceRemoved(pickup.id)) {
                continue;
            }
            LooseItem item;
            item.id = world.nextLooseItemId++;
            item.item = record;
            // Authored pickups keep their exact pose and start at rest; the rest begin above their
            // spot with a tumble.
            if (world.isAuthoredPickup(pickup.id)) {
                item.position = {pickup.x, pickup.y, pickup.z};
                item.yaw = pickup.yaw;
                item.pitch = pickup.pitch;
                item.roll = pickup.roll;
                item.resting = true;
                item.restTimer = 2.0f;
            } else {
                // Half the height plus 0.3 m puts the underside of an upright item 0.3 m above the
                // spot: one 0.4 m tall at y = 10 gets its centre at 10.5.
                item.position = {pickup.x, pickup.y + itemSize(record).y / 2.0 + static_cast<double>(0.3f), pickup.z};
                // Folding both halves of the id together gives each pickup a repeatable pose
                // without a random generator. For x = 10000, yaw is 3717 thousandths, or 3.717
                // radians, pitch is 39 thousandths and roll is 0.
                const uint32_t x = static_cast<uint32_t>(pickup.id ^ (pickup.id >> 32));
                item.yaw = static_cast<float>(x % 6283u) * 0.001f;
                item.pitch = static_cast<float>((x >> 8) % 2300u) * 0.001f;
                item.roll = static_cast<float>((x >> 16) % 6283u) * 0.001f;
                item.angularVelocity = {static_cast<double>(0.2f), static_cast<double>(0.15f),
                                        static_cast<double>(-0.17f)};
            }
            world.looseItems.push_back(item);
            ++made;
        }
    }
}

}  // namespace

void World::materializePickupsNear(float radius, const Vec3& centre)
{
    std::shared_ptr<const OccupiedSpotIndex> spots;
    materializeNear(*this, radius, centre, spots);
}

// Making pickups changes only the loose items and the taken history, never the parts,
// storages, beacons, builds or jeep the occupied spots stand for: one index serves all.
void materializePickupsNearEach(World& world, float radius, const std::vector<Vec3>& centres)
{
    // Starts empty and is filled by the first centre that gets past the entry checks. The
    // allowance of eight applies to each centre separately, so three centres make at most 24
    // items.
    std::shared_ptr<const OccupiedSpotIndex> spots;
    for (const Vec3& centre : centres) {
        materializeNear(world, radius, centre, spots);
    }
}

}  // namespace korvale
