/*
 * These tests check what World::pickupsNear lists around the landmarks, a cell site and the camp:
 * which rows appear at which content revision, how high they lie, what they hold and which
 * requests come back empty. A test builds a world from a seed and a revision, takes a listing and
 * looks rows up by id, whose low twelve bits are the row index. The removal tests take one
 * listing, mark a prop or pickup as removed, list again with the same radius and compare the two,
 * so the first listing has to come before the removal. Several rows are present by a random draw,
 * so such tests accept a row missing from both listings but also demand that at least one was
 * really compared.
 */
#include "world/world_pickups.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

#include "tests/support/generated_worlds.h"
#include "tests/support/pickup_worlds.h"
#include "tests/support/prop_worlds.h"
#include "world/item_kind.h"
#include "world/building_layout.h"
#include "world/random.h"
#include "world/world.h"

namespace korvale {
namespace {

// Listings before and after a removal share this radius, so a row that disappears between them
// cannot have dropped out through a different search range.
constexpr float siteRadius = 30.0f;

// Both ends of the range are inclusive. The set merges duplicates, so its size is the number of
// distinct indices, and an index listed twice cannot help a case reach its minimum.
std::set<uint64_t> indicesIn(const std::vector<uint64_t>& indices, uint64_t first, uint64_t last)
{
    std::set<uint64_t> out;
    for (uint64_t index : indices) {
        if (index >= first && index <= last) {
            out.insert(index);
        }
    }
    return out;
}

// Returns a pointer into the caller's vector, or nullptr when the id is absent. The vector must
// outlive the pointer and stay unmodified, so callers keep each listing in a named variable
// instead of passing a temporary.
const WorldItem* findById(const std::vector<WorldItem>& items, uint64_t id)
{
    const auto it = std::find_if(items.begin(), items.end(), [id](const WorldItem& item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

std::vector<WorldItem> landmarkPickups(const World& world, const Vec3& site)
{
    return world.pickupsNear(siteRadius, site);
}

// Checks a minimum and a maximum count for each index range, because rows with a presence draw
// have no fixed count for a given seed.
TEST(PickupsNear, LandmarkStockFollowsTheContentRevision)
{
    // Rows without a presence draw appear in full; drawn rows only some of the time.
    struct Case {
        const char* name;
        Vec3 site;
        int revision;
        uint64_t first, last;   // an index range
        std::size_t least;      // at least this many of it listed
        // When least equals most the count is exact, and 0 with 0 means the range must be absent.
        // With 1 and 27 for rows 2300 to 2326, the upper bound is the full width of the range,
        // 2326 - 2300 + 1, so the lower bound is the one that does the testing.
        std::size_t most;       // at most this many
    };
    // Neighbouring revisions are paired on the same range to pin the switch-over: diner rows 3916
    // to 3925 must show up at revision 4 and be gone at 5, while the layout rows are absent at 4
    // and present at 5.
    const Case cases[] = {
        {"fuel station shelves before 4", fuelStationPosition, 3, 2300, 2341, 0, 0},
        {"fuel station prop tops from 4", fuelStationPosition, 4, 2330, 2341, 12, 12},
        {"fuel station shelf goods from 4", fuelStationPosition, 4, 2300, 2326, 1, 27},
        {"diner counter goods at 4", landmarkDinerPosition, 4, 3916, 3925, 1, 9},
        {"diner layout absent at 4", landmarkDinerPosition, 4, 2350, 2399, 0, 0},
        {"diner counter goods gone at 5", landmarkDinerPosition, 5, 3916, 3925, 0, 0},
        {"diner table, sheets, planks at 5", landmarkDinerPosition, 5, 2376, 2386, 10, 10},
        {"junkyard spares at 4", landmarkJunkyardPosition, 4, 3500, 3509, 1, 10},
        {"junkyard layout absent at 4", landmarkJunkyardPosition, 4, 2500, 2559, 0, 0},
        {"junkyard spares gone at 5", landmarkJunkyardPosition, 5, 3500, 3509, 0, 0},
        {"junkyard rows at 5", landmarkJunkyardPosition, 5, 2500, 2539, 40, 40},
        {"junkyard never armed", landmarkJunkyardPosition, 5, 3040, 3099, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const World world = generatorWorld(1977, 2, c.revision);
        const std::set<uint64_t> found =
            indicesIn(landmarkPickupIndices(landmarkPickups(world, c.site)), c.first, c.last);
        EXPECT_GE(found.size(), c.least);
        EXPECT_LE(found.size(), c.most);
    }
}

// Works in one direction: a listed row inside the authored ranges must be recognised by
// isAuthoredPickup. Rows outside those ranges are passed over without any claim about them.
TEST(PickupsNear, AuthoredRowsAreTheAuthoredStockOfTheirRevision)
{
    for (int revision = 3; revision <= 6; ++revision) {
        SCOPED_TRACE(revision);
        const World world = generatorWorld(1977, 2, revision);
        for (const Vec3& site : {fuelStationPosition, landmarkDinerPosition, landmarkJunkyardPosition}) {
            for (const WorldItem& item : landmarkPickups(world, site)) {
                // The mask keeps values 0 to 4095, which leaves room for the row numbers used
                // here; row 2300, for example, is 0x8fc.
                const uint64_t index = item.id & 0xfff;
                const bool authoredRange =
                    (index >= 2300 && index <= 2341) || (index >= 2350 && index <= 2399) ||
                    (index >= 2500 && index <= 2559);
                if (authoredRange) {
                    EXPECT_TRUE(world.isAuthoredPickup(item.id)) << std::hex << item.id;
                }
            }
        }
    }
}

TEST(PickupsNear, PickupIdsCarryTheItemTag)
{
    PointOfInterest site;
    // The call fills in site, so the world has to be built before the site's coordinates are read.
    const World world = standingOnCellSiteWorld(8, 5, site);
    const std::vector<WorldItem> items = world.pickupsNear(40.0f, {site.x, site.y, site.z});
    // An empty listing would let the loop below pass without checking a single id.
    ASSERT_FALSE(items.empty());
    for (const WorldItem& item : items) {
        EXPECT_EQ(identityTag(item.id), itemTag) << std::hex << item.id;
    }
}

TEST(PickupsNear, CellSiteRingAndShelfProvisions)
{
    PointOfInterest site;
    World world = standingOnCellSiteWorld(8, 5, site);
    const Vec3 at{site.x, site.y, site.z};
    // The mask keeps bits 12 to 59 of the site's id, clearing the top four bits for the item tag
    // and the low twelve for the row index. Because those low bits are zero, base | (3200 + k)
    // gives the same result as an addition.
    const uint64_t base = (site.id & 0x0ffffffffffff000ULL) | (itemTag << identityTagShift);
    const std::vector<WorldItem> before = world.pickupsNear(40.0f, at);

    // Twelve ring items 18..25 m out, the last a steel barrel; no presence draw.
    for (uint64_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const WorldItem* item = findById(before, base | (3200 + k));
        ASSERT_NE(item, nullptr);
        const double d = std::hypot(item->x - site.x, item->z - site.z);
        // The ring runs from 18 to 25 m; the extra 0.01 m at each end absorbs rounding in the
        // stored coordinates.
        EXPECT_GE(d, 17.99);
        EXPECT_LE(d, 25.01);
        if (k == 11) {
            EXPECT_EQ(item->kind, kindValue(ItemKind::SteelBarrel));
        }
    }

    // Provisions on the shelf fall to the floor, not out of the world, when it is taken.
    const uint64_t provisionBase = (site.id & 0xE00) != 0 ? 3700 : 3600;
    // Matches both the site part of the id and a window of six rows, so items of other sites with
    // the same row numbers are left out. Listing order is kept, which the pairwise comparison
    // further down relies on.
    const auto provisions = [&](const std::vector<WorldItem>& items) {
        std::vector<WorldItem> out;
        for (const WorldItem& item : items) {
            const uint64_t index = item.id & 0xfff;
            if ((item.id & ~uint64_t{0xfff}) == base && index >= provisionBase && index < provisionBase + 6) {
                out.push_back(item);
            }
        }
        return out;
    };
    const std::vector<WorldItem> onShelf = provisions(before);
    ASSERT_FALSE(onShelf.empty());
    // Zero stands for not found and is checked before the removal. If several shelves lie within
    // 12 m, the last one listed is used.
    uint64_t shelfId = 0;
    for (const WorldProp& prop : world.propsNear(12.0f, at)) {
        if (prop.kind == shelvingPropKind) {
            shelfId = prop.id;
        }
    }
    ASSERT_NE(shelfId, 0u);
    ASSERT_TRUE(world.markResourceRemoved(shelfId));
    const std::vector<WorldItem> onFloor = provisions(world.pickupsNear(40.0f, at));
    // The sizes must agree before the loop indexes both vectors with the same i.
    ASSERT_EQ(onFloor.size(), onShelf.size());
    for (std::size_t i = 0; i < onFloor.size(); ++i) {
        SCOPED_TRACE(onFloor[i].id & 0xfff);
        EXPECT_EQ(onFloor[i].id, onShelf[i].id);
        EXPECT_EQ(onFloor[i].x, onShelf[i].x);
        // The two bounds put a fallen item between 0.075 m and 0.167 m above the site's own
        // height. The last check adds that it is strictly lower than it was on the shelf.
        EXPECT_GE(onFloor[i].y, site.y + 0.03 + 0.045);
        EXPECT_LE(onFloor[i].y, site.y + 0.03 + 0.135 + 0.002);
        EXPECT_LT(onFloor[i].y, onShelf[i].y);
    }
}

// Removes the items at positions 0, 3, 6 and so on, then expects exactly the rest. Of eleven
// items, four go and seven stay.
TEST(PickupsNear, TakenPickupsStayOut)
{
    World world = generatorWorld(1977, 2, 5);
    const std::vector<WorldItem> before = landmarkPickups(world, landmarkJunkyardPosition);
    ASSERT_GT(before.size(), 10u);
    std::vector<WorldItem> kept;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i % 3 == 0) {
            ASSERT_TRUE(world.markResourceRemoved(before[i].id));
        } else {
            kept.push_back(before[i]);
        }
    }
    // Whole vectors are compared, so the remaining items must also keep their relative order.
    EXPECT_EQ(landmarkPickups(world, landmarkJunkyardPosition), kept);
}

// Removing a prop must lower the rows it carried without delisting them, and must leave rows
// elsewhere at the site as they were.
TEST(PickupsNear, TakenPropDropsItsStockToTheFloor)
{
    struct Case {
        const char* name;
        Vec3 site;
        int revision;
        uint64_t propIndex;
        std::vector<uint64_t> carried;  // rows on the prop: lower, still listed
        std::vector<uint64_t> others;   // rows elsewhere: unchanged
    };
    const Case cases[] = {
        {"diner shelf", landmarkDinerPosition, 5, 2747,
         {2350, 2351, 2352, 2353, 2354, 2355, 2356, 2357, 2358}, {2359, 2360, 2361, 2376, 2380}},
        {"diner long table", landmarkDinerPosition, 5, 2740, {2376, 2377, 2378}, {2350, 2370}},
        {"junkyard shelf", landmarkJunkyardPosition, 5, 2763, {2524, 2525, 2528, 2529, 2530, 2531},
         {2532, 2533, 2526}},
        {"junkyard table", landmarkJunkyardPosition, 5, 3024 + 4, {2532, 2533}, {2524, 2534}},
        {"fuel station pallet", fuelStationPosition, 4, 2723, {2335, 2336, 2337}, {2330, 2338}},
        {"fuel station shelf", fuelStationPosition, 4, 2720, {2300, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308},
         {2309, 2330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh world, because the removal changes its state and would otherwise
        // carry over into the next case.
        World world = generatorWorld(1977, 2, c.revision);
        const std::vector<WorldItem> before = landmarkPickups(world, c.site);
        // The prop index is combined with the base by OR, giving an id separate from the pickups'
        // ids. A failed ASSERT here ends the whole test, not just this case.
        ASSERT_TRUE(world.markResourceRemoved(landmarkPropBase | c.propIndex));
        const std::vector<WorldItem> after = landmarkPickups(world, c.site);
        int dropped = 0;
        for (uint64_t row : c.carried) {
            SCOPED_TRACE(row);
            const WorldItem* was = findById(before, landmarkPickupBase | row);
            const WorldItem* now = findById(after, landmarkPickupBase | row);
            // A row left out by its presence draw must be missing from both listings. Once this
            // holds, a non-null was guarantees that now can be dereferenced as well.
            ASSERT_EQ(was == nullptr, now == nullptr);
            if (was != nullptr) {
                EXPECT_LT(now->y, was->y - 0.1);
                EXPECT_EQ(now->x, was->x);
                ++dropped;
            }
        }
        // Without this count, a case whose carried rows all happened to be absent would pass
        // without comparing a height.
        EXPECT_GT(dropped, 0);
        for (uint64_t row : c.others) {
            SCOPED_TRACE(row);
            const WorldItem* was = findById(before, landmarkPickupBase | row);
            const WorldItem* now = findById(after, landmarkPickupBase | row);
            ASSERT_EQ(was == nullptr, now == nullptr);
            if (was != nullptr) {
                EXPECT_EQ(*now, *was);
            }
        }
    }
}

// Stricter than the previous test: it checks the distance of each fall, not merely that the row
// ended up lower.
TEST(PickupsNear, TakenPropStockFallsToItsExactHeight)
{
    // How far each carried row falls: from its height on the prop to 0.22 m above
    // the diner's floor, or to 0.025 m above the junkyard's floor.
    struct Case {
        const char* name;
        Vec3 site;
        uint64_t propIndex;
        std::vector<uint64_t> rows;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        double (*raised)(uint64_t row);  // metres above the floor while the prop stands
        double dropped;                  // metres above the floor once it is taken
    };
    // The diner shelf holds three rows per board, and the integer division (row - 2350) / 3
    // selects the board: 2350 gives 0.393 m, 2353 gives 0.893 m and 2358 gives 1.393 m, so the
    // falls are 0.173, 0.673 and 1.173 m. That formula stays in single precision because 0.393f is
    // about 7e-9 away from 0.393, more than the 1e-9 tolerance used below.
    const Case cases[] = {
        {"diner shelf", landmarkDinerPosition, 2747, {2350, 2351, 2352, 2353, 2354, 2355, 2356, 2357, 2358},
         [](uint64_t row) { return static_cast<double>(0.393f + 0.5f * static_cast<float>((row - 2350) / 3)); },
         0.22},
        {"diner counter 1", landmarkDinerPosition, 2741, {2370}, [](uint64_t) { return 1.13; }, 0.22},
        {"diner counter 2", landmarkDinerPosition, 2742, {2371}, [](uint64_t) { return 1.13; }, 0.22},
        {"diner counter 3", landmarkDinerPosition, 2743, {2372}, [](uint64_t) { return 1.13; }, 0.22},
        {"diner counter 4", landmarkDinerPosition, 2744, {2373}, [](uint64_t) { return 1.13; }, 0.22},
        {"diner counter 5", landmarkDinerPosition, 2745, {2374}, [](uint64_t) { return 1.13; }, 0.22},
        {"diner counter 6", landmarkDinerPosition, 2746, {2375}, [](uint64_t) { return 1.13; }, 0.22},
        {"diner long table", landmarkDinerPosition, 2740, {2376, 2377, 2378}, [](uint64_t) { return 1.225; }, 0.22},
        {"junkyard shelf", landmarkJunkyardPosition, 2763, {2524, 2525, 2528, 2529, 2530, 2531},
         [](uint64_t row) { return row <= 2525 ? 0.193 : (row <= 2529 ? 0.693 : 1.193); }, 0.025},
        {"junkyard table", landmarkJunkyardPosition, 3024 + 4, {2532, 2533}, [](uint64_t) { return 1.01; }, 0.025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int dropped = 0;  // rows are present by a draw; over both seeds some are
        for (uint32_t seed : {1977u, 4242u}) {
            SCOPED_TRACE(seed);
            World world = generatorWorld(seed, 2, 5);
            const std::vector<WorldItem> before = landmarkPickups(world, c.site);
            ASSERT_TRUE(world.markResourceRemoved(landmarkPropBase | c.propIndex));
            const std::vector<WorldItem> after = landmarkPickups(world, c.site);
            for (uint64_t row : c.rows) {
                SCOPED_TRACE(row);
                const WorldItem* was = findById(before, landmarkPickupBase | row);
                const WorldItem* now = findById(after, landmarkPickupBase | row);
                ASSERT_EQ(was == nullptr, now == nullptr);
                if (was != nullptr) {
                    // Subtracting the two heights cancels the height of the floor, so the table
                    // needs only distances above it. For a diner counter the result is 1.13 - 0.22
                    // = 0.91 m.
                    EXPECT_NEAR(was->y - now->y, c.raised(row) - c.dropped, 1e-9);
                    ++dropped;
                }
            }
        }
        EXPECT_GT(dropped, 0);
    }
}

TEST(PickupsNear, JunkyardSheetsFallFromTheirPalletToTheFloor)
{
    // Two sheets lie on each of the three pallets, 0.18 m above the ground while the
    // pallet stands and 0.025 m once it is taken; the other pallets' sheets stay.
    for (uint32_t seed : {1977u, 4242u}) {
        SCOPED_TRACE(seed);
        for (uint64_t stack = 0; stack < 3; ++stack) {
            SCOPED_TRACE(stack);
            // The world is rebuilt for each stack so that exactly one pallet is missing at a time.
            World world = generatorWorld(seed, 2, 5);
            const std::vector<WorldItem> before = landmarkPickups(world, landmarkJunkyardPosition);
            ASSERT_TRUE(world.markResourceRemoved(landmarkPropBase | (2760 + stack)));
            const std::vector<WorldItem> after = landmarkPickups(world, landmarkJunkyardPosition);
            for (uint64_t row = 2534; row <= 2539; ++row) {
                SCOPED_TRACE(row);
                const WorldItem* was = findById(before, landmarkPickupBase | row);
                const WorldItem* now = findById(after, landmarkPickupBase | row);
                // Unlike the shelf goods, the sheets must be listed for both seeds, so an absent
                // row is a failure here.
                ASSERT_NE(was, nullptr);
                ASSERT_NE(now, nullptr);
                // The division maps rows 2534 and 2535 to stack 0, 2536 and 2537 to stack 1, and
                // 2538 and 2539 to stack 2. The matching pair falls 0.155 m straight down, with x
                // and z unchanged.
                if ((row - 2534) / 2 == stack) {
                    // Heights pass through single precision on the way.
                    EXPECT_NEAR(was->y - now->y, 0.18 - 0.025, 1e-6);
                    EXPECT_EQ(now->x, was->x);
                    EXPECT_EQ(now->z, was->z);
                } else {
                    EXPECT_EQ(*now, *was);
                }
            }
        }
    }
}

TEST(PickupsNear, JunkyardConditionsAreWornOrGood)
{
    const World world = generatorWorld(1977, 2, 5);
    // Recomputes which junkyard row must be in good condition. The remainder is 0 to 33, so it
    // falls on rows 2500 to 2533. The 1977 here has to match the seed passed to generatorWorld
    // above, or a different row would be picked.
    const uint64_t special = mix64(uint64_t{1977} ^ landmarkPickupBase) % 34;
    bool sawSpecial = false;
    for (const WorldItem& item : landmarkPickups(world, landmarkJunkyardPosition)) {
        const uint64_t index = item.id & 0xfff;
        if (index < 2500 || index > 2539 || !itemKindHasCondition(item.kind)) {
            continue;
        }
        SCOPED_TRACE(index);
        // The two bands do not touch: a condition of 40, for instance, is neither worn nor good
        // and fails the check.
        const bool worn = item.condition >= 8.0f && item.condition <= 34.0f;
        const bool good = item.condition >= 55.0f && item.condition <= 78.0f;
        EXPECT_TRUE(worn || good) << item.condition;
        if (index - 2500 == special) {
            EXPECT_TRUE(good) << item.condition;
            sawSpecial = true;
        }
    }
    // Fails if the chosen row was not listed or its kind has no condition, since the stricter
    // check would then never have run.
    EXPECT_TRUE(sawSpecial);
}

TEST(PickupsNear, JerryCansHoldTheirSlotsFuel)
{
    const World world = generatorWorld(1977, 2, 3);
    // The camp's four cans: 20 L of water, gasoline, diesel and oil.
    const std::vector<WorldItem> camp = world.pickupsNear(20.0f, world.campPosition);
    for (uint64_t m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        const WorldItem* can = findById(camp, campThingId(itemTag, 1600 + m));
        ASSERT_NE(can, nullptr);
        // The order of this array has to follow the can rows: can m = 1, row 1601, must hold 20 L
        // of gasoline at position 1 and exactly zero of the other three.
        const float litres[4] = {can->fluid.water, can->fluid.gasoline, can->fluid.diesel, can->fluid.oil};
        for (uint64_t f = 0; f < 4; ++f) {
            EXPECT_EQ(litres[f], f == m ? 20.0f : 0.0f);
        }
        EXPECT_TRUE(can->fluid.stored);
    }
    // A fuel station's cans: slot l holds fuel l + 1 (perhaps with some water) or nothing.
    for (uint32_t seed : {1977u, 7u, 90210u}) {
        const World station = generatorWorld(seed, 2, 3);
        for (const WorldItem& can : station.pickupsNear(siteRadius, fuelStationPosition)) {
            const uint64_t index = can.id & 0xfff;
            // Comparing the ids shifted right by twelve tests everything above the row index, so
            // an item of another site that shares rows 2400 to 2402 is skipped.
            if (can.id >> 12 != landmarkPickupBase >> 12 || index < 2400 || index > 2402) {
                continue;
            }
            const uint64_t l = index - 2400;
            // Water is left out, so position l is the slot's own fuel: row 2400 holds gasoline,
            // 2401 diesel and 2402 oil.
            const float fuels[3] = {can.fluid.gasoline, can.fluid.diesel, can.fluid.oil};
            EXPECT_EQ(can.kind, kindValue(ItemKind::JerryCan));
            // The stored flag is expected on an empty can too, so it cannot be used to tell
            // whether there is anything inside.
            EXPECT_TRUE(can.fluid.stored);
            for (uint64_t f = 0; f < 3; ++f) {
                if (f != l) {
                    EXPECT_EQ(fuels[f], 0.0f);
                }
            }
            const float total = can.fluid.water + fuels[l];
            // A can is either exactly empty or holds 2 to 18 L, with 0.01 L of slack for rounding.
            EXPECT_TRUE(total == 0.0f || (total >= 1.99f && total <= 18.01f)) << total;
            // Water may make up at most half of the contents: a can with 18 L in total has no more
            // than about 9 L of water.
            EXPECT_LE(can.fluid.water, fuels[l] + 0.0001f);
        }
    }
}

// Unusable input must give an empty list. Each case spoils one value and keeps the others usable,
// so a failure points to the check for that value.
TEST(PickupsNear, RefusesUnusableInput)
{
    // At revision 5 the diner has stock, so an empty list for the radius cases comes from the
    // radius and not from a bare site.
    const World world = generatorWorld(1977, 2, 5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; float radius; Vec3 position; };
    const Case cases[] = {
        {"negative radius", -1.0f, landmarkDinerPosition},
        {"NaN radius", nan, landmarkDinerPosition},
        {"infinite radius", inf, landmarkDinerPosition},
        {"NaN x", 30.0f, {dnan, 0.0, -85.0}},
        {"NaN z", 30.0f, {-115.0, 0.0, dnan}},
        {"beyond the world", 30.0f, {1.0e6 + 1.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(world.pickupsNear(c.radius, c.position).empty());
    }
}

TEST(PickupsNear, RadiusZeroListsOnlyWhatLiesExactlyThere)
{
    const World world = generatorWorld(1977, 2, 5);
    const std::vector<WorldItem> near = landmarkPickups(world, landmarkDinerPosition);
    ASSERT_FALSE(near.empty());
    const WorldItem& target = near.back();
    // The height of 123 shows that distance is measured in x and z alone. A radius of zero still
    // finds the target, so the limit is inclusive, while a shift of 0.01 in x is enough to lose
    // it.
    const std::vector<WorldItem> exact = world.pickupsNear(0.0f, {target.x, 123.0, target.z});
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact.front(), target);
    EXPECT_TRUE(world.pickupsNear(0.0f, {target.x + 0.01, 0.0, target.z}).empty());
}

// Pickups must depend on the arguments the world was built with, not on earlier queries.
TEST(PickupsNear, SameWorldSamePickupsWhateverWasAskedBefore)
{
    const World a = generatorWorld(424242, 2, 6);
    const std::vector<WorldItem> first = a.pickupsNear(300.0f, {0.0, 0.0, 0.0});
    ASSERT_FALSE(first.empty());
    // Other areas in between push the generator caches around.
    for (double x : {5000.0, -7000.0, 12000.0}) {
        // The results are dropped on purpose; the calls matter for the generation work they cause
        // far from the origin.
        a.pickupsNear(600.0f, {x, 0.0, x});
    }
    // Built with the same arguments as a, but after the distant queries. Its listing must equal
    // the first one item by item and in the same order.
    const World b = generatorWorld(424242, 2, 6);
    EXPECT_EQ(b.pickupsNear(300.0f, {0.0, 0.0, 0.0}), first);
}

}  // namespace
}  // namespace korvale
