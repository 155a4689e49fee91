#pragma once
// Check bodies that put one stock item through the ordinary build preview and
// confirmation, the path of a player's left click, and judge the part it became: a piece
// of furniture on the rendered ground, a bench or chair that keeps its variant outside, a
// measured piece of stock. Each writes through the owner's report with require, so a
// failed check throws and ends the fixture; each returns the id the World's next part id
// had before the placement.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

class App;
struct FixtureReport;
struct ItemRecord;
struct World;

// Gap (metres, single precision) between a part's base and the ground under it: the
// centre's height less half the height of the part, less the ground height.
float furnitureGap(const Vec3& centre, const Vec3& size, float groundHeight);
// -0.04 < gap < 0.06; false for NaN.
bool furnitureGapAcceptable(float gap);
// Part partId exists and the hotbar slot is empty.
bool placedAndConsumed(const World& world, int32_t partId, int32_t slot);
// Part partId exists and taking it back gives an item equal to item (itemRecordsEqual).
bool partGivesBack(const World& world, int32_t partId, const ItemRecord& item);
// The size a measured stock item gives its part: (width, thickness, length), the stock
// along z; all 0 (the kind's default) when the item has no measured length.
Vec3 measuredPartSize(const ItemRecord& item);

// Furniture of part kind partKind at ground point (x, z): picked straight down onto the
// drawn ground, staged in the hands and as an explicit placement target, previewed,
// confirmed, let settle for 3 s of loose-item physics, then its base measured against
// the rendered ground ("Furniture ground contact" line). Leaves build mode off and the
// placement state reset.
int32_t checkFurniturePlacement(App& app, FixtureReport& report, int32_t partKind, float x, float z);
// The seat item (found in slot 4, 5 or 6) previewed from 1.8 m behind ground point
// (x, 1.35) and confirmed; the part must give back an equal item.
int32_t checkGroundPlacement(App& app, FixtureReport& report, const ItemRecord& item, double x);
// One unit of the stock item in slot 4, its placement record written as given (parent
// part, yaw, pitch, roll in radians, world position) and confirmed without a preview.
int32_t checkMeasuredPlacement(App& app, FixtureReport& report, int32_t parentPart, float yaw, float pitch,
                               float roll, const ItemRecord& item, const Vec3& position);

}  // namespace korvale
