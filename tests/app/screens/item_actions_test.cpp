/*
 * Drives App's item actions without a window and checks what the player ends up with: dropping,
 * eating, drinking, wearing clothes, labelling a storage, opening the character and crafting
 * screens, and the title shown for a storage. A typical case writes the World directly, picks a
 * stack with selectInventoryStack, sets moveQuantity afterwards if it needs one, and then calls
 * the action. The outcome is read from the sentence in notice, the World and the selection
 * together. A refusal is compared with a copy of the World taken just before the call, so that
 * copy has to come after the last arranging step. The online fixture joins two Apps to one server,
 * where a change reaches the clients through the server's World.
 */
#include "app/screens/item_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/loopback_join.h"
#include "tests/app/screens/inventory_fixture.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t waterBottleItem = 51;
constexpr int32_t cannedFoodItem = 52;
constexpr int32_t canvasCapItem = 29;
constexpr int32_t storageId = 7;

// An App without a window on an empty World with the player at (0, 0, 8) and a storage
// whose centre lies dx metres east of the player, open on the inventory screen.
class ItemActions : public inventorytest::EmptyInventoryApp {
public:  // the case tables arrange through these
    // The base SetUp has to run first, since placeStorage reads the player's position from
    // app->world. The storage is open and the inventory screen is showing from the start, so a
    // case that needs another state sets it itself.
    void SetUp() override
    {
        EmptyInventoryApp::SetUp();
        placeStorage(1.0);
        app->openStorageId = storageId;
        app->screen = App::Screen::Inventory;
    }
    // Replaces all storages with one empty box 0.75 m wide, so it can be called again within a
    // test, but whatever was put into the storage before is lost. The id stays 7, so openStorageId
    // keeps pointing at the new box. With dx = 3.6 the box spans 3.225 to 3.975 m east, which puts
    // its centre at 3.6.
    void placeStorage(double dx)
    {
        app->world.storages.clear();
        const Vec3 p = app->world.playerPosition;
        test::addRegion(app->world, storageId, Vec3{p.x + dx - 0.375, 0.0, p.z - 0.375},
                        Vec3{p.x + dx + 0.375, 1.0, p.z + 0.375});
    }
    // The returned id is that of the last entry, which is the added stack only if addItems
    // appended a new one. Adding to a grid that already holds an equal stack with room could merge
    // instead, so callers that use the id add a kind the grid does not hold yet.
    int32_t put(InventoryGrid& grid, const ItemRecord& item)
    {
        EXPECT_TRUE(grid.addItems(item));
        return grid.entries.back().id;
    }
};

