#include "app/screens/inventory_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "net/protocol/client_command.h"
#include "tests/app/core/loopback_join.h"
#include "tests/app/screens/inventory_fixture.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t plankItem = 1;
constexpr int32_t wrenchItem = 4;
constexpr int32_t hammerItem = 5;
constexpr int32_t steelBarrelItem = 50;
constexpr int32_t waterBottleItem = 51;
constexpr int32_t jerkyItem = 72;
constexpr int32_t macheteItem = 75;
constexpr int32_t storageId = 7;

const InventoryEntry* entryAt(const InventoryGrid& grid, int32_t x, int32_t y)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.cellX == x && entry.cellY == y) {
            return &entry;
        }
    }
    return nullptr;
}

// Every cell of the grid taken by a one-cell stack of jerky.
void fill(InventoryGrid& grid)
{
    while (grid.addItems(test::itemOf(jerkyItem, 8))) {
    }
    ASSERT_EQ(static_cast<int32_t>(grid.entries.size()), grid.cellCount);
}

// An App without a window on an empty World: the pack, no held items, and a storage of
// 36 cells within arm's reach that is not yet open.
class InventoryMoves : public inventorytest::EmptyInventoryApp {
public:  // the case tables arrange through these
    void SetUp() override
    {
        EmptyInventoryApp::SetUp();
        test::addRegion(app->world, storageId, Vec3{1.0, 0.0, 8.0}, Vec3{1.75, 1.0, 8.75});
        ASSERT_EQ(storage().width, 6);
        ASSERT_EQ(storage().cellCount, 36);
    }
    InventoryGrid& pack() { return app->world.pack; }
    // Adds the stack to the grid at (x, y) and returns its entry id.
    static int32_t put(InventoryGrid& grid, const ItemRecord& item, int32_t x, int32_t y)
    {
        EXPECT_TRUE(grid.placeAt(x, y, false, item));
        return entryAt(grid, x, y)->id;
    }
    void select(InventoryGridKind grid, int32_t id, int32_t quantity = 0)
    {
        app->selectInventoryStack(grid, id, false, false);
        app->moveQuantity = quantity;
    }
    bool selected(InventoryGridKind grid, int32_t id) const
    {
        return app->selectionGrid == grid && app->selectionId == id;
    }
};

TEST_F(InventoryMoves, ASplitSelectsHalfTheStackAndAtLeastOne)
{
    const struct {
        int32_t count;
        int32_t selected;
    } cases[] = {{7, 3}, {8, 4}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        pack() = InventoryGrid{};
        const int32_t id = put(pack(), test::itemOf(plankItem, c.count), 0, 0);
        app->selectInventoryStack(InventoryGridKind::Pack, id, true, true);
        EXPECT_TRUE(selected(InventoryGridKind::Pack, id));
        EXPECT_TRUE(app->placeRotated);
        EXPECT_EQ(app->moveQuantity, c.selected);
        EXPECT_EQ(app->selectedItemWithQuantity().count, c.selected);
        EXPECT_EQ(app->selectedItemRecord().count, c.count);
    }
    // A stack that is gone selects one of nothing.
    app->selectInventoryStack(InventoryGridKind::Storage, 99, false, true);
    EXPECT_EQ(app->moveQuantity, 1);
    EXPECT_EQ(app->selectedItemWithQuantity(), ItemRecord{});
}

