// Loose items and falling builds advance in fixed 1/60 s steps of game time, each cut
// into 1/120 s substeps. Per item and substep the order is fixed: gravity and motion,
// terrain, the search for a vehicle part to land on as cargo, colliders, other items,
// tipping, then the rest test. Only items within 192 m (plus their size) of a focus
// point move; resting ones cost a ground test every 0.25 s while the ground holds them.
// Part poses are taken once per step, and only when some item needs colliders. An
// item's box is kept for the step and its axes turned again only when its angles change:
// items meet every neighbour's box each substep, and the turn is most of a box's cost.
//
// Most items lie at rest, and their re-checks ask the same questions again and again:
// the ground under the same box (a pure function of the box, the seed and the
// generation) is kept per thread by those bits, an item's size by its record's bytes,
// and an item lying on a part is first tested against the boxes of parts, storages and
// the jeep alone, which open the full collider list: the support test is an "any", so a
// support found among them is the answer the full list gives.

#include "sim/construction/loose_item_physics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/collision/part_colliders.h"
#include "sim/construction/item_size.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/loose_items.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_pose.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr std::array<Vec3, 3> unitAxes{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
constexpr double fixedStep = 1.0 / 60.0;
constexpr double stepTolerance = 1e-9;
constexpr float maxFrame = 0.25f;
constexpr float gravity = 9.81f;
constexpr double fallFloor = -35.0;       // m/s
constexpr float activationRange = 192.0f;  // metres beyond an item's or build's own size
constexpr float restAfter = looseItemRestAfter;
constexpr float recheckEvery = 0.25f;      // seconds between support tests of resting items
constexpr float tipStep = 0.02f;           // radians
constexpr float tipTorque = 8.0f;
constexpr float tipSpinLimit = 2.0f;

// Substeps of a step of h seconds: one per 1/120 s. The tolerance keeps the fixed step,
// 1/60 rounded to single precision (a hair above it), at two substeps.
int substepCount(float h)
{
    const double n = std::ceil(120.0 * static_cast<double>(h) - 1e-5);
    return std::max(1, static_cast<int>(n));
}

std::vector<Vec3> focusPoints(const World& world)
{
    if (world.activePlayerPositionsInUse) {
        return world.activePlayerPositions;
    }
    return {world.playerPosition};
}

// groundPenetration of a box, kept per thread by the bits of what the box and the
// ground are made from: the item's position, angles and size, how far the box is
// lowered, the seed and the generation (all the ground height reads). Emptied whole
// when it holds limit of them: resting items ask about a few boxes each.
class GroundKeeper {
public:
    template <typename MakeBox>
    float penetration(const World& world, const LooseItem& item, const Vec3& size, double drop, MakeBox makeBox)
    {
        Key key;
        ValueByteWriter w{key.data()};
        w.put(world.seed);
        w.put(world.generation);
        w.put(drop);
        w.put(item.position);
        w.put(size);
        w.put(item.yaw);
        w.put(item.pitch);
        w.put(item.roll);
        if (const auto found = kept.find(key); found != kept.end()) {
            return found->second;
        }
        const float depth = groundPenetration(world, makeBox());
        if (kept.size() >= limit) {
            kept.clear();
        }
        kept.emplace(key, depth);
        return depth;
    }

private:
    static_assert(sizeof(World::seed) == 4 && sizeof(World::generation) == 4 && sizeof(LooseItem::yaw) == 4
                  && sizeof(Vec3) == 3 * 8);
    using Key = std::array<unsigned char, 4 + 4 + 8 + 6 * 8 + 3 * 4>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
            return std::hash<std::string_view>{}(bytes);
        }
    };
    static constexpr std::size_t limit = 4096;
    std::unordered_map<Key, float, KeyHash> kept;
};

thread_local GroundKeeper groundKeeper;

// itemSize of each item of the list, kept per thread by position in the list and
// asked again only when the record there differs in some byte.
class SizeKeeper {
public:
    const Vec3& size(const std::vector<LooseItem>& items, std::size_t i)
    {
        if (kept.size() < items.size()) {
            kept.resize(items.size());
        }
        Entry& entry = kept[i];
        if (!entry.valid || std::memcmp(&entry.record, &items[i].item, sizeof(ItemRecord)) != 0) {
            std::memcpy(&entry.record, &items[i].item, sizeof(ItemRecord));
            entry.size = itemSize(items[i].item);
            entry.valid = true;
        }
        return entry.size;
    }

private:
    static_assert(std::is_trivially_copyable_v<ItemRecord>);
    struct Entry {
        ItemRecord record;
        Vec3 size;
        bool valid = false;
    };
    std::vector<Entry> kept;
};

