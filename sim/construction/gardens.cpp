// Potted tomato plants drink bottled water and grow; dew collectors fill bottles at night.
#include "sim/construction/gardens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sim/characters/vitals.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/pouring.h"
#include "sim/vehicles/part_pose.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

namespace {

// Four bottles over the eleven night hours of a day.
constexpr float dewBottlesPerDay = 8.727273f;
// Least upward part of a collector's up axis, 1 being upright; 0.75 allows a tilt of about 41
// degrees.
constexpr float minCollectorUpY = 0.75f;
// The plant scales about this point above the part's centre.
constexpr float plantPivotHeight = 0.19f;

// Indexed like GardenState::tomatoGrowth and rising from 0.61 to 1.33, so the staggered start
// ripens the lowest tomato first.
constexpr std::array<Vec3f, tomatoSlotCount> tomatoSlots{
    Vec3f{-0.17f, 0.61f, 0.08f}, Vec3f{0.18f, 0.78f, -0.06f}, Vec3f{-0.20f, 0.95f, -0.10f},
    Vec3f{0.17f, 1.10f, 0.07f},  Vec3f{-0.15f, 1.23f, 0.05f}, Vec3f{0.13f, 1.33f, -0.03f}};

bool isPlanter(int32_t kind)
{
    return kind == kindValue(PartKind::PottedTomatoPlant);
}

bool isCollector(int32_t kind)
{
    return kind == kindValue(PartKind::DewCollector);
}

// The night runs over midnight, hence the or. Its eleven hours are built into dewBottlesPerDay (4
// / (11 / 24) = 8.727), so the two change together.
bool isNight(float hours)
{
    return hours >= 20.0f || hours < 7.0f;
}

ItemRecord singleItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    return item;
}

// Takes one full water bottle out of the grid, first usable entry first.
bool drinkOneBottle(InventoryGrid& grid)
{
    // Ids are gathered first because draining is given the grid and may change the entries being
    // walked.
    std::vector<int32_t> bottles;
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == kindValue(ItemKind::WaterBottle)) {
            bottles.push_back(entry.id);
        }
    }
    for (const int32_t id : bottles) {
        if (drainWaterBottle(grid, id)) {
            return true;
        }
    }
    return false;
}

// Advances in steps that end when the water or the time runs out. With 0.5 days of water, one full
// bottle and 1 day to go, it grows 0.5, drinks, grows 0.5 more and keeps 0.75 days of water.
// Without a bottle it stops, and the rest of the time adds no growth.
void growPlanter(GardenState& state, InventoryGrid& reservoir, float days)
{
    float remaining = days;
    while (remaining > 0.0f) {
        // A remainder this small is rounding left by the subtraction below and counts as dry.
        if (state.water <= 0.000001f) {
            if (!drinkOneBottle(reservoir)) {
                return;
            }
            state.water = waterDaysPerBottle;
        }
        const float step = std::min(state.water, remaining);
        const float grown = state.growth + step;
        state.growth = std::min(grown, maxGardenGrowthDays);
        state.water = std::max(state.water - step, 0.0f);
        if (grown - fruitingGrowthDays >= 0.0f) {
            // Only the time past the fruiting age goes to the tomatoes: growth 2.9 and a step of
            // 0.3 give a gain of 0.2. Slot 0 starts at 0 and is ripe at day 3.8, slot 5 starts at
            // -0.6 and is ripe at day 4.4.
            const float gain = std::min(step, grown - fruitingGrowthDays);
            for (float& tomato : state.tomatoGrowth) {
                tomato = std::min(tomato + gain, ripeTomatoGrowth);
            }
        }
        remaining -= step;
    }
}

// Site kinds 0, 1 and 3 have roofs reaching past their walls.
bool isUnderSiteRoof(const World& world, const PointOfInterest& site, const Vec3& top)
{
    if (isInsideBuilding(world, site, top.x, top.y, top.z)) {
        return true;
    }
    // dx has lost its sign while dy and dz keep theirs, so the boxes below are even in x but may
    // lie off centre in z. dy has an upper limit only.
    const double dx = std::abs(top.x - site.x);
    const double dy = top.y - site.y;
    const double dz = top.z - site.z;
    switch (site.kind) {
    case kindValue(SiteKind::Junkyard):
        return dx < 7.2 && dz > -6.2 && dz < 4.2 && dy < 4.1;
    case kindValue(SiteKind::Diner):
        return dx < 8.4 && std::abs(dz) < 5.4 && dy < 3.35;
    case kindValue(SiteKind::FuelStation):
        return (dx < 8.4 && dz > -16.35 && dz < -4.65 && dy < 3.73) || (dx < 10.0 && dz > 0.0 && dz < 14.0 && dy < 4.45);
    default:
        return false;
    }
}

