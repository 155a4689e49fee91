// Hunger and thirst drain with the length of the in-game day, so a day of any length
// costs the same. Eating and drinking check in a fixed order (source, item, fullness,
// reach) before anything changes; the drink itself is the liquid code's, which commits
// only on success, so a refusal anywhere leaves the World as it was.

#include "sim/characters/vitals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "sim/characters/player_input.h"
#include "sim/collision/part_colliders.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/part_pose.h"
#include "sim/vehicles/seats.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/same_bits.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float minDayMinutes = 10.0f;
constexpr float maxDayMinutes = 96.0f;

// Points per day at rest; walking and running multiply them.
constexpr float hungerPerDay = 50.0f;
constexpr float thirstPerDay = 100.0f;
constexpr float walkExertion = 1.12f;
constexpr float runExertion = 1.4f;
// Thirst drains faster from this temperature on, by up to half at 45 degrees.
constexpr float heatThreshold = 25.0f;
constexpr float heatSpan = 40.0f;
constexpr float maxHeatThirst = 0.5f;
// Health points per second.
constexpr float starvingLoss = 0.08f;
constexpr float dehydratedLoss = 0.22f;
constexpr float regeneration = 0.15f;
// Regeneration needs hunger and thirst at least this high and heat stress below it.
constexpr float wellFed = 60.0f;
constexpr float heatStressLimit = 60.0f;

constexpr float pi = 3.1415927f;
constexpr float sunX = 0.72f;
constexpr float sunZ = 0.48f;
// The sun ray is followed this far; a part must reach beyond the eye by the margin.
constexpr double sunRayLength = 500.0;
constexpr double shadeMargin = 0.003;
constexpr double parallelLimit = 1e-6;
// An eye's list of boxes that may shade it serves while the sun stays within this
// distance (unit vectors, about radians) of the sun it was made for.
constexpr double sunDrift = 1e-3;

const char* const chooseFoodSentence = "Choose carried food or water.";

bool isMoving(const PlayerInput& input)
{
    // A NaN axis counts as moving.
    return !(input.forward == 0.0f) || !(input.right == 0.0f);
}

float exertion(const World& world, const PlayerInput& input)
{
    if (world.inDriverSeat || !isMoving(input)) {
        return 1.0f;
    }
    return input.run ? runExertion : walkExertion;
}

// The seat's eye point while seated (the feet's eye for a seat that is already gone).
Vec3 eyeOf(const World& world)
{
    if (world.isPlayerSeated()) {
        const SeatPose seat = world.seatPose(world.seatAssemblyId, world.seatPartId, world.seatSlot);
        if (seat.valid) {
            return seat.eyePoint;
        }
    }
    const float eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(world.character.posture));
    return world.playerPosition + Vec3{0.0, static_cast<double>(eyeHeight), 0.0};
}

// The ray from the eye along the sun meets the box (centre, half extents along its
// three unit axes) within the ray's length and beyond the margin.
bool sunRayMeetsBox(const Vec3& eye, const Vec3& sun, const Vec3& centre, const Vec3* axes, const Vec3& half)
{
    const Vec3 toCentre = centre - eye;
    const double halves[3] = {half.x, half.y, half.z};
    double nearT = 0.0;
    double farT = sunRayLength;
    for (int k = 0; k < 3; ++k) {
        const double d = dot(sun, axes[k]);
        const double o = dot(toCentre, axes[k]);
        if (std::fabs(d) < parallelLimit) {
            if (!(std::fabs(o) <= halves[k])) {
                return false;
            }
            continue;
        }
        double t1 = (o - halves[k]) / d;
        double t2 = (o + halves[k]) / d;
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        nearT = std::max(nearT, t1);
        farT = std::min(farT, t2);
        if (!(nearT <= farT)) {
            return false;
        }
    }
    return farT > shadeMargin;
}

