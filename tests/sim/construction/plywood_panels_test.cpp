/*
 * Checks the cutting of planks and panels into new plywood panels, counted in cells of 0.125 x
 * 0.125 x 0.03125 m. One cell is 1/2048 cubic metre: woodUnitsPerPiece counts cells, while
 * carriedWoodUnits and usableWoodForPanels give cubic metres. makePlywoodPanels takes wood from
 * the linked input, or from hotbar and pack when nothing is linked. Panels and offcuts go to the
 * linked output, to the input if that is the only link, or to the player. A batch succeeds whole
 * or refuses with one sentence and leaves the world unchanged.
 */
#include "sim/construction/plywood_panels.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/records.h"
#include "tests/support/woodworking_worlds.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

// This sentence also answers when there is no wood at all, not only when plywood is held back.
constexpr const char* protectedSentence
    = "Not enough usable wood in the selected input. Existing plywood panels are protected unless explicitly "
      "enabled.";

// Starts from the default item of the kind and replaces only the size, so whole-record comparisons
// also check the remaining fields against a fresh item.
ItemRecord woodItem(int32_t kind, float length, float width, float thickness, int32_t count = 1)
{
    ItemRecord item = test::itemOf(kind, count);
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = thickness;
    return item;
}

// The reference points into world.storages and holds until that list grows or shrinks. An unknown
// id throws, which makes the test fail at once.
Storage& storageOf(World& world, int32_t id)
{
    for (Storage& storage : world.storages) {
        if (storage.id == id) {
            return storage;
        }
    }
    throw std::logic_error("no such storage");
}

// Every stack of planks and panels the player carries, held slots first.
std::vector<ItemRecord> carried(const World& world)
{
    // The order matters, because tests below read the result by index.
    std::vector<ItemRecord> items;
    const auto isWood = [](const ItemRecord& item) {
        return item.kind == kindValue(ItemKind::WeatheredPlank) || item.kind == kindValue(ItemKind::PlywoodPanel);
    };
    for (const ItemRecord& held : world.hotbar) {
        if (isWood(held)) {
            items.push_back(held);
        }
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        if (isWood(entry.item)) {
            items.push_back(entry.item);
        }
    }
    return items;
}

World linkedWorkshop()
{
    World world = workshopWorld();
    // The links are set directly, A as the input and B as the output, without calling
    // linkWorkstationStorage.
    world.parts[0].workstationStorageA = workshop::input;
    world.parts[0].workstationStorageB = workshop::output;
    return world;
}