thread_local SizeKeeper sizeKeeper;

bool isActive(const std::vector<Vec3>& focus, float radius, const Vec3& at)
{
    const float range = std::max(radius, 0.0f) + activationRange;
    for (const Vec3& f : focus) {
        const double dx = at.x - f.x;
        const double dz = at.z - f.z;
        if (range * range >= static_cast<float>(dx * dx + dz * dz)) {
            return true;
        }
    }
    return false;
}

Collider lowered(Collider box, double drop)
{
    box.box.centre.y -= drop;
    return box;
}

bool isVehicleBuild(const World& world, int32_t buildId)
{
    bool frame = false, driverSeat = false, wheels = false, axle = false, coupler = false;
    for (const Part& part : world.parts) {
        if (part.assemblyId != buildId) {
            continue;
        }
        switch (static_cast<PartKind>(part.kind)) {
        case PartKind::BusFrame:
        case PartKind::TrailerBed:
        case PartKind::ReferenceBusFrame:
            frame = true;
            break;
        case PartKind::DriverSeat:
            driverSeat = true;
            break;
        case PartKind::Wheel:
        case PartKind::SpokedRoadWheel:
            wheels = true;
            break;
        case PartKind::TrailerAxle:
            axle = true;
            break;
        case PartKind::TrailerCoupler:
        case PartKind::BallHitch:
            coupler = true;
            break;
        default:
            break;
        }
    }
    return frame || (driverSeat && wheels) || (axle && coupler);
}

// Running parts of a vehicle never carry cargo.
bool isRunningGearKind(int32_t kind)
{
    switch (static_cast<PartKind>(kind)) {
    case PartKind::TrailerAxle:
    case PartKind::TrailerCoupler:
    case PartKind::Wheel:
    case PartKind::Bearing:
    case PartKind::DriveShaft:
    case PartKind::BallHitch:
    case PartKind::SpokedRoadWheel:
        return true;
    default:
        return false;
    }
}

float lengthF(const Vec3& v)
{
    return static_cast<float>(length(v));
}

float distanceF(const Vec3& a, const Vec3& b)
{
    return static_cast<float>(length(a - b));
}

// The boxes of the World's loose items during one step, equal bit for bit to
// looseItemBox of each item as it stands when asked. The item records (and so the box
// sizes) and the list's length hold for the step; positions and angles may change.
struct ItemBoxes {
    std::vector<Collider> boxes;
    std::vector<std::optional<std::array<uint32_t, 3>>> angles;  // the angles' bits each box was turned by
};

// The box list for one step of the World, none of its boxes made yet; its storage is
// the thread's, kept from step to step.
ItemBoxes& itemBoxes(const World& world)
{
    thread_local ItemBoxes boxes;
    boxes.boxes.resize(world.looseItems.size());
    boxes.angles.assign(world.looseItems.size(), std::nullopt);
    return boxes;
}

const Collider& boxOf(ItemBoxes& boxes, const World& world, std::size_t i)
{
    const LooseItem& item = world.looseItems[i];
    const std::array<uint32_t, 3> key{std::bit_cast<uint32_t>(item.yaw), std::bit_cast<uint32_t>(item.pitch),
                                      std::bit_cast<uint32_t>(item.roll)};
    Collider& box = boxes.boxes[i];
    std::optional<std::array<uint32_t, 3>>& turned = boxes.angles[i];
    // Compared word by word: a call to memcmp for twelve bytes costs more than the test.
    if (!turned || (*turned)[0] != key[0] || (*turned)[1] != key[1] || (*turned)[2] != key[2]) {
        if (!turned) {
            box.box.halfExtents = itemSize(item.item) * 0.5;
            box.partId = 0;
            box.ownerId = -1;
        }
        const YawPitchRoll turn = yawPitchRollOf(item.yaw, item.pitch, item.roll);
        for (std::size_t k = 0; k < 3; ++k) {
            box.box.axes[k] = rotateYawPitchRoll(turn, unitAxes[k]);
        }
        turned = key;
    }
    box.box.centre = item.position;
    return box;
}