bool partShades(const Part& part, const PartPose& pose, const Vec3& eye, const Vec3& sun)
{
    const Vec3 axes[3] = {pose.xAxis, pose.yAxis, pose.zAxis};
    if (part.kind != kindValue(PartKind::RoadsterSoftTop)) {
        return sunRayMeetsBox(eye, sun, pose.origin, axes, partSize(part) * 0.5);
    }
    const std::shared_ptr<const std::vector<LocalBox>> shape = keptBodyPartColliderBoxes(part);
    for (const LocalBox& box : *shape) {
        const Vec3 centre =
            pose.origin + pose.xAxis * box.centre.x + pose.yAxis * box.centre.y + pose.zAxis * box.centre.z;
        if (sunRayMeetsBox(eye, sun, centre, axes, box.size * 0.5)) {
            return true;
        }
    }
    return false;
}

// One box of partShades, with the values it passes to sunRayMeetsBox.
struct ShadeBox {
    Vec3 centre;
    Vec3 axes[3];
    Vec3 half;
};

// Where a box sits for the quick scan: its centre and the farthest from it (metres) a
// point where sunRayMeetsBox meets the box can lie; +inf when that is not bounded.
struct ShadeReach {
    Vec3 centre;
    double radius = 0.0;
};

// Such a point meets every axis slab of the box, widened by the rounding of the test
// and by up to 5e-4 m for an axis it takes as parallel to the ray (a slope under 1e-6
// over 500 m). With the axes orthonormal to within 1e-6 the point then lies within
// |half| + 1e-3 of the centre, scaled by at most 1 + 2e-6; the radius allows more.
double shadeRadius(const ShadeBox& box)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double gram = dot(box.axes[i], box.axes[j]) - (i == j ? 1.0 : 0.0);
            if (!(std::fabs(gram) <= 1e-6)) {
                return std::numeric_limits<double>::infinity();
            }
        }
    }
    if (!isFinite(box.centre) || !isFinite(box.half)) {
        return std::numeric_limits<double>::infinity();
    }
    return length(box.half) * 1.00001 + 0.002;
}

// False only when the ray from the eye along the sun, 0 to sunRayLength metres, passes
// the box's centre farther than its radius, with room for the rounding of this
// distance: then sunRayMeetsBox is false for the box. Values that are not finite give
// true.
bool mayShade(const ShadeReach& reach, const Vec3& eye, const Vec3& sun, double sunSquared)
{
    const Vec3 w = reach.centre - eye;
    const double t = std::clamp(dot(w, sun) / sunSquared, 0.0, sunRayLength);
    const Vec3 q = w - sun * t;
    const double limit =
        reach.radius + 1e-12 * (std::fabs(w.x) + std::fabs(w.y) + std::fabs(w.z) + sunRayLength);
    return !(dot(q, q) > limit * limit);
}

bool sameBits(const ShadeBox& a, const ShadeBox& b)
{
    return sameBits(a.centre, b.centre) && sameBits(a.axes[0], b.axes[0]) && sameBits(a.axes[1], b.axes[1])
           && sameBits(a.axes[2], b.axes[2]) && sameBits(a.half, b.half);
}

// Equal as bits, the whole record at once (records of doubles alone: no padding).
template <typename T>
bool sameBytes(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(double) == 0);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
static_assert(sizeof(PartPose) == 4 * sizeof(Vec3));

// The shade boxes of every part in list order, made from keptPartPoses and kept per
// thread while it gives the same list again: it does so only while the parts are byte
// for byte those it was made from, and holding the list keeps its address from being
// taken by another. A new list mostly moves a few parts (a creeping vehicle), so each
// part's boxes are made again and compared as bits with those kept; only boxes that
// differ take a new reach and only their groups a new enclosing reach, which leaves
// everything as a fresh build would.
struct ShadeKeeper {
    // Where a part's boxes lie in the lists and what they were made from: the part's
    // kind and size as recorded, its pose and, for a soft top, its shape (held so that
    // an equal pointer is the very same shape).
    struct PartBoxes {
        std::size_t first = 0;
        std::size_t count = 0;
        std::shared_ptr<const std::vector<LocalBox>> shape;
        PartPose pose;
        int32_t kind = 0;
        Vec3 size;
    };