TEST_F(ItemActions, TheReachIsMeasuredAcrossTheGroundToTheCentre)
{
    // The limit itself is out of reach: 3.49 passes and 3.5 does not. With the player at x = 0 the
    // corners for 3.5 are 3.125 and 3.875, which a double holds exactly, so rounding cannot tip
    // that row.
    const struct {
        double dx;
        bool inReach;
    } cases[] = {{0.0, true}, {3.49, true}, {3.5, false}, {3.6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        placeStorage(c.dx);
        // Both corners rise together, so the box keeps its size and its centre moves up 20 m. A
        // distance that included height would be at least 20 in each row and fail even for dx = 0.
        app->world.storages.front().minCorner.y += 20.0;  // height does not count
        app->world.storages.front().maxCorner.y += 20.0;
        EXPECT_NEAR(storageDistance(app->world, app->world.storages.front()), c.dx, 1e-9);
        EXPECT_EQ(app->openStorageInReach(), c.inReach);
    }
    app->openStorageId = 0;
    EXPECT_FALSE(app->openStorageInReach());
}

TEST_F(ItemActions, DroppingTheChosenQuantityOrWithShiftTheWholeStack)
{
    World& w = app->world;
    const int32_t cans = put(w.pack, test::itemOf(cannedFoodItem, 8));
    app->selectInventoryStack(InventoryGridKind::Pack, cans, false, false);
    // Three of eight leaves five in the pack under the same entry id; the dropped part becomes a
    // loose item of its own.
    app->moveQuantity = 3;
    app->dropSelectedInventoryItem();
    EXPECT_EQ(app->notice, "Dropped Canned food.");
    ASSERT_EQ(w.looseItems.size(), 1u);
    EXPECT_EQ(w.looseItems.back().item.count, 3);
    ASSERT_EQ(w.pack.entries.size(), 1u);
    EXPECT_EQ(w.pack.entries.front().id, cans);
    EXPECT_EQ(w.pack.entries.front().item.count, 5);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    // 1.3 m from the aiming camera along its view.
    const ViewCamera camera = app->aimCamera();
    const Vec3 view = camera.target - camera.position;
    const Vec3 offset = w.looseItems.back().position - camera.position;
    // The dot product is divided by the length of view because target minus position is not a unit
    // vector. The result is how far the item lies along the view.
    const double along = (offset.x * view.x + offset.y * view.y + offset.z * view.z) /
                         std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
    EXPECT_NEAR(along, 1.3, 1e-6);
    // Together with the check above this proves the item lies on the view line. An item 1.3 m
    // ahead but 0.5 m to the side would pass the first check, yet its full distance would be about
    // 1.39.
    EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z), 1.3, 1e-6);

    // Shift takes the whole stack whatever quantity was chosen.
    app->selectInventoryStack(InventoryGridKind::Pack, cans, false, false);
    app->moveQuantity = 2;
    // The event writes the key state inside raylib, which lasts until the matching key-up event.
    // Without that release, later drops in this process would still see Shift held.
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_DOWN, {KEY_LEFT_SHIFT, 0, 0, 0}});
    app->dropSelectedInventoryItem();
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_UP, {KEY_LEFT_SHIFT, 0, 0, 0}});
    ASSERT_EQ(w.looseItems.size(), 2u);
    EXPECT_EQ(w.looseItems.back().item.count, 5);
    EXPECT_TRUE(w.pack.entries.empty());

    // Only on the inventory screen and with a selection; a refusal keeps the selection.
    w.hotbar[5] = test::itemOf(cannedFoodItem, 1);
    app->selectInventoryStack(InventoryGridKind::Held, 5, false, false);
    app->screen = App::Screen::Playing;
    app->dropSelectedInventoryItem();
    EXPECT_EQ(w.hotbar[5].count, 1);
    app->screen = App::Screen::Inventory;
    w.inDriverSeat = true;
    // Copied after inDriverSeat is set, so the comparison sees only what the drop itself might
    // change.
    const World before = w;
    app->dropSelectedInventoryItem();
    EXPECT_EQ(app->notice, "Select an item while on foot.");
    EXPECT_TRUE(w == before);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Held);
}

TEST_F(ItemActions, EatingAndDrinkingFromTheSelection)
{
    World& w = app->world;
    // Canned food in the storage must be carried first.
    app->selectInventoryStack(InventoryGridKind::Storage, put(storage(), test::itemOf(cannedFoodItem, 2)), false,
                              false);
    World before = w;
    EXPECT_FALSE(app->eatFood(true));
    EXPECT_EQ(app->notice, "Move food into your pack or held slots first.");
    EXPECT_TRUE(w == before);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Storage);

    // A full stomach: the World's sentence, nothing eaten, the selection kept.
    w.hunger = 100.0f;
    const int32_t cans = put(w.pack, test::itemOf(cannedFoodItem, 3));
    app->selectInventoryStack(InventoryGridKind::Pack, cans, false, false);
    before = w;
    EXPECT_FALSE(app->eatFood(true));
    EXPECT_EQ(app->notice, "You are already full.");
    EXPECT_TRUE(w == before);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Pack);

    // Hungry: one can goes and the selection ends.
    w.hunger = 40.0f;
    EXPECT_TRUE(app->eatFood(true));
    EXPECT_EQ(app->notice, "Ate food / hunger restored.");
    // Hunger counts upwards to full: 100 was refused as full above, so eating has to raise it from
    // 40.
    EXPECT_GT(w.hunger, 40.0f);
    EXPECT_EQ(w.pack.entries.back().item.count, 2);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // A water bottle in the storage is drunk from where it lies.
    w.thirst = 30.0f;
    // Unlike the canned food above, water need not be carried first. The same eatFood(true) call
    // handles it and raises thirst instead of hunger.
    app->selectInventoryStack(InventoryGridKind::Storage, put(storage(), test::itemOf(waterBottleItem, 1)), false,
                              false);
    EXPECT_TRUE(app->eatFood(true));
    EXPECT_EQ(app->notice, "Drank water / thirst restored.");
    EXPECT_GT(w.thirst, 30.0f);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // The selected held slot, not the selection, with false; something not to eat.
    w.hotbar[5] = test::itemOf(cannedFoodItem, 1);
    app->selectedHotbarSlot = 5;
    EXPECT_TRUE(app->eatFood(false));
    // Eating the last can leaves the empty record in the slot, not a can record with count 0.
    EXPECT_EQ(w.hotbar[5], ItemRecord{});
    // The earlier calls left a sentence in notice. It is cleared so that the last check proves the
    // plank is refused without one.
    app->notice.clear();
    w.hotbar[5] = test::itemOf(kindValue(ItemKind::WeatheredPlank), 1);
    EXPECT_FALSE(app->eatFood(false));
    EXPECT_EQ(app->notice, "");
}

