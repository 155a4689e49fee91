// App::drawInventoryGrid: one grid of the inventory screen, its stacks, the ghost of
// where the selection would land, and the clicks on it. Whether the ghost fits is
// tried on a copy of the grid, so drawing never changes the World; clicks change it
// only through the selection and transfer operations, after everything is drawn.

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/screens/item_inspection.h"
#include "app/screens/item_names.h"
#include "gfx/color.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float gridTop = 282.0f;  // layout units
constexpr Color usableCellFill{33, 45, 42, 255};
constexpr Color usableCellOutline{67, 81, 70, 255};
constexpr Color unusableCellFill{15, 24, 23, 255};
constexpr Color selectedStackFill{98, 82, 54, 245};
constexpr Color stackFill{57, 77, 65, 250};
constexpr Color ghostRefused{230, 41, 55, 255};

// Rounds both edges and takes the size from their difference, so the clip ends on the pixel where
// its far edge falls. From x 10.4 with width 5.3 it runs from 10 to 16, six pixels; rounding the
// width by itself would give five and end at 15.
void beginClip(const Ui& ui, Rectangle layout)
{
    const Rectangle r = ui.toScreen(layout);
    const int left = static_cast<int>(std::lround(r.x));
    const int top = static_cast<int>(std::lround(r.y));
    BeginScissorMode(left, top, static_cast<int>(std::lround(r.x + r.width)) - left,
                     static_cast<int>(std::lround(r.y + r.height)) - top);
}

// Half open: the left and top edges count, the right and bottom do not, so a point on a border
// shared by two rectangles belongs to just one of them.
bool inside(Vector2 point, Rectangle r)
{
    return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

}  // namespace

