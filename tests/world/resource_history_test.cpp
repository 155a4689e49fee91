/*
 * Checks three parts of a World: the record of resources taken from it, the wear given to
 * weathered items, and the search for the nearest radio beacon. Ids carry a tag in their high
 * bits, and the removal tests follow how tag and number decide whether a mark lands in
 * collectedMask, removedResources or looseItems. The beacon tests share one layout from
 * beaconWorld, with distances measured from the jeep, and vary the range, the radar and the
 * listening screen.
 */
#include "world/resource_history.h"

#include <cmath>
#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/prop_worlds.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr uint64_t propId = (itemTag << identityTagShift) | 0x1234567;
constexpr uint64_t treeId = (treeTag << identityTagShift) | 0x7654321;

uint64_t droppedId(int32_t looseItemId)
{
    // The id must not be negative: widening a negative int32_t fills the upper bits with ones and
    // would overwrite the tag.
    return (droppedItemTag << identityTagShift) | static_cast<uint64_t>(looseItemId);
}

World worldWithLooseItems()
{
    World world;
    // The gaps between the ids matter: 8 lies below nextLooseItemId yet names no item, which lets
    // a test ask about one that is not there.
    for (int32_t id : {3, 7, 9}) {
        LooseItem item;
        item.id = id;
        item.item.kind = kindValue(ItemKind::WeatheredPlank);
        item.item.count = 1;
        world.looseItems.push_back(item);
    }
    world.nextLooseItemId = 10;
    return world;
}

TEST(ResourceHistory, MarkingRecordsEachKindOfIdWhereItBelongs)
{
    World world;
    world.treeDamage[treeId] = 2;
    world.treeDamage[treeId + 1] = 1;

    // Small numbers are kept as bits: id 5 sets bit 5, while 39 does not go into the mask and
    // takes an entry in removedResources.
    EXPECT_TRUE(world.markResourceRemoved(5));
    EXPECT_EQ(world.collectedMask, uint64_t{1} << 5);
    EXPECT_TRUE(world.removedResources.empty());

    EXPECT_TRUE(world.markResourceRemoved(39));
    EXPECT_EQ(world.removedResources.count(39), 1u);
    EXPECT_EQ(world.collectedMask, uint64_t{1} << 5);

    EXPECT_TRUE(world.markResourceRemoved(treeId));
    EXPECT_EQ(world.treeDamage.count(treeId), 0u);  // a felled tree forgets its damage
    EXPECT_EQ(world.treeDamage.count(treeId + 1), 1u);

    for (uint64_t id : {uint64_t{5}, uint64_t{39}, treeId}) {
        EXPECT_TRUE(world.isResourceRemoved(id)) << id;
    }
    // Numbers next to the marked ids stay unremoved, so a mark that spilled over to a neighbour
    // would show here.
    for (uint64_t id : {uint64_t{4}, uint64_t{38}, propId, treeId + 1}) {
        EXPECT_FALSE(world.isResourceRemoved(id)) << id;
    }
}

TEST(ResourceHistory, DroppedItemsAreRemovedByTakingTheLooseItem)
{
    World world = worldWithLooseItems();
    EXPECT_FALSE(world.isResourceRemoved(droppedId(7)));
    EXPECT_TRUE(world.isResourceRemoved(droppedId(8)));  // no such loose item

    // Taking item 7 erases it from the list and keeps the order of the rest. Its absence is itself
    // the record, so neither the set nor the mask changes.
    EXPECT_TRUE(world.markResourceRemoved(droppedId(7)));
    ASSERT_EQ(world.looseItems.size(), 2u);
    EXPECT_EQ(world.looseItems[0].id, 3);
    EXPECT_EQ(world.looseItems[1].id, 9);
    EXPECT_TRUE(world.isResourceRemoved(droppedId(7)));
    EXPECT_TRUE(world.removedResources.empty());
    EXPECT_EQ(world.collectedMask, 0u);
}

TEST(ResourceHistory, FullSetRefusesNewIdsAndChangesNothing)
{
    World world = worldWithLooseItems();
    fillRemovedResources(world, maxRemovedResources - 1);
    // Both trees carry damage, so the refused mark on treeId below has an entry that it must leave
    // alone.
    world.treeDamage[treeId] = 3;
    world.treeDamage[treeId + 1] = 3;

    // The last free entry is still granted.
    ASSERT_TRUE(world.markResourceRemoved(treeId + 1));
    EXPECT_EQ(world.removedResources.size(), maxRemovedResources);

    // Copied after the last entry is used, so the comparison below covers just the two refused
    // marks.
    const World full = world;
    EXPECT_FALSE(world.markResourceRemoved(propId));
    EXPECT_FALSE(world.markResourceRemoved(treeId));
    EXPECT_TRUE(world == full);
    EXPECT_FALSE(world.isResourceRemoved(propId));

    // What needs no new entry still works: a recorded id, fixed items, dropped items.
    EXPECT_TRUE(world.markResourceRemoved(treeId + 1));
    EXPECT_TRUE(world.markResourceRemoved(12));
    EXPECT_TRUE(world.isResourceRemoved(12));
    EXPECT_TRUE(world.markResourceRemoved(droppedId(3)));
    EXPECT_EQ(world.looseItems.size(), 2u);
    EXPECT_EQ(world.removedResources.size(), maxRemovedResources);
}