    std::shared_ptr<const std::vector<PartPose>> poses;
    std::vector<PartBoxes> parts;
    std::vector<ShadeBox> boxes;
    std::vector<ShadeReach> reaches;
    // Runs of groupSize boxes in list order (mostly parts of one build, near each
    // other), each with a reach holding every reach of its boxes.
    std::vector<ShadeReach> groups;
    static constexpr std::size_t groupSize = 16;

    // Advances with every rebuild; box indices keep their meaning within one.
    uint64_t layout = 0;
    // Boxes that took new values since the last rebuild, each once (moved flags them);
    // a rebuild follows once they are more than movedLimit.
    std::vector<std::size_t> movedBoxes;
    std::vector<unsigned char> moved;
    static constexpr std::size_t movedLimit = 64;

    // For one eye (its bits) and a sun: every box that may shade the eye under any sun
    // within sunDrift of it, as the boxes stood in the layout when it was made. A box
    // meeting the ray passes its reach within reach.radius of the centre at some
    // distance t <= sunRayLength, and the ray along a sun sunDrift away passes that
    // point within t * sunDrift, so the reach widened by sunRayLength * sunDrift holds
    // every box that can meet the nearby ray; boxes since moved are tried as well.
    struct EyeBoxes {
        Vec3 eye;
        Vec3 sun;
        uint64_t layout = 0;  // 0 = unused
        std::vector<std::size_t> boxes;
    };
    std::vector<EyeBoxes> eyes = std::vector<EyeBoxes>(eyeSlots);
    std::size_t nextEyeSlot = 0;
    static constexpr std::size_t eyeSlots = 16;

    void check(const World& world)
    {
        std::shared_ptr<const std::vector<PartPose>> now = keptPartPoses(world);
        if (now == poses) {
            return;
        }
        const bool narrow = poses != nullptr && std::min(world.parts.size(), now->size()) == parts.size();
        poses = std::move(now);
        if (!narrow || !remake(world)) {
            rebuild(world);
        }
    }

    void rebuild(const World& world)
    {
        parts.clear();
        boxes.clear();
        reaches.clear();
        for (std::size_t i = 0; i < world.parts.size() && i < poses->size(); ++i) {
            PartBoxes placed{boxes.size(), 0, nullptr, (*poses)[i], world.parts[i].kind, world.parts[i].size};
            appendBoxes(world.parts[i], (*poses)[i], placed.shape);
            placed.count = boxes.size() - placed.first;
            parts.push_back(std::move(placed));
        }
        for (const ShadeBox& box : boxes) {
            reaches.push_back(ShadeReach{box.centre, shadeRadius(box)});
        }
        groups.clear();
        for (std::size_t first = 0; first < reaches.size(); first += groupSize) {
            groups.push_back(enclosing(first, std::min(reaches.size(), first + groupSize)));
        }
        ++layout;
        movedBoxes.clear();
        moved.assign(boxes.size(), 0);
    }