TEST_F(InventoryMoves, PartOfAStackLeavesTheRestUnderItsIdAndAllOfItMovesTheEntry)
{
    const int32_t id = put(pack(), test::itemOf(plankItem, 7), 0, 0);
    select(InventoryGridKind::Pack, id, 3);
    ASSERT_TRUE(app->moveSelectionToCell(InventoryGridKind::Pack, 5, 0));
    ASSERT_EQ(pack().entries.size(), 2u);
    EXPECT_EQ(entryAt(pack(), 0, 0)->id, id);
    EXPECT_EQ(entryAt(pack(), 0, 0)->item.count, 4);
    ASSERT_NE(entryAt(pack(), 5, 0), nullptr);
    EXPECT_NE(entryAt(pack(), 5, 0)->id, id);
    EXPECT_EQ(entryAt(pack(), 5, 0)->item.count, 3);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    EXPECT_EQ(app->moveQuantity, 0);

    // The whole remaining stack, quantity 0, takes its entry along.
    select(InventoryGridKind::Pack, id);
    ASSERT_TRUE(app->moveSelectionToCell(InventoryGridKind::Pack, 8, 1));
    ASSERT_EQ(pack().entries.size(), 2u);
    EXPECT_EQ(entryAt(pack(), 0, 0), nullptr);
    EXPECT_EQ(entryAt(pack(), 8, 1)->id, id);
    EXPECT_EQ(entryAt(pack(), 8, 1)->item.count, 4);

    // Into the open storage, rotated, and merging onto an equal stack there.
    app->openStorageId = storageId;
    select(InventoryGridKind::Pack, id, 2);
    app->placeRotated = true;
    ASSERT_TRUE(app->moveSelectionToCell(InventoryGridKind::Storage, 0, 0));
    const auto [w, h] = itemGridFootprint(true, test::itemOf(plankItem));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    ASSERT_NE(entryAt(storage(), 0, 0), nullptr);
    EXPECT_TRUE(entryAt(storage(), 0, 0)->rotated);
    select(InventoryGridKind::Pack, id, 2);
    ASSERT_TRUE(app->moveSelectionToCell(InventoryGridKind::Storage, 0, 0));
    EXPECT_EQ(storage().entries.size(), 1u);
    EXPECT_EQ(entryAt(storage(), 0, 0)->item.count, 4);
    EXPECT_EQ(entryAt(pack(), 8, 1), nullptr);
}

TEST_F(InventoryMoves, RefusedMovesSayWhyAndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(InventoryMoves&)> arrange;  // leaves a selection
        std::function<bool(App&)> move;
        const char* sentence;
    };
    const Case cases[] = {
        {"a tool into a held-items slot",
         [](InventoryMoves& t) { t.select(InventoryGridKind::Pack, put(t.pack(), test::itemOf(wrenchItem), 0, 0)); },
         [](App& a) { return a.moveSelectionToHeldSlot(4); }, "Slots 5-7 are for held materials and parts"},
        {"a plank into a tool slot",
         [](InventoryMoves& t) {
             t.select(InventoryGridKind::Pack, put(t.pack(), test::itemOf(plankItem, 2), 0, 0));
         },
         [](App& a) { return a.moveSelectionToHeldSlot(0); }, "Slots 1-4 accept tools only"},
        {"five bottles onto four",
         [](InventoryMoves& t) {
             t.app->world.hotbar[5] = test::itemOf(waterBottleItem, 4);
             t.select(InventoryGridKind::Pack, put(t.pack(), test::itemOf(waterBottleItem, 5), 0, 0));
         },
         [](App& a) { return a.moveSelectionToHeldSlot(5); },
         "That slot needs matching material and dimensions, with room in the stack."},
        {"a plank onto a barrel",
         [](InventoryMoves& t) {
             t.app->world.hotbar[4] = test::itemOf(steelBarrelItem);
             t.select(InventoryGridKind::Pack, put(t.pack(), test::itemOf(plankItem), 0, 0));
         },
         [](App& a) { return a.moveSelectionToHeldSlot(4); },
         "That slot needs matching material and dimensions, with room in the stack."},
        {"a held stack onto a taken cell",
         [](InventoryMoves& t) {
             put(t.pack(), test::itemOf(jerkyItem, 3), 2, 2);
             t.app->world.hotbar[6] = test::itemOf(waterBottleItem, 3);
             t.select(InventoryGridKind::Held, 6);
         },
         [](App& a) { return a.moveSelectionToCell(InventoryGridKind::Pack, 2, 1); },
         "That quantity does not fit there, or the stack is full."},
        {"past the grid's edge",
         [](InventoryMoves& t) {
             t.select(InventoryGridKind::Pack, put(t.pack(), test::itemOf(plankItem, 3), 0, 0), 1);
         },
         [](App& a) { return a.moveSelectionToCell(InventoryGridKind::Pack, 9, 4); },
         "That quantity does not fit there, or the stack is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(*this);
        const World before = app->world;
        const InventoryGridKind grid = app->selectionGrid;
        const int32_t id = app->selectionId;
        const int32_t quantity = app->moveQuantity;
        EXPECT_FALSE(c.move(*app));
        EXPECT_EQ(app->notice, c.sentence);
        EXPECT_TRUE(app->world == before);
        EXPECT_TRUE(selected(grid, id));
        EXPECT_EQ(app->moveQuantity, quantity);
    }
}

