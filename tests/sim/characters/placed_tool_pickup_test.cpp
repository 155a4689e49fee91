/*
 * Tests World::pickUpPlacedTool, which turns a placed tool part into an item record in the hotbar
 * or, failing that, in the pack. The tests start from an empty-handed world, put parts near the
 * acting player's eye, call the pickup and compare the result. A refusal is checked against a copy
 * of the whole World taken just before the call, so a half-done pickup shows up as a difference.
 * The later tests follow what depended on the removed part: its build, loose items riding on it
 * and a fuel line routed over it.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/aim.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/mechanics/fuel_line.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;


// One step beside the acting player's eye.
Vec3 besideEye(const World& world)
{
    // One metre along world x stays well inside the four-metre reach, so distance cannot decide a
    // case that uses this point.
    return characterHeadPoint(world) + Vec3{1.0, 0.0, 0.0};
}

// emptyHandedWorld with a loose placed part of the kind beside the eye; id receives it.
World placedPartWorld(int32_t kind, int32_t& id)
{
    World world = emptyHandedWorld();
    // Build 0 means no build, so the position is taken in world coordinates and the eye point can
    // be passed as it is.
    id = addPartAt(world, kind, 0, besideEye(world));
    return world;
}

bool hasPart(const World& world, int32_t id)
{
    return world.findPart(id) != nullptr;
}

// Condition and loaded shells must cross over unchanged: a shotgun at 70 with 3 shells has to come
// back as exactly that, under the matching item kind.
TEST(PickUpPlacedTool, ItemKeepsConditionAndShells)
{
    struct Case {
        const char* name;
        int32_t partKind;
        float condition;
        int32_t shells;
        int32_t itemKind;
    };
    const Case cases[] = {
        {"worn wrench", kindValue(PartKind::Wrench), 35.0f, 0, kindValue(ItemKind::Wrench)},
        {"loaded shotgun", kindValue(PartKind::PumpShotgun), 70.0f, 3, kindValue(ItemKind::PumpShotgun)},
        {"worn machete", kindValue(PartKind::Machete), 12.5f, 0, kindValue(ItemKind::Machete)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = 0;
        World world = placedPartWorld(c.partKind, id);
        world.parts.back().condition = c.condition;
        world.parts.back().loadedShells = c.shells;
        // Starts out non-empty so that the check below proves a successful pickup clears the
        // caller's message.
        std::string message = "stale";
        ASSERT_TRUE(world.pickUpPlacedTool(id, message)) << message;
        EXPECT_EQ(message, "");
        const ItemRecord& held = world.hotbar[0];
        EXPECT_EQ(held.kind, c.itemKind);
        EXPECT_EQ(held.count, 1);
        EXPECT_EQ(held.condition, c.condition);
        EXPECT_EQ(held.loadedShells, c.shells);
        EXPECT_FALSE(hasPart(world, id));
        EXPECT_TRUE(world.pack.entries.empty());
    }
}

// Which slots are allowed depends on the tool. With slots 0 to 3 taken a wrench goes to the pack
// although 4 to 6 stand empty, while a machete with 0 to 4 taken lands in slot 5 and a shotgun can
// use slot 6, the last one.
TEST(PickUpPlacedTool, GoesToFirstFreeSlotThatMayHoldItElseThePack)
{
    constexpr int32_t pack = -1;
    struct Case {
        const char* name;
        int32_t partKind;
        int32_t occupiedSlots;  // held slots 0..n-1 hold something
        int32_t expectedSlot;   // pack = into the pack
    };
    const Case cases[] = {
        {"wrench, all free", kindValue(PartKind::Wrench), 0, 0},
        {"wrench, slot 0 taken", kindValue(PartKind::Wrench), 1, 1},
        {"wrench, tool slots taken", kindValue(PartKind::Wrench), 4, pack},
        {"machete, all free", kindValue(PartKind::Machete), 0, 0},
        {"machete past the tool slots", kindValue(PartKind::Machete), 5, 5},
        {"shotgun into the last slot", kindValue(PartKind::PumpShotgun), 6, 6},
        {"shotgun, hotbar full", kindValue(PartKind::PumpShotgun), 7, pack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = 0;
        World world = placedPartWorld(c.partKind, id);
        // Fills a copy and takes back just its first occupiedSlots records. With 5, slots 0 to 4
        // are taken and slots 5 and 6 keep their empty records.
        World filled = world;
        fillHeldSlots(filled);
        std::copy_n(filled.hotbar.begin(), c.occupiedSlots, world.hotbar.begin());
        const Hotbar heldBefore = world.hotbar;
        // Read before the call, because a successful pickup removes the part that the expected
        // item is worked out from.
        const ItemRecord item = itemFromPart(*world.findPart(id));
        std::string message;
        ASSERT_TRUE(world.pickUpPlacedTool(id, message)) << message;

        Hotbar expectedHeld = heldBefore;
        if (c.expectedSlot != pack) {
            expectedHeld[static_cast<std::size_t>(c.expectedSlot)] = item;
            EXPECT_TRUE(world.pack.entries.empty());
        } else {
            ASSERT_EQ(world.pack.entries.size(), 1u);
            EXPECT_EQ(world.pack.entries[0].item, item);
        }
        EXPECT_EQ(world.hotbar, expectedHeld);
    }
}

TEST(PickUpPlacedTool, RefusesInCheckOrderAndChangesNothing)
{
    // Each case breaks its own rule and every later one, so only the check order picks
    // the sentence.
    enum Rule { NotATool, OutOfReach, PartOnIt, StorageOnIt, RadioOnIt, LinkFrom, LinkTo, NoRoom };
    struct Case {
        const char* name;
        Rule firstBroken;
        const char* sentence;
    };
    const Case cases[] = {
        {"plank near", NotATool, "That is not a placed tool."},
        {"out of reach", OutOfReach, "Move closer to pick up this tool."},
        {"part hangs on it", PartOnIt, "Remove this tool's attached parts first."},
        {"storage hangs on it", StorageOnIt, "Remove the attached storage first."},
        {"radio stands on it", RadioOnIt, "Remove the attached radio first."},
        {"link from it", LinkFrom, "Disconnect the tool's control links first."},
        {"link to it", LinkTo, "Disconnect the tool's control links first."},
        {"no room", NoRoom, "Make room in your inventory or toolbar."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = 0;
        World world = placedPartWorld(kindValue(PartKind::Wrench), id);
        // A second loose part within reach, to serve as the attached child and as the other end of
        // the links.
        const int32_t other = addPartAt(world, 0, 0, besideEye(world) + Vec3{0.0, 0.0, 1.0});
        // The enumerators stand in the order of the checks, so this comparison yields the case's
        // own rule and the later ones. A case that starts at RadioOnIt also gets a link and a full
        // inventory, but no attached part or storage.
        const auto breaks = [&c](Rule rule) { return c.firstBroken <= rule; };
        if (breaks(NotATool)) {
            world.findPart(id)->kind = 0;
        }
        if (breaks(OutOfReach)) {
            world.findPart(id)->position = characterHeadPoint(world) + Vec3{0.0, 0.0, 6.0};
        }
        if (breaks(PartOnIt)) {
            world.findPart(other)->parentPartId = id;
        }
        if (breaks(StorageOnIt)) {
            Storage storage;
            storage.id = world.nextStorageId++;
            storage.maxCorner = {0.5, 0.5, 0.5};
            storage.parentPartId = id;
            world.storages.push_back(storage);
        }
        if (breaks(RadioOnIt)) {
            RadioBeacon radio;
            radio.id = world.nextBeaconId++;
            radio.supportPartId = id;
            world.beacons.push_back(radio);
        }
        // Both link rules answer with the same sentence, so they are kept apart: the LinkFrom case
        // has just the outgoing link and no incoming one. With both present, a check that missed
        // outgoing links would still refuse and the case would pass.
        if (c.firstBroken == LinkFrom) {
            world.mechanicalLinks.push_back({id, other, 0});
        } else if (breaks(LinkTo)) {
            world.mechanicalLinks.push_back({other, id, 1});
        }
        if (breaks(NoRoom)) {
            // Both have to be full, since a tool that finds no hotbar slot falls back to the pack.
            fillHeldSlots(world);
            fillPack(world);
        }
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.pickUpPlacedTool(id, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// The limit is inclusive and is measured to the part's position: 4.0 m is taken, 4.01 m is
// refused. The kind is judged before the distance, so a plank 40 m off is told that it is no tool,
// not to move closer.
TEST(PickUpPlacedTool, OnlyToolsAndWeaponsWithinFourMetresOfTheEye)
{
    struct Case {
        const char* name;
        int32_t partKind;
        Vec3 fromEye;  // metres
        bool taken;
        const char* sentence;
    };
    const Case cases[] = {
        {"wrench at exactly 4 m", kindValue(PartKind::Wrench), {4.0, 0.0, 0.0}, true, ""},
        {"shotgun at exactly 4 m below", kindValue(PartKind::PumpShotgun), {0.0, -4.0, 0.0}, true, ""},
        {"wrench at 4.01 m", kindValue(PartKind::Wrench), {4.01, 0.0, 0.0}, false, "Move closer to pick up this tool."},
        {"machete at 4.01 m", kindValue(PartKind::Machete), {0.0, 0.0, -4.01}, false, "Move closer to pick up this tool."},
        {"plank near", kindValue(PartKind::WeatheredPlank), {1.0, 0.0, 0.0}, false, "That is not a placed tool."},
        {"plank far", kindValue(PartKind::WeatheredPlank), {40.0, 0.0, 0.0}, false, "That is not a placed tool."},
        {"seat near", kindValue(PartKind::PassengerSeat), {1.0, 0.0, 0.0}, false, "That is not a placed tool."},
        {"dummy near", kindValue(PartKind::PracticeDummy), {1.0, 0.0, 0.0}, false, "That is not a placed tool."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyHandedWorld();
        const int32_t id = addPartAt(world, c.partKind, 0, characterHeadPoint(world) + c.fromEye);
        const World before = world;
        std::string message = "stale";
        EXPECT_EQ(world.pickUpPlacedTool(id, message), c.taken);
        EXPECT_EQ(message, c.sentence);
        EXPECT_EQ(hasPart(world, id), !c.taken);
        if (!c.taken) {
            EXPECT_TRUE(world == before);
        }
    }

    World world = emptyHandedWorld();
    addPartAt(world, kindValue(PartKind::Wrench), 0, besideEye(world));
    const World before = world;
    std::string message;
    // nextPartId has not been handed out yet, so no part carries it. An unknown id gets the same
    // sentence as a part of the wrong kind.
    EXPECT_FALSE(world.pickUpPlacedTool(world.nextPartId, message));
    EXPECT_EQ(message, "That is not a placed tool.");
    EXPECT_TRUE(world == before);
}

// A build goes when the pickup leaves it without a part, storage or radio; one of these is enough
// to keep it.
TEST(PickUpPlacedTool, LastToolRemovesItsBuildButAnythingElseKeepsIt)
{
    enum Keeper { Nothing, OtherPart, StorageRegion, Radio };
    struct Case {
        const char* name;
        Keeper keeper;
        bool buildStays;
    };
    const Case cases[] = {
        {"tool alone", Nothing, false},
        {"another part", OtherPart, true},
        {"a storage", StorageRegion, true},
        {"a radio", Radio, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyHandedWorld();
        const Vec3 origin = besideEye(world);
        // The builds on either side hold nothing and must still survive: the pickup may drop the
        // tool's own build but must not sweep out other empty ones.
        const int32_t before = addBuildAt(world, origin + Vec3{0.0, 0.0, 20.0});
        const int32_t build = addBuildAt(world, origin);
        const int32_t after = addBuildAt(world, origin + Vec3{0.0, 0.0, -20.0});
        // This position is in the build's frame; the tool is within reach because the build itself
        // stands beside the eye.
        const int32_t id = addPartAt(world, kindValue(PartKind::Machete), build, {0.0, 0.0, 0.0});
        if (c.keeper == OtherPart) {
            addPartAt(world, 0, build, {0.0, 0.0, 2.0});
        } else if (c.keeper == StorageRegion) {
            Storage storage;
            storage.id = world.nextStorageId++;
            storage.minCorner = {0.0, 0.0, 1.0};
            storage.maxCorner = {0.5, 0.5, 1.5};
            storage.assemblyId = build;
            world.storages.push_back(storage);
        } else if (c.keeper == Radio) {
            RadioBeacon radio;
            radio.id = world.nextBeaconId++;
            radio.position = {0.0, 0.0, 1.0};
            radio.assemblyId = build;
            world.beacons.push_back(radio);
        }
        std::string message;
        ASSERT_TRUE(world.pickUpPlacedTool(id, message)) << message;
        EXPECT_FALSE(hasPart(world, id));
        std::vector<int32_t> ids;
        for (const Assembly& assembly : world.assemblies) {
            ids.push_back(assembly.id);
        }
        const std::vector<int32_t> expected =
            c.buildStays ? std::vector<int32_t>{before, build, after} : std::vector<int32_t>{before, after};
        EXPECT_EQ(ids, expected);
    }
}

TEST(PickUpPlacedTool, ReleasesCargoAndKeepsOtherPartsInOrder)
{
    World world = emptyHandedWorld();
    const int32_t first = addPartAt(world, 0, 0, besideEye(world) + Vec3{0.0, 0.0, 2.0});
    const int32_t id = addPartAt(world, kindValue(PartKind::Wrench), 0, besideEye(world));
    const int32_t last = addPartAt(world, 0, 0, besideEye(world) + Vec3{0.0, 0.0, -2.0});
    LooseItem rider;
    rider.id = world.nextLooseItemId++;
    rider.item = itemOf(kindValue(ItemKind::DryWood));
    rider.position = besideEye(world) + Vec3{0.0, 0.1, 0.0};
    rider.carrierPartId = id;
    rider.carrierOffset = {0.0, 0.1, 0.0};
    rider.resting = true;
    world.looseItems.push_back(rider);
    // Differs from the rider in id and carrier alone, so it shows that the release goes by carrier
    // and leaves other items untouched.
    LooseItem elsewhere = rider;
    elsewhere.id = world.nextLooseItemId++;
    elsewhere.carrierPartId = first;
    world.looseItems.push_back(elsewhere);

    std::string message;
    ASSERT_TRUE(world.pickUpPlacedTool(id, message)) << message;
    ASSERT_EQ(world.parts.size(), 2u);
    EXPECT_EQ(world.parts[0].id, first);
    EXPECT_EQ(world.parts[1].id, last);
    // Carrier 0 stands for none. Keeping the old id would leave the item tied to a part that no
    // longer exists.
    EXPECT_EQ(world.looseItems[0].carrierPartId, 0);
    EXPECT_FALSE(world.looseItems[0].resting);
    EXPECT_EQ(world.looseItems[1], elsewhere);
}

TEST(PickUpPlacedTool, DropsAFuelLineRoutedOverTheTool)
{
    // A line may rest its route on any part of its vehicle; once that part is gone the
    // line must go too, or the World no longer passes its own validation.
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, besideEye(world));
    const int32_t tank = addPartAt(world, kindValue(PartKind::FuelTank), build, {0.0, 0.0, 2.0});
    const int32_t engine = addPartAt(world, kindValue(PartKind::GasolineEngine1600), build, {0.0, 0.0, -2.0});
    const int32_t id = addPartAt(world, kindValue(PartKind::Wrench), build, {0.0, 0.0, 0.0});
    // The tank and the engine are the ends; the tool is just a point on the route. Removing lines
    // by their ends alone would therefore miss this one.
    world.fuelLines.push_back(FuelLine{tank, engine, {HosePoint{id, {0.0, 0.0, 0.0}}}});
    std::string message;
    // Shows that the line is valid beforehand, so the validation at the end judges the pickup and
    // not the set-up.
    ASSERT_TRUE(world.validateFuelHoses(message)) << message;

    ASSERT_TRUE(world.pickUpPlacedTool(id, message)) << message;
    EXPECT_TRUE(world.fuelLines.empty());
    EXPECT_TRUE(world.validateFuelHoses(message)) << message;
}

}  // namespace
}  // namespace korvale