// groundPenetration of item i's box, lowered by drop metres.
float groundUnder(const World& world, std::size_t i, ItemBoxes& boxes, double drop)
{
    return groundKeeper.penetration(world, world.looseItems[i], sizeKeeper.size(world.looseItems, i), drop, [&] {
        return drop == 0.0 ? boxOf(boxes, world, i).box : lowered(boxOf(boxes, world, i), drop).box;
    });
}

// One substep of item i; true when it came to rest or became cargo.
bool substepItem(World& world, std::size_t i, const std::vector<Collider>& colliders, const std::vector<float>& radii,
                 ItemBoxes& boxes, float u)
{
    LooseItem& item = world.looseItems[i];
    const Collider start = boxOf(boxes, world, i);
    bool contact = false;
    int32_t candidate = 0;

    item.velocity.y = std::max(item.velocity.y - static_cast<double>(gravity * u), fallFloor);
    item.position = item.position + item.velocity * static_cast<double>(u);
    item.yaw = static_cast<float>(static_cast<double>(item.yaw) + item.angularVelocity.y * u);
    item.pitch = static_cast<float>(static_cast<double>(item.pitch) + item.angularVelocity.x * u);
    item.roll = static_cast<float>(static_cast<double>(item.roll) + item.angularVelocity.z * u);

    const float ground = groundPenetration(world, boxOf(boxes, world, i).box);
    if (ground > 0.0f) {
        resolveLooseItemContact(item, ground, u, Vec3{0.0, 1.0, 0.0});
        item.cargoCandidate = false;
        contact = true;
    } else if (ground > -0.006f && std::fabs(item.velocity.y) < 0.25) {
        item.cargoCandidate = false;
        contact = true;
    }

    if (item.cargoCandidate) {
        const Collider probe = lowered(boxOf(boxes, world, i), 0.01);
        Vec3 normal;
        float depth = 0.0f;
        for (const Collider& c : colliders) {
            if (boxContact(probe.box, c, normal, depth) && world.canLoadAsCargo(item, start, c, normal)) {
                candidate = c.partId;
                break;
            }
        }
        for (std::size_t j = 0; candidate == 0 && j < world.looseItems.size(); ++j) {
            const LooseItem& other = world.looseItems[j];
            if (j == i || other.carrierPartId == 0
                || distanceF(other.position, item.position) > radii[i] + radii[j] + 0.05f) {
                continue;
            }
            Collider otherBox = boxOf(boxes, world, j);
            otherBox.partId = other.carrierPartId;
            if (boxContact(probe.box, otherBox, normal, depth) && world.canLoadAsCargo(item, start, otherBox, normal)) {
                candidate = other.carrierPartId;
            }
        }
        contact = contact || candidate != 0;
    }

    for (const Collider& c : colliders) {
        Vec3 normal;
        float depth = 0.0f;
        if (!boxContact(boxOf(boxes, world, i).box, c, normal, depth)) {
            continue;
        }
        if (world.canLoadAsCargo(item, start, c, normal)) {
            candidate = c.partId;
        } else if (candidate == 0) {
            item.cargoCandidate = false;
        }
        resolveLooseItemContact(item, depth, u, normal);
        contact = true;
    }

    for (std::size_t j = 0; j < world.looseItems.size(); ++j) {
        if (j == i) {
            continue;
        }
        const LooseItem& other = world.looseItems[j];
        if ((other.id >= item.id && !other.resting)
            || distanceF(other.position, item.position) > radii[i] + radii[j] + 0.05f) {
            continue;
        }
        Collider otherBox = boxOf(boxes, world, j);
        Vec3 normal;
        float depth = 0.0f;
        if (!boxContact(boxOf(boxes, world, i).box, otherBox, normal, depth)) {
            continue;
        }
        otherBox.partId = other.carrierPartId;
        if (other.carrierPartId != 0 && world.canLoadAsCargo(item, start, otherBox, normal)) {
            candidate = other.carrierPartId;
        } else if (candidate == 0) {
            item.cargoCandidate = false;
        }
        resolveLooseItemContact(item, depth, u, normal);
        contact = true;
    }

    if (!contact) {
        if (lengthF(item.velocity) > 0.25f) {
            item.restTimer = 0.0f;
        }
        return false;
    }

    const float gp = (tiltedHalfHeight(item, item.pitch + tipStep, item.roll)
                      - tiltedHalfHeight(item, item.pitch - tipStep, item.roll))
                     / (2.0f * tipStep);
    const float gr = (tiltedHalfHeight(item, item.pitch, item.roll + tipStep)
                      - tiltedHalfHeight(item, item.pitch, item.roll - tipStep))
                     / (2.0f * tipStep);
    const double k = std::max(1.0f - 5.0f * u, 0.0f);
    Vec3& w = item.angularVelocity;
    w.x = std::clamp(w.x - static_cast<double>(tipTorque * u * gp), -double{tipSpinLimit}, double{tipSpinLimit}) * k;
    w.y = w.y * k;
    w.z = std::clamp(w.z - static_cast<double>(tipTorque * u * gr), -double{tipSpinLimit}, double{tipSpinLimit}) * k;

    const bool landing = candidate != 0 && item.cargoCandidate;
    const float speedLimit = landing ? 0.35f : 0.25f;
    const float spinLimit = landing ? 0.35f : 0.15f;
    if (lengthF(item.velocity) < speedLimit && lengthF(item.angularVelocity) < spinLimit) {
        item.restTimer += u;
        if (item.restTimer > restAfter) {
            if (landing) {
                world.attachLooseItemToPart(item, candidate);
            } else {
                item.resting = true;
                item.cargoCandidate = false;
                item.velocity = {};
                item.angularVelocity = {};
            }
            return true;
        }
    } else {
        item.restTimer = 0.0f;
    }
    return false;
}