TEST(WoodUnits, CountsWholeGridCellsOfPlanksAndPanels)
{
    struct Case {
        const char* name;
        ItemRecord item;
        int64_t units;
    };
    ItemRecord tooMany =
        test::itemOf(kindValue(ItemKind::WeatheredPlank), 9);  // over the stack limit: not a valid stack
    // Units are length / 0.125 times width / 0.125 times thickness / 0.03125, so a 2 x 0.375 x
    // 0.125 m plank gives 16 x 3 x 4 = 192. A side off the grid voids the whole piece instead of
    // being rounded down: 2.05 m is 16.4 cells and 0.1 m is 3.2 layers, and both give 0.
    const Case cases[] = {
        {"default plank", test::itemOf(kindValue(ItemKind::WeatheredPlank)), 192},
        {"default plywood panel", test::itemOf(kindValue(ItemKind::PlywoodPanel)), 256},
        {"4 x 4 m panel, 31.25 mm", woodItem(kindValue(ItemKind::PlywoodPanel), 4.0f, 4.0f, 0.03125f), 1024},
        {"2.05 m plank", woodItem(kindValue(ItemKind::WeatheredPlank), 2.05f, 0.375f, 0.125f), 0},
        {"100 mm thick plank", woodItem(kindValue(ItemKind::WeatheredPlank), 2.0f, 0.375f, 0.1f), 0},
        {"MBK", test::itemOf(kindValue(ItemKind::WoodenMbk)), 0},
        {"invalid stack", tooMany, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(woodUnitsPerPiece(c.item), c.units);
    }
}

TEST(WoodUnits, CarriedWoodCountsHeldSlotsAndThePack)
{
    World world = workshopWorld();
    world.hotbar[4] = test::itemOf(kindValue(ItemKind::WeatheredPlank));
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::PlywoodPanel), 2)));
    // This plank is off the grid, so it takes up room in the pack but adds nothing to the sums
    // below.
    ASSERT_TRUE(world.pack.addItems(woodItem(kindValue(ItemKind::WeatheredPlank), 2.05f, 0.375f, 0.125f)));
    // (192 + 512) / 2048 = 0.34375 is exact in a float, so plain equality works here.
    EXPECT_EQ(world.carriedWoodUnits(), (192.0f + 2 * 256.0f) / 2048.0f);
    // Carried plywood counts for a batch only when allowed.
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 8, 2, 0, false), 192.0f / 2048.0f);
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 8, 2, 0, true), (192.0f + 2 * 256.0f) / 2048.0f);
    // Sides are counted in cells from 1 to 32 and thickness is an index from 0 to 2. A value
    // outside these, or an unknown station, gives 0 even though wood is at hand.
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 0, 2, 0, true), 0.0f);
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 8, 33, 0, true), 0.0f);
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 8, 2, 3, true), 0.0f);
    EXPECT_EQ(world.usableWoodForPanels(99, 8, 2, 0, true), 0.0f);
}

TEST(PlywoodPanels, OneDefaultPlankGivesAPanelAndTwoOffcuts)
{
    World world = workshopWorld();
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
    const float before = world.carriedWoodUnits();
    std::string message;
    // The sides 8 and 2 are cells, so 1 m by 0.25 m, and index 0 is the 0.125 m thickness. One
    // panel takes 8 x 2 x 4 = 64 of the plank's 192 units.
    ASSERT_TRUE(world.makePlywoodPanels(workshop::station, 8, 2, 0, 1, false, message)) << message;
    EXPECT_EQ(message, "");
    const std::vector<ItemRecord> items = carried(world);
    ASSERT_EQ(items.size(), 3u);
    // The plank has four layers of 48 units. The panel's 64 units are one full layer and a 16-unit
    // strip of another, which leaves two full layers (96) and a strip two cells wide (32).
    EXPECT_EQ(items[0], woodItem(kindValue(ItemKind::PlywoodPanel), 1.0f, 0.25f, 0.125f));
    EXPECT_EQ(items[1], woodItem(kindValue(ItemKind::WeatheredPlank), 2.0f, 0.375f, 0.0625f));
    EXPECT_EQ(items[2], woodItem(kindValue(ItemKind::WeatheredPlank), 2.0f, 0.25f, 0.03125f));
    EXPECT_EQ(woodUnitsPerPiece(items[0]), 64);
    EXPECT_EQ(woodUnitsPerPiece(items[1]), 96);
    EXPECT_EQ(woodUnitsPerPiece(items[2]), 32);
    EXPECT_EQ(world.carriedWoodUnits(), before);
}

TEST(PlywoodPanels, ABatchConservesCarriedWood)
{
    World world = workshopWorld();
    // This piece is 12 x 2 x 2 = 48 units. Five panels of 3 x 3 x 2 = 18 units need 90, so it is
    // used up and the other 42 come from the packed planks.
    world.hotbar[5] = woodItem(kindValue(ItemKind::WeatheredPlank), 1.5f, 0.25f, 0.0625f);
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank), 3)));
    const float before = world.carriedWoodUnits();
    std::string message;
    ASSERT_TRUE(world.makePlywoodPanels(workshop::station, 3, 3, 1, 5, false, message)) << message;
    EXPECT_EQ(world.carriedWoodUnits(), before);
    int32_t panels = 0;
    for (const ItemRecord& item : carried(world)) {
        // Passing the item's own count leaves kind and size to decide the match, so panels spread
        // over several stacks still add up.
        if (item == woodItem(kindValue(ItemKind::PlywoodPanel), 0.375f, 0.375f, 0.0625f, item.count)) {
            panels += item.count;
        }
    }
    EXPECT_EQ(panels, 5);
    // The held piece is used first and emptied.
    EXPECT_EQ(world.hotbar[5], ItemRecord{});
}