// firstRow is the grid row drawn at the top; x and cell are in layout units. Nothing is drawn and
// no click is taken when the storage is gone or the kind has no cells of its own, such as Held.
void App::drawInventoryGrid(InventoryGridKind grid, int32_t firstRow, int32_t maxRows, float x, float cell)
{
    const InventoryGrid* shown = nullptr;
    if (grid == InventoryGridKind::Pack) {
        shown = &world.pack;
    } else if (grid == InventoryGridKind::Storage) {
        const Storage* storage = world.findStorage(openStorageId);
        shown = storage != nullptr ? &storage->contents : nullptr;
    }
    if (shown == nullptr) {
        return;
    }
    const InventoryGrid& g = *shown;
    // A height of 12 with firstRow 9 and maxRows 8 leaves 3 rows. A firstRow past the end would
    // come out negative, so it is raised to 0.
    const int32_t rows = std::max(0, std::min(g.height - firstRow, maxRows));

    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < g.width; ++c) {
            const Rectangle box = ui.toScreen(Rectangle{x + static_cast<float>(c) * cell,
                                                        gridTop + static_cast<float>(r) * cell, cell - 2.0f, cell - 2.0f});
            // Cells are numbered along the rows of the whole grid, not of the shown part, so the
            // last usable row may be partial. With width 10 and 57 cells, row 5 is usable in
            // columns 0 to 6 and dark from column 7.
            if ((firstRow + r) * g.width + c < g.cellCount) {
                DrawRectangleRec(box, usableCellFill);
                DrawRectangleLinesEx(box, ui.scale, usableCellOutline);
            } else {
                DrawRectangleRec(box, unusableCellFill);
            }
        }
    }

    const Rectangle area{x, gridTop, static_cast<float>(g.width) * cell, static_cast<float>(rows) * cell};
    const Vector2 mouse = GetMousePosition();
    // The mouse comes in pixels. Taking off the offset and dividing by the scale gives layout
    // units, the ones the stacks and cells below are measured in.
    const Vector2 pointer{(mouse.x - ui.offset.x) / ui.scale, (mouse.y - ui.offset.y) / ui.scale};
    const bool overGrid = inside(pointer, area);
    // Cuts stacks that start above the first shown row or run past the last one. The loop lifts
    // and restores this clip around each thumbnail, and it must stay on until the ghost is drawn.
    beginClip(ui, area);

    for (const InventoryEntry& entry : g.entries) {
        const auto [w, h] = gridEntryFootprint(entry);
        // A stack at row 2 that is 2 high ends before row 4: it is skipped when firstRow is 4, but
        // with firstRow 3 its lower half still shows.
        if (entry.cellY + h <= firstRow || entry.cellY >= firstRow + rows) {
            continue;  // wholly outside the shown rows: the clip would hide all of it
        }
        // Stays zeroed while the renderer is not loaded; the id of 0 then skips the picture
        // further down.
        RenderTexture2D thumbnail{};
        if (renderer.loaded()) {
            // The picture is drawn into a texture of its own, which a clip would cut.
            EndScissorMode();
            thumbnail = renderer.renderItemThumbnail(entry.item);
            beginClip(ui, area);
        }
        const float left = x + static_cast<float>(entry.cellX) * cell;
        // Negative row differences are expected here: a stack scrolled half away starts above
        // gridTop and the clip hides that part.
        const float top = gridTop + static_cast<float>(entry.cellY - firstRow) * cell;
        const Rectangle rect{left + 2.0f, top + 2.0f, static_cast<float>(w) * cell - 6.0f,
                             static_cast<float>(h) * cell - 6.0f};
        // The id alone is not enough, since selectionId may also be a held slot number or an id
        // from the other grid.
        const bool selected = selectionGrid == grid && selectionId == entry.id;
        DrawRectangleRec(ui.toScreen(rect), selected ? selectedStackFill : stackFill);
        DrawRectangleLinesEx(ui.toScreen(rect), ui.scale, selected ? uiAccent : uiSage);

        // The clip limits drawing only. Without the check against the shown rows, the hidden part
        // of a stack would still raise its card.
        if (inside(pointer, rect) && pointer.y >= gridTop && pointer.y < gridTop + static_cast<float>(rows) * cell) {
            hoverCard = describeItemForInspection(entry.item);
            // Such an entry can occupy a different area than itemGridFootprint gives its item, so
            // the card adds the unrotated size that a transfer goes by.
            if (entry.kindFootprint) {
                const auto [mw, mh] = itemGridFootprint(false, entry.item);
                hoverCard->lines.push_back("Legacy fit; transfer needs " + std::to_string(mw) + " x " +
                                           std::to_string(mh) + " cells");
            }
        }
        if (thumbnail.id != 0) {
            // The largest centred square inside the stack. At cell 49 a 2 x 1 stack is 92 by 43,
            // so the side is 37 and the picture sits 24.5 units in from the left of the inner box.
            const float side = std::min(rect.width, rect.height) - 6.0f;
            const Rectangle inner{rect.x + 3.0f, rect.y + 3.0f, rect.width - 6.0f, rect.height - 6.0f};
            const Rectangle square{inner.x + (inner.width - side) * 0.5f, inner.y + (inner.height - side) * 0.5f,
                                   side, side};
            const Texture2D& texture = thumbnail.texture;
            // The negative source height flips the picture, because render textures are stored
            // bottom row first.
            DrawTexturePro(texture,
                           Rectangle{0.0f, 0.0f, static_cast<float>(texture.width), -static_cast<float>(texture.height)},
                           ui.toScreen(square), Vector2{0.0f, 0.0f}, 0.0f, WHITE);
        }
        if (w >= 3 && h >= 2) {
            ui.text(itemShortName(entry.item.kind), left + 7.0f, top + 7.0f, 13.0f, uiCream, false);
        }
        if (entry.item.count > 1) {
            ui.text(std::to_string(entry.item.count), x + static_cast<float>(entry.cellX + w) * cell - 25.0f,
                    gridTop + static_cast<float>(entry.cellY + h - firstRow) * cell - 24.0f, 16.0f, uiAccent, false);
        }
        if (entry.kindFootprint) {
            ui.text("*", left + 6.0f, gridTop + static_cast<float>(entry.cellY + h - firstRow) * cell - 22.0f, 16.0f,
                    uiAccent, false);
        }
    }

    int32_t column = 0;
    int32_t row = 0;
    // Worked out only over the grid, because the cast cuts toward zero and a point just left of it
    // would read as column 0. row counts from the top of the whole grid: with firstRow 3 and cell
    // 49, a pointer 100 units down is on row 5.
    if (overGrid) {
        column = static_cast<int32_t>((pointer.x - x) / cell);
        row = firstRow + static_cast<int32_t>((pointer.y - gridTop) / cell);
    }

    if (overGrid && selectionGrid != InventoryGridKind::None) {
        const ItemRecord moving = selectedItemWithQuantity();
        const InventoryEntry* own = nullptr;
        if (selectionGrid == grid) {
            for (const InventoryEntry& entry : g.entries) {
                if (entry.id == selectionId) {
                    own = &entry;
                }
            }
        }
        std::pair<int32_t, int32_t> footprint = itemGridFootprint(placeRotated, moving);
        // A whole stack moved within its grid keeps its own entry's footprint and changes only the
        // rotation. A split part becomes a new stack, so it is measured by its item.
        if (own != nullptr && own->item.count == moving.count) {
            InventoryEntry turned = *own;
            turned.rotated = placeRotated;
            footprint = gridEntryFootprint(turned);
        }
        InventoryGrid trial = g;
        // Within one grid the trial is both source and destination, as in moveSelectionToCell, so
        // the stack's old cells are handled the same way as in the real move. For a stack from
        // elsewhere only the landing is tried, and a count of 0, from a selection that has
        // vanished, never fits.
        const bool fits = selectionGrid == grid
                              ? trial.moveItemsTo(selectionId, trial, column, row, placeRotated, moving.count)
                              : moving.count > 0 && trial.placeAt(column, row, placeRotated, moving);
        const Rectangle ghost = ui.toScreen(Rectangle{x + static_cast<float>(column) * cell,
                                                      gridTop + static_cast<float>(row - firstRow) * cell,
                                                      static_cast<float>(footprint.first) * cell - 2.0f,
                                                      static_cast<float>(footprint.second) * cell - 2.0f});
        DrawRectangleRec(ghost, Fade(fits ? uiSage : ghostRefused, 0.25f));
        DrawRectangleLinesEx(ghost, 2.0f * ui.scale, fits ? uiSage : uiAccent);
    }
    EndScissorMode();

    if (!overGrid) {
        return;
    }
    // drawInventoryScreen sets rightClickConsumed when this same press has just cancelled a
    // selection; otherwise the press would go on to pick up the stack under the pointer.
    const bool rightClick = IsMouseButtonPressed(MOUSE_BUTTON_RIGHT) && !rightClickConsumed;
    const bool leftClick = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    if (rightClick || (leftClick && selectionGrid == InventoryGridKind::None)) {
        const InventoryEntry* hit = nullptr;
        for (const InventoryEntry& entry : g.entries) {
            const auto [w, h] = gridEntryFootprint(entry);
            if (entry.cellX <= column && column < entry.cellX + w && entry.cellY <= row && row < entry.cellY + h) {
                hit = &entry;
                break;
            }
        }
        if (hit == nullptr) {
            return;
        }
        // Copied out first, since a quick transfer can remove the entry that hit points to.
        const int32_t id = hit->id;
        const bool rotated = hit->rotated;
        // If both buttons go down in one frame the right one wins, and Shift has no effect on it.
        if (leftClick && !rightClick && (IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT))) {
            quickTransferStack(grid, id);
        } else {
            selectInventoryStack(grid, id, rotated, rightClick);
        }
    } else if (leftClick) {
        // The clicked cell becomes the top left of the stack, as the ghost showed.
        moveSelectionToCell(grid, column, row);
    }
}

}  // namespace korvale
