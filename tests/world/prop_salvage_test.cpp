#include "world/prop_salvage.h"

#include <functional>
#include <gtest/gtest.h>

#include "tests/support/prop_worlds.h"
#include "world/building_layout.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t handSaw = 17;
constexpr int32_t scrapAxe = 13;
constexpr int32_t hammer = 5;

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
    world.hotbar[1] = item(kind, 1);
    return world;
}

bool listed(const World& world, uint64_t propId)
{
    for (const WorldProp& prop : world.propsNear(40.0f, fuelStationPosition)) {
        if (prop.id == propId) {
            return true;
        }
    }
    return false;
}

const WorldProp& propWithId(const std::vector<WorldProp>& props, uint64_t id)
{
    for (const WorldProp& prop : props) {
        if (prop.id == id) {
            return prop;
        }
    }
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
    World world = besidePropWorld(fuelStationBarrelId);
    const World before = world;
    const WorldProp barrel = propWithId(world.propsNear(6.0f, world.playerPosition), fuelStationBarrelId);
    std::string message = "stale";
    ASSERT_TRUE(world.takeProp(fuelStationBarrelId, message));
    EXPECT_EQ(message, "");

    ItemRecord expected = item(50, 1);
    expected.condition = barrel.condition;
    EXPECT_EQ(packItems(world), std::vector<ItemRecord>{expected});
    EXPECT_FALSE(listed(world, fuelStationBarrelId));
    EXPECT_TRUE(listed(world, fuelStationPalletId));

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

TEST(TakeProp, WholePropsKeepTheirMeasurements)
{
    struct Case { uint64_t id; int32_t kind; float x; float y; float z; };
    const Case cases[] = {
        {fuelStationPalletId, 81, 1.0f, 1.2f, 0.16f},
        {fuelStationTableId, 83, 1.0f, 3.5f, 1.02f},
        {fuelStationShelvingId, 84, 0.0f, 0.0f, 0.0f},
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
    PointOfInterest site;
    World world = standingOnCellSiteWorld(palletShackSiteKind, 2, site);
    std::string message;
    for (const WorldProp& prop : world.propsNear(6.0f, world.playerPosition)) {
        WorldProp found;
        if (prop.kind != shackWallPropKind || prop.size.x != static_cast<double>(1.2f) ||
            !world.findPropInReach(prop.id, found, message)) {
            continue;
        }
        ASSERT_TRUE(world.takeProp(prop.id, message)) << message;
        const ItemRecord& pallet = world.pack.entries.at(0).item;
        EXPECT_EQ(pallet.kind, 81);
        EXPECT_EQ(pallet.sizeX, 1.0f);   // the wall's depth
        EXPECT_EQ(pallet.sizeY, 1.2f);   // its length
        EXPECT_EQ(pallet.condition, prop.condition);
        EXPECT_TRUE(world.isResourceRemoved(prop.id));
        return;
    }
    FAIL() << "no pallet wall in reach";
}

TEST(DismantleProp, YieldsMaterialsByKind)
{
    struct Case { const char* name; uint64_t id; int32_t tool; std::vector<ItemRecord> yields; };
    ItemRecord hardware = item(3, 1);
    const Case cases[] = {
        {"pallet", fuelStationPalletId, handSaw, {item(1, 4, 1.125f, 0.125f, 0.03125f)}},
        {"table", fuelStationTableId, scrapAxe, {item(1, 4, 3.5f, 0.25f, 0.0625f)}},
        {"barrel", fuelStationBarrelId, hammer, {item(2, 2, 0.625f, 0.5f, 0.03125f)}},
        {"shelving", fuelStationShelvingId, 4, {item(2, 2, 1.75f, 0.5f, 0.03125f), hardware}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = withTool(besidePropWorld(c.id), c.tool);
        const WorldProp prop = propWithId(world.propsNear(6.0f, world.playerPosition), c.id);
        std::vector<ItemRecord> expected = c.yields;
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
    World world = packedBesidePropWorld(fuelStationShelvingId);
    const ItemRecord sheets = item(2, 2, 1.75f, 0.5f, 0.03125f);
    world.hotbar[4] = sheets;   // room for two more sheets on this stack
    world.hotbar[5] = ItemRecord{};
    std::string message;
    ASSERT_TRUE(world.dismantleProp(fuelStationShelvingId, message)) << message;
    EXPECT_EQ(world.hotbar[4].count, 4);
    EXPECT_EQ(world.hotbar[5].kind, 3);
    EXPECT_EQ(world.hotbar[5].count, 1);
}

struct Refusal {
    const char* name;
    std::function<World()> world;
    bool dismantle;
    uint64_t id;
    const char* sentence;
};

TEST(PropSalvage, RefusalsChangeNothing)
{
    const char* outOfReach = "That prop is out of reach or has already been salvaged.";
    const char* noCutter = "Carry a usable saw or axe to dismantle the pallet.";
    const auto beside = [](uint64_t id) { return [id] { return besidePropWorld(id); }; };
    const Refusal refusals[] = {
        {"driver seat", [] { World w = besidePropWorld(fuelStationPalletId); w.inDriverSeat = true; return w; },
         false, fuelStationPalletId, "Leave the vehicle before salvaging a prop."},
        {"driver seat, dismantling", [] {
             World w = withTool(besidePropWorld(fuelStationPalletId), handSaw);
             w.inDriverSeat = true;
             return w;
         }, true, fuelStationPalletId, "Leave the vehicle before salvaging a prop."},
        {"out of reach", [] {
             World w = besidePropWorld(fuelStationBarrelId);
             w.playerPosition.z += 3.0;
             return w;
         }, false, fuelStationBarrelId, outOfReach},
        {"already salvaged", [] {
             World w = besidePropWorld(fuelStationBarrelId);
             w.removedResources.insert(fuelStationBarrelId);
             return w;
         }, false, fuelStationBarrelId, outOfReach},
        {"no such prop", beside(fuelStationBarrelId), true, fuelStationBarrelId + 0x100000, outOfReach},
        {"barrel without a wrench", [] {
             World w = besidePropWorld(fuelStationBarrelId);
             w.hotbar[0] = ItemRecord{};
             return w;
         }, false, fuelStationBarrelId, "Carry a usable wrench to release the barrel."},
        {"barrel with a worn-out wrench", [] {
             World w = besidePropWorld(fuelStationBarrelId);
             w.hotbar[0].condition = 0.0f;
             return w;
         }, false, fuelStationBarrelId, "Carry a usable wrench to release the barrel."},
        {"register whole", beside(fuelStationRegisterId), false, fuelStationRegisterId,
         "Dismantle this prop for usable materials."},
        {"barrel into a full pack", [] { return packedBesidePropWorld(fuelStationBarrelId); }, false,
         fuelStationBarrelId, "Make room for the Steel barrel."},
        {"pallet into a full pack", [] { return packedBesidePropWorld(fuelStationPalletId); }, false,
         fuelStationPalletId, "Make room for the Wooden pallet."},
        {"pallet without saw or axe", beside(fuelStationPalletId), true, fuelStationPalletId, noCutter},
        {"table with a worn-out saw", [] {
             World w = withTool(besidePropWorld(fuelStationTableId), handSaw);
             w.hotbar[1].condition = 0.0f;
             return w;
         }, true, fuelStationTableId, noCutter},
        {"register dismantled", [] { return withTool(besidePropWorld(fuelStationRegisterId), handSaw); }, true,
         fuelStationRegisterId, "Search the register with E; its contents stay in its drawer."},
        {"barrel without a hammer", beside(fuelStationBarrelId), true, fuelStationBarrelId,
         "Carry a usable hammer to dismantle the barrel."},
        {"shelving without a wrench", [] {
             World w = besidePropWorld(fuelStationShelvingId);
             w.hotbar[0] = ItemRecord{};
             return w;
         }, true, fuelStationShelvingId, "Carry a usable wrench to dismantle shelving."},
        {"room for the sheets, not the hardware", [] {
             World w = packedBesidePropWorld(fuelStationShelvingId);
             w.hotbar[4] = item(2, 2, 1.75f, 0.5f, 0.03125f);
             return w;
         }, true, fuelStationShelvingId, "Make room for all salvage before dismantling."},
        {"pallet planks into a full pack", [] { return withTool(packedBesidePropWorld(fuelStationPalletId), handSaw); },
         true, fuelStationPalletId, "Make room for all salvage before dismantling."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        World world = r.world();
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
    world.inPassengerSeat = true;
    std::string message;
    EXPECT_TRUE(world.takeProp(fuelStationPalletId, message)) << message;
}

TEST(PropSalvage, FullRemovedSetRefusesEveryTakingAction)
{
    // The pallet and the first shelving unit stand side by side.
    World world = besidePropWorld(fuelStationPalletId);
    fillRemovedResources(world, maxRemovedResources - 1);
    std::string message;

    // The last free entry still records one prop.
    ASSERT_TRUE(world.takeProp(fuelStationPalletId, message)) << message;
    EXPECT_EQ(world.removedResources.size(), maxRemovedResources);

    const World full = world;
    EXPECT_FALSE(world.takeProp(fuelStationShelvingId, message));
    EXPECT_EQ(message, "This world cannot record any more salvage.");
    EXPECT_TRUE(world == full);
    message.clear();
    EXPECT_FALSE(world.dismantleProp(fuelStationShelvingId, message));
    EXPECT_EQ(message, "This world cannot record any more salvage.");
    EXPECT_TRUE(world == full);
}

TEST(StowItem, PackThenEqualHotbarStackThenEmptySlot)
{
    World packed = packedBesidePropWorld(fuelStationPalletId);
    InventoryGrid pack = packed.pack;
    Hotbar hotbar = packed.hotbar;
    const ItemRecord planks = item(1, 3, 1.125f, 0.125f, 0.03125f);

    hotbar[4] = item(1, 6, 1.125f, 0.125f, 0.03125f);  // stacks of 8: no room for three
    hotbar[6] = ItemRecord{};
    ASSERT_TRUE(stowItem(pack, hotbar, planks));
    EXPECT_EQ(hotbar[4].count, 6);
    EXPECT_EQ(hotbar[6], planks);
    EXPECT_EQ(pack, packed.pack);

    hotbar[4].count = 5;  // now exactly room for three
    ASSERT_TRUE(stowItem(pack, hotbar, planks));
    EXPECT_EQ(hotbar[4].count, 8);

    // A hand saw may not go to slots 4..6 and the tool slots are taken: nothing changes.
    hotbar[1] = item(4, 1);
    hotbar[2] = item(4, 1);
    hotbar[3] = item(4, 1);
    const Hotbar full = hotbar;
    EXPECT_FALSE(stowItem(pack, hotbar, item(handSaw, 1)));
    EXPECT_EQ(hotbar, full);
    EXPECT_EQ(pack, packed.pack);

    // With room in the pack it goes there first.
    InventoryGrid empty;
    Hotbar untouched = full;
    ASSERT_TRUE(stowItem(empty, untouched, planks));
    EXPECT_EQ(untouched, full);
    EXPECT_EQ(empty.entries.size(), 1u);
}

TEST(HasUsableTool, HeldOrPackedWithWearLeft)
{
    World world;
    EXPECT_TRUE(world.hasUsableTool(4));  // the default wrench
    EXPECT_FALSE(world.hasUsableTool(handSaw));
    world.hotbar[0].condition = 0.0f;
    EXPECT_FALSE(world.hasUsableTool(4));
    world.pack.entries.push_back({world.pack.nextEntryId++, item(handSaw, 1), 0, 0});
    EXPECT_TRUE(world.hasUsableTool(handSaw));
    world.pack.entries[0].item.condition = 0.0f;
    EXPECT_FALSE(world.hasUsableTool(handSaw));
}

}  // namespace
}  // namespace korvale