// The probe of a resting item (its box lowered 25 mm) lies on the box.
bool liesOn(const OrientedBox& probe, const Collider& c)
{
    Vec3 normal;
    float depth = 0.0f;
    return boxContact(probe, c, normal, depth) && static_cast<float>(normal.y) > 0.2f;
}

constexpr double probeDrop = 0.025;

Collider supportProbe(const World& world, std::size_t i, ItemBoxes& boxes)
{
    return lowered(boxOf(boxes, world, i), probeDrop);
}

bool liesOnRestingItem(const World& world, std::size_t i, const OrientedBox& probe, const std::vector<float>& radii,
                       ItemBoxes& boxes)
{
    const LooseItem& item = world.looseItems[i];
    for (std::size_t j = 0; j < world.looseItems.size(); ++j) {
        const LooseItem& other = world.looseItems[j];
        if (j == i || !other.resting || distanceF(other.position, item.position) > radii[i] + radii[j] + 0.05f) {
            continue;
        }
        if (liesOn(probe, boxOf(boxes, world, j))) {
            return true;
        }
    }
    return false;
}

// A resting item whose ground gave way looks for anything else to lie on.
bool restingItemSupported(const World& world, std::size_t i, const std::vector<Collider>& colliders,
                          const std::vector<float>& radii, ItemBoxes& boxes)
{
    if (groundUnder(world, i, boxes, probeDrop) >= -0.03f) {
        return true;
    }
    const Collider probe = supportProbe(world, i, boxes);
    for (const Collider& c : colliders) {
        if (liesOn(probe.box, c)) {
            return true;
        }
    }
    return liesOnRestingItem(world, i, probe.box, radii, boxes);
}

// restingItemSupported answered true without the world colliders: the item lies on the
// ground, on a part, storage or jeep box near it, or on a resting item. Those boxes,
// gathered for a reach no longer than the full test's, are among the ones that open
// the full list (each is gathered when near enough, and the same box whatever the
// reach), and the test asks whether any box holds the item. False says only that the
// full list must decide.
bool restingItemSupportedWithoutWorld(const World& world, std::size_t i, const std::vector<PartPose>& poses,
                                      const std::vector<float>& radii, ItemBoxes& boxes)
{
    if (groundUnder(world, i, boxes, probeDrop) >= -0.03f) {
        return true;
    }
    const Collider probe = supportProbe(world, i, boxes);
    if (poses.size() == world.parts.size()) {
        // The item's half diagonal and a little: what can touch its probe. The full
        // reach is its whole diagonal and 2 m.
        const float reach = radii[i] + 0.1f;
        thread_local std::vector<CollisionBox> gathered;
        thread_local std::vector<Collider> built;
        gathered.clear();
        world.appendColliders(gathered, &poses, false, reach, world.looseItems[i].position);
        toCollidersInto(gathered, built);
        if (std::any_of(built.begin(), built.end(), [&](const Collider& c) { return liesOn(probe.box, c); })) {
            return true;
        }
    }
    return liesOnRestingItem(world, i, probe.box, radii, boxes);
}

}  // namespace

