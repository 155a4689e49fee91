#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "gfx/gfx.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using uitest::blended;
using uitest::colourDistance;
using uitest::moveMouse;
using uitest::near;
using uitest::Shot;

constexpr int32_t wrenchItem = 4;
constexpr int32_t handSawItem = 17;
constexpr int32_t waterBottleItem = 51;
constexpr int32_t jerkyItem = 72;
constexpr int32_t storageId = 7;
constexpr Color cellFill{33, 45, 42, 255};
constexpr Color stackFill{57, 77, 65, 250};
constexpr Color refusedRed{230, 41, 55, 255};
const std::pair<int, int> windowSizes[] = {{1280, 720}, {1920, 1080}};

// The inventory screen on an empty World, driven by simulated input; the storage, when
// one is open, stands beside the player.
class InventoryWindow : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        World& w = app->world;
        w.hotbar = Hotbar{};
        w.pack = InventoryGrid{};
        w.storages.clear();
        app->screen = App::Screen::Inventory;
        moveMouse(2.0f, 2.0f);
    }
    // A storage of the given shape beside the player, opened.
    InventoryGrid& openStorage(int32_t width, int32_t height)
    {
        test::addRegion(app->world, storageId, Vec3{1.0, 0.0, 8.0}, Vec3{1.5, 0.5, 8.5});
        InventoryGrid& grid = app->world.storages.back().contents;
        grid = InventoryGrid{};
        grid.width = width;
        grid.height = height;
        grid.cellCount = width * height;
        app->openStorageId = storageId;
        return grid;
    }
    Image draw()
    {
        return frame([&] { app->drawInventoryScreen(); });
    }
    void step() { const Shot shot(draw()); }
    void pointAt(float x, float y)
    {
        const Vector2 at = app->ui.toScreen(x, y);
        moveMouse(at.x, at.y);
    }
    // Press and release of a button over a layout point, one frame each.
    void click(float x, float y, int button = MOUSE_BUTTON_LEFT)
    {
        clickWith(x, y, [this] { return draw(); }, button);
    }
    // Whether hovering the layout point changes its pixel: enabled buttons light up.
    bool reactsToHover(float x, float y)
    {
        return hoverChanges(x, y, [this] { return draw(); });
    }
};

// The bottom row (RETURN, FLUIDS, CRAFT / P, CHARACTER / J) ends above the backdrop's
// bottom border line, at the reference size and in a fitted window.
TEST_F(InventoryWindow, TheBottomButtonsStayOffTheBorder)
{
    useSkin();
    for (const auto& [width, height] : {std::pair{1440, 900}, std::pair{1250, 800}}) {
        SCOPED_TRACE(width);
        resize(width, height);
        step();
        const Shot shot(draw());
        EXPECT_TRUE(uitest::bottomBorderUnbroken(shot, app->ui, 400.0f,
                                                 {100.0f, 240.0f, 700.0f, 980.0f, 1200.0f, 1350.0f}));
    }
}

TEST_F(InventoryWindow, WithoutAStorageTheRightSideExplainsHeldItems)
{
    for (const auto& size : windowSizes) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        app->openStorageId = 0;
        {
            const Shot shot(draw());
            EXPECT_TRUE(showsText(shot, "HELD ITEMS", 775.0f, 267.0f, 16.0f, uiAccent));
            EXPECT_TRUE(showsText(shot, "Slots 5-7 ignore an item's grid footprint.", 775.0f, 309.0f, 23.0f, uiCream));
            EXPECT_TRUE(showsText(shot, "Its normal stack limit still applies.", 775.0f, 344.0f, 23.0f, uiCream));
            EXPECT_TRUE(
                showsText(shot, "Fit found chest hardware to a shell you build.", 775.0f, 415.0f, 21.0f, uiMuted));
            EXPECT_TRUE(
                showsText(shot, "Select two opposite corners in construction.", 775.0f, 448.0f, 21.0f, uiMuted));
            EXPECT_TRUE(showsText(shot, "E near the region opens its storage grid.", 775.0f, 481.0f, 21.0f, uiMuted));
            EXPECT_TRUE(showsText(shot, "PACK / 10 x 6", 75.0f, 244.0f, 16.0f, uiAccent));
            EXPECT_FALSE(showsText(shot, "Wheel scrolls storage rows", 775.0f, 644.0f, 18.0f, uiMuted));
            // No storage grid where its first cell would be.
            EXPECT_FALSE(near(pixel(shot, 790.0f, 290.0f), cellFill, 4));
        }
        EXPECT_FALSE(reactsToHover(1267.0f, 251.0f));

        // A storage id that no longer exists shows the same.
        app->openStorageId = 99;
        EXPECT_FALSE(reactsToHover(1267.0f, 251.0f));

        openStorage(6, 6);
        EXPECT_TRUE(reactsToHover(1267.0f, 251.0f));
        const Shot shot(draw());
        EXPECT_TRUE(showsText(shot, "CUSTOM STORAGE / 36 CELLS", 775.0f, 244.0f, 16.0f, uiAccent));
        EXPECT_FALSE(showsText(shot, "HELD ITEMS", 775.0f, 267.0f, 16.0f, uiAccent));
        app->world.storages.clear();
    }
}

