// App::drawInventoryScreen: the pack, the open storage, the held slots, the selection
// line and the item card on one page, or the open storage's label editor. The screen
// only selects, scrolls and dispatches; every change to items goes through the
// selection, transfer and item actions. Its keys are read by the App's update.

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/screens/item_actions.h"
#include "app/screens/item_inspection.h"
#include "app/screens/item_names.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

// Ties the label editor's text field to focusedFieldId: beginStorageLabel sets the focus to this
// number and drawInventoryScreen draws the field with it.
constexpr int32_t labelFieldId = 81;
constexpr float storageLeft = 775.0f;
constexpr float storageWidth = 570.0f;   // layout units the storage grid may span
constexpr float storageHeight = 350.0f;
constexpr float heldSlotTop = 752.0f;
constexpr Color selectedSlotFill{65, 80, 67, 238};
constexpr Color slotFill{20, 31, 30, 235};
constexpr Color slotOutline{91, 98, 81, 200};

bool shiftHeld()
{
    return IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
}

// Ctrl turns the wheel into the quantity control, so the storage rows must not scroll while it is
// down.
bool ctrlHeld()
{
    return IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL);
}

// Besides the four listed kinds, anything with a positive itemLiquidCapacity qualifies. This
// decides whether the use button appears for pack and held selections.
bool isFoodOrDrink(const ItemRecord& item)
{
    return item.kind == kindValue(ItemKind::WaterBottle) || item.kind == kindValue(ItemKind::CannedFood)
           || item.kind == kindValue(ItemKind::Tomato) || item.kind == kindValue(ItemKind::Jerky)
           || itemLiquidCapacity(item) > 0.0f;
}

}  // namespace

void App::beginStorageLabel(int32_t storageId)
{
    // The click may come after the storage went; the editor then never opens.
    if (const Storage* storage = world.findStorage(storageId)) {
        // The selection is dropped because the editor replaces the whole page, and the stack could
        // no longer be placed or seen.
        cancelInventorySelection();
        // A nonzero labelStorageId is what switches drawInventoryScreen to the editor. The name is
        // edited as a copy in labelText, so cancelling only has to clear the id and the focus.
        labelStorageId = storageId;
        labelText = storage->name;
        focusedFieldId = labelFieldId;
        textField.fieldId = -1;
    }
}