    // Makes each part's boxes again in place for a list of as many parts; false, with
    // the lists to be rebuilt, once a part has another number of boxes than before.
    bool remake(const World& world)
    {
        std::size_t dirtyGroup = groups.size();  // the group refreshed last (none yet)
        std::vector<std::size_t>& changed = changedScratch;
        changed.clear();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Part& part = world.parts[i];
            const PartPose& pose = (*poses)[i];
            PartBoxes& placed = parts[i];
            if (part.kind != kindValue(PartKind::RoadsterSoftTop)) {
                // A plain box is its pose and partSize, which reads the kind and size alone.
                if (part.kind == placed.kind && sameBytes(part.size, placed.size) && sameBytes(pose, placed.pose)) {
                    continue;
                }
                if (placed.count != 1) {
                    return false;
                }
                const ShadeBox box{pose.origin, {pose.xAxis, pose.yAxis, pose.zAxis}, partSize(part) * 0.5};
                if (!sameBits(box, boxes[placed.first])) {
                    boxes[placed.first] = box;
                    changed.push_back(placed.first);
                }
                placed.shape = nullptr;
                placed.pose = pose;
                placed.kind = part.kind;
                placed.size = part.size;
                continue;
            }
            std::shared_ptr<const std::vector<LocalBox>> shape = keptBodyPartColliderBoxes(part);
            if (shape == placed.shape && sameBytes(pose, placed.pose)) {
                continue;
            }
            if (shape->size() != placed.count) {
                return false;
            }
            for (std::size_t k = 0; k < shape->size(); ++k) {
                const ShadeBox box = softTopBox(pose, (*shape)[k]);
                if (!sameBits(box, boxes[placed.first + k])) {
                    boxes[placed.first + k] = box;
                    changed.push_back(placed.first + k);
                }
            }
            placed.shape = std::move(shape);
            placed.pose = pose;
            placed.kind = part.kind;
            placed.size = part.size;
        }
        for (const std::size_t i : changed) {
            if (moved[i] == 0) {
                if (movedBoxes.size() == movedLimit) {
                    return false;
                }
                moved[i] = 1;
                movedBoxes.push_back(i);
            }
        }
        for (const std::size_t i : changed) {
            reaches[i] = ShadeReach{boxes[i].centre, shadeRadius(boxes[i])};
        }
        for (const std::size_t i : changed) {
            const std::size_t g = i / groupSize;
            if (g != dirtyGroup) {
                dirtyGroup = g;
                groups[g] = enclosing(g * groupSize, std::min(reaches.size(), (g + 1) * groupSize));
            }
        }
        return true;
    }

    // A reach around those of boxes first..last-1: their centres' box midpoint, the
    // farthest of their spheres from it, rounded up; +inf unless all are finite.
    ShadeReach enclosing(std::size_t first, std::size_t last) const
    {
        Vec3 low = reaches[first].centre;
        Vec3 high = low;
        for (std::size_t i = first; i < last; ++i) {
            const Vec3& c = reaches[i].centre;
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
        ShadeReach group{(low + high) * 0.5, 0.0};
        for (std::size_t i = first; i < last; ++i) {
            const double far = length(reaches[i].centre - group.centre) + reaches[i].radius;
            if (!(far < std::numeric_limits<double>::infinity())) {
                group.radius = std::numeric_limits<double>::infinity();
                return group;
            }
            group.radius = std::max(group.radius, far);
        }
        group.radius = group.radius * (1.0 + 1e-9) + 1e-6;
        return group;
    }

    static ShadeBox softTopBox(const PartPose& pose, const LocalBox& box)
    {
        const Vec3 centre =
            pose.origin + pose.xAxis * box.centre.x + pose.yAxis * box.centre.y + pose.zAxis * box.centre.z;
        return ShadeBox{centre, {pose.xAxis, pose.yAxis, pose.zAxis}, box.size * 0.5};
    }

    // The boxes partShades tries for the part, with the very same values.
    void appendBoxes(const Part& part, const PartPose& pose, std::shared_ptr<const std::vector<LocalBox>>& shape)
    {
        if (part.kind != kindValue(PartKind::RoadsterSoftTop)) {
            boxes.push_back(ShadeBox{pose.origin, {pose.xAxis, pose.yAxis, pose.zAxis}, partSize(part) * 0.5});
            return;
        }
        shape = keptBodyPartColliderBoxes(part);
        for (const LocalBox& box : *shape) {
            boxes.push_back(softTopBox(pose, box));
        }
    }

    bool meets(std::size_t i, const Vec3& eye, const Vec3& sun, double sunSquared) const
    {
        const ShadeBox& box = boxes[i];
        return mayShade(reaches[i], eye, sun, sunSquared) && sunRayMeetsBox(eye, sun, box.centre, box.axes, box.half);
    }

    bool covered(const Vec3& eye, const Vec3& sun)
    {
        const double sunSquared = dot(sun, sun);
        const EyeBoxes& near = boxesFor(eye, sun, sunSquared);
        for (const std::size_t i : near.boxes) {
            if (meets(i, eye, sun, sunSquared)) {
                return true;
            }
        }
        for (const std::size_t i : movedBoxes) {
            if (meets(i, eye, sun, sunSquared)) {
                return true;
            }
        }
        return false;
    }

    const EyeBoxes& boxesFor(const Vec3& eye, const Vec3& sun, double sunSquared)
    {
        for (const EyeBoxes& kept : eyes) {
            const Vec3 drift = sun - kept.sun;
            if (kept.layout == layout && sameBits(kept.eye, eye) && dot(drift, drift) <= sunDrift * sunDrift) {
                return kept;
            }
        }
        EyeBoxes& made = eyes[nextEyeSlot];
        nextEyeSlot = (nextEyeSlot + 1) % eyeSlots;
        made.eye = eye;
        made.sun = sun;
        made.layout = layout;
        made.boxes.clear();
        // Rounding of the widening and of the drift is far inside the added micrometre.
        const double widen = sunRayLength * sunDrift * (1.0 + 1e-6) + 1e-6;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (!mayShade(ShadeReach{groups[g].centre, groups[g].radius + widen}, eye, sun, sunSquared)) {
                continue;
            }
            const std::size_t last = std::min(boxes.size(), (g + 1) * groupSize);
            for (std::size_t i = g * groupSize; i < last; ++i) {
                if (mayShade(ShadeReach{reaches[i].centre, reaches[i].radius + widen}, eye, sun, sunSquared)) {
                    made.boxes.push_back(i);
                }
            }
        }
        return made;
    }

    std::vector<std::size_t> changedScratch;
};

