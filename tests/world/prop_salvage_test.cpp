/*
 * Exercises salvaging in two settings: world props, which are taken whole or broken down, and
 * wooden pallets that stand as parts in the world. A typical test builds a world from a support
 * helper, copies it, makes one call that returns success and writes a message, then compares the
 * world with the copy. That pattern pins two rules: a refusal leaves the world as it was, and a
 * success changes just what the action is about. Yields go through the same stowing order that the
 * stowItem test checks directly: pack, matching hotbar stack, then empty slot.
 */
#include "world/prop_salvage.h"

#include <functional>
#include <gtest/gtest.h>

#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/vehicles/mechanical_link.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/prop_worlds.h"
#include "world/storage.h"
#include "world/building_layout.h"
#include "world/world.h"

namespace korvale {
namespace {

// Sizes default to zero, which is how kinds without measurements are compared. Fields not set
// here, condition among them, keep the ItemRecord defaults, so a test that expects wear must write
// the condition itself.
ItemRecord item(int32_t kind, int32_t count, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    ItemRecord record;
    record.kind = kind;
    record.count = count;
    record.sizeX = x;
    record.sizeY = y;
    record.sizeZ = z;
    return record;
}

// Tools go to the tool slots 1..3, beside the default wrench in slot 0.
World withTool(World world, int32_t kind)
{
    // Overwrites whatever slot 1 held and leaves slot 0 alone, so the world still has its default
    // wrench besides the added tool.
    world.hotbar[1] = item(kind, 1);
    return world;
}

// Searches around the fuel station rather than around the player, so a missing prop means it is
// gone from the site and not that the player stands too far off.
bool listed(const World& world, uint64_t propId)
{
    for (const WorldProp& prop : world.propsNear(40.0f, fuelStationPosition)) {
        if (prop.id == propId) {
            return true;
        }
    }
    return false;
}

// The result refers into the vector passed in. Callers that pass a fresh propsNear result must
// copy the prop within the same statement, as the tests below do.
const WorldProp& propWithId(const std::vector<WorldProp>& props, uint64_t id)
{
    for (const WorldProp& prop : props) {
        if (prop.id == id) {
            return prop;
        }
    }
    // Throwing ends the test with a reason, where returning some other prop would let later checks
    // run on wrong data.
    throw std::logic_error("prop not listed");
}

// The stacks the pack holds, in entry order.
std::vector<ItemRecord> packItems(const World& world)
{
    std::vector<ItemRecord> out;
    for (const InventoryEntry& entry : world.pack.entries) {
        out.push_back(entry.item);
    }
    return out;
}

TEST(TakeProp, BarrelBecomesOneItemAndOnlyThePackAndHistoryChange)
{
    // The copy in before is taken ahead of the call because the final check rebuilds the expected
    // world from it. The barrel is copied too, since the prop can't be looked up once it has been
    // taken.
    World world = besidePropWorld(fuelStationBarrelId);
    const World before = world;
    const WorldProp barrel = propWithId(world.propsNear(6.0f, world.playerPosition), fuelStationBarrelId);
    // Starts non-empty so the check below proves that a success clears the message instead of
    // merely leaving it alone.
    std::string message = "stale";
    ASSERT_TRUE(world.takeProp(fuelStationBarrelId, message));
    EXPECT_EQ(message, "");

    ItemRecord expected = item(kindValue(ItemKind::SteelBarrel), 1);
    // The item inherits the prop's wear, so the expected record takes the condition read before
    // the barrel was removed.
    expected.condition = barrel.condition;
    EXPECT_EQ(packItems(world), std::vector<ItemRecord>{expected});
    EXPECT_FALSE(listed(world, fuelStationBarrelId));
    EXPECT_TRUE(listed(world, fuelStationPalletId));

    // Only the pack and the removed id are carried over to the old world. Comparing whole worlds
    // then catches a change to any field that World's equality covers, without naming the fields
    // one by one.
    World expectedWorld = before;
    expectedWorld.pack = world.pack;
    expectedWorld.removedResources.insert(fuelStationBarrelId);
    EXPECT_TRUE(world == expectedWorld);

    // Gone for good: a second take finds nothing.
    const World after = world;
    EXPECT_FALSE(world.takeProp(fuelStationBarrelId, message));
    EXPECT_EQ(message, "That prop is out of reach or has already been salvaged.");
    EXPECT_TRUE(world == after);
}

// Each row takes a prop whole and compares the sizes exactly. Pallet and table carry their
// dimensions into the item, while shelving has none and must come out as three zeros.
TEST(TakeProp, WholePropsKeepTheirMeasurements)
{
    struct Case { uint64_t id; int32_t kind; float x; float y; float z; };
    const Case cases[] = {
        {fuelStationPalletId, kindValue(ItemKind::WoodenPallet), 1.0f, 1.2f, 0.16f},
        {fuelStationTableId, kindValue(ItemKind::SalvagedTable), 1.0f, 3.5f, 1.02f},
        {fuelStationShelvingId, kindValue(ItemKind::MetalShelving), 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        World world = besidePropWorld(c.id);
        std::string message;
        ASSERT_TRUE(world.takeProp(c.id, message)) << message;
        ASSERT_EQ(world.pack.entries.size(), 1u);
        const ItemRecord& taken = world.pack.entries[0].item;
        EXPECT_EQ(taken.kind, c.kind);
        EXPECT_EQ(taken.count, 1);
        EXPECT_EQ(taken.sizeX, c.x);
        EXPECT_EQ(taken.sizeY, c.y);
        EXPECT_EQ(taken.sizeZ, c.z);
    }
}

TEST(TakeProp, ShackPalletWallBecomesAWoodenPallet)
{
    // Looks for a wall the player can actually reach, since the site may list walls of other
    // widths or further away. It takes the first match and returns, so falling out of the loop
    // means that no wall qualified.
    PointOfInterest site;
    World world = standingOnCellSiteWorld(kindValue(SiteKind::PalletShack), 2, site);
    std::string message;
    for (const WorldProp& prop : world.propsNear(6.0f, world.playerPosition)) {
        WorldProp found;
        // The comparison is exact, and 1.2f widened to double is a different number from the
        // double 1.2, so the cast can't be dropped. The reach test comes second and rejects walls
        // that propsNear lists but the player couldn't take.
        if (prop.kind != shackWallPropKind || prop.size.x != static_cast<double>(1.2f) ||
            !world.findPropInReach(prop.id, found, message)) {
            continue;
        }
        ASSERT_TRUE(world.takeProp(prop.id, message)) << message;
        const ItemRecord& pallet = world.pack.entries.at(0).item;
        EXPECT_EQ(pallet.kind, kindValue(ItemKind::WoodenPallet));
        EXPECT_EQ(pallet.sizeX, 1.0f);   // the wall's depth
        EXPECT_EQ(pallet.sizeY, 1.2f);   // its length
        EXPECT_EQ(pallet.condition, prop.condition);
        EXPECT_TRUE(world.isResourceRemoved(prop.id));
        return;
    }
    FAIL() << "no pallet wall in reach";
}

// Breaks down one prop of each kind with a tool that suits it, the pallet with a saw and the table
// with an axe. The expected sizes are multiples of 1/32, such as 1.125 = 36/32, which floats hold
// exactly, so whole records can be compared with plain equality.
TEST(DismantleProp, YieldsMaterialsByKind)
{
    struct Case { const char* name; uint64_t id; int32_t tool; std::vector<ItemRecord> yields; };
    ItemRecord hardware = item(kindValue(ItemKind::SmallChestHardware), 1);
    const Case cases[] = {
        {"pallet",
         fuelStationPalletId,
         kindValue(ItemKind::HandSaw),
         {item(kindValue(ItemKind::WeatheredPlank), 4, 1.125f, 0.125f, 0.03125f)}},
        {"table",
         fuelStationTableId,
         kindValue(ItemKind::ScrapAxe),
         {item(kindValue(ItemKind::WeatheredPlank), 4, 3.5f, 0.25f, 0.0625f)}},
        {"barrel",
         fuelStationBarrelId,
         kindValue(ItemKind::Hammer),
         {item(kindValue(ItemKind::CorrugatedMetalSheet), 2, 0.625f, 0.5f, 0.03125f)}},
        {"shelving",
         fuelStationShelvingId,
         kindValue(ItemKind::Wrench),
         {item(kindValue(ItemKind::CorrugatedMetalSheet), 2, 1.75f, 0.5f, 0.03125f), hardware}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = withTool(besidePropWorld(c.id), c.tool);
        const WorldProp prop = propWithId(world.propsNear(6.0f, world.playerPosition), c.id);
        std::vector<ItemRecord> expected = c.yields;
        // Only the shelving row has two yields. Its condition can't stand in the table because it
        // is known only after the world is built; the sheets and planks are expected with the
        // default condition.
        if (expected.size() == 2) {
            expected[1].condition = prop.condition;  // the hardware keeps the shelving's wear
        }
        std::string message;
        ASSERT_TRUE(world.dismantleProp(c.id, message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(packItems(world), expected);
        EXPECT_FALSE(listed(world, c.id));
    }
}

TEST(DismantleProp, SalvageThatOnlyFitsTheHotbarGoesThere)
{
    // Starts with no free space, then opens exactly what the yield needs. The two sheets must join
    // slot 4, giving 2 + 2 = 4, because the hardware needs slot 5; putting the sheets in the empty
    // slot would leave the hardware without a place.
    World world = packedBesidePropWorld(fuelStationShelvingId);
    const ItemRecord sheets = item(kindValue(ItemKind::CorrugatedMetalSheet), 2, 1.75f, 0.5f, 0.03125f);
    world.hotbar[4] = sheets;   // room for two more sheets on this stack
    world.hotbar[5] = ItemRecord{};
    std::string message;
    ASSERT_TRUE(world.dismantleProp(fuelStationShelvingId, message)) << message;
    EXPECT_EQ(world.hotbar[4].count, 4);
    EXPECT_EQ(world.hotbar[5].kind, kindValue(ItemKind::SmallChestHardware));
    EXPECT_EQ(world.hotbar[5].count, 1);
}

// One row of the refusal table. The world is stored as a function so that each row builds its own
// when it runs, dismantle picks which of the two calls is made, and sentence must match the
// message word for word.
struct Refusal {
    const char* name;
    std::function<World()> world;
    bool dismantle;
    uint64_t id;
    const char* sentence;
};

// Runs both salvage calls through situations they must turn down and checks the exact sentence and
// an unchanged world. Several rows differ from a working setup in one detail, so the sentence
// shows which rule stopped the call.
TEST(PropSalvage, RefusalsChangeNothing)
{
    const char* outOfReach = "That prop is out of reach or has already been salvaged.";
    const char* noCutter = "Carry a usable saw or axe to dismantle the pallet.";
    // Builds a world factory for rows that need no further setup. The id is captured by value
    // because the inner function runs long after the outer call has returned.
    const auto beside = [](uint64_t id) { return [id] { return besidePropWorld(id); }; };
    const Refusal refusals[] = {
        {"driver seat",
         [] {
             World w = besidePropWorld(fuelStationPalletId);
             // The driver's seat blocks both calls. The dismantling row further down also carries
             // a saw, so a missing tool can't be the cause there.
             w.inDriverSeat = true;
             return w;
         },
         false, fuelStationPalletId, "Leave the vehicle before salvaging a prop."},
        {"driver seat, dismantling",
         [] {
             World w = withTool(besidePropWorld(fuelStationPalletId), kindValue(ItemKind::HandSaw));
             w.inDriverSeat = true;
             return w;
         },
         true, fuelStationPalletId, "Leave the vehicle before salvaging a prop."},
        {"out of reach",
         [] {
             World w = besidePropWorld(fuelStationBarrelId);
             // The same sentence is expected for a prop that is too far away, one already removed
             // and an id that matches nothing, so the player can't tell these apart from the
             // message.
             w.playerPosition.z += 3.0;
             return w;
         },
         false, fuelStationBarrelId, outOfReach},
        {"already salvaged",
         [] {
             World w = besidePropWorld(fuelStationBarrelId);
             w.removedResources.insert(fuelStationBarrelId);
             return w;
         },
         false, fuelStationBarrelId, outOfReach},
        {"no such prop", beside(fuelStationBarrelId), true, fuelStationBarrelId + 0x100000, outOfReach},
        {"barrel without a wrench",
         [] {
             World w = besidePropWorld(fuelStationBarrelId);
             // Empties the slot of the default wrench. Taking a barrel whole needs that tool,
             // unlike taking the pallet, which other tests do without adding one.
             w.hotbar[0] = ItemRecord{};
             return w;
         },
         false, fuelStationBarrelId, "Carry a usable wrench to release the barrel."},
        {"barrel with a worn-out wrench",
         [] {
             World w = besidePropWorld(fuelStationBarrelId);
             // A tool with condition 0 is still carried but counts as absent, so this row shares
             // its sentence with the row that has no wrench.
             w.hotbar[0].condition = 0.0f;
             return w;
         },
         false, fuelStationBarrelId, "Carry a usable wrench to release the barrel."},
        {"register whole", beside(fuelStationRegisterId), false, fuelStationRegisterId,
         "Dismantle this prop for usable materials."},
        {"barrel into a full pack", [] { return packedBesidePropWorld(fuelStationBarrelId); }, false,
         fuelStationBarrelId, "Make room for the Steel barrel."},
        {"pallet into a full pack", [] { return packedBesidePropWorld(fuelStationPalletId); }, false,
         fuelStationPalletId, "Make room for the Wooden pallet."},
        {"pallet without saw or axe", beside(fuelStationPalletId), true, fuelStationPalletId, noCutter},
        {"table with a worn-out saw",
         [] {
             World w = withTool(besidePropWorld(fuelStationTableId), kindValue(ItemKind::HandSaw));
             // The worn saw sits in slot 1 beside a sound wrench, which shows that a usable tool
             // of another kind doesn't help.
             w.hotbar[1].condition = 0.0f;
             return w;
         },
         true, fuelStationTableId, noCutter},
        {"register dismantled",
         [] { return withTool(besidePropWorld(fuelStationRegisterId), kindValue(ItemKind::HandSaw)); }, true,
         fuelStationRegisterId, "Search the register with E; its contents stay in its drawer."},
        {"barrel without a hammer", beside(fuelStationBarrelId), true, fuelStationBarrelId,
         "Carry a usable hammer to dismantle the barrel."},
        {"shelving without a wrench",
         [] {
             World w = besidePropWorld(fuelStationShelvingId);
             w.hotbar[0] = ItemRecord{};
             return w;
         },
         true, fuelStationShelvingId, "Carry a usable wrench to dismantle shelving."},
        {"room for the sheets, not the hardware",
         [] {
             World w = packedBesidePropWorld(fuelStationShelvingId);
             // The two sheets would fit here, 2 + 2 on this stack, but the shelving also yields
             // hardware and no slot is free for it. The whole action must be refused, so this
             // stack still has to hold two afterwards and not four.
             w.hotbar[4] = item(kindValue(ItemKind::CorrugatedMetalSheet), 2, 1.75f, 0.5f, 0.03125f);
             return w;
         },
         true, fuelStationShelvingId, "Make room for all salvage before dismantling."},
        {"pallet planks into a full pack",
         [] { return withTool(packedBesidePropWorld(fuelStationPalletId), kindValue(ItemKind::HandSaw)); }, true,
         fuelStationPalletId, "Make room for all salvage before dismantling."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        World world = r.world();
        // Taken after the row's setup, so the comparison measures only what the salvage call does.
        const World before = world;
        std::string message = "stale";
        const bool done = r.dismantle ? world.dismantleProp(r.id, message) : world.takeProp(r.id, message);
        EXPECT_FALSE(done);
        EXPECT_EQ(message, r.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(PropSalvage, PassengerMaySalvage)
{
    World world = besidePropWorld(fuelStationPalletId);
    // Only the driver's seat stops prop salvage. Placed pallets follow a stricter rule: there the
    // passenger seat is refused as well.
    world.inPassengerSeat = true;
    std::string message;
    EXPECT_TRUE(world.takeProp(fuelStationPalletId, message)) << message;
}

TEST(PropSalvage, FullRemovedSetRefusesEveryTakingAction)
{
    // The pallet and the first shelving unit stand side by side.
    World world = besidePropWorld(fuelStationPalletId);
    // Leaves exactly one free entry, so the next take tests the last allowed record and the one
    // after it tests the limit.
    fillRemovedResources(world, maxRemovedResources - 1);
    std::string message;

    // The last free entry still records one prop.
    ASSERT_TRUE(world.takeProp(fuelStationPalletId, message)) << message;
    EXPECT_EQ(world.removedResources.size(), maxRemovedResources);

    // The shelving is still in reach and the pack has its room, so the full set is what the next
    // two calls run into. Going past the limit would leave a prop that was paid out but not
    // recorded as gone.
    const World full = world;
    EXPECT_FALSE(world.takeProp(fuelStationShelvingId, message));
    EXPECT_EQ(message, "This world cannot record any more salvage.");
    EXPECT_TRUE(world == full);
    // Both calls expect the same sentence. Without clearing it, the second check could pass on
    // text left by the first.
    message.clear();
    EXPECT_FALSE(world.dismantleProp(fuelStationShelvingId, message));
    EXPECT_EQ(message, "This world cannot record any more salvage.");
    EXPECT_TRUE(world == full);
}

// Calls stowItem on copies of a full pack and hotbar and changes a few slots between calls. The
// steps build on each other: what one call stows is still there for the next, so their order
// matters.
TEST(StowItem, PackThenEqualHotbarStackThenEmptySlot)
{
    World packed = packedBesidePropWorld(fuelStationPalletId);
    InventoryGrid pack = packed.pack;
    Hotbar hotbar = packed.hotbar;
    const ItemRecord planks = item(kindValue(ItemKind::WeatheredPlank), 3, 1.125f, 0.125f, 0.03125f);

    hotbar[4] =
        item(kindValue(ItemKind::WeatheredPlank), 6, 1.125f, 0.125f, 0.03125f);  // stacks of 8: no room for three
    // The only empty slot. The stack in slot 4 would reach 6 + 3 = 9, over the limit of 8, so all
    // three planks must land here together and not be split into two and one.
    hotbar[6] = ItemRecord{};
    ASSERT_TRUE(stowItem(pack, hotbar, planks));
    EXPECT_EQ(hotbar[4].count, 6);
    EXPECT_EQ(hotbar[6], planks);
    EXPECT_EQ(pack, packed.pack);

    hotbar[4].count = 5;  // now exactly room for three
    ASSERT_TRUE(stowItem(pack, hotbar, planks));
    // 5 + 3 fills the stack to 8. Slot 6 now holds three equal planks and has room as well, so
    // this also pins that the lower slot is chosen.
    EXPECT_EQ(hotbar[4].count, 8);

    // A hand saw may not go to slots 4..6 and the tool slots are taken: nothing changes.
    hotbar[1] = item(kindValue(ItemKind::Wrench), 1);
    hotbar[2] = item(kindValue(ItemKind::Wrench), 1);
    hotbar[3] = item(kindValue(ItemKind::Wrench), 1);
    const Hotbar full = hotbar;
    EXPECT_FALSE(stowItem(pack, hotbar, item(kindValue(ItemKind::HandSaw), 1)));
    EXPECT_EQ(hotbar, full);
    EXPECT_EQ(pack, packed.pack);

    // With room in the pack it goes there first.
    InventoryGrid empty;
    // In this copy slot 6 still has three planks and could take three more, so the unchanged
    // hotbar proves that the pack goes ahead of even a matching stack.
    Hotbar untouched = full;
    ASSERT_TRUE(stowItem(empty, untouched, planks));
    EXPECT_EQ(untouched, full);
    EXPECT_EQ(empty.entries.size(), 1u);
}

TEST(HasUsableTool, HeldOrPackedWithWearLeft)
{
    World world;
    EXPECT_TRUE(world.hasUsableTool(4));  // the default wrench
    EXPECT_FALSE(world.hasUsableTool(kindValue(ItemKind::HandSaw)));
    world.hotbar[0].condition = 0.0f;
    EXPECT_FALSE(world.hasUsableTool(4));
    // Written straight into the entries, bypassing the stowing code. Advancing nextEntryId along
    // with it keeps the entry's id from being handed out again.
    world.pack.entries.push_back({world.pack.nextEntryId++, item(kindValue(ItemKind::HandSaw), 1), 0, 0});
    EXPECT_TRUE(world.hasUsableTool(kindValue(ItemKind::HandSaw)));
    // A packed tool obeys the same wear rule as a held one, and an entry that merely exists isn't
    // enough.
    world.pack.entries[0].item.condition = 0.0f;
    EXPECT_FALSE(world.hasUsableTool(kindValue(ItemKind::HandSaw)));
}

// emptyHandedWorld with a hand saw in held slot 1 and a loose pallet of the size whose
// nearest face lies exactly 4 m from the eye (0.8 m above the feet); id receives it.
World placedPalletWorld(const Vec3& size, int32_t& id)
{
    World world = emptyHandedWorld();
    world.hotbar[1] = item(kindValue(ItemKind::HandSaw), 1);
    // The position is the part's centre, so half its length is added to put the near face at 4 m.
    // For a pallet 2.0 long the centre is 5.0 away and the face at 5.0 - 1.0 = 4.0. Build id 0
    // means it belongs to no build.
    id = addPartAt(world, kindValue(PartKind::WoodenPallet), 0,
                   world.playerPosition + Vec3{4.0 + size.x / 2.0, 0.8, 0.0});
    world.parts.back().size = size;
    return world;
}

// Keeps list order, so comparing the result checks the order of the remaining builds as well as
// which ones remain.
std::vector<int32_t> assemblyIds(const World& world)
{
    std::vector<int32_t> ids;
    for (const Assembly& assembly : world.assemblies) {
        ids.push_back(assembly.id);
    }
    return ids;
}

TEST(DismantlePlacedPallet, FourPlanksSizedFromThePart)
{
    struct Case {
        const char* name;
        Vec3 size;  // 0 = the kind's default
        int32_t tool;
        float length, width, thickness;
    };
    // The rows vary the sides to show which one feeds which plank size. Going from the default to
    // the long pallet doubles y and the thickness goes from 0.03125 to 0.0625, while the unchanged
    // z keeps the width at 0.125. In the deep row z is 1.5 and the width becomes 0.1875. Length
    // follows x.
    const Case cases[] = {
        {"default pallet, saw", {0.0, 0.0, 0.0}, kindValue(ItemKind::HandSaw), 1.125f, 0.125f, 0.03125f},
        {"long pallet, saw", {2.0, 0.32, 1.0}, kindValue(ItemKind::HandSaw), 1.875f, 0.125f, 0.0625f},
        {"deep pallet, axe", {1.6, 0.16, 1.5}, kindValue(ItemKind::ScrapAxe), 1.5f, 0.1875f, 0.03125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = 0;
        // A size of zero can't be used for placing, so the default row is placed as a pallet 1.2
        // long: centre 4.6 away, near face at 4.0.
        World world = placedPalletWorld(c.size.x > 0.0 ? c.size : Vec3{1.2, 0.16, 1.0}, id);
        // Puts the row's own size back. For the default row this restores zero, so the call under
        // test has to work out the real dimensions itself.
        world.parts.back().size = c.size;
        world.hotbar[1] = item(c.tool, 1);
        std::string message = "stale";
        ASSERT_TRUE(world.dismantlePlacedPallet(id, message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(world.findPart(id), nullptr);
        ASSERT_EQ(world.pack.entries.size(), 1u);
        const ItemRecord& planks = world.pack.entries[0].item;
        EXPECT_EQ(planks.kind, kindValue(ItemKind::WeatheredPlank));
        EXPECT_EQ(planks.count, 4);
        EXPECT_FLOAT_EQ(planks.sizeX, c.length);
        EXPECT_FLOAT_EQ(planks.sizeY, c.width);
        EXPECT_FLOAT_EQ(planks.sizeZ, c.thickness);
        EXPECT_EQ(planks.condition, 100.0f);
        EXPECT_EQ(world.hotbar[1], item(c.tool, 1));  // the tool is not used up
    }
}

TEST(DismantlePlacedPallet, RefusesInCheckOrderAndChangesNothing)
{
    // Each case breaks its own rule and every later one, so only the check order picks
    // the sentence.
    enum Rule { NotAPallet, Seated, OutOfReach, NoTool, CannotRemove, NoRoom };
    struct Case {
        const char* name;
        Rule firstBroken;
        const char* sentence;
    };
    const Case cases[] = {
        {"a plank", NotAPallet, "That pallet no longer exists."},
        {"seated", Seated, "Move closer on foot to dismantle the pallet."},
        {"beyond 4 m", OutOfReach, "Move closer on foot to dismantle the pallet."},
        {"worn-out saw", NoTool, "Carry a usable saw or axe to dismantle the pallet."},
        {"hitch hardware", CannotRemove, "Unhitch this connection before removing its hardware."},
        {"no room", NoRoom, "Make room for all salvage before dismantling."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = 0;
        World world = placedPalletWorld({2.0, 0.32, 1.0}, id);
        // True for the row's own rule and the ones after it in the enum. For NoTool that means the
        // tool, the removal and the room are broken, while kind, seat and distance stay good. The
        // enum must therefore list the rules in the order the code checks them.
        const auto breaks = [&c](Rule rule) { return c.firstBroken <= rule; };
        if (breaks(NoRoom)) {
            fillPackAndItemSlots(world);
        }
        if (breaks(CannotRemove)) {
            // A separate build, 20 away, is marked hitched and names the pallet as its coupler.
            // That alone makes the pallet hitch hardware, though the pallet isn't part of that
            // build.
            addBuildAt(world, {0.0, 0.0, 20.0});
            world.assemblies.back().hitched = true;
            world.assemblies.back().couplerPartId = id;
        }
        if (breaks(NoTool)) {
            world.hotbar[1].condition = 0.0f;
        }
        if (breaks(OutOfReach)) {
            // The near face starts exactly at the 4 m limit, so one extra centimetre is enough to
            // be refused. The success cases above cover the limit itself.
            world.findPart(id)->position.x += 0.01;
        }
        if (breaks(Seated)) {
            world.inPassengerSeat = true;
        }
        if (breaks(NotAPallet)) {
            // Changes the kind in place and keeps the id, so the part can still be found but no
            // longer counts as a pallet.
            world.findPart(id)->kind = kindValue(PartKind::WeatheredPlank);
        }
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.dismantlePlacedPallet(id, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    int32_t id = 0;
    World world = placedPalletWorld({2.0, 0.32, 1.0}, id);
    const World before = world;
    std::string message;
    // An id that matches no part gets the same sentence as a part of the wrong kind.
    EXPECT_FALSE(world.dismantlePlacedPallet(id + 1, message));
    EXPECT_EQ(message, "That pallet no longer exists.");
    EXPECT_TRUE(world == before);
}

// Ties a pallet into a build by hoses, a mechanical link and a resting item, and gives each a
// counterpart without the pallet or an outcome that can be checked. Dismantling must clear what
// refers to the pallet and keep the rest.
TEST(DismantlePlacedPallet, ReleasesCargoAndDropsItsConnections)
{
    World world = emptyHandedWorld();
    world.hotbar[1] = item(kindValue(ItemKind::HandSaw), 1);
    const int32_t build = addBuildAt(world, world.playerPosition + Vec3{0.0, 0.8, -3.0});
    const int32_t pallet = addPartAt(world, kindValue(PartKind::WoodenPallet), build, {0.0, 0.0, 0.0});
    const int32_t tank = addPartAt(world, kindValue(PartKind::FuelTank), build, {0.0, 0.0, -2.0});
    const int32_t engine = addPartAt(world, kindValue(PartKind::GasolineEngine1600), build, {2.0, 0.0, -2.0});
    const int32_t filler = addPartAt(world, kindValue(PartKind::RemoteFuelFiller), build, {-2.0, 0.0, -2.0});
    const int32_t seat = addPartAt(world, kindValue(PartKind::DriverSeat), build, {0.0, 0.0, -4.0});
    const int32_t bearing = addPartAt(world, kindValue(PartKind::Bearing), build, {1.0, 0.0, -4.0});
    // Both hoses merely pass over the pallet and end at other parts. They still have to go,
    // because a remaining point would refer to a part that no longer exists.
    const HosePoint overPallet{pallet, {0.0, 0.0, 0.0}};
    world.fuelLines.push_back(FuelLine{tank, engine, {overPallet}});
    world.fillHoses.push_back(FillHose{filler, tank, {overPallet}});
    const MechanicalLink kept{seat, bearing, 0};
    world.mechanicalLinks.push_back({pallet, bearing, 0});
    world.mechanicalLinks.push_back(kept);
    std::string message;
    // Confirms that the hoses were valid beforehand, so losing them is the result of the
    // dismantling and not of a bad setup.
    ASSERT_TRUE(world.validateFuelHoses(message)) << message;

    LooseItem rider;
    rider.id = world.nextLooseItemId++;
    rider.item = item(kindValue(ItemKind::DryWood), 1);
    rider.position = world.playerPosition + Vec3{0.0, 1.0, -3.0};
    // Rests on the pallet, 0.2 above its origin: the build is 0.8 above the player's feet and the
    // item 1.0.
    rider.carrierPartId = pallet;
    rider.carrierOffset = {0.0, 0.2, 0.0};
    rider.resting = true;
    world.looseItems.push_back(rider);
    // Copied from the rider with only the id and the carrier changed, so the carrier alone decides
    // which of the two is released.
    LooseItem onTank = rider;
    onTank.id = world.nextLooseItemId++;
    onTank.carrierPartId = tank;
    world.looseItems.push_back(onTank);

    ASSERT_TRUE(world.dismantlePlacedPallet(pallet, message)) << message;
    EXPECT_EQ(world.findPart(pallet), nullptr);
    EXPECT_TRUE(world.fuelLines.empty());
    EXPECT_TRUE(world.fillHoses.empty());
    EXPECT_EQ(world.mechanicalLinks, std::vector<MechanicalLink>{kept});
    // Carrier 0 means that nothing carries the item. The resting flag has to fall with it, since
    // its support is gone.
    EXPECT_EQ(world.looseItems[0].carrierPartId, 0);
    EXPECT_FALSE(world.looseItems[0].resting);
    EXPECT_EQ(world.looseItems[1].carrierPartId, tank);
    EXPECT_EQ(assemblyIds(world), std::vector<int32_t>{build});
    EXPECT_TRUE(world.validateFuelHoses(message)) << message;
}

// Checks when a build goes along with its last pallet: another part or a storage region keeps it,
// and with neither it is removed.
TEST(DismantlePlacedPallet, LastPartOfItsBuildRemovesTheBuild)
{
    enum Keeper { Nothing, OtherPart, StorageRegion };
    struct Case {
        const char* name;
        Keeper keeper;
        bool buildStays;
    };
    const Case cases[] = {
        {"pallet alone", Nothing, false},
        {"another part", OtherPart, true},
        {"a storage", StorageRegion, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyHandedWorld();
        world.hotbar[1] = item(kindValue(ItemKind::HandSaw), 1);
        const Vec3 origin = world.playerPosition + Vec3{0.0, 0.8, -3.0};
        // The builds before and after have no parts at all and must still survive, so only the
        // pallet's own build may be dropped. Standing on both sides of it in the list, they also
        // show that removal keeps the order.
        const int32_t before = addBuildAt(world, origin + Vec3{0.0, 0.0, 20.0});
        const int32_t build = addBuildAt(world, origin);
        const int32_t after = addBuildAt(world, origin + Vec3{0.0, 0.0, -20.0});
        const int32_t pallet = addPartAt(world, kindValue(PartKind::WoodenPallet), build, {0.0, 0.0, 0.0});
        if (c.keeper == OtherPart) {
            addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.0, -2.0});
        } else if (c.keeper == StorageRegion) {
            Storage storage;
            storage.id = world.nextStorageId++;
            storage.minCorner = {0.0, 0.0, -2.0};
            storage.maxCorner = {0.5, 0.5, -1.5};
            // This id is the only tie between the storage and the build, and it is enough to keep
            // a build that has no parts left.
            storage.assemblyId = build;
            world.storages.push_back(storage);
        }
        std::string message;
        ASSERT_TRUE(world.dismantlePlacedPallet(pallet, message)) << message;
        const std::vector<int32_t> expected =
            c.buildStays ? std::vector<int32_t>{before, build, after} : std::vector<int32_t>{before, after};
        EXPECT_EQ(assemblyIds(world), expected);
    }
}

}  // namespace
}  // namespace korvale
