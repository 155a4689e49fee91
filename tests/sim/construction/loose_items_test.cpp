/*
 * Checks how stacks become loose items and how those items then behave. Dropping and placing take
 * from the player's slots, the pack or a chest, and a refused call must leave the World equal to a
 * copy taken just before. Items laid on the bus are tied to a floor part and follow it until that
 * part is released or gone. Pickups near a point become loose items a few at a time; two tests run
 * the same edits on twin Worlds to show that kept query results and batched centres do not alter
 * the outcome. The last tests cover box geometry and the loose-only kinds.
 */
#include "sim/construction/loose_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "sim/construction/item_size.h"
#include "sim/construction/loose_item.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/generated_worlds.h"
#include "tests/support/loose_worlds.h"
#include "tests/support/pickup_worlds.h"
#include "tests/support/records.h"
#include "tests/support/world_digest.h"

namespace korvale {
namespace {

using namespace looserig;

// Arguments for one dropItem call, with offset measured from the player. Source 2 is the held
// slots, 0 the pack and 1 a storage; entry is the place within that source. The defaults drop one
// held can about 1.12 m away, so a case names just the fields it changes.
struct DropRequest {
    int32_t source = 2;
    int32_t entry = heldSlot;
    int32_t storage = 0;
    int32_t count = 1;
    float yaw = 0.0f;
    Vec3 offset{1.0, 0.5, 0.0};
    bool releasing = false;
};

bool drop(World& world, const DropRequest& r, std::string& message)
{
    return world.dropItem(r.source, r.entry, r.storage, r.count, message, r.yaw, 0.0f, 0.0f,
                          world.playerPosition + r.offset, r.releasing);
}

TEST(DropItem, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        DropRequest request;
        std::function<void(World&)> prepare;
        const char* sentence;
    };
    // Ordered comparisons with NaN are false, so a plain check for a distance above the limit
    // would let such a position through. One case below requires a refusal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto none = [](World&) {};
    // A plain drop is refused at 4.5 m, while releasing reaches farther: 12 m is accepted in the
    // next test and 14.5 m refused here. The excess counts are one above the stock, 6 of 5 held
    // cans and 3 of 2 in the chest. The chest distance is made by shifting the storages 6 m, not
    // the player.
    const Case cases[] = {
        {"no count", DropRequest{.count = 0}, none, "Select an item while on foot."},
        {"unknown source", DropRequest{.source = 3}, none, "Select an item while on foot."},
        {"seated", DropRequest{},
         [](World& w) {
             w.inPassengerSeat = true;
             w.seatAssemblyId = 0;
         },
         "Select an item while on foot."},
        {"4.5 m away", DropRequest{.offset = {4.5, 0.0, 0.0}}, none, "No reachable drop position."},
        {"beyond 14 m while releasing", DropRequest{.offset = {14.5, 0.0, 0.0}, .releasing = true}, none,
         "No reachable drop position."},
        {"not finite", DropRequest{.offset = {nan, 0.0, 0.0}}, none, "No reachable drop position."},
        {"angle above 100", DropRequest{.yaw = 100.5f}, none, "No reachable drop position."},
        {"2048 items", DropRequest{},
         [](World& w) {
             for (int32_t i = 0; i < 2048; ++i) {
                 w.looseItems.push_back(restingItem(w, i + 1, cannedFood, 0.0, 0.0));
             }
             // Ids 1 to 2048 are in use now, so the counter moves past them and the number of
             // items is what causes the refusal.
             w.nextLooseItemId = 2049;
         },
         "Loose-item limit reached."},
        {"ids spent", DropRequest{}, [](World& w) { w.nextLooseItemId = 1'000'000'000; },
         "Loose-item limit reached."},
        {"held slot 7", DropRequest{.entry = 7}, none, "Invalid held slot."},
        {"no such storage", DropRequest{.source = 1, .entry = chestEntry, .storage = 9}, none,
         "Storage no longer exists."},
        {"storage too far", DropRequest{.source = 1, .entry = chestEntry, .storage = chest},
         [](World& w) {
             for (Storage& s : w.storages) {
                 s.minCorner.x += 6.0;
                 s.maxCorner.x += 6.0;
             }
         },
         "Storage is too far away."},
        {"empty held slot", DropRequest{.entry = 5}, none, "That item is no longer available."},
        {"more than the stack", DropRequest{.count = 6}, none, "That item is no longer available."},
        {"no such pack entry", DropRequest{.source = 0, .entry = 7}, none, "That item is no longer available."},
        {"more than the chest holds", DropRequest{.source = 1, .entry = chestEntry, .storage = chest, .count = 3},
         none, "That item is no longer available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = looseGroundWorld();
        c.prepare(world);
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(drop(world, c.request, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(DropItem, TakesFromEachSourceAndStartsMoving)
{
    struct Case {
        const char* name;
        DropRequest request;
        int32_t kind;
        std::function<bool(const World&)> leftBehind;
    };
    // The source keeps the stack less the count: 5 - 3 = 2 in the held slot, 3 - 2 = 1 in the
    // pack. A stack taken whole leaves a default ItemRecord in a held slot, but no entry in the
    // chest.
    const Case cases[] = {
        {"3 of 5 held", DropRequest{.count = 3}, cannedFood,
         [](const World& w) { return w.hotbar[heldSlot] == test::itemOf(cannedFood, 2); }},
        {"all 5 held", DropRequest{.count = 5}, cannedFood,
         [](const World& w) { return w.hotbar[heldSlot] == ItemRecord{}; }},
        {"pack", DropRequest{.source = 0, .entry = packEntry, .count = 2}, dryWood,
         [](const World& w) { return w.pack.entries.size() == 1 && w.pack.entries[0].item.count == 1; }},
        {"chest", DropRequest{.source = 1, .entry = chestEntry, .storage = chest, .count = 2}, cannedFood,
         [](const World& w) { return w.storages[0].contents.entries.empty(); }},
        {"released part at 12 m", DropRequest{.offset = {12.0, 0.0, 0.0}, .releasing = true}, cannedFood,
         [](const World& w) { return w.hotbar[heldSlot].count == 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = looseGroundWorld();
        // A start value of 40 shows that the id comes from the counter, which then moves on to 41.
        world.nextLooseItemId = 40;
        std::string message = "stale";
        ASSERT_TRUE(drop(world, c.request, message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_TRUE(c.leftBehind(world));
        ASSERT_EQ(world.looseItems.size(), 1u);
        const LooseItem& item = world.looseItems[0];
        EXPECT_EQ(item.id, 40);
        EXPECT_EQ(world.nextLooseItemId, 41);
        EXPECT_EQ(item.item, test::itemOf(c.kind, c.request.count));
        EXPECT_EQ(item.position, world.playerPosition + c.request.offset);
        // The float literals matter: the components are doubles, and 0.1f widened is about
        // 0.1000000015, which does not equal 0.1.
        EXPECT_EQ(item.angularVelocity, (Vec3{0.1f, 0.07f, -0.08f}));
        EXPECT_EQ(item.velocity, Vec3{});
        // A dropped item starts as a cargo candidate and therefore must not be resting;
        // validateLooseItems refuses that pair.
        EXPECT_TRUE(item.cargoCandidate);
        EXPECT_FALSE(item.resting);
        EXPECT_FALSE(item.hasPreviousPose);
        EXPECT_EQ(item.carrierPartId, 0);
    }
}

// The height of a flat canned-food box's centre whose bottom reaches depth metres into
// the ground at (x, z).
double sunkCentre(const World& world, double x, double z, double depth)
{
    // A positive depth sinks the box and a negative one lifts it: 0.03 puts the bottom 3 cm under
    // the ground, -0.3 leaves it 30 cm above.
    return looseGround(world, x, z) + itemSize(test::itemOf(cannedFood)).y / 2.0 - depth;
}

TEST(PlaceLooseItem, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        int32_t slot;
        double depth;  // metres below the ground at (21, 20)
        std::function<void(World&)> prepare;
        const char* sentence;
    };
    const auto none = [](World&) {};
    // Placing, unlike dropping, needs a surface and free room, and each obstacle has its own
    // sentence. The other can stands 2 cm away along x, so the boxes overlap. The block is 0.6 m
    // high with its centre 0.3 m up, so it fills the spot from the ground. A player moved too far
    // away gets the same sentence as an unusable slot.
    const Case cases[] = {
        {"slot 7", 7, 0.0, none, "Select a reachable pickup to place."},
        {"a wrench is not loose only", 0, 0.0, none, "Select a reachable pickup to place."},
        {"empty slot", 5, 0.0, none, "Select a reachable pickup to place."},
        {"3 cm into the ground", heldSlot, 0.03, none, "The item intersects the ground."},
        {"in the air", heldSlot, -0.3, none, "Place the item on a supporting surface."},
        {"inside another item", heldSlot, 0.0,
         [](World& w) {
             w.looseItems.push_back(restingItem(w, 1, cannedFood, 21.02, 20.0));
             w.nextLooseItemId = 2;
         },
         "Another item occupies that space."},
        {"inside a part", heldSlot, 0.0,
         [](World& w) {
             Part block =
                 test::partOf(1, kindValue(PartKind::PlywoodPanel), 0, {21.0, looseGround(w, 21.0, 20.0) + 0.3, 20.0});
             block.size = {1.0, 0.6, 1.0};
             w.parts.push_back(block);
             w.nextPartId = 2;
         },
         "Make room on the surface for this item."},
        {"too far", heldSlot, 0.0, [](World& w) { w.playerPosition.x -= 14.0; }, "Select a reachable pickup to place."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = looseGroundWorld();
        c.prepare(world);
        const World before = world;
        std::string message;
        const Vec3 at{21.0, sunkCentre(world, 21.0, 20.0, c.depth), 20.0};
        EXPECT_FALSE(world.placeLooseItem(c.slot, message, 0.0f, 0.0f, 0.0f, at));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(PlaceLooseItem, TwoCentimetresIntoTheGroundRestsThere)
{
    World world = looseGroundWorld();
    const Vec3 at{21.0, sunkCentre(world, 21.0, 20.0, 0.02), 20.0};
    std::string message = "stale";
    ASSERT_TRUE(world.placeLooseItem(heldSlot, message, 0.4f, 0.0f, 0.0f, at)) << message;
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.looseItems.size(), 1u);
    const LooseItem& item = world.looseItems[0];
    // The 2 cm sink is kept: the position is stored as asked and not lifted to the surface. The
    // same spot at 3 cm is refused above.
    EXPECT_EQ(item.position, at);
    EXPECT_EQ(item.yaw, 0.4f);
    EXPECT_EQ(item.item, test::itemOf(cannedFood, 1));
    EXPECT_TRUE(item.resting);
    // A placed item begins at rest with 1.5 on the timer, no spin and no candidate flag, the
    // reverse of a dropped one.
    EXPECT_EQ(item.restTimer, 1.5f);
    EXPECT_FALSE(item.cargoCandidate);
    EXPECT_EQ(item.angularVelocity, Vec3{});
    EXPECT_EQ(world.hotbar[heldSlot].count, 4);
}

TEST(Cargo, PlacedOnACargoItemRidesTheBusFloor)
{
    World world = busCargoWorld();
    world.playerPosition = aboveBusFloor(world, 0.0) + Vec3{0.0, 0.0, 2.0};
    const double half = itemSize(test::itemOf(cannedFood)).y / 2.0;
    std::string message;
    // The first can goes on the floor itself, the second on top of the first.
    ASSERT_TRUE(world.placeLooseItem(heldSlot, message, 0.3f, 0.0f, 0.0f, aboveBusFloor(world, half))) << message;
    // The lower can reaches from the floor to 2 * half, so a can standing on it has its centre at
    // 2 * half + half = 3 * half.
    ASSERT_TRUE(world.placeLooseItem(heldSlot, message, 0.3f, 0.0f, 0.0f, aboveBusFloor(world, 3.0 * half)))
        << message;
    ASSERT_EQ(world.looseItems.size(), 2u);
    for (const LooseItem& item : world.looseItems) {
        // The upper can stands on the lower one, yet its carrier is the floor panel too. An item
        // set on cargo gets the part that carries that cargo, so both follow the bus directly.
        EXPECT_EQ(item.carrierPartId, busrig2::floorPanel);
        EXPECT_TRUE(item.resting);
        // carrierYaw is relative to the carrier. The cans were placed at 0.3 and read 0 here, so
        // the floor itself stands at 0.3; after the bus turns by 0.5 their world yaw must be 0.3 +
        // 0.5 = 0.8.
        EXPECT_NEAR(item.carrierYaw, 0.0, 1e-6);
    }
    const Vec3 before = world.looseItems[1].position;

    // The bus drives off and turns: the cans keep their place on the floor.
    world.assemblies[0].position.x += 3.0;
    world.assemblies[0].yaw += 0.5f;
    // Changing the assembly's pose does not touch the cans; their stored world position and yaw
    // are brought up to date by this call.
    world.updateCargoItems();
    const Vec3 expected = aboveBusFloor(world, 3.0 * half);
    EXPECT_NEAR(world.looseItems[1].position.x, expected.x, 1e-5);
    EXPECT_NEAR(world.looseItems[1].position.y, expected.y, 1e-5);
    EXPECT_NEAR(world.looseItems[1].position.z, expected.z, 1e-5);
    EXPECT_NEAR(world.looseItems[1].yaw, 0.8f, 1e-5);
    EXPECT_GT(std::fabs(world.looseItems[1].position.x - before.x), 2.0);

    // The floor goes: the cans are released where they stand.
    const Vec3 last = world.looseItems[0].position;
    world.parts.erase(world.parts.begin());
    // Erasing the part from the vector tells the cans nothing. This update finds the carrier
    // missing, sets carrierPartId to 0 and ends their rest without shifting them.
    world.updateCargoItems();
    EXPECT_EQ(world.looseItems[0].carrierPartId, 0);
    EXPECT_FALSE(world.looseItems[0].resting);
    EXPECT_EQ(world.looseItems[0].position, last);
}

TEST(Cargo, ReleasingAPartFreesOnlyItsItems)
{
    World world = busCargoWorld();
    LooseItem riding = restingItem(world, 1, cannedFood, 0.0, 0.0);
    riding.position = aboveBusFloor(world, 0.05);
    world.looseItems.push_back(riding);
    world.looseItems.push_back(restingItem(world, 2, cannedFood, 25.0, 20.0));
    world.nextLooseItemId = 3;
    world.attachLooseItemToPart(world.looseItems[0], busrig2::floorPanel);
    world.attachLooseItemToPart(world.looseItems[1], 77);  // no such part: nothing
    EXPECT_EQ(world.looseItems[1].carrierPartId, 0);
    ASSERT_EQ(world.looseItems[0].carrierPartId, busrig2::floorPanel);
    // Taken after both attach calls. Releasing the frame, which carries neither item, must leave
    // the World equal to this copy.
    const World other = world;

    world.releaseCargoOnPart(busrig2::frame);
    EXPECT_TRUE(world == other);
    world.releaseCargoOnPart(busrig2::floorPanel);
    const LooseItem& freed = world.looseItems[0];
    EXPECT_EQ(freed.carrierPartId, 0);
    EXPECT_FALSE(freed.resting);
    EXPECT_EQ(freed.restTimer, 0.0f);
    EXPECT_EQ(freed.carrierOffset, Vec3{});
    // The release clears the carrier data but keeps the world position, so the can goes on from
    // where it rode.
    EXPECT_NEAR(freed.position.y, aboveBusFloor(world, 0.05).y, 1e-6);
    EXPECT_EQ(world.looseItems[1], other.looseItems[1]);
}

// Landmark diner of a revision-5 World: authored rows with exact resting poses.
World dinerWorld()
{
    World world = generatorWorld(1977, 2, 5);
    world.playerPosition = landmarkDinerPosition;
    return world;
}

TEST(MaterializePickups, EightPerCallAuthoredPosesExact)
{
    World world = dinerWorld();
    // Queried before the call, because taken pickups drop out of later queries and the list is
    // needed to trace each loose item to its source.
    const std::vector<WorldItem> pickups = world.worldItemsNear(24.0f, landmarkDinerPosition);
    world.materializePickupsNear(24.0f, landmarkDinerPosition);
    ASSERT_EQ(world.looseItems.size(), 8u);
    EXPECT_EQ(world.nextLooseItemId, 9);
    std::size_t authored = 0;
    for (const LooseItem& item : world.looseItems) {
        const WorldItem* source = nullptr;
        for (const WorldItem& p : pickups) {
            // Only a pickup now marked removed can be the source. Height is left out of the match
            // because pickups that are not authored get lifted.
            if (!world.isResourceRemoved(p.id)) {
                continue;
            }
            if (p.kind == item.item.kind && std::fabs(p.x - item.position.x) < 1e-9
                && std::fabs(p.z - item.position.z) < 1e-9) {
                source = &p;
            }
        }
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(item.item.charge, 100.0f);
        EXPECT_EQ(item.item.condition, source->condition);
        // Authored pickups keep their exact pose and start at rest with 2.0 on the timer. The
        // others are raised and released with a fixed spin.
        if (world.isAuthoredPickup(source->id)) {
            ++authored;
            EXPECT_EQ(item.position, (Vec3{source->x, source->y, source->z}));
            EXPECT_EQ(item.yaw, source->yaw);
            EXPECT_EQ(item.pitch, source->pitch);
            EXPECT_EQ(item.roll, source->roll);
            EXPECT_TRUE(item.resting);
            EXPECT_EQ(item.restTimer, 2.0f);
        } else {
            // The cast keeps the float value, about 0.3000000119, since an exact comparison of
            // doubles would tell it apart from 0.3.
            const double lift = itemSize(item.item).y / 2.0 + static_cast<double>(0.3f);
            EXPECT_EQ(item.position.y, source->y + lift);
            EXPECT_FALSE(item.resting);
            EXPECT_EQ(item.angularVelocity, (Vec3{0.2f, 0.15f, -0.17f}));
        }
    }
    // Without an authored pickup among the eight, the exact-pose checks in the loop would never
    // have run.
    EXPECT_GT(authored, 0u);
    // Taken pickups are gone from the queries; the next call makes the next eight.
    world.materializePickupsNear(24.0f, landmarkDinerPosition);
    EXPECT_GT(world.looseItems.size(), 8u);
    EXPECT_LE(world.looseItems.size(), 16u);
}

TEST(MaterializePickups, NothingAtTheLimitsOrWithoutHistoryRoom)
{
    struct Case {
        const char* name;
        std::function<void(World&)> prepare;
    };
    // Each condition must stop the call before it takes a pickup. The id 999,999,991 is still nine
    // below the 1,000,000,000 at which dropItem refuses, so making pickups stops earlier than
    // dropping does.
    const Case cases[] = {
        {"1800 items",
         [](World& w) {
             for (int32_t i = 0; i < 1800; ++i) {
                 w.looseItems.push_back(restingItem(w, i + 1, cannedFood, 0.0, 0.0));
             }
             w.nextLooseItemId = 1801;
         }},
        {"ids nearly spent", [](World& w) { w.nextLooseItemId = 999'999'991; }},
        {"content revision 2", [](World& w) { w.contentRevision = 2; }},
        {"history full",
         [](World& w) {
             // Each i gives a different key, so the set grows until it holds maxRemovedResources,
             // whatever was in it before. A taken pickup is marked as removed; with no room for
             // the mark, the same pickup could be taken again.
             for (uint64_t i = 0; w.removedResources.size() < maxRemovedResources; ++i) {
                 w.removedResources.insert((uint64_t{3} << 60) | i);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = dinerWorld();
        c.prepare(world);
        const World before = world;
        world.materializePickupsNear(24.0f, landmarkDinerPosition);
        EXPECT_TRUE(world == before);
    }
}

TEST(MaterializePickups, KeptQueriesMakeWhatFreshThreadsMake)
{
    // Eight players around the camp for a few ticks with takings and drops between them;
    // every call on the other World runs on a thread that never asked before.
    World warm = newCampWorld();
    // The twin starts equal and gets the same calls and edits in the same order. Results kept per
    // thread are at hand for warm and absent for cold, so a stale one would show as a difference.
    World cold = warm;
    std::vector<Vec3> players;
    for (int i = 0; i < 8; ++i) {
        // 0.785 is about an eighth of a turn and the radius grows by 3 m per player: player 0
        // stands at the camp, player 7 is 21 m out.
        const double a = 0.785 * i;
        players.push_back(warm.campPosition + Vec3{std::cos(a) * 3.0 * i, 0.0, std::sin(a) * 3.0 * i});
    }
    // Edits follow the calls of their tick and so take effect in the next one. The camp moved at
    // tick 3 is seen in tick 4, the last.
    const auto edit = [](World& w, int tick) {
        if (tick == 1 && !w.looseItems.empty()) {
            ASSERT_TRUE(w.markResourceRemoved(static_cast<uint64_t>(w.looseItems.front().id) |
                                              (droppedItemTag << identityTagShift)));
        }
        if (tick == 2) {
            w.looseItems.push_back(restingItem(w, w.nextLooseItemId++, cannedFood, w.campPosition.x, w.campPosition.z));
        }
        if (tick == 3) {
            w.campPosition.z += 20.0;
        }
    };
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE(tick);
        for (const Vec3& p : players) {
            warm.materializePickupsNear(24.0f, p);
            // Joined at once, so no two threads touch cold at the same time.
            std::thread fresh([&] { cold.materializePickupsNear(24.0f, p); });
            fresh.join();
            ASSERT_EQ(worldDigest(warm), worldDigest(cold));
            ASSERT_TRUE(warm == cold);
        }
        edit(warm, tick);
        edit(cold, tick);
    }
    EXPECT_GT(warm.looseItems.size(), 8u);
}

TEST(MaterializePickups, EachCentreInTurnMakesWhatSingleCallsMake)
{
    // One batch per tick against single calls on a copy. Centres repeat and overlap, so
    // later ones see what earlier ones took; between ticks a storage, a beacon and the
    // jeep move what the occupied spots stand for, which each batch must see afresh.
    World batch = dinerWorld();
    const Vec3 diner = landmarkDinerPosition;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Picks a spot where a later call could still take something, and a default Vec3 if none is
    // left. The Worlds are equal when an edit runs, so both get the same spot.
    const auto onNextPickup = [](const World& w) {
        for (const WorldItem& p : w.worldItemsNear(24.0f, landmarkDinerPosition)) {
            if (!w.isResourceRemoved(p.id) && !w.isAuthoredPickup(p.id) && identityTag(p.id) != droppedItemTag) {
                return Vec3{p.x, p.y, p.z};
            }
        }
        return Vec3{};
    };
    struct Tick {
        const char* name;
        std::function<void(World&)> edit;
        std::vector<Vec3> centres;
    };
    const Tick ticks[] = {
        {"first arrivals", [](World&) {}, {diner}},
        {"a chest set on a pickup",
         [&](World& w) {
             Storage chest;
             chest.id = w.nextStorageId++;
             // The corner lies 0.3 m back along x and z and the sides are 0.6 m, so the pickup is
             // at the middle of the chest's base.
             chest.minCorner = onNextPickup(w) - Vec3{0.3, 0.0, 0.3};
             chest.maxCorner = chest.minCorner + Vec3{0.6, 0.6, 0.6};
             w.storages.push_back(chest);
         },
         {diner, diner, diner + Vec3{9.0, 0.0, 4.0}, Vec3{nan, 0.0, 0.0}}},
        {"a beacon on the jeep over a pickup",
         [&](World& w) {
             RadioBeacon beacon;
             beacon.id = w.nextBeaconId++;
             beacon.onJeep = true;
             // On the jeep, a beacon's position is in the jeep's own space, so the world point is
             // converted. Moving the jeep 40 m in the next tick then takes the beacon off the spot
             // without editing the beacon.
             beacon.position = w.worldPointToAssembly(true, 0, onNextPickup(w));
             w.beacons.push_back(beacon);
         },
         {diner + Vec3{-6.0, 0.0, 0.0}, diner}},
        {"the jeep drives off with it", [](World& w) { w.jeepPosition.x += 40.0; }, {diner, diner, diner}},
        {"the items near their limit",
         [](World& w) {
             // Stops five short of the limit, fewer than the eight one call can make, so batch and
             // single calls have to meet the limit in the same way.
             while (w.looseItems.size() + 5 < looseItemMaterializeLimit) {
                 w.looseItems.push_back(restingItem(w, w.nextLooseItemId++, cannedFood, 0.0, 0.0));
             }
         },
         {diner, diner + Vec3{5.0, 0.0, 5.0}}},
    };
    World single = batch;
    std::size_t made = 0;
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.name);
        tick.edit(batch);
        tick.edit(single);
        // Counted after the edit, so items that the edit itself adds do not enter made.
        const std::size_t before = batch.looseItems.size();
        // The result must match single calls in list order, since an earlier centre takes pickups
        // that a later one would also find. That includes the NaN centre.
        materializePickupsNearEach(batch, 24.0f, tick.centres);
        for (const Vec3& centre : tick.centres) {
            single.materializePickupsNear(24.0f, centre);
        }
        made += batch.looseItems.size() - before;
        ASSERT_EQ(worldDigest(batch), worldDigest(single));
        ASSERT_TRUE(batch == single);
    }
    // One call makes at most eight, so more than 24 means that at least four centres made
    // something and the Worlds were not equal through idleness.
    EXPECT_GT(made, 24u);
}

TEST(LooseItemGeometry, BoxPenetrationAndContact)
{
    const World world = looseGroundWorld();
    LooseItem item = restingItem(world, 1, cannedFood, 20.0, 20.0);
    const Collider box = looseItemBox(item);
    EXPECT_EQ(box.partId, 0);
    EXPECT_EQ(box.ownerId, -1);
    EXPECT_EQ(box.box.halfExtents, itemSize(item.item) * 0.5);
    EXPECT_NEAR(groundPenetration(world, box.box), 0.0f, 0.01f);
    OrientedBox lifted = box.box;
    lifted.centre.y += 0.5;
    // The result is signed: about 0 for a box resting on the ground, about -0.5 for one 0.5 m
    // above it.
    EXPECT_NEAR(groundPenetration(world, lifted), -0.5f, 0.01f);

    // Two axis-aligned boxes 0.08 m into each other along x: the normal points from b to a.
    Collider b;
    b.box.halfExtents = {0.5, 0.5, 0.5};
    OrientedBox a;
    a.halfExtents = {0.5, 0.5, 0.5};
    // Along x the half extents add up to 1.0 and the centres are 0.92 apart, so the overlap is
    // 0.08. It is 0.9 along y and 1.0 along z, so x is the shallowest axis and gives normal and
    // depth. At 1.01 apart a gap of 0.01 remains and there is no contact.
    a.centre = {-0.92, 0.1, 0.0};
    Vec3 normal;
    float depth = -1.0f;
    ASSERT_TRUE(boxContact(a, b, normal, depth));
    EXPECT_NEAR(depth, 0.08f, 1e-6f);
    EXPECT_EQ(normal, (Vec3{-1.0, 0.0, 0.0}));
    a.centre.x = -1.01;
    EXPECT_FALSE(boxContact(a, b, normal, depth));
}

TEST(LooseItemKinds, LooseOnlyTable)
{
    struct Case {
        int32_t kind;
        bool looseOnly;
    };
    // The loose-only kinds are not one run: 14 is among them while 16 is not, so a lower bound at
    // 51 would not be enough.
    const Case cases[] = {{0, false}, {3, false}, {16, false}, {51, true}, {52, true}, {71, true},
                          {72, true}, {14, true}, {1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isLooseOnlyItemKind(c.kind), c.looseOnly) << c.kind;
    }
}

}  // namespace
}  // namespace korvale