TEST_F(InventoryMoves, HeldSlotsCountTheStackLimitAndIgnoreFootprints)
{
    // Four bottles onto four equal ones fill the slot to the limit of 8.
    app->world.hotbar[5] = test::itemOf(waterBottleItem, 4);
    const int32_t bottles = put(pack(), test::itemOf(waterBottleItem, 4), 0, 0);
    select(InventoryGridKind::Pack, bottles);
    ASSERT_TRUE(app->moveSelectionToHeldSlot(5));
    EXPECT_EQ(app->world.hotbar[5].count, 8);
    EXPECT_TRUE(pack().entries.empty());
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // A 3 x 4 barrel from the storage into slot 5 while the pack has no room at all.
    fill(pack());
    app->openStorageId = storageId;
    const int32_t barrel = put(storage(), test::itemOf(steelBarrelItem), 0, 0);
    select(InventoryGridKind::Storage, barrel);
    ASSERT_TRUE(app->moveSelectionToHeldSlot(4));
    EXPECT_EQ(app->world.hotbar[4], test::itemOf(steelBarrelItem));
    EXPECT_TRUE(storage().entries.empty());

    // Part of a held stack into another slot; a machete fits a tool and a held slot.
    select(InventoryGridKind::Held, 5, 3);
    ASSERT_TRUE(app->moveSelectionToHeldSlot(6));
    EXPECT_EQ(app->world.hotbar[5].count, 5);
    EXPECT_EQ(app->world.hotbar[6].count, 3);
    app->world.hotbar[1] = test::itemOf(macheteItem);
    select(InventoryGridKind::Held, 1);
    ASSERT_TRUE(app->moveSelectionToHeldSlot(2));
    select(InventoryGridKind::Held, 2);
    app->world.hotbar[4] = ItemRecord{};
    ASSERT_TRUE(app->moveSelectionToHeldSlot(4));
    EXPECT_EQ(app->world.hotbar[4].kind, macheteItem);
    EXPECT_EQ(app->world.hotbar[2], ItemRecord{});

    // The selection onto its own slot moves nothing and ends the selection.
    const World before = app->world;
    select(InventoryGridKind::Held, 4);
    EXPECT_TRUE(app->moveSelectionToHeldSlot(4));
    EXPECT_TRUE(app->world == before);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // Emptied to exactly 0 the slot becomes the empty record.
    select(InventoryGridKind::Held, 6);
    ASSERT_TRUE(app->moveSelectionToCell(InventoryGridKind::Storage, 5, 0));
    EXPECT_EQ(app->world.hotbar[6], ItemRecord{});
    EXPECT_EQ(entryAt(storage(), 5, 0)->item.count, 3);
}

TEST_F(InventoryMoves, QuickTransferFindsTheOtherSide)
{
    // No storage open: a tool goes to the first free tool slot, a plank to the first
    // held-items slot with an equal stack and room.
    app->world.hotbar[0] = test::itemOf(wrenchItem);
    app->world.hotbar[4] = test::itemOf(steelBarrelItem);
    app->world.hotbar[5] = test::itemOf(plankItem, 2);
    const int32_t hammer = put(pack(), test::itemOf(hammerItem), 0, 0);
    const int32_t planks = put(pack(), test::itemOf(plankItem, 6), 1, 0);
    ASSERT_TRUE(app->quickTransferStack(InventoryGridKind::Pack, hammer));
    EXPECT_EQ(app->world.hotbar[1].kind, hammerItem);
    ASSERT_TRUE(app->quickTransferStack(InventoryGridKind::Pack, planks));
    EXPECT_EQ(app->world.hotbar[5].count, 8);
    EXPECT_TRUE(pack().entries.empty());

    // With the storage open: held slot to the storage, storage to the pack.
    app->openStorageId = storageId;
    ASSERT_TRUE(app->quickTransferStack(InventoryGridKind::Held, 5));
    EXPECT_EQ(app->world.hotbar[5], ItemRecord{});
    ASSERT_EQ(storage().entries.size(), 1u);
    const int32_t stored = storage().entries.front().id;
    ASSERT_TRUE(app->quickTransferStack(InventoryGridKind::Storage, stored));
    EXPECT_TRUE(storage().entries.empty());
    ASSERT_EQ(pack().entries.size(), 1u);
    EXPECT_EQ(pack().entries.front().item.count, 8);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    EXPECT_EQ(app->notice, "");

    // A full destination: nothing moves and the selection is gone.
    const int32_t mine = pack().entries.front().id;
    fill(storage());
    World before = app->world;
    EXPECT_FALSE(app->quickTransferStack(InventoryGridKind::Pack, mine));
    EXPECT_EQ(app->notice, "Destination has no room for that stack.");
    EXPECT_TRUE(app->world == before);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // No held slot takes a third tool stack of the same tool kind when slots 1-4 are full.
    app->openStorageId = 0;
    app->notice.clear();
    for (int32_t slot = 0; slot < 4; ++slot) {
        app->world.hotbar[static_cast<std::size_t>(slot)] = test::itemOf(wrenchItem);
    }
    const int32_t wrench = put(pack(), test::itemOf(wrenchItem), 9, 0);
    before = app->world;
    EXPECT_FALSE(app->quickTransferStack(InventoryGridKind::Pack, wrench));
    EXPECT_EQ(app->notice, "Destination has no room for that stack.");
    EXPECT_TRUE(app->world == before);

    // A stack that is gone: no sentence.
    app->notice.clear();
    EXPECT_FALSE(app->quickTransferStack(InventoryGridKind::Pack, 999));
    EXPECT_EQ(app->notice, "");
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
}