thread_local ShadeKeeper shadeKeeper;

const InventoryEntry* findPackEntry(const World& world, int32_t id)
{
    for (const InventoryEntry& entry : world.pack.entries) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

float foodValue(int32_t itemKind)
{
    return itemKindFacts(itemKind).foodValue;
}

float dayLengthSeconds(float dayMinutes)
{
    if (!(dayMinutes >= minDayMinutes)) {
        return minDayMinutes * 60.0f;
    }
    return std::min(dayMinutes, maxDayMinutes) * 60.0f;
}

void World::drainVitals(const PlayerInput& input, float dt, float temperature)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    const float day = dayLengthSeconds(dayMinutes);
    const float effort = exertion(*this, input);
    if (hungerEnabled) {
        hunger = std::max(0.0f, hunger - hungerPerDay * dt / day * effort);
    }
    if (thirstEnabled) {
        const float heat = temperature < heatThreshold
                               ? 1.0f
                               : 1.0f + std::min(maxHeatThirst, (temperature - heatThreshold) / heatSpan);
        thirst = std::max(0.0f, thirst - thirstPerDay * dt / day * effort * heat);
    }
    float loss = 0.0f;
    if (hungerEnabled && hunger <= 0.0f) {
        loss += starvingLoss;
    }
    if (thirstEnabled && thirst <= 0.0f) {
        loss += dehydratedLoss;
    }
    if (loss > 0.0f) {
        health = std::max(0.0f, health - loss * dt);
        return;
    }
    // Health at 0 comes back only through respawning.
    if (health > 0.0f && (!hungerEnabled || hunger >= wellFed) && (!thirstEnabled || thirst >= wellFed)
        && (heatSeverity == 0 || heatStress < heatStressLimit)) {
        health = std::min(100.0f, health + regeneration * dt);
    }
}

void World::advanceVitals(const PlayerInput& input, float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    drainVitals(input, dt, thirstEnabled ? ambientTemperature() : 0.0f);
}

bool World::eatCarried(int32_t source, int32_t id, std::string& message)
{
    message.clear();
    ItemRecord item;
    if (source == eatFromHotbar && id >= firstFoodSlot && id < static_cast<int32_t>(hotbarSlotCount)) {
        item = hotbar[static_cast<std::size_t>(id)];
    } else if (source == eatFromPack) {
        const InventoryEntry* entry = findPackEntry(*this, id);
        if (entry == nullptr) {
            message = chooseFoodSentence;
            return false;
        }
        item = entry->item;
    } else {
        message = chooseFoodSentence;
        return false;
    }
    const float food = foodValue(item.kind);
    const bool vessel = item.kind == kindValue(ItemKind::WaterBottle) || itemLiquidCapacity(item) > 0.0f;
    if (item.count <= 0 || !isValidItemRecord(item) || (food <= 0.0f && !vessel)) {
        message = chooseFoodSentence;
        return false;
    }
    if (vessel) {
        LiquidEndpoint carried;
        carried.kind = source == eatFromPack ? endpointPackEntry : endpointHotbarSlot;
        carried.id = id;
        return drinkFrom(message, carried);
    }
    if (hunger >= fullHunger) {
        message = "You are already full.";
        return false;
    }
    if (source == eatFromHotbar) {
        ItemRecord& slot = hotbar[static_cast<std::size_t>(id)];
        slot.count -= 1;
        if (slot.count <= 0) {
            slot = ItemRecord{};
        }
    } else {
        ItemRecord eaten;
        if (!pack.takeItems(id, 1, eaten)) {
            message = "That item is no longer available.";
            return false;
        }
    }
    hunger = std::min(100.0f, hunger + food);
    return true;
}