// Draws one of two pages and handles its clicks in the same pass, so order matters. Cancelling and
// dropping come before the grids read the selection; the grids and held slots then fill hoverCard,
// which is painted last to lie over everything else.
void App::drawInventoryScreen()
{
    if (labelStorageId != 0) {
        drawWorkstationBackdrop();
        drawScreenHeader("MAKE ROOM", "STORAGE LABEL",
                         "A shared name for this container. Workstation links continue using its original identity.");
        // Looked up again on each frame, as the storage can go while its label is being typed. The
        // editor then closes and the inventory page returns on the next frame.
        if (world.findStorage(labelStorageId) == nullptr) {
            labelStorageId = 0;
            return;
        }
        drawTextField("NAME", labelText, labelFieldId, maxContainerNameBytes, false, 90.0f, 280.0f, 900.0f, false);
        ui.text("Leave blank to restore the default label. Maximum 48 UTF-8 bytes.", 90.0f, 400.0f, 22.0f, uiMuted,
                false);
        ui.text("Everyone connected to this world sees the saved label.", 90.0f, 445.0f, 22.0f, uiSage, false);
        if (ui.button("SAVE LABEL / ENTER", 90.0f, 550.0f, 340.0f, 52.0f, true, false)) {
            labelStorage();
        }
        if (ui.button("CANCEL / ESC", 490.0f, 550.0f, 300.0f, 52.0f, true, false)) {
            labelStorageId = 0;
            focusedFieldId = -1;
        }
        // Leaving here keeps the Q key, the grids and the held slots from reacting while the
        // editor is up.
        return;
    }

    // The card lives for one frame. Without this reset the last one would stay after the pointer
    // left its stack.
    hoverCard.reset();
    if (IsKeyPressed(KEY_Q)) {
        dropSelectedInventoryItem();
    }
    // With something selected, a right press means cancel and is used up here. The grids and held
    // slots below check the flag; without it the same press would at once split the stack under
    // the pointer.
    rightClickConsumed = false;
    if (selectionGrid != InventoryGridKind::None && IsMouseButtonPressed(MOUSE_BUTTON_RIGHT)) {
        rightClickConsumed = true;
        cancelInventorySelection();
    }

    drawWorkstationBackdrop();
    drawScreenHeader("MAKE ROOM", "INVENTORY",
                     "Click to move / Right-click splits half / Shift-click transfers / R rotate / Q drop selected / "
                     "I close");

    ui.label("PACK / 10 x 6", 75.0f, 244.0f);
    // The pack has a fixed cell size and no scrolling, so it starts at row 0. The 8 is only an
    // upper limit, as the grid stops at its own height.
    drawInventoryGrid(InventoryGridKind::Pack, 0, 8, 75.0f, 49.0f);

    // An id of 0 means no storage is open. An id whose storage has gone also ends up as null, and
    // both show the help text instead of a grid.
    const Storage* storage = openStorageId != 0 ? world.findStorage(openStorageId) : nullptr;
    if (storage == nullptr) {
        ui.label("HELD ITEMS", storageLeft, 267.0f);
        ui.text("Slots 5-7 ignore an item's grid footprint.", storageLeft, 309.0f, 23.0f, uiCream, false);
        ui.text("Its normal stack limit still applies.", storageLeft, 344.0f, 23.0f, uiCream, false);
        ui.text("Fit found chest hardware to a shell you build.", storageLeft, 415.0f, 21.0f, uiMuted, false);
        ui.text("Select two opposite corners in construction.", storageLeft, 448.0f, 21.0f, uiMuted, false);
        ui.text("E near the region opens its storage grid.", storageLeft, 481.0f, 21.0f, uiMuted, false);
    } else {
        std::string title = storageTitle(world, *storage);
        // An unnamed storage is titled by where it sits: on the jeep or on an assembly it is
        // vehicle cargo, otherwise custom storage.
        if (title.empty()) {
            title = storage->onJeep || storage->assemblyId != 0 ? "VEHICLE CARGO" : "CUSTOM STORAGE";
        }
        const int32_t storageId = storage->id;
        const InventoryGrid& grid = storage->contents;
        const int32_t width = grid.width;
        const int32_t height = grid.height;
        // Cuts a long title at 775 + 390 = 1165, short of the LABEL button at 1190.
        const Rectangle clip = ui.toScreen(Rectangle{storageLeft, 235.0f, 390.0f, 35.0f});
        BeginScissorMode(static_cast<int>(std::lround(clip.x)), static_cast<int>(std::lround(clip.y)),
                         static_cast<int>(std::lround(clip.width)), static_cast<int>(std::lround(clip.height)));
        ui.label(title + " / " + std::to_string(grid.cellCount) + " CELLS", storageLeft, 244.0f);
        EndScissorMode();

        if (ui.button("LABEL", 1190.0f, 235.0f, 155.0f, 32.0f, true, false)) {
            // The rest of this page is still drawn in this frame, now without a selection; the
            // editor takes over on the next one.
            beginStorageLabel(storageId);
        }

        // Wide storages shrink their cells to fit the span, and narrow ones stop at 43. Width 10
        // would give 57, so 43 is used and 8 rows fit in 350 units; width 20 gives 28.5 and 12
        // rows.
        const float cell = std::min(storageWidth / static_cast<float>(width), 43.0f);
        const int32_t visibleRows = std::min(height, static_cast<int32_t>(storageHeight / cell));
        // Keeps the last page full: with 20 rows and 8 visible the first row ranges from 0 to 12,
        // and when all rows fit it is always 0.
        const auto clampScroll = [&] {
            storageScrollRow = storageScrollRow < 0 ? 0 : std::min(storageScrollRow, std::max(0, height - visibleRows));
        };
        // Needed before the wheel is read too, because the kept row may come from another storage
        // or another size.
        clampScroll();
        const Vector2 mouse = GetMousePosition();
        const Vector2 pointer{(mouse.x - ui.offset.x) / ui.scale, (mouse.y - ui.offset.y) / ui.scale};
        // The wheel counts over the whole span the grid may take, even where a small storage
        // leaves it empty. The 282 is the same height as gridTop in inventory_grid.cpp, and the
        // two must move together.
        if (!ctrlHeld() && pointer.x >= storageLeft && pointer.x < storageLeft + storageWidth && pointer.y >= 282.0f &&
            pointer.y < 282.0f + storageHeight) {
            // Turning the wheel up gives a positive value and so moves toward the first row.
            storageScrollRow -= static_cast<int32_t>(GetMouseWheelMove());
            clampScroll();
        }
        drawInventoryGrid(InventoryGridKind::Storage, storageScrollRow, visibleRows, storageLeft, cell);
        if (visibleRows < height) {
            ui.text("Wheel scrolls storage rows", storageLeft, 644.0f, 18.0f, uiMuted, false);
            // Rows are shown counted from 1: scroll row 12 with 8 visible of 20 reads "Rows 13-20
            // of 20".
            ui.text("Rows " + std::to_string(storageScrollRow + 1) + "-" +
                        std::to_string(std::min(storageScrollRow + visibleRows, height)) + " of " +
                        std::to_string(height),
                    storageLeft, 671.0f, 17.0f, uiMuted, false);
        }
    }

    // Read after the grids, so a stack picked up or put down by a click in this frame already
    // shows in this line. A count of 0 means nothing is selected or the stack has gone.
    const ItemRecord moving = selectedItemWithQuantity();
    if (moving.count > 0) {
        ui.label("MOVING: " + itemDescription(moving) + " x" + std::to_string(moving.count) +
                     (placeRotated ? " / ROTATED" : ""),
                 75.0f, 659.0f);
        ui.text("Ctrl + wheel: quantity / Right-click: cancel", 75.0f, 687.0f, 18.0f, uiMuted, false);
        if (ui.button("DROP SELECTED / Q", 775.0f, 681.0f, 255.0f, 34.0f, true, false)) {
            dropSelectedInventoryItem();
        }
        const bool liquid = itemLiquidCapacity(moving) > 0.0f;
        // From an open storage only liquids can be used in place; food has to be in the pack or a
        // held slot first.
        const bool usable = selectionGrid == InventoryGridKind::Storage ? liquid : isFoodOrDrink(moving);
        if (usable && ui.button(liquid ? "DRINK WATER / F" : "EAT ONE / F", 1110.0f, 671.0f, 255.0f, 39.0f, true,
                                false)) {
            eatFood(true);
        }
    }

    ui.label("TOOLBELT 1-4 / HELD ITEMS 5-7", 75.0f, 723.0f);
    // Left in pixels, because the slot boxes it is tested against have already gone through
    // toScreen.
    const Vector2 mouse = GetMousePosition();
    for (int32_t i = 0; i < static_cast<int32_t>(hotbarSlotCount); ++i) {
        // Slots are 174 wide with 11 between them, so the seventh starts at 1185 and ends at 1359.
        const float x = 75.0f + 185.0f * static_cast<float>(i);
        const Rectangle box = ui.toScreen(Rectangle{x, heldSlotTop, 174.0f, 72.0f});
        const bool chosen = i == selectedHotbarSlot;
        DrawRectangleRec(box, chosen ? selectedSlotFill : slotFill);
        DrawRectangleLinesEx(box, ui.scale, chosen ? uiAccent : slotOutline);
        ui.text(std::to_string(i + 1) + (i < 4 ? " / TOOL" : " / HELD"), x + 9.0f, 759.0f, 14.0f,
                i < 4 ? uiMuted : uiSage, false);
        // A copy, so the drawing, the card and the click tests below all see the slot as it was
        // before any click on it.
        const ItemRecord held = world.hotbar[static_cast<std::size_t>(i)];
        if (held.count > 0) {
            const RenderTexture2D thumbnail = renderer.loaded() ? renderer.renderItemThumbnail(held) : RenderTexture2D{};
            if (thumbnail.id != 0) {
                const Texture2D& texture = thumbnail.texture;
                // Centres a 46 unit picture in a 65 unit strip, 9.5 from each side, and flips it
                // upright through the negative source height.
                DrawTexturePro(texture,
                               Rectangle{0.0f, 0.0f, static_cast<float>(texture.width),
                                         -static_cast<float>(texture.height)},
                               ui.toScreen(Rectangle{x + 5.0f + (65.0f - 46.0f) * 0.5f, 773.0f, 46.0f, 46.0f}),
                               Vector2{0.0f, 0.0f}, 0.0f, WHITE);
            }
            ui.text(itemShortName(held.kind), x + 74.0f, 780.0f, 13.0f, uiCream, false);
            ui.text("x" + std::to_string(held.count), x + 74.0f, 801.0f, 15.0f, uiAccent, false);
            const float length = itemMeasurements(held).sizeX;
            if (length > 0.0f) {
                ui.text(formatFixed(length, 2) + " m", x + 106.0f, 802.0f, 12.0f, uiSage, false);
            }
        } else {
            ui.text("Empty", x + 9.0f, 782.0f, 18.0f, uiMuted, false);
        }
        // Everything below in this loop is for the slot under the pointer only.
        if (!CheckCollisionPointRec(mouse, box)) {
            continue;
        }
        if (held.count > 0) {
            hoverCard = describeItemForInspection(held);
        }
        if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
            // With a selection, a click places it here, on an empty slot as well. Without one,
            // only a filled slot responds. Here the left button is tested before the right, the
            // reverse of the grids.
            if (selectionGrid != InventoryGridKind::None) {
                moveSelectionToHeldSlot(i);
            } else if (held.count > 0) {
                if (shiftHeld()) {
                    // For held items the id is the slot index itself, counted from 0.
                    quickTransferStack(InventoryGridKind::Held, i);
                } else {
                    selectInventoryStack(InventoryGridKind::Held, i, false, false);
                }
            }
        } else if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT) && !rightClickConsumed && held.count > 0) {
            selectInventoryStack(InventoryGridKind::Held, i, false, true);
        }
    }

    // The row ends at 869, clear of the backdrop's bottom border line (873).
    constexpr float buttonRowY = 830.0f;
    if (ui.button("RETURN", 75.0f, buttonRowY, 190.0f, 39.0f, true, false)) {
        // Enough to end the selection, because the next pick sets the id, rotation and quantity
        // afresh.
        selectionGrid = InventoryGridKind::None;
        setScreen(Screen::Playing);
    }
    if (ui.button("CHARACTER / J", 1110.0f, buttonRowY, 255.0f, 39.0f, true, false)) {
        openCharacterScreen();
    }
    if (ui.button("CRAFT / P", 870.0f, buttonRowY, 220.0f, 39.0f, true, false)) {
        openCraftingMenu();
    }
    if (ui.button("FLUIDS", 625.0f, buttonRowY, 220.0f, 39.0f, true, false)) {
        openVesselScreen(0);
    }

    if (hoverCard) {
        // The height has to be known before the card is placed: 21 per wrapped line plus 66, so
        // ten lines need 276. Text wraps at 362, which leaves 48 of the panel's 410 units for
        // margins.
        const float height = 21.0f * static_cast<float>(wrapText(*hoverCard, 362.0f).size()) + 66.0f;
        float x = (mouse.x - ui.offset.x) / ui.scale + 22.0f;
        float y = (mouse.y - ui.offset.y) / ui.scale + 20.0f;
        // Flips the card to the left of the pointer when it would pass 1415. With the pointer at
        // 1100 it would start at 1122, so it moves to 668 and ends at 1078, again 22 units from
        // the pointer.
        if (x + 410.0f > 1415.0f) {
            x -= 454.0f;
        }
        // Holds the card within the page: it starts between 25 and 1005 across, and a card 276
        // high starts no lower than 599.
        x = x < 25.0f ? 25.0f : std::min(x, 1005.0f);
        y = y < 25.0f ? 25.0f : std::min(y, 875.0f - height);
        drawTextPanel(*hoverCard, x, y, 410.0f);
    }
}

}  // namespace korvale