TEST_F(InventoryWindow, TheStorageGridFitsItsWidthAndCountsItsRows)
{
    struct Case {
        int32_t width, height;
        float cell;
        int32_t visible;  // rows shown
        const char* counter;  // empty: all rows fit
    };
    const Case cases[] = {
        {6, 6, 43.0f, 6, ""},
        {24, 24, 23.75f, 14, "Rows 1-14 of 24"},
        {12, 40, 43.0f, 8, "Rows 1-8 of 40"},
    };
    for (const auto& size : windowSizes) {
        resize(size.first, size.second);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second << " " << c.width << "x" << c.height);
            app->world.storages.clear();
            InventoryGrid& grid = openStorage(c.width, c.height);
            ASSERT_TRUE(grid.placeAt(c.width - 1, 0, false, test::itemOf(jerkyItem)));
            const float right = 775.0f + static_cast<float>(c.width) * c.cell;
            const float bottom = 282.0f + static_cast<float>(c.visible) * c.cell;
            {
                const Shot shot(draw());
                // The last column and the last shown row end where the cell size says.
                EXPECT_TRUE(near(pixel(shot, right - 4.0f, bottom - 6.0f), cellFill, 4));
                EXPECT_FALSE(near(pixel(shot, right + 3.0f, bottom - 6.0f), cellFill, 4));
                EXPECT_FALSE(near(pixel(shot, right - 6.0f, bottom + 3.0f), cellFill, 4));
                if (*c.counter != '\0') {
                    EXPECT_TRUE(showsText(shot, c.counter, 775.0f, 671.0f, 17.0f, uiMuted));
                    EXPECT_TRUE(showsText(shot, "Wheel scrolls storage rows", 775.0f, 644.0f, 18.0f, uiMuted));
                } else {
                    EXPECT_FALSE(showsText(shot, "Wheel scrolls storage rows", 775.0f, 644.0f, 18.0f, uiMuted));
                }
            }
            // A click in the last column picks the stack there.
            click(right - c.cell * 0.5f, 282.0f + c.cell * 0.5f);
            EXPECT_EQ(app->selectionGrid, InventoryGridKind::Storage);
            EXPECT_EQ(app->selectionId, grid.entries.front().id);
            app->cancelInventorySelection();
        }
    }
}

TEST_F(InventoryWindow, CellsPastTheCellCountAreDarkAndTakeNothing)
{
    InventoryGrid& grid = openStorage(4, 3);
    grid.cellCount = 10;
    const auto centre = [](int32_t c, int32_t r) { return std::pair{775.0f + 43.0f * c + 20.0f, 282.0f + 43.0f * r + 20.0f}; };
    const Shot shot(draw());
    for (int32_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const auto [x, y] = centre(c, 2);
        EXPECT_TRUE(near(pixel(shot, x, y), c < 2 ? cellFill : Color{15, 24, 23, 255}, 3));
        // No outline either: the cell's edge is as dark as its middle.
        if (c >= 2) {
            EXPECT_TRUE(near(pixel(shot, 775.0f + 43.0f * c + 0.5f, y), Color{15, 24, 23, 255}, 3));
        }
    }
    app->world.hotbar[5] = test::itemOf(waterBottleItem, 1);
    app->selectInventoryStack(InventoryGridKind::Held, 5, false, false);
    const auto [x, y] = centre(3, 1);
    click(x, y);
    EXPECT_TRUE(grid.entries.empty());
    EXPECT_EQ(app->notice, "That quantity does not fit there, or the stack is full.");
}