TEST(PlywoodPanels, AFourMetrePanelNeedsHalfACubicMetre)
{
    World world = linkedWorkshop();
    // The panel needs 32 x 32 x 1 = 1024 units, or 0.5 cubic metres. Each of these planks is 16 x
    // 4 x 4 = 256 units, so three give 0.375 and are one short. The fourth fits exactly and leaves
    // no offcut.
    ASSERT_TRUE(storageOf(world, workshop::input)
                    .contents.addItems(woodItem(kindValue(ItemKind::WeatheredPlank), 2.0f, 0.5f, 0.125f, 3)));
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 32, 32, 2, false), 0.375f);
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.makePlywoodPanels(workshop::station, 32, 32, 2, 1, false, message));
    EXPECT_EQ(message, protectedSentence);
    EXPECT_TRUE(world == before);

    ASSERT_TRUE(storageOf(world, workshop::input)
                    .contents.addItems(woodItem(kindValue(ItemKind::WeatheredPlank), 2.0f, 0.5f, 0.125f)));
    EXPECT_EQ(world.usableWoodForPanels(workshop::station, 32, 32, 2, false), 0.5f);
    ASSERT_TRUE(world.makePlywoodPanels(workshop::station, 32, 32, 2, 1, false, message)) << message;
    EXPECT_TRUE(storageOf(world, workshop::input).contents.entries.empty());
    const std::vector<InventoryEntry>& made = storageOf(world, workshop::output).contents.entries;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].item, woodItem(kindValue(ItemKind::PlywoodPanel), 4.0f, 4.0f, 0.03125f));
    // With both links set, the pack is neither source nor destination.
    EXPECT_EQ(world.pack, before.pack);
}

TEST(PlywoodPanels, PlywoodIsRawMaterialOnlyWhenAllowed)
{
    World world = workshopWorld();
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::PlywoodPanel))));
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.makePlywoodPanels(workshop::station, 8, 2, 0, 1, false, message));
    EXPECT_EQ(message, protectedSentence);
    EXPECT_TRUE(world == before);

    ASSERT_TRUE(world.makePlywoodPanels(workshop::station, 8, 2, 0, 1, true, message)) << message;
    const std::vector<ItemRecord> items = carried(world);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], woodItem(kindValue(ItemKind::PlywoodPanel), 1.0f, 0.25f, 0.125f));
    // The 256-unit panel gives up 64 units, one of its four layers. The rest is three layers,
    // 0.09375 m thick, and keeps the kind of the piece it was cut from.
    EXPECT_EQ(items[1], woodItem(kindValue(ItemKind::PlywoodPanel), 1.0f, 1.0f, 0.09375f));
}