void resolveLooseItemContact(LooseItem& item, float depth, float u, const Vec3& normal)
{
    item.position = item.position + normal * static_cast<double>(depth + 0.001f);
    float vn = static_cast<float>(dot(item.velocity, normal));
    if (vn < 0.0f) {
        item.velocity = item.velocity - normal * static_cast<double>(1.1f * vn);
        vn = static_cast<float>(dot(item.velocity, normal));
    }
    const double f = std::min(18.0f * u, 1.0f);
    item.velocity = item.velocity - (item.velocity - normal * static_cast<double>(vn)) * f;
    item.angularVelocity = item.angularVelocity * static_cast<double>(std::max(1.0f - 8.0f * u, 0.0f));
}

float tiltedHalfHeight(const LooseItem& item, float pitch, float roll)
{
    const Vec3 h = itemSize(item.item) * 0.5;
    const Vec3 a0 = rotateYawPitchRoll(item.yaw, pitch, roll, unitAxes[0]);
    const Vec3 a1 = rotateYawPitchRoll(item.yaw, pitch, roll, unitAxes[1]);
    const Vec3 a2 = rotateYawPitchRoll(item.yaw, pitch, roll, unitAxes[2]);
    return static_cast<float>(std::fabs(a0.y) * h.x) + static_cast<float>(std::fabs(a1.y) * h.y)
           + static_cast<float>(std::fabs(a2.y) * h.z);
}

float boxProjectedRadius(const OrientedBox& box, const Vec3& direction)
{
    return static_cast<float>(std::fabs(dot(direction, box.axes[0])) * box.halfExtents.x)
           + static_cast<float>(std::fabs(dot(direction, box.axes[1])) * box.halfExtents.y)
           + static_cast<float>(std::fabs(dot(direction, box.axes[2])) * box.halfExtents.z);
}

bool World::canLoadAsCargo(const LooseItem& item, const Collider& itemBox, const Collider& c,
                           const Vec3& normal) const
{
    if (!item.cargoCandidate || c.partId == 0) {
        return false;
    }
    if (!(normal.y >= 0.5) || !(item.velocity.y <= 0.25) || !(static_cast<float>(dot(item.velocity, normal)) <= 0.25f)) {
        return false;
    }
    const Part* part = findPart(c.partId);
    if (part == nullptr) {
        return false;
    }
    if (part->assemblyId != 0) {
        if (!isVehicleBuild(*this, part->assemblyId)) {
            return false;
        }
    } else if (!part->onJeep || !jeepPresent) {
        return false;
    }
    if (isRunningGearKind(part->kind)) {
        return false;
    }
    std::size_t best = 0;
    float bestDot = -1.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        const float d = std::fabs(static_cast<float>(dot(normal, c.box.axes[k])));
        if (d > bestDot) {
            bestDot = d;
            best = k;
        }
    }
    const Vec3 axis = c.box.axes[best];
    const Vec3 face = dot(normal, axis) < 0.0 ? -axis : axis;
    if (!(face.y > 0.5) || !(bestDot > 0.65f)) {
        return false;
    }
    const float above = static_cast<float>(dot(itemBox.box.centre - c.box.centre, face));
    return above - boxProjectedRadius(itemBox.box, face) >= boxProjectedRadius(c.box, face) - 0.025f;
}

void World::stepLooseItems(float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    looseItemClock += static_cast<double>(std::min(dt, maxFrame));
    looseItemClockRunning = true;
    while (looseItemClock + stepTolerance >= fixedStep) {
        for (LooseItem& item : looseItems) {
            item.previousPosition = item.position;
            item.previousYaw = item.yaw;
            item.previousPitch = item.pitch;
            item.previousRoll = item.roll;
            item.hasPreviousPose = true;
        }
        stepLooseItemPhysics(static_cast<float>(fixedStep));
        looseItemClock = std::max(looseItemClock - fixedStep, 0.0);
    }
}

