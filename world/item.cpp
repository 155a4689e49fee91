/*
 * Answers questions about single item stacks: whether a record is valid, how large it is, whether
 * two stacks may merge, how many grid cells one covers and how it reads as text. Nearly all of
 * these go through itemMeasurements, which fills in the kind's default size, so a record with
 * three zero extents and one that stores the default size behave alike. The functions keep no
 * state and return copies, so they can be called in any order. Limits, names and fixed footprints
 * come from the tables behind itemKindInfo and itemKindFacts.
 */
#include "world/item.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "save/finish_checks.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part_kind.h"
#include "world/inventory_grid.h"

// Item records: validation, default measurements, stacking, grid footprints, the
// player-facing texts and the chair migration. Footprints are computed in single precision, as the
// stored sizes are floats. Texts never depend on the process locale.

namespace korvale {

namespace {

// The extents follow the order of sizeX, sizeY and sizeZ. The lookup stops at the first matching
// row, so a second row for the same kind would have no effect.
struct DefaultSize {
    int32_t kind;
    float x, y, z;
};

// Kinds not listed have no default measurements.
constexpr DefaultSize defaultSizes[] = {
    {kindValue(ItemKind::WeatheredPlank), 2.0f, 0.375f, 0.125f},
    {kindValue(ItemKind::CorrugatedMetalSheet), 1.0f, 1.0f, 0.04f},
    {kindValue(ItemKind::Wheel), 1.184f, 0.448f, 1.184f},
    {kindValue(ItemKind::WoodenMbk), 2.0f, 0.125f, 0.125f},
    {kindValue(ItemKind::PlywoodPanel), 1.0f, 1.0f, 0.125f},
    {kindValue(ItemKind::DeadwoodLog), 4.0f, 0.375f, 0.375f},
    {kindValue(ItemKind::FuelTank), 0.5f, 0.8f, 0.4f},
    {kindValue(ItemKind::WoodenPallet), 1.0f, 1.2f, 0.16f},
    {kindValue(ItemKind::FlatMetalSheet), 1.0f, 1.0f, 0.01f},
    {kindValue(ItemKind::DiningChair), 0.6f, 0.415f, 0.95f},
    {kindValue(ItemKind::BusBench), 0.6f, 0.83f, 0.95f},
    {kindValue(ItemKind::SpokedRoadWheel), 0.5622f, 0.145f, 0.5622f},
    {kindValue(ItemKind::RoadsterSoftTop), 1.2f, 1.28f, 0.66f},
};

// One non-zero extent is enough: 0.5 x 0 x 0 counts as stored and gets no defaults for its zeros.
// A NaN also counts as stored, since it compares unequal to 0.
bool hasStoredSize(const ItemRecord& item)
{
    return item.sizeX != 0.0f || item.sizeY != 0.0f || item.sizeZ != 0.0f;
}

// Cells needed to cover an extent at the given cell length; a non-finite extent
// takes the largest footprint.
int32_t cellsForExtent(float extent, float cell)
{
    if (!std::isfinite(extent)) {
        return 64;
    }
    // The small subtraction keeps rounding noise from costing a cell: a quotient of 4.000005 still
    // gives 4. An extent of 0 ends up at 1 cell through the clamp below, and 16 m in 0.25 m cells
    // gives the maximum of 64.
    const float cells = std::ceil(std::clamp(extent, 0.0f, 16.0f) / cell - 0.00001f);
    return static_cast<int32_t>(std::clamp(cells, 1.0f, 64.0f));
}

// A kind added here also needs a row in defaultSizes; without one, an item with no stored size
// measures 0 and shrinks to 1 x 1 cells.
bool hasMeasuredFootprint(int32_t kind)
{
    return kind == kindValue(ItemKind::WeatheredPlank) || kind == kindValue(ItemKind::CorrugatedMetalSheet)
        || kind == kindValue(ItemKind::WoodenMbk) || kind == kindValue(ItemKind::PlywoodPanel)
        || kind == kindValue(ItemKind::DeadwoodLog) || kind == kindValue(ItemKind::FlatMetalSheet);
}

// A value that was already rounded, written as a whole number ("-0" never appears).
std::string wholeNumberText(float rounded)
{
    // The bound stays below the long long maximum of about 9.22e18, so the cast is defined. Going
    // through an integer also turns -0.0 into "0".
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e18f) {
        return std::to_string(static_cast<long long>(rounded));
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed;
    out.precision(0);
    out << rounded;
    return out.str();
}

// General notation with at most four significant digits.
std::string shortNumberText(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(4);
    out << value;
    return out.str();
}

bool isBatteryKind(int32_t kind)
{
    return kind == kindValue(ItemKind::Battery45Ah) || kind == kindValue(ItemKind::Battery100Ah);
}

bool isWheelKind(int32_t kind)
{
    return kind == kindValue(ItemKind::Wheel) || kind == kindValue(ItemKind::SpokedRoadWheel);
}

bool isSheetKind(int32_t kind)
{
    return kind == kindValue(ItemKind::CorrugatedMetalSheet) || kind == kindValue(ItemKind::FlatMetalSheet);
}

// A stored extent of a part-building item: finite and 0.01..16 m.
bool isPlausibleExtent(float extent)
{
    return std::isfinite(extent) && extent >= 0.01f && extent <= 16.0f;
}

}  // namespace

bool isFoodOrWaterKind(int32_t kind)
{
    return itemKindFacts(kind).foodOrWater;
}

// The checks on contents, charge, shells, finish and condition come before the empty-slot branch,
// so an empty slot must keep the neutral values too. They also run before the kind's range is
// checked; itemKindFacts copes by returning the unknown-kind facts.
bool isValidItemRecord(const ItemRecord& item)
{
    if (!isValidMixture(item.contents, itemLiquidCapacity(item))) {
        return false;
    }
    // Kinds without a charge must hold exactly 100, because itemRecordsEqual compares charge for
    // every kind: a stray 99 would stop two otherwise equal stacks from merging.
    if (!std::isfinite(item.charge) || item.charge < 0.0f || item.charge > 100.0f
        || (!isBatteryKind(item.kind) && item.charge != 100.0f)) {
        return false;
    }
    if (item.loadedShells < 0 || item.loadedShells > 5 || (item.kind != kindValue(ItemKind::PumpShotgun) && item.loadedShells != 0)) {
        return false;
    }
    if (!isValidFinish(item.finish) || (!itemKindHasFinish(item.kind) && !finishEquals(item.finish, Finish{}))) {
        return false;
    }
    if (isSheetKind(item.kind)) {
        // The crop is checked against the filled-in size, since a sheet of default size stores
        // only zeros.
        const ItemRecord measured = itemMeasurements(item);
        if (!isValidSheetCrop(measured.sizeY, measured.sizeX, item.finish)) {
            return false;
        }
    }
    if (!std::isfinite(item.condition) || item.condition < 0.0f || item.condition > 100.0f
        || (!itemKindHasCondition(item.kind) && item.condition != 100.0f)) {
        return false;
    }
    if (!std::isfinite(item.sizeX) || !std::isfinite(item.sizeY) || !std::isfinite(item.sizeZ)) {
        return false;
    }
    if (item.kind == kindValue(ItemKind::Empty)) {
        return item.count == 0 && !hasStoredSize(item);
    }
    if (item.kind <= kindValue(ItemKind::Empty) || item.kind >= itemKindCount || item.count < 1
        || item.count > itemKindInfo(item.kind).stackLimit) {
        return false;
    }
    if (!hasStoredSize(item)) {
        return true;
    }
    // This has to come before the part-kind test at the end, which would otherwise decide whether
    // food may carry a stored size.
    if (isFoodOrWaterKind(item.kind)) {
        return false;
    }
    // The third extent repeats the diameter to within 1 mm, so 1.184 x 0.448 x 1.184 passes, while
    // a wheel with sizeZ left at 0 fails.
    if (isWheelKind(item.kind)) {
        return item.sizeX >= 0.25f && item.sizeX <= 2.5f && item.sizeY >= 0.08f && item.sizeY <= 1.2f
            && std::fabs(item.sizeZ - item.sizeX) < 0.001f;
    }
    return partKindForItem(item.kind) != noPartKind && isPlausibleExtent(item.sizeX)
        && isPlausibleExtent(item.sizeY) && isPlausibleExtent(item.sizeZ);
}

ItemRecord itemMeasurements(const ItemRecord& item)
{
    ItemRecord measured = item;
    if (hasStoredSize(item)) {
        return measured;
    }
    for (const DefaultSize& d : defaultSizes) {
        if (d.kind == item.kind) {
            measured.sizeX = d.x;
            measured.sizeY = d.y;
            measured.sizeZ = d.z;
            break;
        }
    }
    return measured;
}

// Only the stored size is read, so a seat with three zeros stays a passenger seat. One stored as
// 0.6 x 0.415 x 0.95 becomes a dining chair; its count stays valid, as both kinds have a stack
// limit of 1.
ItemRecord upgradeLegacyChairItem(const ItemRecord& item)
{
    ItemRecord upgraded = item;
    // Single-precision bounds, so a seat stored as 0.9 m tall qualifies.
    if (item.kind == kindValue(ItemKind::PassengerSeat) && item.sizeX > 0.0f && item.sizeX <= 0.65f && item.sizeY > 0.0f
        && item.sizeY <= 0.5f && item.sizeZ >= 0.9f) {
        upgraded.kind = kindValue(ItemKind::DiningChair);
    }
    return upgraded;
}

// A plank stored as 2 x 0.375 x 0.125 matches one with no stored size. Callers must check the
// stack limit themselves, as the count is not looked at here.
bool itemRecordsEqual(const ItemRecord& a, const ItemRecord& b)
{
    if (a.charge != b.charge || a.kind != b.kind || a.condition != b.condition) {
        return false;
    }
    if (a.finish != b.finish || a.loadedShells != b.loadedShells) {
        return false;
    }
    if (itemFluidMixture(a) != itemFluidMixture(b)) {
        return false;
    }
    const ItemRecord ma = itemMeasurements(a);
    const ItemRecord mb = itemMeasurements(b);
    return ma.sizeX == mb.sizeX && ma.sizeY == mb.sizeY && ma.sizeZ == mb.sizeZ;
}

// A default plank gives 1 x 4 cells: 0.375 / 0.375 across and 2 / 0.5 along. Empty and unknown
// kinds give 0 x 0 from table row 0.
std::pair<int32_t, int32_t> itemGridFootprint(bool rotated, const ItemRecord& item)
{
    int32_t wide = 0;
    int32_t high = 0;
    if (hasMeasuredFootprint(item.kind)) {
        // NaN is tested separately below because std::max(y, NaN) returns y and would hide it.
        const ItemRecord m = itemMeasurements(item);
        // A NaN extent makes the cross-section unknown: it takes the largest footprint.
        const float across = std::isnan(m.sizeY) || std::isnan(m.sizeZ)
            ? std::numeric_limits<float>::quiet_NaN()
            : std::max(m.sizeY, m.sizeZ);
        // The finer log cell makes a 0.375 m trunk 2 cells wide (1.5 rounded up) instead of 1.
        wide = cellsForExtent(across, item.kind == kindValue(ItemKind::DeadwoodLog) ? 0.25f : 0.375f);
        // Sheets and plywood count their length in the cells of their width.
        const bool panel = item.kind == kindValue(ItemKind::CorrugatedMetalSheet)
            || item.kind == kindValue(ItemKind::PlywoodPanel) || item.kind == kindValue(ItemKind::FlatMetalSheet);
        // With the same cell both ways, a 1 x 1 m sheet covers 3 x 3 (2.67 rounded up); 0.5 m
        // cells would make it 3 x 2.
        high = cellsForExtent(m.sizeX, panel ? 0.375f : 0.5f);
    } else {
        const ItemKindInfo& info = itemKindInfo(item.kind);
        wide = info.gridWidth;
        high = info.gridHeight;
    }
    if (rotated) {
        std::swap(wide, high);
    }
    return {wide, high};
}

// The two measures can differ: a default deadwood log is 2 x 4 in the kind table but 2 x 8 by its
// size. Placement and overlap tests must therefore respect the flag.
std::pair<int32_t, int32_t> gridEntryFootprint(const InventoryEntry& entry)
{
    if (!entry.kindFootprint) {
        return itemGridFootprint(entry.rotated, entry.item);
    }
    const ItemKindInfo& info = itemKindInfo(entry.item.kind);
    if (entry.rotated) {
        return {info.gridHeight, info.gridWidth};
    }
    return {info.gridWidth, info.gridHeight};
}

std::string itemDisplayName(const ItemRecord& item)
{
    switch (item.kind) {
    case kindValue(ItemKind::Wheel): {
        const ItemRecord m = itemMeasurements(item);
        if (!std::isfinite(m.sizeX) || !std::isfinite(m.sizeY)) {
            return "Wheel";
        }
        return "Wheel " + wholeNumberText(std::round(m.sizeX * 1000.0f)) + " x "
            + wholeNumberText(std::round(m.sizeY * 1000.0f)) + " mm";
    }
    case kindValue(ItemKind::DriverSeat):
        if (item.sizeZ > 1.0f) {
            return "Driver seat with pedestal";
        }
        break;
    case kindValue(ItemKind::WoodenMbk): {
        // Stock lengths are whole eighths of a metre: "Wooden MBK-16" is 2 m long.
        const double length = itemMeasurements(item).sizeX;
        // A length of 2 m gives 16 and is named MBK-16; 1.3 m rounds to 10 eighths, is 0.05 m off
        // and counts as custom. The test for at least one eighth stops a length such as 0.000005
        // m, which lies within the tolerance of zero, from being named MBK-0.
        const double eighths = std::round(length * 8.0);
        if (std::isfinite(length) && length > 0.0 && length <= 16.0 && eighths >= 1.0
            && std::fabs(length - eighths * 0.125) <= 0.00001) {
            return "Wooden MBK-" + wholeNumberText(static_cast<float>(eighths));
        }
        return "Wooden MBK (custom length)";
    }
    case kindValue(ItemKind::FuelTank):
        return "Fuel tank " + wholeNumberText(std::round(itemLiquidCapacity(item))) + " L";
    default:
        break;
    }
    return itemKindInfo(item.kind).name;
}

std::string itemDescription(const ItemRecord& item)
{
    std::string text = itemDisplayName(item);
    const float capacity = itemLiquidCapacity(item);
    if (capacity > 0.0f) {
        text += " (" + describeMixture(itemFluidMixture(item)) + " / " + shortNumberText(capacity) + " L)";
    }
    if (item.kind == kindValue(ItemKind::PumpShotgun)) {
        // The 5 repeats the shell limit in isValidItemRecord; change both together.
        text += " (" + std::to_string(item.loadedShells) + "/5 loaded)";
    }
    if (itemKindHasCondition(item.kind)) {
        text += " [" + wholeNumberText(std::round(item.condition)) + "%]";
    }
    // This kind's name already holds both numbers, so only their meaning is added. The spoked road
    // wheel takes the other branch and shows its size in metres.
    if (item.kind == kindValue(ItemKind::Wheel)) {
        text += " (diameter x width)";
    } else {
        const ItemRecord m = itemMeasurements(item);
        if (m.sizeX != 0.0f || m.sizeY != 0.0f || m.sizeZ != 0.0f) {
            text += " (" + shortNumberText(m.sizeX) + " x " + shortNumberText(m.sizeY) + " x "
                + shortNumberText(m.sizeZ) + " m)";
        }
    }
    return text;
}

}  // namespace korvale