TEST_F(InventoryWindow, TheWheelScrollsStorageRowsButNotWithCtrlHeld)
{
    InventoryGrid& grid = openStorage(12, 40);
    ASSERT_TRUE(grid.placeAt(0, 39, false, test::itemOf(jerkyItem)));
    const auto wheel = [&](float x, float y, int amount) {
        pointAt(x, y);
        PlayAutomationEvent(uitest::inputEvent(INPUT_MOUSE_WHEEL_MOTION, 0, amount));
        step();
    };
    wheel(900.0f, 400.0f, -2);
    EXPECT_EQ(app->storageScrollRow, 2);
    {
        const Shot shot(draw());
        EXPECT_TRUE(showsText(shot, "Rows 3-10 of 40", 775.0f, 671.0f, 17.0f, uiMuted));
    }
    wheel(500.0f, 400.0f, -2);  // over the pack
    EXPECT_EQ(app->storageScrollRow, 2);
    wheel(900.0f, 400.0f, 5);
    EXPECT_EQ(app->storageScrollRow, 0);
    wheel(900.0f, 400.0f, -100);
    EXPECT_EQ(app->storageScrollRow, 32);

    // The last row, scrolled into view, holds the stack: a click there picks it.
    click(775.0f + 20.0f, 282.0f + 7.0f * 43.0f + 20.0f);
    ASSERT_EQ(app->selectionGrid, InventoryGridKind::Storage);
    uitest::setKey(KEY_LEFT_CONTROL, true);
    wheel(900.0f, 400.0f, 3);
    uitest::setKey(KEY_LEFT_CONTROL, false);
    EXPECT_EQ(app->storageScrollRow, 32);

    // A storage swapped for a shorter one pulls the row back in range.
    grid.height = 9;
    grid.cellCount = 108;
    grid.entries.clear();
    step();
    EXPECT_EQ(app->storageScrollRow, 1);
}

TEST_F(InventoryWindow, ARightClickThatCancelsSelectsNothing)
{
    InventoryGrid& grid = openStorage(6, 6);
    ASSERT_TRUE(grid.placeAt(0, 0, false, test::itemOf(jerkyItem, 6)));
    ASSERT_TRUE(app->world.pack.placeAt(0, 0, false, test::itemOf(jerkyItem, 4)));
    app->world.hotbar[5] = test::itemOf(waterBottleItem, 6);
    const int32_t packed = app->world.pack.entries.front().id;

    // Over a storage stack and over a held slot: the selection goes, nothing is split.
    for (const auto& at : {std::pair{790.0f, 297.0f}, std::pair{75.0f + 185.0f * 5.0f + 80.0f, 790.0f}}) {
        app->selectInventoryStack(InventoryGridKind::Pack, packed, false, false);
        click(at.first, at.second, MOUSE_BUTTON_RIGHT);
        EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
        EXPECT_EQ(app->moveQuantity, 0);
    }
    // With nothing selected the same clicks split half of the stack.
    click(790.0f, 297.0f, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Storage);
    EXPECT_EQ(app->moveQuantity, 3);
    app->cancelInventorySelection();
    click(75.0f + 185.0f * 5.0f + 80.0f, 790.0f, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Held);
    EXPECT_EQ(app->selectionId, 5);
    EXPECT_EQ(app->moveQuantity, 3);
    // A right click on an empty cell or a left click there without a selection does nothing.
    app->cancelInventorySelection();
    click(900.0f, 480.0f, MOUSE_BUTTON_RIGHT);
    click(900.0f, 480.0f);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
}