TEST(InventoryTransferCommand, CarriesSourceDestinationCellAndRotation)
{
    const ClientCommand c =
        inventoryTransferCommand(InventoryGridKind::Storage, 12, 7, 3, InventoryGridKind::Held, -1, -1, 5, true);
    ClientCommand expected;
    expected.type = 9;
    expected.a0 = 12;  // the entry
    expected.a1 = 7;   // the open storage
    expected.a2 = 5;   // the held slot
    expected.a3 = 3;   // the count
    expected.a5 = 1;   // from the storage
    expected.a6 = 2;   // to the held slots
    expected.a7 = -1;
    expected.a8 = -1;
    expected.flag = true;
    EXPECT_EQ(c, expected);
}

// The moves over loopback against a real server: nothing changes here until the
// snapshot shows the server's answer.
using InventoryOnline = test::JoinedApp;

TEST_F(InventoryOnline, MovesGoToTheServerWithTheCountThePlayerSaw)
{
    player().pack = InventoryGrid{};
    ASSERT_TRUE(player().pack.placeAt(0, 0, false, test::itemOf(plankItem, 7)));
    const int32_t id = player().pack.entries.front().id;
    ASSERT_TRUE(pumpUntil([&] { return !app->world.pack.entries.empty(); }));

    // The presented World shows 5 while the server holds 7: the whole stack as seen is 5.
    app->world.pack.entries.front().item.count = 5;
    app->selectInventoryStack(InventoryGridKind::Pack, id, false, false);
    const World shown = app->world;
    ASSERT_TRUE(app->moveSelectionToCell(InventoryGridKind::Pack, 5, 0));
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    EXPECT_TRUE(app->world == shown);
    ASSERT_TRUE(pumpUntil([&] { return player().pack.entries.size() == 2; })) << app->notice;
    EXPECT_EQ(entryAt(player().pack, 0, 0)->item.count, 2);
    EXPECT_EQ(entryAt(player().pack, 5, 0)->item.count, 5);
    ASSERT_TRUE(pumpUntil([&] { return app->world.pack.entries.size() == 2; }));

    // Refused by the server: its sentence comes back as the notice.
    player().hotbar[4] = test::itemOf(steelBarrelItem);
    ASSERT_TRUE(pumpUntil([&] { return app->world.hotbar[4].count == 1; }));
    app->notice.clear();
    app->selectInventoryStack(InventoryGridKind::Pack, id, false, false);
    ASSERT_TRUE(app->moveSelectionToHeldSlot(4));
    ASSERT_TRUE(pumpUntil([&] { return !app->notice.empty(); }));
    EXPECT_EQ(app->notice, "Destination slot is occupied or full.");
    EXPECT_EQ(entryAt(player().pack, 0, 0)->item.count, 2);

    // Not sent: the selection stays.
    harness.server.stop();
    ASSERT_TRUE(pumpUntil([&] { return !app->online; }));
    app->online = true;
    app->selectInventoryStack(InventoryGridKind::Pack, id, false, false);
    EXPECT_FALSE(app->quickTransferStack(InventoryGridKind::Pack, id));
    EXPECT_EQ(app->notice, "Waiting for the server connection.");
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Pack);
}

}  // namespace
}  // namespace korvale