TEST_F(ItemActions, NothingSentOnlineKeepsTheSelection)
{
    // Online but not connected: nothing goes out, so nothing is eaten and the selection
    // is there for another try.
    app->online = true;
    const int32_t cans = put(app->world.pack, test::itemOf(cannedFoodItem, 3));
    app->selectInventoryStack(InventoryGridKind::Pack, cans, false, false);
    const World before = app->world;
    EXPECT_FALSE(app->eatFood(true));
    EXPECT_EQ(app->notice, "Waiting for the server connection.");
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Pack);
    EXPECT_EQ(app->selectionId, cans);

    const int32_t bottle = put(app->world.pack, test::itemOf(waterBottleItem, 1));
    app->selectInventoryStack(InventoryGridKind::Pack, bottle, false, false);
    EXPECT_FALSE(app->eatFood(true));
    EXPECT_EQ(app->selectionId, bottle);
    // The endpoint names the pack entry by its id, so this call does not depend on the selection.
    EXPECT_FALSE(app->drinkWater(LiquidEndpoint{endpointPackEntry, bottle, 0, 0}));
    EXPECT_FALSE(app->equipClothing(canvasCapItem));
    EXPECT_FALSE(app->unequipClothing(0));
}

TEST_F(ItemActions, GarmentsComeFromThePackFirstThenFromAChestInReach)
{
    World& w = app->world;
    put(storage(), test::itemOf(canvasCapItem));

    // The chest 3.6 m away is out of reach although the screen keeps it open.
    placeStorage(3.6);
    // The cap goes in after placeStorage, which starts the chest empty. The refusal is then due to
    // the distance and not to a missing cap.
    put(storage(), test::itemOf(canvasCapItem));
    World before = w;
    EXPECT_FALSE(app->equipClothing(canvasCapItem));
    EXPECT_EQ(app->notice, "Carry this garment or open a nearby clothing chest first.");
    EXPECT_TRUE(w == before);

    placeStorage(2.0);
    put(storage(), test::itemOf(canvasCapItem));
    put(w.pack, test::itemOf(canvasCapItem));
    ASSERT_TRUE(app->equipClothing(canvasCapItem));
    EXPECT_EQ(app->notice, "Equipped Canvas cap");
    EXPECT_TRUE(w.pack.entries.empty());
    // One cap was in the pack and one in the chest. The chest still holding its cap shows that the
    // pack was used first.
    EXPECT_EQ(storage().entries.size(), 1u);

    ASSERT_TRUE(app->unequipClothing(0));
    EXPECT_EQ(app->notice, "Clothing returned to your inventory.");
    EXPECT_EQ(w.pack.entries.size(), 1u);
    // The cap taken off went back to the pack. Emptying the pack leaves the chest as the only
    // source for the next equip.
    w.pack = InventoryGrid{};
    ASSERT_TRUE(app->equipClothing(canvasCapItem));
    EXPECT_TRUE(storage().entries.empty());
}