TEST_F(InventoryWindow, HeldSlotClicksSelectMoveAndTransfer)
{
    openStorage(6, 6);
    app->world.hotbar[0] = test::itemOf(wrenchItem);
    const float slot0 = 75.0f + 80.0f;
    const float slot1 = 75.0f + 185.0f + 80.0f;
    const float slot4 = 75.0f + 185.0f * 4.0f + 80.0f;
    click(slot0, 790.0f);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Held);
    EXPECT_EQ(app->selectionId, 0);
    click(slot4, 790.0f);
    EXPECT_EQ(app->notice, "Slots 5-7 are for held materials and parts");
    click(slot1, 790.0f);
    EXPECT_EQ(app->world.hotbar[1].kind, wrenchItem);
    EXPECT_EQ(app->world.hotbar[0], ItemRecord{});
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // Shift-click sends it to the open storage; a click on an empty slot selects nothing.
    uitest::setKey(KEY_LEFT_SHIFT, true);
    click(slot1, 790.0f);
    uitest::setKey(KEY_LEFT_SHIFT, false);
    EXPECT_EQ(app->world.hotbar[1], ItemRecord{});
    ASSERT_EQ(app->world.storages.front().contents.entries.size(), 1u);
    click(slot0, 790.0f);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);

    // The selection line and its drop button follow the selection.
    app->world.hotbar[5] = test::itemOf(waterBottleItem, 6);
    app->selectInventoryStack(InventoryGridKind::Held, 5, false, true);
    {
        const Shot shot(draw());
        EXPECT_TRUE(showsText(shot, "MOVING: " + itemDescription(app->world.hotbar[5]) + " x3", 75.0f, 659.0f,
                              16.0f, uiAccent));
    }
    click(900.0f, 698.0f);  // DROP SELECTED / Q
    EXPECT_EQ(app->world.hotbar[5].count, 3);
    EXPECT_EQ(app->world.looseItems.size(), 1u);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
}

TEST_F(InventoryWindow, TheHoverCardStaysOnTheLayout)
{
    app->world.hotbar[6] = test::itemOf(wrenchItem);
    app->world.hotbar[6].condition = 40.0f;
    for (const auto& size : windowSizes) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        // Over the last held slot, near the right and bottom edges: the card flips to the
        // pointer's left and rises to end 25 units above the layout's bottom.
        pointAt(1345.0f, 812.0f);
        const Shot over(draw());
        pointAt(1345.0f, 740.0f);  // above the slots: no card
        const Shot away(draw());
        // The card's colour lies close to the backdrop's; the buttons and slots it covers
        // differ from it by more.
        const auto changed = [&](float x, float y) {
            return colourDistance(pixel(over, x, y), pixel(away, x, y)) > 6;
        };
        const float left = 1345.0f + 22.0f - 454.0f;
        // Near the foot of the button row (830 to 869), which the card covers.
        EXPECT_TRUE(changed(left + 10.0f, 866.0f));
        EXPECT_TRUE(changed(left + 400.0f, 860.0f));
        EXPECT_FALSE(changed(left + 10.0f, 878.0f));
        EXPECT_FALSE(changed(left + 414.0f, 860.0f));
        EXPECT_FALSE(changed(1380.0f, 850.0f));
    }
}

TEST_F(InventoryWindow, TheGhostShowsWhetherTheSelectionFits)
{
    InventoryGrid& pack = app->world.pack;
    ASSERT_TRUE(pack.placeAt(5, 0, false, test::itemOf(jerkyItem)));
    app->world.hotbar[4] = test::itemOf(waterBottleItem, 2);  // 1 x 2
    app->world.hotbar[3] = test::itemOf(handSawItem);          // 1 x 3
    const auto centre = [](int32_t c, int32_t r) { return std::pair{75.0f + 49.0f * c + 24.0f, 282.0f + 49.0f * r + 24.0f}; };
    const Color fits = blended(Fade(uiSage, 0.25f), cellFill);
    const Color refused = blended(Fade(refusedRed, 0.25f), blended(stackFill, cellFill));
    for (const auto& size : windowSizes) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        app->selectInventoryStack(InventoryGridKind::Held, 4, false, false);
        app->placeRotated = false;
        auto [x, y] = centre(2, 1);
        pointAt(x, y);
        {
            const Shot shot(draw());
            EXPECT_TRUE(near(pixel(shot, x, y), fits, 8));
            const auto [bx, by] = centre(2, 2);
            EXPECT_TRUE(near(pixel(shot, bx, by), fits, 8));
            const auto [cx, cy] = centre(2, 3);
            EXPECT_TRUE(near(pixel(shot, cx, cy), cellFill, 4));
        }
        std::tie(x, y) = centre(5, 0);
        pointAt(x, y);
        {
            const Shot shot(draw());
            EXPECT_TRUE(near(pixel(shot, x, y), refused, 8));
        }
        // Under the bottom row half of the bottle hangs out of the pack: refused too.
        std::tie(x, y) = centre(0, 5);
        pointAt(x, y);
        {
            const Shot shot(draw());
            EXPECT_TRUE(near(pixel(shot, x, y), blended(Fade(refusedRed, 0.25f), cellFill), 8));
        }

        // The saw's 1 x 3 ghost lies down as 3 x 1 when rotated.
        app->selectInventoryStack(InventoryGridKind::Held, 3, false, false);
        std::tie(x, y) = centre(1, 2);
        pointAt(x, y);
        for (const bool rotated : {false, true}) {
            SCOPED_TRACE(rotated);
            app->placeRotated = rotated;
            const Shot shot(draw());
            const auto [downX, downY] = centre(1, 4);
            const auto [acrossX, acrossY] = centre(3, 2);
            EXPECT_TRUE(near(pixel(shot, downX, downY), rotated ? cellFill : fits, 8));
            EXPECT_TRUE(near(pixel(shot, acrossX, acrossY), rotated ? fits : cellFill, 8));
        }
        app->cancelInventorySelection();
    }
}

