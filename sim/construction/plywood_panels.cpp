/*
 * Turns planks, and plywood if allowed, into panels of a chosen size at a saw or workbench, and
 * reports how much wood is at hand. Sizes are converted to integer cells and layers, and stocks
 * are summed in those units; cubic metres appear only in the results and in the first sufficiency
 * test. World::makePlywoodPanels checks the request, station, player, saw and links, then draws
 * from the linked input storage or, without one, from the hotbar and then the pack. Panels and
 * offcuts go to the linked output storage or back to the player.
 */
#include "sim/construction/plywood_panels.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/workstations.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/storage.h"
#include "world/world.h"

// Wood is measured in whole units so that a batch consumes exactly what its panels
// hold: whole pieces are taken while they fit, the last piece is cut, and everything
// left of it comes back as at most three offcuts (full layers, a strip of whole cells,
// then a single row of cells). A batch works on a copy of the World, so an output that
// cannot take everything leaves the input untouched.

namespace korvale {

namespace {

// Counted in cells of 1/8 m, so 32 is a side of 4 m.
constexpr int32_t maxPanelSide = 32;
constexpr int32_t maxPanelCount = 99;
// These two scales must agree with woodUnitsPerCubicMetre: 8 x 8 cells x 32 layers make 2048 units
// in a cubic metre.
constexpr int32_t layersPerMetre = 32;
constexpr int32_t cellsPerMetre = 8;
constexpr double measureTolerance = 1e-6;
constexpr float stationReach = 4.5f;
constexpr float sawMountReach = 3.0f;

// Whole steps of the extent, or 0 when it is not a positive whole multiple.
int64_t wholeSteps(float extent, double step)
{
    // An extent of 0.375 with a step of 0.125 gives 3. An extent of 0.4 also rounds to 3 but
    // misses 0.375 by 0.025, so it gives 0. The negated comparison rejects NaN as well, and the
    // cap of a million steps keeps the product of three extents within 64 bits.
    const double value = static_cast<double>(extent);
    const double steps = std::round(value / step);
    if (!(steps >= 1.0) || std::fabs(value - steps * step) > measureTolerance || steps > 1e6) {
        return 0;
    }
    return static_cast<int64_t>(steps);
}

// As returned by pieceCells, either all three are positive or all are 0, which marks a piece that
// cannot be used.
struct PieceCells {
    int64_t length = 0;  // cells of 1/8 m
    int64_t width = 0;   // cells of 1/8 m
    int64_t layers = 0;  // layers of 1/32 m
};

PieceCells pieceCells(const ItemRecord& item)
{
    if ((item.kind != kindValue(ItemKind::WeatheredPlank) && item.kind != kindValue(ItemKind::PlywoodPanel)) ||
        !isValidItemRecord(item)) {
        return {};
    }
    // The record is validated before it is measured. One extent off the grid rules out the whole
    // piece, because its wood could not be counted in whole units.
    const ItemRecord m = itemMeasurements(item);
    PieceCells cells{wholeSteps(m.sizeX, 1.0 / cellsPerMetre), wholeSteps(m.sizeY, 1.0 / cellsPerMetre),
                     wholeSteps(m.sizeZ, 1.0 / layersPerMetre)};
    if (cells.length == 0 || cells.width == 0 || cells.layers == 0) {
        return {};
    }
    return cells;
}

// Here a and b are sides in cells, and t halves the thickness: 0 gives 4 layers (125 mm), 1 gives
// 2 (62.5 mm) and 2 gives 1 (31.25 mm).
bool validPanelParameters(int32_t a, int32_t b, int32_t t)
{
    return a >= 1 && a <= maxPanelSide && b >= 1 && b <= maxPanelSide && t >= 0 && t <= 2;
}

// Looks at the kind alone. A plank with odd measurements passes here but is worth 0 units, so it
// adds nothing to the stock and is left uncut.
bool countsForBatch(const ItemRecord& item, bool allowPlywood)
{
    return item.kind == kindValue(ItemKind::WeatheredPlank) ||
           (allowPlywood && item.kind == kindValue(ItemKind::PlywoodPanel));
}

int64_t stackUnits(const ItemRecord& item, bool allowPlywood)
{
    if (!countsForBatch(item, allowPlywood)) {
        return 0;
    }
    // A plank of 1 x 0.25 x 0.125 m is 8 x 2 x 4 = 64 units, so a stack of three counts 192.
    return woodUnitsPerPiece(item) * item.count;
}

float unitsToCubicMetres(int64_t units)
{
    // The divisor is a power of two, so the result is exact up to 2^24 units, beyond which a float
    // cannot hold every whole number.
    return static_cast<float>(units) / static_cast<float>(woodUnitsPerCubicMetre);
}

// Dividing small whole numbers by 8 and 32 is exact in a float, so a cut piece stays on the grid
// and can be used in a later batch.
ItemRecord woodPiece(int32_t kind, float condition, const Finish& finish, int64_t lengthCells, int64_t widthCells,
                     int64_t layers)
{
    ItemRecord piece;
    piece.kind = kind;
    piece.count = 1;
    piece.sizeX = static_cast<float>(lengthCells) / cellsPerMetre;
    piece.sizeY = static_cast<float>(widthCells) / cellsPerMetre;
    piece.sizeZ = static_cast<float>(layers) / layersPerMetre;
    piece.condition = condition;
    piece.finish = finish;
    return piece;
}

// Takes what is still needed from one stack, whole pieces first, then cuts one more
// piece and adds what is left of it to the offcuts.
void consumeFromStack(ItemRecord& stack, int64_t& needed, std::vector<ItemRecord>& offcuts)
{
    const PieceCells cells = pieceCells(stack);
    const int64_t units = cells.length * cells.width * cells.layers;
    // Unusable pieces are skipped, which also protects the divisions below from a zero.
    if (units == 0) {
        return;
    }
    const int64_t whole = std::min<int64_t>(needed / units, stack.count);
    stack.count -= static_cast<int32_t>(whole);
    needed -= whole * units;
    // Past this point needed is at least 1 and less than one piece, so cutting a single piece
    // settles it and always leaves something over.
    if (stack.count == 0 || needed == 0) {
        return;
    }
    --stack.count;
    const int64_t left = units - needed;
    needed = 0;
    // With 8 x 2 x 4 pieces and 100 units needed, one whole piece leaves 36 to find. Cutting the
    // next leaves 28: one full layer of 16, a strip of 8 x 1 cells, and a row of 4.
    const int64_t layerCells = cells.length * cells.width;
    if (left / layerCells > 0) {
        offcuts.push_back(woodPiece(stack.kind, stack.condition, stack.finish, cells.length, cells.width,
                                    left / layerCells));
    }
    const int64_t rest = left % layerCells;
    if (rest / cells.length > 0) {
        offcuts.push_back(woodPiece(stack.kind, stack.condition, stack.finish, cells.length, rest / cells.length, 1));
    }
    if (rest % cells.length > 0) {
        offcuts.push_back(woodPiece(stack.kind, stack.condition, stack.finish, rest % cells.length, 1, 1));
    }
}

void consumeFromGrid(InventoryGrid& grid, int64_t& needed, bool allowPlywood, std::vector<ItemRecord>& offcuts)
{
    // Offcuts are collected apart from the grid, because adding them here would change the list
    // during the loop. Emptied entries are removed afterwards for the same reason.
    for (InventoryEntry& entry : grid.entries) {
        if (needed > 0 && countsForBatch(entry.item, allowPlywood)) {
            consumeFromStack(entry.item, needed, offcuts);
        }
    }
    std::erase_if(grid.entries, [](const InventoryEntry& entry) { return entry.item.count == 0; });
}

// The carried output: the pack as a whole, else equal held stacks topped up, then empty
// held slots that may hold the item, then the rest in the pack.
bool giveToCarried(World& world, const ItemRecord& item)
{
    if (world.pack.addItems(item)) {
        return true;
    }
    const int32_t limit = itemKindInfo(item.kind).stackLimit;
    // Counting restarts from the full amount, so this relies on a failed addItems having left the
    // pack as it was.
    int32_t remaining = item.count;
    for (std::size_t slot = 0; slot < hotbarSlotCount && remaining > 0; ++slot) {
        ItemRecord& held = world.hotbar[slot];
        if (held.kind != kindValue(ItemKind::Empty) && itemRecordsEqual(held, item)) {
            // The lower bound of 0 keeps a slot already above the limit from giving items back.
            const int32_t added = std::min(remaining, std::max(0, limit - held.count));
            held.count += added;
            remaining -= added;
        }
    }
    for (std::size_t slot = 0; slot < hotbarSlotCount && remaining > 0; ++slot) {
        ItemRecord& held = world.hotbar[slot];
        if (held.kind == kindValue(ItemKind::Empty) && canHoldInHotbarSlot(static_cast<int32_t>(slot), item)) {
            held = item;
            held.count = std::min(remaining, limit);
            remaining -= held.count;
        }
    }
    if (remaining == 0) {
        return true;
    }
    // A failure here comes after held slots may have been filled, so the caller has to discard the
    // World it passed in.
    ItemRecord rest = item;
    rest.count = remaining;
    return world.pack.addItems(rest);
}

bool isUsableHandSaw(const ItemRecord& item)
{
    return item.kind == kindValue(ItemKind::HandSaw) && item.count > 0 && item.condition > 0.0f;
}

// A saw mount used as the station serves as its own saw; makePlywoodPanels has tested its
// condition by then. Otherwise a usable hand saw in the hotbar or pack will do, or a working mount
// within 3 m on the same build or jeep as the station.
bool hasSawAvailable(const World& world, const Part& station)
{
    if (station.kind == kindValue(PartKind::SawMount)) {
        return true;
    }
    if (std::any_of(world.hotbar.begin(), world.hotbar.end(), isUsableHandSaw)
        || std::any_of(world.pack.entries.begin(), world.pack.entries.end(),
                       [](const InventoryEntry& entry) { return isUsableHandSaw(entry.item); })) {
        return true;
    }
    const Vec3 at = world.partWorldPosition(station);
    return std::any_of(world.parts.begin(), world.parts.end(), [&](const Part& part) {
        return part.kind == kindValue(PartKind::SawMount) && part.condition > 0.0f
            && part.assemblyId == station.assemblyId && part.onJeep == station.onJeep
            && static_cast<float>(length(world.partWorldPosition(part) - at)) <= sawMountReach;
    });
}

// The pointer leads into the World's own list and holds only while that list is not resized. An
// unknown id gives null.
Storage* storageById(World& world, int32_t id)
{
    const auto found = std::find_if(world.storages.begin(), world.storages.end(),
                                    [id](const Storage& s) { return s.id == id; });
    return found == world.storages.end() ? nullptr : &*found;
}

}  // namespace

int64_t woodUnitsPerPiece(const ItemRecord& item)
{
    const PieceCells cells = pieceCells(item);
    return cells.length * cells.width * cells.layers;
}

// Despite the name, the result is in cubic metres. Plywood is included whatever a batch would be
// allowed to use.
float World::carriedWoodUnits() const
{
    int64_t units = 0;
    for (const ItemRecord& held : hotbar) {
        units += stackUnits(held, true);
    }
    for (const InventoryEntry& entry : pack.entries) {
        units += stackUnits(entry.item, true);
    }
    return unitsToCubicMetres(units);
}

float World::usableWoodForPanels(int32_t partId, int32_t a, int32_t b, int32_t t, bool allowPlywood) const
{
    const Part* station = findPart(partId);
    if (!validPanelParameters(a, b, t) || station == nullptr) {
        return 0.0f;
    }
    int64_t units = 0;
    // A linked input replaces the carried wood rather than adding to it, matching where
    // makePlywoodPanels draws from. An id that matches no storage gives 0.
    const int32_t input = workstationInputStorage(*station);
    if (input != 0) {
        for (const Storage& storage : storages) {
            if (storage.id != input) {
                continue;
            }
            for (const InventoryEntry& entry : storage.contents.entries) {
                units += stackUnits(entry.item, allowPlywood);
            }
            break;
        }
        return unitsToCubicMetres(units);
    }
    for (const ItemRecord& held : hotbar) {
        units += stackUnits(held, allowPlywood);
    }
    for (const InventoryEntry& entry : pack.entries) {
        units += stackUnits(entry.item, allowPlywood);
    }
    return unitsToCubicMetres(units);
}

bool World::makePlywoodPanels(int32_t partId, int32_t a, int32_t b, int32_t t, int32_t count, bool allowPlywood,
                              std::string& message)
{
    message.clear();
    if (!validPanelParameters(a, b, t) || count < 1 || count > maxPanelCount) {
        message = "Choose 1-99 panels, 0.125 to 4 m sides, and 125, 62.5 or 31.25 mm thickness.";
        return false;
    }
    const Part* station = findPart(partId);
    if (station == nullptr
        || (station->kind != kindValue(PartKind::SawMount) && station->kind != kindValue(PartKind::WorkbenchHardware))
        || !(station->condition > 0.0f)) {
        message = "Use a placed saw or working workbench to make plywood panels.";
        return false;
    }
    if (isPlayerSeated() || static_cast<float>(length(playerPosition - partWorldPosition(*station))) > stationReach) {
        message = "Stand near the workstation to make panels.";
        return false;
    }
    if (!hasSawAvailable(*this, *station)) {
        message = "Carry a usable hand saw or use a placed saw mount.";
        return false;
    }
    if (!checkWorkstationLinks(partId, message)) {
        return false;
    }
    // Three panels of 8 x 8 cells with t = 1 have 2 layers each and need 8 x 8 x 3 x 2 = 384
    // units, or 0.1875 cubic metres.
    const int64_t layers = int64_t{4} >> t;
    const int64_t required = int64_t{a} * b * count * layers;
    // The slack of 1e-7 is far below one unit, about 0.00049 cubic metres, so it cannot hide a
    // missing unit.
    if (unitsToCubicMetres(required) > usableWoodForPanels(partId, a, b, t, allowPlywood) + 1e-7f) {
        message = "Not enough usable wood in the selected input. Existing plywood panels are protected unless "
                  "explicitly enabled.";
        return false;
    }

    // Every change from here on is made to the copy, and an early return simply drops it. The
    // station pointer still refers to this World, so it must not be used after the copy is moved
    // back.
    World trial = *this;
    const int32_t input = workstationInputStorage(*station);
    const int32_t output = workstationOutputStorage(*station);
    int64_t needed = required;
    std::vector<ItemRecord> offcuts;
    if (input != 0) {
        consumeFromGrid(storageById(trial, input)->contents, needed, allowPlywood, offcuts);
    } else {
        // Held slots are used up before the pack. A slot is a fixed place, so an emptied one is
        // reset to a blank record instead of being erased.
        for (ItemRecord& held : trial.hotbar) {
            if (needed > 0 && countsForBatch(held, allowPlywood)) {
                consumeFromStack(held, needed, offcuts);
                if (held.count == 0) {
                    held = ItemRecord{};
                }
            }
        }
        consumeFromGrid(trial.pack, needed, allowPlywood, offcuts);
    }
    if (needed > 0) {
        message = "Not enough usable wood for this batch.";
        return false;
    }

    // Panels are separate records of count 1 at full condition with a default finish, while
    // offcuts keep the condition and finish of the piece they came from. Storing starts after the
    // input is consumed, so space freed by the wood can take the output.
    std::vector<ItemRecord> made(static_cast<std::size_t>(count),
                                 woodPiece(kindValue(ItemKind::PlywoodPanel), 100.0f, Finish{}, a, b, layers));
    made.insert(made.end(), offcuts.begin(), offcuts.end());
    for (const ItemRecord& item : made) {
        const bool stored = output != 0 ? storageById(trial, output)->contents.addItems(item)
                                        : giveToCarried(trial, item);
        if (!stored) {
            message = "The output cannot hold the entire batch and offcuts. Nothing was consumed.";
            return false;
        }
    }
    *this = std::move(trial);
    return true;
}

}  // namespace korvale