TEST(WeatheredFinish, DeterministicAndClampedByAge)
{
    // Id 0 yields a default Finish even at age 0.7, which is why the loop below starts at 1.
    const Finish none = weatheredFinish(0, 0.7f);
    EXPECT_EQ(none, Finish{});

    int heavy = 0;
    for (uint32_t id = 1; id < 200; ++id) {
        SCOPED_TRACE(id);
        const Finish f = weatheredFinish(id, 0.5f);
        EXPECT_EQ(f, weatheredFinish(id, 0.5f));
        EXPECT_EQ(f.weatherSeed, id);
        EXPECT_EQ(f.cropOrigin, (Vec2{0.0, 0.0}));
        EXPECT_EQ(f.cropSize, (Vec2{1.0, 1.0}));
        EXPECT_GE(f.wearA, 0.0f);
        EXPECT_LE(f.wearA, 1.0f);
        EXPECT_GE(f.wearB, 0.0f);
        EXPECT_LE(f.wearB, 1.0f);
        // Ages clamp to the range 0 to 1: 2.0 must give the finish of 1.0, and -1.0 that of 0.0.
        EXPECT_EQ(weatheredFinish(id, 2.0f), weatheredFinish(id, 1.0f));
        EXPECT_EQ(weatheredFinish(id, -1.0f), weatheredFinish(id, 0.0f));
        if (!(weatheredFinish(id, 1.0f) == weatheredFinish(id, 0.0f))) {
            ++heavy;  // only heavy wear depends on the age
        }
    }
    // Of the 199 ids tried, 101 to 198 must change with age. That rules out both a finish that
    // ignores age and one where no id escapes it.
    EXPECT_GT(heavy, 100);
    EXPECT_LT(heavy, 199);  // some ids are lightly worn
}

// Beacons in the world frame; the jeep (at its default pose) carries the radar screen.
World beaconWorld()
{
    World world;
    world.jeepComponentMask = 1u << 10;
    world.jeepRadioChannel = 4;
    // The distances noted below put the jeep at x = 8, z = -4. Ids follow the order of the calls,
    // so inserting a beacon shifts the ids the tests expect.
    const auto beacon = [&world](double x, double z, int32_t channel, bool on) {
        RadioBeacon b;
        b.id = world.nextBeaconId++;
        b.position = {x, 0.0, z};
        b.channel = channel;
        b.transmitting = on;
        world.beacons.push_back(b);
    };
    beacon(8.0, 96.0, 4, true);    // 1: 100 m from the jeep
    beacon(8.0, -54.0, 4, true);   // 2: 50 m
    beacon(8.0, -34.0, 4, false);  // 3: 30 m, switched off
    beacon(38.0, -4.0, 5, true);   // 4: 30 m, other channel
    beacon(-42.0, -4.0, 4, true);  // 5: 50 m, ties with 2 and comes later
    return world;
}

TEST(NearestBeacon, NearestSwitchedOnBeaconOfTheChannelLaterWinsTies)
{
    const World world = beaconWorld();
    // Beacons 3 and 4 are nearer at 30 m, but one is silent and the other is on channel 5. Beacons
    // 2 and 5 tie at 50 m, and 50 * 50 gives the squared distance 2500.
    const BeaconSighting sighting = world.nearestBeaconForJeep(200.0f);
    ASSERT_NE(sighting.beacon, nullptr);
    EXPECT_EQ(sighting.beacon->id, 5);
    EXPECT_EQ(sighting.distanceSquared, 2500.0f);

    const BeaconSighting near = world.nearestBeaconForJeep(49.0f);
    EXPECT_EQ(near.beacon, nullptr);

    // A null screen stands for the jeep's own radar, so the jeep's channel 4 applies.
    const RadioBeacon* fromScreen = world.nearestBeaconForScreen(nullptr, 200.0f);
    ASSERT_NE(fromScreen, nullptr);
    EXPECT_EQ(fromScreen->channel, 4);
    EXPECT_TRUE(fromScreen->transmitting);
}

TEST(NearestBeacon, RefusesUnusableRangesAndMissingRadars)
{
    const World world = beaconWorld();
    for (float range : {0.0f, -5.0f, std::nanf(""), INFINITY}) {
        SCOPED_TRACE(range);
        EXPECT_EQ(world.nearestBeaconForJeep(range).beacon, nullptr);
        EXPECT_EQ(world.nearestBeaconForScreen(nullptr, range), nullptr);
    }

    // Clearing the mask takes away the jeep's radar, which also ends the null-screen query that
    // relies on it.
    World noRadar = world;
    noRadar.jeepComponentMask = 0;
    EXPECT_EQ(noRadar.nearestBeaconForJeep(200.0f).beacon, nullptr);
    EXPECT_EQ(noRadar.nearestBeaconForScreen(nullptr, 200.0f), nullptr);

    Part notAScreen;
    notAScreen.id = 1;
    notAScreen.kind = kindValue(PartKind::Wheel);
    EXPECT_EQ(world.nearestBeaconForScreen(&notAScreen, 200.0f), nullptr);
}

TEST(NearestBeacon, ScreenPartListensOnItsOwnChannelFromItsOwnPlace)
{
    World world = beaconWorld();
    Part screen;
    screen.id = world.nextPartId++;
    screen.kind = kindValue(PartKind::RadarScreen);
    screen.position = {38.0, 0.0, 0.0};
    screen.flags = 5;  // channel 5
    world.parts.push_back(screen);
    // Beacon 4 is 4 m from this screen but 30 m from the jeep, so a 10 m range finds it only when
    // measured from the part.
    const RadioBeacon* found = world.nearestBeaconForScreen(&world.parts[0], 10.0f);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, 4);
}

}  // namespace
}  // namespace korvale
