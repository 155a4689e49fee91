// Hand-placed stock of three landmark kinds. Each row has a fixed index under the
// site's base, a fixed offset and orientation and a fixed item; only presence draws,
// small jitters and worn conditions come from the seed. Offsets written as a formula
// in a row number are computed in single precision and widened; angles written with
// eight digits are exact single-precision values. A row whose prop has been taken
// falls to that prop's floor instead of disappearing.

#include "world/authored_sites.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "world/building_layout.h"
#include "world/random.h"
#include "world/resource_history.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale::detail {

namespace {

// Turns tables of goods written in code into WorldItems for a diner, a junkyard or a fuel station.
// appendAuthoredPickups checks hasAuthoredLayout, wraps the site and the caller's vector in a
// short-lived Layout and runs the method that matches the site's kind. That method works out an
// item, an offset and angles for each row, hands them to a placement helper and passes the result
// to keep, which drops an empty optional. Row numbers feed both the draws and the removal lookups,
// so renumbering rows changes what existing worlds show.
void keep(std::optional<WorldItem>&& item, std::vector<WorldItem>& out)
{
    if (item) {
        out.push_back(*item);
    }
}

WorldItem measured(int32_t kind, float x, float y, float z)
{
    WorldItem item = pickupOf(kind);
    item.measurements = {x, y, z};
    return item;
}

// Borrows the site and the output vector by reference, so it must not outlive either. The methods
// are const yet still append, since const does not reach through the reference out.
struct Layout {
    const PickupSite& at;
    std::vector<WorldItem>& out;

    const World& world() const { return at.world; }
    uint64_t seed() const { return at.world.seed; }
    // Takes an index within the site and lets sitePropId build the full id, unlike rowTaken, which
    // needs an id that already includes at.base.
    bool propTaken(uint64_t index) const { return at.world.isResourceRemoved(sitePropId(at.site, index)); }
    bool rowTaken(uint64_t id) const { return at.world.isResourceRemoved(id); }
    double terrainAt(double x, double z) const { return terrainHeight(seed(), at.world.generation, x, z); }