// Tests other parts, then site roofs, then the camp, and ends at the first cover found. poses must
// run parallel to world.parts.
bool isCollectorSheltered(const World& world, const std::vector<PartPose>& poses, std::size_t collector,
                          const Vec3& top)
{
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        if (i == collector) {
            continue;
        }
        const PartPose& pose = poses[i];
        const double above = pose.origin.y - top.y;
        // Written as a negation so that a NaN height is skipped too. Parts whose centre is level
        // with the top or below it give no cover.
        if (!(above > 0.06 && above < 12.0)) {
            continue;
        }
        const Vec3 size = partSize(world.parts[i]);
        const float sx = static_cast<float>(size.x);
        const float sy = static_cast<float>(size.y);
        const float sz = static_cast<float>(size.z);
        // Half the width of the turned box along world x: each own axis adds its size times its
        // share of x. A 2 x 0.1 x 1 panel turned a quarter about y reaches 0.5 in x and 1 in z.
        const float reachX = 0.5f * (std::abs(static_cast<float>(pose.xAxis.x)) * sx +
                                     std::abs(static_cast<float>(pose.yAxis.x)) * sy +
                                     std::abs(static_cast<float>(pose.zAxis.x)) * sz);
        const float reachZ = 0.5f * (std::abs(static_cast<float>(pose.xAxis.z)) * sx +
                                     std::abs(static_cast<float>(pose.yAxis.z)) * sy +
                                     std::abs(static_cast<float>(pose.zAxis.z)) * sz);
        if (std::abs(static_cast<float>(top.x - pose.origin.x)) < reachX &&
            std::abs(static_cast<float>(top.z - pose.origin.z)) < reachZ) {
            return true;
        }
    }
    for (const PointOfInterest& site : world.pointsOfInterestNear(25.0f, top)) {
        if (isUnderSiteRoof(world, site, top)) {
            return true;
        }
    }
    const Vec3& camp = world.campPosition;
    return world.campEnabled && std::abs(top.x - camp.x) < 4.2 && std::abs(top.z - camp.z) < 3.2 &&
           top.y < camp.y + 3.1;
}

// Dew 0.9 plus a step of 2.3 makes three bottles and leaves 0.2. Dew is charged only after the
// bottle went in; with a full container anything above 1 is dropped, which keeps dew within 0..1.
void collectDew(GardenState& state, InventoryGrid& container, float dewStep)
{
    state.dew += dewStep;
    while (state.dew >= 1.0f) {
        if (!container.addItems(singleItem(kindValue(ItemKind::WaterBottle)))) {
            state.dew = 1.0f;  // full: the next bottle waits for room
            return;
        }
        state.dew -= 1.0f;
    }
}

}  // namespace

Vec3 tomatoSlotOffset(int32_t slot)
{
    const Vec3f& offset = tomatoSlots[static_cast<std::size_t>(std::clamp(slot, 0, 5))];
    return {offset.x, offset.y, offset.z};
}

float plantGrowthScale(const GardenState* state)
{
    if (state == nullptr) {
        return 0.18f;
    }
    // Growth of 1.5 days gives 0.5 * 0.82 + 0.18 = 0.59.
    return std::clamp(state->growth / fruitingGrowthDays, 0.0f, 1.0f) * 0.82f + 0.18f;
}

float tomatoRipeness(const GardenState* state, int32_t slot)
{
    if (state == nullptr || slot < 0 || slot >= static_cast<int32_t>(tomatoSlotCount) ||
        !(state->growth >= fruitingGrowthDays)) {
        return 0.0f;
    }
    return std::clamp(state->tomatoGrowth[static_cast<std::size_t>(slot)] / ripeTomatoGrowth, 0.0f, 1.0f);
}

const GardenState* World::findPlanterState(int32_t partId) const
{
    const auto found = gardens.find(partId);
    return found == gardens.end() ? nullptr : &found->second;
}

Vec3 World::tomatoPosition(const Part& part, int32_t slot) const
{
    // x and z shrink towards the part's own vertical axis and y towards the pivot: at scale 0.59
    // slot 0 drops from 0.61 to 0.42 * 0.59 + 0.19 = 0.438.
    const float scale = plantGrowthScale(findPlanterState(part.id));
    const Vec3 offset = tomatoSlotOffset(slot);
    const Vec3 local{static_cast<float>(offset.x) * scale,
                     (static_cast<float>(offset.y) - plantPivotHeight) * scale + plantPivotHeight,
                     static_cast<float>(offset.z) * scale};
    return partWorldPosition(part) + partVectorToWorld(part, local);
}

