/*
 * Builds the item list from four sources in turn: loose scrap, vehicle components, one chest kit
 * and the landmark stacks. A running id numbers the items as they are appended, so the order of
 * the tables and loops fixes every id, and inserting or reordering a row renumbers what follows.
 * fixedItem fills in the shared fields, and a last pass adds paint, which needs the final id and
 * kind.
 */
#include "world/fixed_items.h"

#include <array>

#include "save/finish_checks.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/random.h"
#include "world/resource_history.h"
#include "world/terrain.h"

namespace korvale {

namespace {

struct FixedSpot {
    float x, z;  // metres
};

// Ids 0..15: planks, with a sheet at every id that leaves 2 over 3.
constexpr std::array<FixedSpot, 16> scrapSpots{{
    {-5.8f, 4.3f}, {-6.6f, 5.0f}, {3.4f, 4.2f}, {10.0f, 2.4f}, {12.0f, -6.4f}, {-9.0f, -6.0f},
    {6.0f, -10.0f}, {-2.0f, 11.0f}, {43.0f, -74.0f}, {53.0f, -75.0f}, {42.0f, -55.0f},
    {54.0f, -54.0f}, {60.0f, -72.0f}, {35.0f, -71.0f}, {44.0f, -77.0f}, {51.0f, -78.0f},
}};

// Ids 16..25: the jeep's components of slots 0..9, scattered near the old camp.
struct ComponentSpot {
    float x, z;
    int32_t itemKind;
};
constexpr std::array<ComponentSpot, 10> componentSpots{{
    {-9.5f, 2.0f, kindValue(ItemKind::Wheel)},
    {12.5f, 2.0f, kindValue(ItemKind::Wheel)},
    {-8.0f, -8.0f, kindValue(ItemKind::Wheel)},
    {12.0f, -10.0f, kindValue(ItemKind::Wheel)},
    {5.0f, 7.0f, kindValue(ItemKind::GasolineEngine1600)},
    {1.0f, 5.0f, kindValue(ItemKind::DriverSeat)},
    {-3.0f, 7.0f, kindValue(ItemKind::PassengerSeat)},
    {11.0f, 7.0f, kindValue(ItemKind::Hood)},
    {-9.0f, 7.0f, kindValue(ItemKind::RollBar)},
    {5.0f, -8.0f, kindValue(ItemKind::SteeringAssembly)},
}};

constexpr FixedSpot chestKitSpot{-4.0f, 6.0f};  // id 26, at a fixed height
constexpr float restHeight = 0.08f;            // metres above the ground

// The stack at each landmark, j = 0..3.
constexpr std::array<int32_t, 4> landmarkStackKinds{
    kindValue(ItemKind::WeatheredPlank), kindValue(ItemKind::CorrugatedMetalSheet),
    kindValue(ItemKind::SmallChestHardware), kindValue(ItemKind::Hammer)};

// The first layout records the plank part kind for everything but sheets.
int32_t firstLayoutPartKind(int32_t itemKind)
{
    // Wheels, seats, the engine and even the hammer therefore carry the plank part kind; item.kind
    // is what tells them apart.
    return itemKind == kindValue(ItemKind::CorrugatedMetalSheet) ? kindValue(PartKind::CorrugatedMetalSheet)
                                                                 : kindValue(PartKind::WeatheredPlank);
}

WorldItem fixedItem(uint32_t seed, int32_t id, float x, float z, int32_t itemKind, int32_t partKind)
{
    WorldItem item;
    item.id = static_cast<uint64_t>(id);
    item.partKind = partKind;
    item.x = x;
    item.z = z;
    // The height is sampled at the item's own x and z, so items of one landmark stack can rest at
    // different heights on a slope.
    item.y = terrainHeightLegacy(seed, 2, x, z) + restHeight;
    item.kind = itemKind;
    item.count = 1;
    return item;
}

}  // namespace

std::vector<WorldItem> legacyWorldItems(uint32_t seed)
{
    std::vector<WorldItem> items;
    items.reserve(fixedItemCount);
    int32_t id = 0;
    for (const FixedSpot& spot : scrapSpots) {
        // Gives sheets at ids 2, 5, 8, 11 and 14, and planks at the other eleven.
        const bool sheet = id % 3 == 2;
        const int32_t kind = sheet ? kindValue(ItemKind::CorrugatedMetalSheet) : kindValue(ItemKind::WeatheredPlank);
        items.push_back(fixedItem(seed, id, spot.x, spot.z, kind, firstLayoutPartKind(kind)));
        ++id;
    }
    for (const ComponentSpot& spot : componentSpots) {
        items.push_back(fixedItem(seed, id, spot.x, spot.z, spot.itemKind, firstLayoutPartKind(spot.itemKind)));
        ++id;
    }
    WorldItem kit = fixedItem(seed, id, chestKitSpot.x, chestKitSpot.z, kindValue(ItemKind::SmallChestHardware),
                              firstLayoutPartKind(kindValue(ItemKind::SmallChestHardware)));
    // Replaces the terrain height that fixedItem worked out, so the kit's height is the same for
    // every seed.
    kit.y = restHeight;
    items.push_back(kit);
    ++id;
    // Ids 0..26 are used up by now, so fixedItemCount = 39 leaves 12 ids: three landmarks of four
    // items each. A change in the rows that pass this filter changes the total.
    for (const FixedLandmarkRow& row : fixedLandmarkRows()) {
        if (row.kind < kindValue(SiteKind::Diner) || row.kind > kindValue(SiteKind::Junkyard)) {
            continue;
        }
        for (int32_t j = 0; j < 4; ++j) {
            // The four items stand in a line along x, at -2.0, -0.8, 0.4 and 1.6 m from the
            // landmark.
            const float x = (row.x - 2.0f) + static_cast<float>(j) * 1.2f;
            const float z = row.z + 1.5f;
            const int32_t kind = landmarkStackKinds[static_cast<std::size_t>(j)];
            items.push_back(fixedItem(seed, id, x, z, kind, firstLayoutPartKind(kind)));
            ++id;
        }
    }

    for (WorldItem& item : items) {
        // Of the kinds laid out here, the sheets and the hood carry paint.
        if (!itemKindHasFinish(item.kind)) {
            continue;
        }
        // The seed takes the upper 32 bits and the small id the lower ones, so the two do not
        // overlap before mixing and each painted item gets its own input.
        uint32_t v = fold32(mix64(item.id ^ (static_cast<uint64_t>(seed) << 32) ^ 0x74B0D1C8D39E25A7ULL));
        // A weather seed of 0 means pristine, so a hash that comes out as 0 is moved to 1.
        if (v == 0) {
            v = 1;
        }
        item.finish = weatheredFinish(v, 0.5f);
    }
    return items;
}

}  // namespace korvale