bool World::drinkFrom(std::string& message, const LiquidEndpoint& vessel)
{
    message.clear();
    if (thirst >= fullThirst) {
        message = "You are already fully hydrated.";
        return false;
    }
    // A remote filler is a placed vessel at one remove: the same reach applies.
    if (vessel.kind == endpointPlacedPart || vessel.kind == endpointWorldItem || vessel.kind == endpointRemoteFiller) {
        ItemRecord item;
        Part body;
        int32_t ownId = 0;
        if (!resolveVesselObject(vessel, item, body, ownId)) {
            message = "That vessel is no longer available.";
            return false;
        }
        const float eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(character.posture));
        const Vec3 eye = playerPosition + Vec3{0.0, static_cast<double>(eyeHeight), 0.0};
        if (!isLineClear(ownId, vesselDrinkReach, eye, partWorldPosition(body))) {
            message = "Move closer to the visible side of that vessel.";
            return false;
        }
    } else if (vessel.kind == endpointStorageEntry) {
        const Storage* storage = findStorage(vessel.storageId);
        if (storage == nullptr) {
            message = "That storage is no longer available.";
            return false;
        }
        const Vec3 centre = storagePointToWorld(*storage, (storage->minCorner + storage->maxCorner) * 0.5);
        const Vec3 apart = centre - playerPosition;
        if (!(dot(apart, apart) <= storageDrinkReach * storageDrinkReach)) {
            message = "Move closer to that storage.";
            return false;
        }
    }
    float hydration = 0.0f;
    if (!drinkFromContainer(hydration, message, vessel)) {
        return false;
    }
    thirst = std::min(100.0f, thirst + hydration);
    return true;
}

bool overheadSunDirection(float timeOfDay, Vec3& sun)
{
    const float a = (timeOfDay - 6.0f) * pi / 12.0f;
    const float rise = std::sin(a);
    if (!(rise > 0.0f)) {
        return false;
    }
    const float x = sunX * std::cos(a);
    const float y = rise;
    const double sx = x;
    const double sy = y;
    const double sz = sunZ;
    const float squared = static_cast<float>(sx * sx + sy * sy + sz * sz);
    const float r = 1.0f / std::sqrt(squared);
    sun = Vec3{sx * r, sy * r, -sz * r};
    return true;
}

// Any part box meeting the sun ray shades, so the boxes ruled out by the quick scan
// change nothing. A ray that meets a box passes within the box's reach of its centre,
// and so within its group's reach of the group's centre; the eye's kept list holds
// every box that can pass that test under this sun, and moved boxes are tried anew.
bool World::hasOverheadCover() const
{
    Vec3 sun;
    if (!overheadSunDirection(timeOfDay, sun)) {
        return false;
    }
    const Vec3 eye = eyeOf(*this);
    ShadeKeeper& kept = shadeKeeper;
    kept.check(*this);
    return kept.covered(eye, sun);
}

bool overheadCoverAfresh(const World& world)
{
    Vec3 sun;
    if (!overheadSunDirection(world.timeOfDay, sun)) {
        return false;
    }
    const Vec3 eye = eyeOf(world);
    const std::vector<PartPose> poses = world.computePartPoses();
    for (std::size_t i = 0; i < world.parts.size() && i < poses.size(); ++i) {
        if (partShades(world.parts[i], poses[i], eye, sun)) {
            return true;
        }
    }
    return false;
}

}  // namespace korvale