bool World::isTomatoRipe(int32_t partId, int32_t slot) const
{
    const Part* part = findPart(partId);
    // Exactly 1 is reached because growPlanter clamps to ripeTomatoGrowth itself, and a number
    // divided by itself is 1.
    return part != nullptr && isPlanter(part->kind) && tomatoRipeness(findPlanterState(partId), slot) >= 1.0f;
}

void World::stepGardens(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f || parts.empty()) {
        return;
    }
    const float days = seconds / dayLengthSeconds(dayMinutes);
    const float dewStep = dewBottlesPerDay * days;
    std::vector<PartPose> poses;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int32_t kind = parts[i].kind;
        const int32_t id = parts[i].id;
        if (!isPlanter(kind) && !isCollector(kind)) {
            continue;
        }
        // Looked up anew for each part, since making a container appends to storages and can move
        // the ones found before.
        Storage* storage = findStorage(ensureFurnitureStorage(id));
        if (storage == nullptr) {
            continue;
        }
        GardenState& state = gardens[id];
        if (isPlanter(kind)) {
            growPlanter(state, storage->contents, days);
            continue;
        }
        if (!isNight(timeOfDay)) {
            continue;
        }
        if (poses.empty()) {
            // Poses are worked out once per step, and only when a collector needs them at night.
            poses = computePartPoses();
        }
        const PartPose& pose = poses[i];
        if (pose.yAxis.y < minCollectorUpY) {
            continue;
        }
        const Vec3 top = pose.origin + pose.yAxis * 0.5;
        if (!isCollectorSheltered(*this, poses, i, top)) {
            collectDew(state, storage->contents, dewStep);
        }
    }
    for (auto entry = gardens.begin(); entry != gardens.end();) {
        const Part* part = findPart(entry->first);
        if (part == nullptr || (!isPlanter(part->kind) && !isCollector(part->kind))) {
            entry = gardens.erase(entry);
        } else {
            ++entry;
        }
    }
}

// One tomato goes to the pack, else onto an equal stack from slot 4 up, else into an empty slot
// there. The plant changes only after a place was found.
bool World::harvestTomato(int32_t partId, int32_t slot, std::string& message)
{
    message.clear();
    const Part* part = findPart(partId);
    bool inReach = part != nullptr && !isPlayerSeated();
    if (inReach) {
        const Vec3 centre = partWorldPosition(*part);
        const float dx = static_cast<float>(centre.x - playerPosition.x);
        const float dy = static_cast<float>(centre.y - (playerPosition.y + 0.8));
        const float dz = static_cast<float>(centre.z - playerPosition.z);
        // 25 is the square of a 5 metre reach, measured from 0.8 above the player position.
        inReach = dx * dx + dy * dy + dz * dz <= 25.0f;
    }
    if (!inReach) {
        message = "That plant is out of reach.";
        return false;
    }
    if (!isTomatoRipe(partId, slot)) {
        message = "Growing";
        return false;
    }
    const ItemRecord tomato = singleItem(kindValue(ItemKind::Tomato));
    InventoryGrid packAfter = pack;
    if (packAfter.addItems(tomato)) {
        pack = std::move(packAfter);
    } else {
        std::size_t target = hotbarSlotCount;
        for (std::size_t s = 4; s < hotbarSlotCount && target == hotbarSlotCount; ++s) {
            const ItemRecord& held = hotbar[s];
            if (held.count != 0 && itemRecordsEqual(held, tomato) &&
                held.count < itemKindInfo(kindValue(ItemKind::Tomato)).stackLimit) {
                target = s;
            }
        }
        if (target != hotbarSlotCount) {
            ++hotbar[target].count;
        } else {
            for (std::size_t s = 4; s < hotbarSlotCount && target == hotbarSlotCount; ++s) {
                if (hotbar[s].kind == kindValue(ItemKind::Empty) &&
                    canHoldInHotbarSlot(static_cast<int32_t>(s), tomato)) {
                    target = s;
                }
            }
            if (target == hotbarSlotCount) {
                message = "Make room for the tomato.";
                return false;
            }
            hotbar[target] = tomato;
        }
    }
    // isTomatoRipe has already proved that the state exists and slot is in 0..5. Starting again
    // from 0, the next tomato needs 0.8 watered days in any slot.
    gardens[partId].tomatoGrowth[static_cast<std::size_t>(slot)] = 0.0f;
    return true;
}

}  // namespace korvale