void World::stepLooseItemPhysics(float dt)
{
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    const float h = std::min(dt, maxFrame);
    const int n = substepCount(h);
    const float u = h / static_cast<float>(n);
    // Cargo updates, landing tests and falling builds look parts up by id; the part list
    // stays as it is, so the index is opened once, when first needed.
    std::optional<PartIndexScope> partIndex;
    const auto indexParts = [&] {
        if (!partIndex && !parts.empty()) {
            partIndex.emplace(*this);
        }
    };
    if (std::any_of(assemblies.begin(), assemblies.end(),
                    [](const Assembly& build) { return build.falling && !build.simulated && !build.hitched; })) {
        indexParts();
    }
    stepLooseBuilds(h);

    thread_local std::vector<float> radii;
    radii.clear();
    for (std::size_t i = 0; i < looseItems.size(); ++i) {
        radii.push_back(lengthF(sizeKeeper.size(looseItems, i)) / 2.0f);
    }
    const std::vector<Vec3> focus = focusPoints(*this);
    std::shared_ptr<const std::vector<PartPose>> poses;
    ItemBoxes& boxes = itemBoxes(*this);
    for (std::size_t i = 0; i < looseItems.size(); ++i) {
        LooseItem& item = looseItems[i];
        if (item.carrierPartId != 0) {
            indexParts();
            updateCargoItem(item);
            if (item.carrierPartId != 0) {
                continue;
            }
        }
        if (!isActive(focus, radii[i], item.position)) {
            continue;
        }
        if (item.resting) {
            item.restTimer = std::max(item.restTimer, restAfter) + h;
            if (item.restTimer < restAfter + recheckEvery) {
                continue;
            }
            item.restTimer = restAfter;
            if (groundUnder(*this, i, boxes, 0.0) >= -0.03f) {
                continue;
            }
        }
        if (!poses) {
            poses = keptPartPoses(*this);
        }
        if (item.resting && restingItemSupportedWithoutWorld(*this, i, *poses, radii, boxes)) {
            continue;
        }
        indexParts();
        const float reach = lengthF(sizeKeeper.size(looseItems, i)) + 2.0f;
        const std::vector<Collider> colliders = collidersNearWithPoses(*poses, reach, item.position);
        if (item.resting) {
            if (restingItemSupported(*this, i, colliders, radii, boxes)) {
                continue;
            }
            item.resting = false;
            item.restTimer = 0.0f;
        }
        for (int k = 0; k < n; ++k) {
            if (substepItem(*this, i, colliders, radii, boxes, u)) {
                break;
            }
        }
    }
}

void World::stepLooseBuilds(float h)
{
    const int n = substepCount(h);
    const float s = h / static_cast<float>(n);
    const double fall = static_cast<double>(s * gravity);
    const std::vector<Vec3> focus = focusPoints(*this);
    for (std::size_t b = 0; b < assemblies.size(); ++b) {
        if (!assemblies[b].falling || assemblies[b].simulated || assemblies[b].hitched) {
            continue;
        }
        const int32_t id = assemblies[b].id;
        double radius = 2.0;
        for (const Part& part : parts) {
            if (part.assemblyId == id) {
                radius = std::max(radius, length(part.position) + length(partSize(part)));
            }
        }
        if (!isActive(focus, static_cast<float>(radius), assemblies[b].position)) {
            continue;
        }
        const std::vector<Collider> colliders =
            collidersNear(static_cast<float>(radius + 2.0), assemblies[b].position);
        for (int k = 0; k < n; ++k) {
            Assembly& build = assemblies[b];
            build.velocity.y = std::max(build.velocity.y - fall, fallFloor);
            build.position.y += build.velocity.y * static_cast<double>(s);
            double push = 0.0;
            for (const Part& part : parts) {
                if (part.assemblyId != id) {
                    continue;
                }
                const OrientedBox box = partBox(part);
                push = std::max(push, static_cast<double>(groundPenetration(*this, box)));
                for (const Collider& c : colliders) {
                    Vec3 normal;
                    float depth = 0.0f;
                    if (c.ownerId != id && boxContact(box, c, normal, depth) && normal.y > 0.3) {
                        push = std::max(push, static_cast<double>(depth) / normal.y);
                    }
                }
            }
            if (push > 0.0) {
                // Whatever stopped the fall holds the build: terrain, or another build
                // beyond the reach of the ground test that would otherwise end it.
                Assembly& landed = assemblies[b];
                landed.position.y += push + 0.001;
                landed.velocity = {};
                landed.falling = false;
                break;
            }
        }
    }
}

}  // namespace korvale