TEST_F(InventoryWindow, StacksAndHeldSlotsShowTheirPictures)
{
    // Pictures render into textures of their own while the grid is clipped: a clip
    // left on would leave them blank.
    app->renderer.load(korvale::test::assetsDir());
    ASSERT_TRUE(app->renderer.loaded());
    ASSERT_TRUE(app->world.pack.placeAt(0, 0, false, test::itemOf(waterBottleItem, 2)));
    app->world.hotbar[5] = test::itemOf(waterBottleItem, 2);
    ItemRecord fresh = test::itemOf(wrenchItem);
    fresh.condition = 77.0f;  // a picture no earlier frame has asked for
    ASSERT_TRUE(app->world.pack.placeAt(3, 0, false, fresh));
    const Shot shot(draw());
    const auto pictureInside = [&](float x, float y, float width, float height, Color plain) {
        int differing = 0;
        for (float py = y; py < y + height; py += 2.0f) {
            for (float px = x; px < x + width; px += 2.0f) {
                differing += colourDistance(pixel(shot, px, py), plain) > 20 ? 1 : 0;
            }
        }
        return differing;
    };
    const Color stackPlain = blended(stackFill, cellFill);
    EXPECT_GT(pictureInside(75.0f + 8.0f, 282.0f + 8.0f, 30.0f, 80.0f, stackPlain), 20);
    EXPECT_GT(pictureInside(75.0f + 3.0f * 49.0f + 8.0f, 282.0f + 8.0f, 30.0f, 80.0f, stackPlain), 20);
    EXPECT_GT(pictureInside(75.0f + 185.0f * 5.0f + 10.0f, 778.0f, 40.0f, 36.0f, pixel(shot, 1000.0f + 3.0f, 818.0f)),
              20);
    // An empty cell shows none.
    EXPECT_EQ(pictureInside(75.0f + 6.0f * 49.0f + 8.0f, 282.0f + 8.0f, 30.0f, 30.0f, cellFill), 0);
}

TEST_F(InventoryWindow, TheLabelButtonOpensTheEditorAndCancelClosesIt)
{
    openStorage(6, 6);
    app->world.storages.front().name = "Tools";
    const int32_t pack = [&] {
        EXPECT_TRUE(app->world.pack.placeAt(0, 0, false, test::itemOf(jerkyItem)));
        return app->world.pack.entries.front().id;
    }();
    app->selectInventoryStack(InventoryGridKind::Pack, pack, false, false);
    click(1267.0f, 251.0f);
    EXPECT_EQ(app->labelStorageId, storageId);
    EXPECT_EQ(app->labelText, "Tools");
    EXPECT_EQ(app->focusedFieldId, 81);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    {
        const Shot shot(draw());
        EXPECT_TRUE(showsText(shot, "Leave blank to restore the default label. Maximum 48 UTF-8 bytes.", 90.0f,
                              400.0f, 22.0f, uiMuted));
    }
    // Q and right clicks do nothing in the editor.
    app->selectInventoryStack(InventoryGridKind::Pack, pack, false, false);
    uitest::setKey(KEY_Q, true);
    click(300.0f, 300.0f, MOUSE_BUTTON_RIGHT);
    uitest::setKey(KEY_Q, false);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::Pack);
    EXPECT_TRUE(app->world.looseItems.empty());
    click(640.0f, 576.0f);  // CANCEL / ESC
    EXPECT_EQ(app->labelStorageId, 0);
    EXPECT_EQ(app->focusedFieldId, -1);
    EXPECT_EQ(app->world.storages.front().name, "Tools");
}

}  // namespace
}  // namespace korvale