    void diner() const
    {
        const uint64_t S = seed();
        // Two shelves, three levels of three slots each.
        constexpr std::array<float, 2> shelfX{-2.96f, 1.84f};
        for (uint64_t s = 0; s < 2; ++s) {
            const bool shelfTaken = propTaken(2747 + s);
            for (uint64_t v = 0; v < 3; ++v) {
                for (uint64_t m = 0; m < 3; ++m) {
                    // Nine rows to a shelf: shelf 1, level 2, slot 1 gives 2350 + 9 + 6 + 1 =
                    // 2366. The OR below equals a sum only while at.base has those bits clear.
                    const uint64_t row = 2350 + 9 * s + 3 * v + m;
                    const uint64_t id = at.base | row;
                    // Presence mixes the seed into the id, while the pose draws use id + 2, id + 3
                    // and id + 4, so a new threshold changes which slots are filled without moving
                    // the goods that stay.
                    if (frac24(S ^ id) < 0.27f) {
                        continue;
                    }
                    const int32_t kind = m == 0
                                             ? kindValue(ItemKind::WaterBottle)
                                             : (m == 1 ? kindValue(ItemKind::CannedFood) : kindValue(ItemKind::Jerky));
                    const float pitch = (m == 0 && frac24(id + 4) > 0.45f) ? halfPi : 0.0f;
                    const double dx = shelfX[s] + 0.54f * static_cast<float>(m);
                    // Levels sit at 0.393, 0.893 and 1.393; once the shelf is taken all three drop
                    // to 0.22 with x and z unchanged.
                    const double dy = shelfTaken ? 0.22 : static_cast<double>(0.393f + 0.5f * static_cast<float>(v));
                    const double dz = (frac24(id + 3) - 0.5f) * 0.22f + 0.1f;
                    keep(placeSiteItem(at, row, false, frac24(id + 2) * twoPi, pitch, 0.0f, pickupOf(kind),
                                       {dx, dy, dz}),
                         out);
                }
            }
        }
        // The counter tables 2741..2746, one row each.
        constexpr std::array<double, 3> counterZ{-2.87, 0.43, 3.33};
        for (uint64_t j = 0; j < 6; ++j) {
            // The index picks side, z and goods together: j = 4 is row 2374 on prop 2745, canned
            // food at x 5.01 and z 0.43.
            const uint64_t row = 2370 + j;
            const uint64_t id = at.base | row;
            if (frac24(S ^ id) < 0.4f) {
                continue;
            }
            const bool water = j % 2 == 1;
            const double dy = propTaken(2741 + j) ? 0.22 : 1.13;
            keep(placeSiteItem(at, row, false, frac24(id) * twoPi, water ? halfPi : 0.0f, 0.0f,
                               pickupOf(water ? kindValue(ItemKind::WaterBottle) : kindValue(ItemKind::CannedFood)),
                               {j < 3 ? -4.69 : 5.01, dy, counterZ[j % 3]}),
                 out);
        }
        // The long table.
        const double h = propTaken(2740) ? 0.22 : 1.225;
        keep(placeSiteItem(at, 2376, false, 0.2f, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::CannedFood)),
                           {-0.8, h, -3.83}),
             out);
        keep(placeSiteItem(at, 2377, false, -0.3f, halfPi, 0.0f, pickupOf(kindValue(ItemKind::WaterBottle)),
                           {-0.3, h, -4.02}),
             out);
        keep(placeSiteItem(at, 2378, false, 0.6f, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::Jerky)), {0.3, h, -3.9}),
             out);
        // Sheets stacked beside the pallet behind the diner.
        constexpr std::array<int32_t, 3> sheetKinds{kindValue(ItemKind::CorrugatedMetalSheet),
                                                    kindValue(ItemKind::FlatMetalSheet),
                                                    kindValue(ItemKind::CorrugatedMetalSheet)};
        for (uint64_t j = 0; j < 3; ++j) {
            const uint64_t row = 2380 + j;
            if (rowTaken(at.base | row)) {
                continue;
            }
            const float fj = static_cast<float>(j);
            // The offset is relative to the site, so at.site.y is subtracted from the terrain
            // height under the stack before the pallet's 0.18, or 0.02 without it, is added.
            // Without this the stack would ignore sloping ground.
            const double stackBase = terrainAt(at.site.x + 10.3, at.site.z - 5.5) - at.site.y +
                                     (propTaken(2749) ? 0.02 : 0.18);
            const int32_t kind = sheetKinds[j];
            WorldItem sheet =
                measured(kind, 1.5f + 0.5f * fj, 1.0f, kind == kindValue(ItemKind::FlatMetalSheet) ? 0.01f : 0.04f);
            sheet.condition = 18.0f + 11.0f * fj;
            std::optional<WorldItem> placed =
                placeSiteItem(at, row, false, 0.1f + 0.03f * fj, 0.0f, 0.0f, sheet,
                              {10.3f + 0.025f * fj, stackBase + static_cast<double>(0.05f * fj), -5.5});
            if (placed) {
                // Raised on the placed item, after the helper has run, so 0.7 is a floor whatever
                // finish came back. For this reason the sheets do not go through keep.
                placed->finish.wearB = std::max(placed->finish.wearB, 0.7f);
                out.push_back(*placed);
            }
        }
        // Planks on the ground by the back wall.
        constexpr std::array<float, 4> plankLength{1.0f, 1.25f, 1.5f, 1.75f};
        constexpr std::array<double, 4> plankX{9.6, 9.92, 10.24, 10.56};
        constexpr std::array<float, 4> plankYaw{-0.18f, -0.070000008f, 0.039999992f, 0.14999999f};
        for (uint64_t j = 0; j < 4; ++j) {
            keep(placeSiteItem(at, 2383 + j, true, plankYaw[j], 0.0f, 0.0f,
                               measured(kindValue(ItemKind::WeatheredPlank), plankLength[j], 0.25f, 0.0625f),
                               {plankX[j], 0.025, -8.1}),
                 out);
        }
    }

    void junkyard() const
    {
        const uint64_t S = seed();
        // Picks one row from 0 to 33 for the whole site, which stock hands on with each item. The
        // sheet rows 34 to 39 can never be chosen, and a change in the number of rows before them
        // affects this modulus.
        const uint64_t special = mix64(S ^ at.base) % 34;
        const auto stock = [&](uint64_t row, bool grounded, float yaw, float pitch, float roll, const WorldItem& item,
                               const Vec3& offset) {
            keep(placeStockedItem(at, row, special, grounded, yaw, pitch, roll, item, offset), out);
        };
        // Wheels in two rows, large ones first.
        for (uint64_t l = 0; l < 8; ++l) {
            // For l = 5 the wheel is 0.82 across and 0.3 wide, at x 10.25 and z -4.5 + 1.65 =
            // -2.85. The integer division l / 4 picks the line, l % 4 the place in it.
            const float d = l < 4 ? 1.184f : (l < 6 ? 0.82f : 0.62f);
            const float w = l < 4 ? 0.448f : (l < 6 ? 0.3f : 0.24f);
            const double dx = 9.0f + 1.25f * static_cast<float>(l / 4);
            const double dz = -4.5f + 1.65f * static_cast<float>(l % 4);
            stock(l, true, (frac24(at.base + l) - 0.5f) * 0.14f, 0.0f, 0.0f,
                  measured(kindValue(ItemKind::Wheel), d, w, d), {dx, 0.025, dz});
        }
        stock(8, false, 0.18f, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::GasolineEngine1600)), {-4.2, 0.025, 6.0});
        stock(9, false, -0.2f, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::DieselEngine5900)), {-1.9, 0.025, 6.2});
        // Body panels standing on edge.
        struct Panel {
            int32_t kind;
            double x, z;
            float yaw;
        };
        constexpr std::array<Panel, 6> panels{{
            {kindValue(ItemKind::Hood), -10.4, -4.1, -0.25f},
            {kindValue(ItemKind::BusBonnet), -8.5, -4.1, -0.13f},
            {kindValue(ItemKind::BusWindowPanel), -10.4, -0.9, -0.010000005f},
            {kindValue(ItemKind::BusSkirtCompartment), -8.5, -0.9, 0.10999999f},
            {kindValue(ItemKind::BusCompartmentDoor), -10.4, 2.3, 0.22999999f},
            {kindValue(ItemKind::BusWheelArch), -8.5, 2.3, 0.35f},
        }};
        for (uint64_t j = 0; j < panels.size(); ++j) {
            const Panel& p = panels[j];
            stock(10 + j, false, p.yaw, 0.0f, halfPi, pickupOf(p.kind), {p.x, 0.025, p.z});
        }
        constexpr std::array<double, 6> shaftZ{-4.7, -4.3, -3.9, -3.5, -3.1, -2.7};
        for (uint64_t j = 0; j < shaftZ.size(); ++j) {
            stock(16 + j, false, halfPi, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::DriveShaft)),
                  {0.5, 0.025, shaftZ[j]});
        }
        stock(22, false, 0.08f, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::TrailerAxle)), {2.4, 0.025, 6.1});
        stock(23, false, -0.12f, 0.0f, 0.0f, pickupOf(kindValue(ItemKind::TrailerCoupler)), {4.9, 0.025, 6.1});
        // Shelf and floor stock.
        const uint64_t low = at.site.id & 0xfffULL;
        // Base index for the table prop under rows 32 and 33, which is four further on: low bits
        // of 100 give 3040 and so prop 3044. Site id 0 must be tested first, because its low bits
        // are also below 512 and would give 3040 instead of 3024.
        const uint64_t tableSet = at.site.id == 0 ? 3024 : (low == 700 ? 2800 : (low < 512 ? 3040 : 3100));
        constexpr std::array<int32_t, 10> shelfKinds{
            kindValue(ItemKind::Bearing),
            kindValue(ItemKind::Bearing),
            kindValue(ItemKind::CompactRadiator),
            kindValue(ItemKind::HeavyDutyRadiator),
            kindValue(ItemKind::Battery45Ah),
            kindValue(ItemKind::Battery100Ah),
            kindValue(ItemKind::Tachometer),
            kindValue(ItemKind::OilTemperatureGauge),
            kindValue(ItemKind::Wrench),
            kindValue(ItemKind::HandSaw),
        };
        for (uint64_t l = 0; l < shelfKinds.size(); ++l) {
            const uint64_t row = 24 + l;
            // Drawn from l and not from row, so l = 0 shares its draw with the first wheel.
            // Switching to row would turn these items in existing worlds.
            const float yaw = frac24(at.base + l) * 0.5f;
            const WorldItem item = pickupOf(shelfKinds[l]);
            // The two radiators go straight to the ground, so the height choice below never sees
            // rows 26 and 27.
            if (row == 26 || row == 27) {
                stock(row, true, yaw, 0.0f, 0.0f, item, {row == 26 ? -5.3 : -3.1, 0.025, 4.8});
                continue;
            }
            const bool onTable = row >= 32;
            const float pitch = onTable ? halfPi : 0.0f;
            const bool fallen = propTaken(onTable ? tableSet + 4 : 2763);
            Vec3 offset;
            if (onTable) {
                offset = {row == 32 ? 4.5 : 5.3, 1.01, -3.4};
            } else {
                // Two rows to a level: 24 and 25 at 0.193, 28 and 29 at 0.693, 30 and 31 at 1.193.
                // Row 30 has l = 6, which is even, so it lies at x -4.15.
                const double dy = row <= 25 ? 0.193 : (row <= 29 ? 0.693 : 1.193);
                offset = {l % 2 == 0 ? -4.15 : -3.35, dy, -5.25};
            }
            // The same flag is passed to stock as grounded, so the lowered height and the flag
            // must change together.
            if (fallen) {
                offset.y = 0.025;
            }
            stock(row, fallen, yaw, pitch, 0.0f, item, offset);
        }
        // Three stacks of sheets on pallets.
        for (uint64_t r = 0; r < 6; ++r) {
            const uint64_t row = 34 + r;
            // The removal lookup uses row + 2500, so row 34 is checked as 2534.
            if (rowTaken(at.base | (row + 2500))) {
                continue;
            }
            // Rows go in pairs, corrugated below and flat above: r = 3 is row 37, the flat sheet
            // of stack 1 at x 0, 2.0 long, over prop 2761.
            const uint64_t stack = r / 2;
            const bool flat = r % 2 == 1;
            const double dx = 3.8f * static_cast<float>(stack) - 3.8f;
            const double dz = 8.5;
            const double rest = propTaken(2760 + stack) ? 0.025 : 0.18;
            // The upper sheet is lifted 0.045, just over the 0.04 of the one below. The sum is
            // rounded to single precision before it becomes the offset; dropping the cast would
            // alter the last digits of the height.
            const double dy = static_cast<float>(terrainAt(at.site.x + dx, at.site.z + dz) - at.site.y + rest +
                                                 0.045 * static_cast<double>(r % 2));
            const WorldItem sheet =
                measured(flat ? kindValue(ItemKind::FlatMetalSheet) : kindValue(ItemKind::CorrugatedMetalSheet),
                         2.0f + 0.5f * static_cast<float>(r % 3), 1.5f, flat ? 0.01f : 0.04f);
            stock(row, false, 0.06f + 0.08f * static_cast<float>(stack), 0.0f, 0.0f, sheet, {dx, dy, dz});
        }
    }

    // Expects props as if nothing had been taken and asks the world about removals itself.
    // Filtering taken shelves out beforehand would renumber the slots of the shelves after them.
    void fuelStation(const std::vector<WorldProp>& props) const
    {
        const uint64_t S = seed();
        const PointOfInterest& P = at.site;
        // Goods on every shelf near the station.
        uint64_t n = 0;
        for (const WorldProp& shelf : props) {
            if (shelf.kind != shelvingPropKind ||
                !withinHorizontalRadius(18.0f, shelf.position.x, shelf.position.z, P.x, P.z)) {
                continue;
            }
            const bool shelfTaken = world().isResourceRemoved(shelf.id);
            for (int v = 0; v < 3; ++v) {
                for (int m = 0; m < 3; ++m) {
                    const uint64_t id = at.base | (2300 + n);
                    // Counted before the skips, so an empty or taken slot still uses up its
                    // number. Three shelves would fill 2300 to 2326, and the sheets further down
                    // begin at 2335.
                    ++n;
                    if (frac24(S ^ id) < 0.24f || rowTaken(id)) {
                        continue;
                    }
                    Vec3 point;
                    // This point is in world metres, not an offset from the site. x and z come
                    // first because the fallback height samples the terrain at them.
                    point.x = shelf.position.x - 0.57 + 0.55 * m + (frac24(id + 2) - 0.5) * 0.09;
                    point.z = shelf.position.z + (frac24(id + 3) - 0.5) * 0.26;
                    // The shelf's position is its centre, so level 0 lies 0.732 below it and level
                    // 2 lies 0.268 above. With the shelf gone, goods rest 0.02 over the terrain or
                    // the site's height, whichever is higher.
                    point.y = shelfTaken ? std::max(terrainAt(point.x, point.z), P.y) + 0.02
                                         : shelf.position.y - 0.75 + 0.5 * v + 0.018;
                    keep(placeProvision(world(), at.radius, at.position, id,
                                        m == 1 ? kindValue(ItemKind::CannedFood) : kindValue(ItemKind::WaterBottle),
                                        point),
                         out);
                }
            }
        }
        // Tools and jerky on the tables, tables found by the side they stand on.
        const auto tableHeight = [&](bool east) {
            // One remaining table on the asked side is enough for 1.02; a table exactly at the
            // site's x counts for neither. Taken tables are still listed in props, so removal has
            // to be tested here.
            for (const WorldProp& table : props) {
                if (table.kind == tablePropKind && (east ? table.position.x > P.x : table.position.x < P.x) &&
                    !world().isResourceRemoved(table.id)) {
                    return 1.02;
                }
            }
            return 0.02;
        };
        const double h = tableHeight(true);
        const double hWest = tableHeight(false);
        const auto tool = [](int32_t kind, float condition) {
            WorldItem item = pickupOf(kind);
            item.condition = condition;
            return item;
        };
        keep(placePropTopItem(at, 0, 0.35f, halfPi, tool(kindValue(ItemKind::Wrench), 65.0f), {4.4, h, -13.9}), out);
        keep(placePropTopItem(at, 1, -0.65f, halfPi, tool(kindValue(ItemKind::Hammer), 53.0f), {5.3, h, -13.9}), out);
        keep(placePropTopItem(at, 2, 0.2f, halfPi, tool(kindValue(ItemKind::HandSaw), 42.0f), {6.3, h, -13.9}), out);
        keep(placePropTopItem(at, 3, 0.12f, 0.0f, tool(kindValue(ItemKind::WorkbenchHardware), 57.0f),
                              {5.5, 0.02, -10.4}),
             out);
        keep(placePropTopItem(at, 4, -0.3f, 0.0f, pickupOf(kindValue(ItemKind::Jerky)), {-5.1, hWest, -13.8}), out);
        // Sheets stacked on the pallet by the shelves, each resting on the one below.
        const uint64_t palletId = sitePropId(P, 2723);
        const auto pallet = std::find_if(props.begin(), props.end(), [&](const WorldProp& p) { return p.id == palletId; });
        // Both tests are needed: the pallet may be missing from props, leaving an iterator that
        // must not be dereferenced, or be listed though already taken. stackHeight reads the
        // iterator only when this is true.
        const bool palletUsable = pallet != props.end() && !world().isResourceRemoved(palletId);
        constexpr std::array<float, 3> thickness{0.04f, 0.01f, 0.04f};
        const auto stackHeight = [&](uint64_t r) {
            // Starts from the pallet's top face, its centre plus half its height, or from the
            // terrain plus 0.02. Widening 11.3f puts the sample at exactly the first sheet's x.
            double y = palletUsable ? pallet->position.y + pallet->size.y / 2.0 - P.y
                                    : terrainAt(P.x + static_cast<double>(11.3f), P.z - 11.0) - P.y + 0.02;
            for (uint64_t below = 0; below < r; ++below) {
                // A gap of 0.004 parts the sheets: r = 2 adds 0.044 and 0.014, 0.058 in all.
                y += static_cast<double>(thickness[below]) + 0.004;
            }
            return y;
        };
        for (uint64_t r = 0; r < 3; ++r) {
            const uint64_t id = at.base | (5 + 2330 + r);
            if (rowTaken(id)) {
                continue;
            }
            const float fr = static_cast<float>(r);
            const bool flat = r == 1;
            WorldItem sheet =
                measured(flat ? kindValue(ItemKind::FlatMetalSheet) : kindValue(ItemKind::CorrugatedMetalSheet),
                         2.0f + 0.5f * static_cast<float>(r % 2), 1.0f, thickness[r]);
            sheet.condition = 24.0f + 13.0f * fr;
            // The finish is assigned before the floors, which it would otherwise overwrite. wearB
            // ends no lower than 0.58, 0.67 and 0.76 for the three rows.
            sheet.finish = weatheredFinish(pickupFinishSeed(static_cast<uint32_t>(S), id), 1.0f);
            sheet.finish.wearA = std::max(sheet.finish.wearA, 0.55f);
            sheet.finish.wearB = std::max(sheet.finish.wearB, 0.58f + 0.09f * fr);
            const double dx = 11.3f + 0.035f * fr;
            keep(placePropTopItem(at, 5 + r, 0.08f + 0.025f * fr, 0.0f, sheet, {dx, stackHeight(r), -11.0}), out);
        }
        // Planks on the ground, two on two.
        constexpr std::array<float, 4> plankLength{1.25f, 1.5f, 1.75f, 2.0f};
        constexpr std::array<double, 4> plankX{10.3, 10.62, 10.3, 10.62};
        constexpr std::array<float, 4> plankYaw{-0.12f, -0.049999997f, 0.020000003f, 0.09f};
        for (uint64_t j = 0; j < 4; ++j) {
            if (rowTaken(at.base | (8 + 2330 + j))) {
                continue;
            }
            const double x = P.x + plankX[j];
            const double z = P.z - 7.0;
            double dy = static_cast<double>(static_cast<float>(terrainAt(x, z) - P.y)) + 0.02;
            // Planks 2 and 3 repeat the x of 0 and 1, so they are raised by 0.065, a little more
            // than the 0.0625 thickness.
            if (j >= 2) {
                dy += 0.065;
            }
            keep(placePropTopItem(at, 8 + j, plankYaw[j], 0.0f,
                                  measured(kindValue(ItemKind::WeatheredPlank), plankLength[j], 0.25f, 0.0625f),
                                  {plankX[j], dy, -7.0}),
                 out);
        }
    }
};

}  // namespace

// appendAuthoredPickups calls this before its own switch, so a new kind needs a case in both
// places.
bool hasAuthoredLayout(const World& world, const PointOfInterest& site)
{
    switch (site.kind) {
    case kindValue(SiteKind::FuelStation): return world.contentRevision > 3;
    case kindValue(SiteKind::Diner): case kindValue(SiteKind::Junkyard): return world.contentRevision > 4;
    default: return false;
    }
}

// Adds to out without clearing it, so earlier entries stay. Only the fuel station reads the props.
void appendAuthoredPickups(const PickupSite& at, const std::vector<WorldProp>& untakenProps,
                           std::vector<WorldItem>& out)
{
    if (!hasAuthoredLayout(at.world, at.site)) {
        return;
    }
    const Layout layout{at, out};
    switch (at.site.kind) {
    case kindValue(SiteKind::FuelStation): layout.fuelStation(untakenProps); break;
    case kindValue(SiteKind::Diner): layout.diner(); break;
    case kindValue(SiteKind::Junkyard): layout.junkyard(); break;
    default: break;
    }
}

}  // namespace korvale::detail