TEST_F(ItemActions, LabelsAreCheckedBeforeTheyAreSaved)
{
    struct Case {
        const char* name;
        double dx;
        std::string text;
        const char* sentence;
    };
    // Each text breaks one rule: 49 bytes is one over the limit, a tab is a control character, and
    // \xc3 opens a two-byte UTF-8 sequence whose second byte never comes. The last row has a valid
    // text, so only the distance can refuse it.
    const Case cases[] = {
        {"49 bytes", 1.0, std::string(49, 'a'), "Use a printable name of at most 48 UTF-8 bytes."},
        {"a tab", 1.0, "Tool\tbox", "Use a printable name of at most 48 UTF-8 bytes."},
        {"cut UTF-8", 1.0, "Caf\xc3", "Use a printable name of at most 48 UTF-8 bytes."},
        {"3.6 m away", 3.6, "Tools", "Move closer to that storage before labelling it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeStorage(c.dx);
        app->labelStorageId = storageId;
        app->focusedFieldId = 81;
        app->labelText = c.text;
        const World before = app->world;
        EXPECT_FALSE(app->labelStorage());
        EXPECT_EQ(app->notice, c.sentence);
        EXPECT_TRUE(app->world == before);
        // The editor keeps its storage, text and focus after a refusal, so the player can correct
        // the label without typing it again.
        EXPECT_EQ(app->labelStorageId, storageId);
        EXPECT_EQ(app->labelText, c.text);
        EXPECT_EQ(app->focusedFieldId, 81);
    }

    // An editor left open for another storage may not rename this one.
    placeStorage(1.0);
    // openStorageId is still 7 here, and the box is back within reach. The mismatch of ids alone
    // causes the refusal, which uses the same sentence as being too far away.
    app->labelStorageId = 99;
    app->labelText = "Tools";
    EXPECT_FALSE(app->labelStorage());
    EXPECT_EQ(app->notice, "Move closer to that storage before labelling it.");

    // 48 bytes of UTF-8 (16 three-byte characters) pass; blanks restore the default.
    std::string longest;
    for (int i = 0; i < 16; ++i) {
        // Three bytes for one character, so 16 rounds give exactly 48 bytes. The limit counts
        // bytes, not characters.
        longest += "\xe2\x82\xac";
    }
    // The order matters: the blank label comes second, so the empty name checked after the loop
    // shows that it wiped the long label saved just before.
    for (const std::string& text : {longest, std::string("   ")}) {
        app->labelStorageId = storageId;
        app->labelText = text;
        ASSERT_TRUE(app->labelStorage());
        EXPECT_EQ(app->notice, "Storage label saved.");
        EXPECT_EQ(app->labelStorageId, 0);
        EXPECT_EQ(app->focusedFieldId, -1);
    }
    EXPECT_EQ(app->world.storages.front().name, "");
    EXPECT_EQ(storageTitle(app->world, app->world.storages.front()), "");
}

TEST_F(ItemActions, TheCharacterScreenKeepsAChestInReachElseOffersTheOneAhead)
{
    const struct {
        const char* name;
        double dx;         // the open storage, metres east of the player
        bool chestAhead;   // another one 1.5 m in front of the player, who looks along -z
        int32_t expected;  // 0 none, -1 the one ahead
    } cases[] = {
        {"open chest in reach", 2.0, true, storageId},
        {"open chest too far, one ahead", 5.0, true, -1},
        {"open chest too far, none ahead", 5.0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This also removes the chest that an earlier row put ahead of the player. The third row
        // relies on that to have nothing in front.
        placeStorage(c.dx);
        const Vec3 p = app->world.playerPosition;
        const int32_t ahead = 8;
        if (c.chestAhead) {
            // The depth runs from 1.125 to 1.875 m in front of the player, so the centre is at 1.5
            // m. Yaw and pitch are set to 0 below so that the view points at it.
            test::addRegion(app->world, ahead, Vec3{p.x - 0.375, p.y, p.z - 1.875}, Vec3{p.x + 0.375, p.y + 2.0, p.z - 1.125});
        }
        app->openStorageId = storageId;
        app->world.playerYaw = 0.0f;
        app->world.playerPitch = 0.0f;
        // The values from here on differ from those expected after opening the screen, so the
        // checks below prove that they were reset.
        app->buildMode = true;
        app->storageFirstCorner = true;
        app->selectedClothingSlot = 3;
        app->characterPreviewPosture = 5;
        // The pack has no such entry, but selecting with the split flag still sets moveQuantity to
        // 1. The 0 checked below therefore comes from opening the screen.
        app->selectInventoryStack(InventoryGridKind::Pack, 1, false, true);
        app->openCharacterScreen();
        EXPECT_EQ(app->openStorageId, c.expected < 0 ? ahead : c.expected);
        EXPECT_EQ(app->screen, App::Screen::Character);
        EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
        EXPECT_EQ(app->moveQuantity, 0);
        EXPECT_FALSE(app->buildMode);
        EXPECT_FALSE(app->storageFirstCorner);
        EXPECT_EQ(app->selectedClothingSlot, 0);
        EXPECT_EQ(app->characterPreviewPosture, 0);
    }

    // Crafting leaves build mode and the assembly tool's connection mode behind.
    app->buildMode = true;
    app->connectionMode = true;
    app->linkSource = 12;
    app->selectInventoryStack(InventoryGridKind::Pack, 1, false, true);
    app->openCraftingMenu();
    EXPECT_EQ(app->screen, App::Screen::PersonalCrafting);
    EXPECT_FALSE(app->buildMode);
    EXPECT_FALSE(app->connectionMode);
    EXPECT_EQ(app->linkSource, 0);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    EXPECT_EQ(app->moveQuantity, 0);
}

TEST(StorageTitle, TheLabelThenTheFurnishingThenTheRegisterDrawer)
{
    World w;
    w.parts.push_back(test::partOf(40, kindValue(PartKind::PottedTomatoPlant), 0, Vec3{0.0, 0.0, 0.0}));
    w.parts.push_back(test::partOf(41, kindValue(PartKind::StorageCrate), 0, Vec3{2.0, 0.0, 0.0}));
    w.parts.push_back(test::partOf(42, kindValue(PartKind::Bedroll), 0, Vec3{4.0, 0.0, 0.0}));
    // The part ids were given by hand, so the next free id must be moved past the highest one, 42.
    w.nextPartId = 43;
    // The parts were pushed straight into the list, so the change has to be reported by hand
    // before storageTitle looks up a parent part.
    notePartListChanged(w);
    Storage storage;
    storage.id = 3;
    // The rows fix the order of precedence: a label beats both the planter's and the register's
    // title. A parent that is missing or has no title of its own gives an empty title, not an
    // error.
    const struct {
        const char* name;
        int32_t parent;
        const char* label;
        bool searchedRegister;
        const char* title;
    } cases[] = {
        {"planter", 40, "", false, "PLANTER WATER / ADD WATER BOTTLES"},
        {"crate", 41, "", false, "WOODEN CRATE"},
        {"labelled planter", 40, "Seeds", false, "Seeds"},
        {"another furnishing", 42, "", false, ""},
        {"a missing part", 77, "", false, ""},
        {"searched register", 0, "", true, "REGISTER DRAWER"},
        {"labelled register", 0, "Till", true, "Till"},
        {"plain", 0, "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage.parentPartId = c.parent;
        storage.name = c.label;
        w.searchedRegisters.clear();
        if (c.searchedRegister) {
            // The value, not the key, ties the register to this storage, as it holds the storage's
            // id. The 2 is made a uint64_t before the shift because shifting a plain int by 60
            // would be undefined.
            w.searchedRegisters[(uint64_t{2} << 60) | 5u] = storage.id;
        }
        EXPECT_EQ(storageTitle(w, storage), c.title);
    }
}

// Two clients on one server over loopback: what one saves the other sees.
class ItemActionsOnline : public ::testing::Test, protected test::LoopbackServer {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            // A directory for each client under the shared temporary one, so the two Apps do not
            // write over each other's files.
            std::filesystem::create_directories(data.path / std::to_string(i));
            apps[i] = std::make_unique<App>(data.path / std::to_string(i), data.path.string() + "/");
            apps[i]->screenTable = gameScreens();
            App& app = *apps[i];
            app.refreshSuspended = true;
            app.joinName = i == 0 ? "Rider" : "Scout";
            // A fatal assertion inside join returns only from join. The macro makes SetUp stop as
            // well, so a failed join is not followed by more steps.
            ASSERT_NO_FATAL_FAILURE(join(app));
        }
    }

    // Declared before apps because members are destroyed in reverse order: both clients are gone
    // before their directory is removed, and the server in the base class outlasts them.
    test::TempDir data;
    std::unique_ptr<App> apps[2];
};

TEST_F(ItemActionsOnline, ALabelSavedByOnePlayerIsSeenByAnother)
{
    App& rider = *apps[0];
    const Vec3 at = playerOf(rider).position;
    World& w = harness.server.world();
    // Added to the server's World, so the clients learn of it from there. The box starts 0.5 m
    // east of the rider and its centre is 0.875 m away, well within reach for labelling.
    test::addRegion(w, 40, Vec3{at.x + 0.5, at.y, at.z - 0.375}, Vec3{at.x + 1.25, at.y + 1.0, at.z + 0.375});
    ASSERT_TRUE(pumpUntil([&] { return apps[1]->world.findStorage(40) != nullptr; }));

    // Both ids have to name the same storage, as a label editor left open for another one is
    // refused.
    rider.openStorageId = 40;
    rider.labelStorageId = 40;
    rider.labelText = "Shared tools";
    const World shown = rider.world;
    ASSERT_TRUE(rider.labelStorage()) << rider.notice;
    EXPECT_EQ(rider.notice, "Storage label requested.");
    EXPECT_EQ(rider.labelStorageId, 0);
    // A successful request closes the editor at once, but the rider's own World stays as it was.
    // Online the notice therefore says requested and not saved.
    EXPECT_TRUE(rider.world == shown);
    // The lookup is dereferenced without a null check and relies on the earlier wait, which saw
    // storage 40 arrive at this client.
    ASSERT_TRUE(pumpUntil([&] { return apps[1]->world.findStorage(40)->name == "Shared tools"; }));
    EXPECT_EQ(w.findStorage(40)->name, "Shared tools");
}

}  // namespace
}  // namespace korvale