TEST(PlywoodPanels, OneLinkIsBothInputAndOutput)
{
    World world = workshopWorld();
    ASSERT_TRUE(storageOf(world, workshop::input).contents.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
    std::string message;
    // The 0 stands for no second storage, so the input box also receives the panel and the
    // offcuts.
    ASSERT_TRUE(world.linkWorkstationStorage(workshop::station, workshop::input, 0, message)) << message;
    const InventoryGrid pack = world.pack;
    ASSERT_TRUE(world.makePlywoodPanels(workshop::station, 8, 2, 0, 1, false, message)) << message;
    const std::vector<InventoryEntry>& entries = storageOf(world, workshop::input).contents.entries;
    // The three entries are the panel and two offcuts, the same split as with a carried plank. The
    // source plank itself is gone.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].item, woodItem(kindValue(ItemKind::PlywoodPanel), 1.0f, 0.25f, 0.125f));
    EXPECT_EQ(world.pack, pack);
    EXPECT_TRUE(storageOf(world, workshop::output).contents.entries.empty());
}

TEST(PlywoodPanels, RefusesInCheckOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        // std::function is needed because many of the set-ups capture withPlank or asWorkbench,
        // which a plain function pointer cannot hold.
        std::function<void(World&)> setup;
        int32_t partId, a, b, t, count;
        const char* sentence;
    };
    const char* params = "Choose 1-99 panels, 0.125 to 4 m sides, and 125, 62.5 or 31.25 mm thickness.";
    const char* station = "Use a placed saw or working workbench to make plywood panels.";
    const char* reach = "Keep linked storage within 4.5 m of the station and stay within 6 m of it.";
    // Supplies enough wood for the batch, so a refusal comes from the rule under test and not from
    // a shortage. ASSERT_TRUE returns from the function it stands in, so these lambdas have to
    // return void.
    const auto withPlank = [](World& w) {
        ASSERT_TRUE(w.pack.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
    };
    const auto asWorkbench = [withPlank](World& w) {
        withPlank(w);
        w.parts[0].kind = kindValue(PartKind::WorkbenchHardware);
    };
    const int32_t k = workshop::station;
    // The cases go from the requested numbers through the station, the player's place, the saw and
    // the links to the wood and the room in the output. Sides of 0 and 33 and counts of 0 and 100
    // lie just outside the accepted ranges.
    const Case cases[] = {
        {"side 0", withPlank, k, 0, 2, 0, 1, params},
        {"side 33", withPlank, k, 8, 33, 0, 1, params},
        {"thickness index 3", withPlank, k, 8, 2, 3, 1, params},
        {"thickness index -1", withPlank, k, 8, 2, -1, 1, params},
        {"no panels", withPlank, k, 8, 2, 0, 0, params},
        {"100 panels", withPlank, k, 8, 2, 0, 100, params},
        {"no such part", withPlank, 9, 8, 2, 0, 1, station},
        {"a vise", [withPlank](World& w) { withPlank(w); w.parts[0].kind = kindValue(PartKind::BenchVise); }, k, 8,
         2, 0, 1, station},
        {"a broken saw mount", [withPlank](World& w) { withPlank(w); w.parts[0].condition = 0.0f; }, k, 8, 2, 0, 1,
         station},
        {"seated", [withPlank](World& w) { withPlank(w); w.inDriverSeat = true; }, k, 8, 2, 0, 1,
         "Stand near the workstation to make panels."},
        {"5 m away",
         [withPlank](World& w) {
             withPlank(w);
             // The offset is added to the station's world position, so the distance is 5 m
             // wherever the build stands.
             w.playerPosition = w.partWorldPosition(w.parts[0]) + Vec3{0.0, 0.0, 5.0};
         },
         k, 8, 2, 0, 1, "Stand near the workstation to make panels."},
        {"workbench without a saw", asWorkbench, k, 8, 2, 0, 1, "Carry a usable hand saw or use a placed saw mount."},
        {"workbench with a broken saw",
         [asWorkbench](World& w) {
             asWorkbench(w);
             ItemRecord saw = test::itemOf(kindValue(ItemKind::HandSaw));
             saw.condition = 0.0f;
             w.hotbar[1] = saw;
         },
         k, 8, 2, 0, 1, "Carry a usable hand saw or use a placed saw mount."},
        {"linked storage missing", [withPlank](World& w) { withPlank(w); w.parts[0].workstationStorageA = 5; }, k, 8,
         2, 0, 1, "Linked storage is missing. Relink the workstation before crafting."},
        {"linked output too far",
         [withPlank](World& w) {
             withPlank(w);
             w.parts[0].workstationStorageB = workshop::output;
             Storage& s = storageOf(w, workshop::output);
             // Both corners move together, so the box keeps its size and only its place relative
             // to the station changes.
             s.minCorner.x -= 3.0;
             s.maxCorner.x -= 3.0;
         },
         k, 8, 2, 0, 1, reach},
        {"linked storage broken",
         [withPlank](World& w) {
             withPlank(w);
             w.parts[0].workstationStorageA = workshop::input;
             storageOf(w, workshop::input).condition = 0.0f;
         },
         k, 8, 2, 0, 1, "Linked storage is inaccessible. Open its compartment first."},
        {"no wood", [](World&) {}, k, 8, 2, 0, 1, protectedSentence},
        {"offcuts do not fit the output",
         [](World& w) {
             w.parts[0].workstationStorageA = workshop::input;
             w.parts[0].workstationStorageB = workshop::output;
             ASSERT_TRUE(
                 storageOf(w, workshop::input).contents.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
             // Room for the 1 x 0.25 m panel (1 x 3 cells) but not for a 2 m offcut.
             InventoryGrid& grid = storageOf(w, workshop::output).contents;
             grid.width = 1;
             grid.height = 3;
             // The cell count is set along with width and height, 1 x 3 = 3, so that the three
             // fields agree.
             grid.cellCount = 3;
         },
         k, 8, 2, 0, 1, "The output cannot hold the entire batch and offcuts. Nothing was consumed."},
        {"carried output full",
         [](World& w) {
             // The plank goes in while the pack still has its full size. Shrinking the pack to 1 x
             // 4 cells and filling the hotbar from slot 4 on then leaves too little room for the
             // panel and its offcuts.
             ASSERT_TRUE(w.pack.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
             w.pack.width = 1;
             w.pack.height = 4;
             w.pack.cellCount = 4;
             for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
                 w.hotbar[slot] = test::itemOf(kindValue(ItemKind::WaterBottle));
             }
         },
         k, 8, 2, 0, 1, "The output cannot hold the entire batch and offcuts. Nothing was consumed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = workshopWorld();
        c.setup(world);
        // Copied after the set-up, so the comparison covers the refused call alone.
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.makePlywoodPanels(c.partId, c.a, c.b, c.t, c.count, false, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// A workbench does not bring a saw of its own, unlike the saw mount the other tests use. Each case
// supplies one in another way: in a held slot, in the pack, or as a mount 2 m away in the same
// build.
TEST(PlywoodPanels, AWorkbenchNeedsACarriedSawOrANearbySawMount)
{
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
    };
    const Case cases[] = {
        {"hand saw held", [](World& w) { w.hotbar[1] = test::itemOf(kindValue(ItemKind::HandSaw)); }},
        {"hand saw packed", [](World& w) { ASSERT_TRUE(w.pack.addItems(test::itemOf(kindValue(ItemKind::HandSaw)))); }},
        {"saw mount 2 m away in the build",
         [](World& w) {
             w.parts.push_back(test::partOf(2, kindValue(PartKind::SawMount), workshop::build, {2.0, 0.125, 0.0}));
             w.nextPartId = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = workshopWorld();
        world.parts[0].kind = kindValue(PartKind::WorkbenchHardware);
        ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
        c.setup(world);
        std::string message;
        EXPECT_TRUE(world.makePlywoodPanels(workshop::station, 8, 2, 0, 1, false, message)) << message;
    }
    // A saw mount beyond 3 m does not serve the workbench.
    World world = workshopWorld();
    world.parts[0].kind = kindValue(PartKind::WorkbenchHardware);
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::WeatheredPlank))));
    // At 3.25 m the mount is just past its reach. The plank is in the pack, so the lack of a
    // usable saw is what refuses the batch.
    world.parts.push_back(test::partOf(2, kindValue(PartKind::SawMount), workshop::build, {3.25, 0.125, 0.0}));
    world.nextPartId = 3;
    std::string message;
    EXPECT_FALSE(world.makePlywoodPanels(workshop::station, 8, 2, 0, 1, false, message));
    EXPECT_EQ(message, "Carry a usable hand saw or use a placed saw mount.");
}

}  // namespace
}  // namespace korvale
