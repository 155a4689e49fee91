// Pickups come in a fixed order (camp cots, site rings, the starting camp, then each
// site's stock) because the order is what callers and saves see. Every row is tested
// against the taken set before any terrain sample. Stock that rests on a prop keeps
// its place when the prop is taken, dropped to the floor, so the props are asked for
// as if nothing had been taken and each one's own id tells whether it still stands.

#include "world/world_pickups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "sim/construction/part_kind.h"
#include "world/authored_sites.h"
#include "world/building_layout.h"
#include "world/cell_content.h"
#include "world/item_kind.h"
#include "world/pickup_placement.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

using detail::halfPi;
using detail::pickupOf;
using detail::PickupSite;
using detail::twoPi;

// Prop and item positions are in double while many offsets are float constants, and the widening
// keeps the float's rounding: widened(1.2f) is not equal to the double 1.2. Replacing a widened
// float by a double literal therefore moves things by a tiny amount and breaks exact compares such
// as the floor pallet test in provisions.
double widened(float value) { return static_cast<double>(value); }

// The generators' view of a World with nothing taken: same seed, generator, content
// revision, camp and suppressed sites; no removed resources.
World untakenView(const World& world)
{
    // The view starts from a default World and copies just the fields below, so a generator that
    // comes to read another World field needs it added here. Otherwise props asked for through the
    // view could differ from those of the real World.
    World view;
    view.seed = world.seed;
    view.generation = world.generation;
    view.contentRevision = world.contentRevision;
    view.campEnabled = world.campEnabled;
    view.campPosition = world.campPosition;
    view.suppressedSites = world.suppressedSites;
    return view;
}

// Index offset of a site's provisions under its base.
uint64_t provisionBase(const PointOfInterest& site)
{
    // Sites with id 0 are told apart by kind alone, with 16 offsets set aside for each kind: kind
    // 2 starts at 3932 and kind 3 at 3948. A row number of 16 or more would run into the next
    // kind's range.
    if (site.id == 0) {
        return 3900 + 16 * static_cast<uint64_t>(site.kind);
    }
    // This compares the enum's numeric values, so the order of SiteKind decides the result.
    // Inserting or moving a kind around PalletShack would change provision ids, and with them
    // which provisions count as taken.
    if (site.kind > kindValue(SiteKind::PalletShack)) {
        return 3500;
    }
    if (site.kind == kindValue(SiteKind::PalletShack)) {
        return 3800;
    }
    // The mask looks at bits 9 to 11 of the site id. An id whose low bits are 0x200 gets 3700,
    // while one with 0x100 gets 3600.
    return (site.id & 0xE00ULL) != 0 ? 3700 : 3600;
}

// Draws a whole-number condition from offset up to offset + modulus - 1; a modulus of 71 and an
// offset of 25 give 25 to 95. Kinds without a condition get 100 whatever the draw.
float conditionOr100(int32_t kind, uint64_t draw, uint64_t modulus, uint64_t offset)
{
    return itemKindHasCondition(kind) ? static_cast<float>(draw % modulus + offset) : 100.0f;
}

// The state of one pickupsNear call. Its methods append to the shared out list, so the order in
// which they are called is the order of the result. World, position and out are held by reference
// and must outlive the query, which is why it is built on the stack and dropped with the call.
struct PickupQuery {
    const World& world;
    float radius;
    const Vec3& position;
    std::vector<WorldItem>& out;
    std::optional<World> untaken;  // made on first use

    uint64_t S() const { return world.seed; }
    bool taken(uint64_t id) const { return world.isResourceRemoved(id); }
    // Height plays no part in the distance, so a row can be rejected before its y, and the terrain
    // sample that may need, is worked out.
    bool within(double x, double z) const { return withinHorizontalRadius(radius, x, z, position.x, position.z); }
    float terrain(double x, double z) const { return terrainHeight(world.seed, world.generation, x, z); }

    // Built once and then shared by the later sites, since copying the suppressed sites for each
    // lookup would be wasted work. The reference stays good for as long as the query lives.
    const World& untakenWorld()
    {
        if (!untaken) {
            untaken.emplace(untakenView(world));
        }
        return *untaken;
    }

    // The search is centred on the site and not on the player, so the props found do not depend on
    // where the player stands. Callers that number their rows by shelf rely on this: if a taken
    // shelf dropped out of the list, the rows of the shelves after it would shift to other ids.
    std::vector<WorldProp> untakenPropsNear(float r, const PointOfInterest& site)
    {
        return untakenWorld().propsNear(r, {site.x, site.y, site.z});
    }

    // An empty optional means the provision was not placed, and it adds nothing to the list.
    void keep(std::optional<WorldItem>&& item)
    {
        if (item) {
            out.push_back(*item);
        }
    }

    // Makes no distance or taken test of its own; it hands the radius and the player's position to
    // placeProvision and keeps whatever comes back. Rows that also depend on a chance draw are
    // filtered by the caller first.
    void provision(uint64_t id, int32_t kind, const Vec3& point)
    {
        keep(detail::placeProvision(world, radius, position, id, kind, point));
    }

    // Puts one cot in each gabled house, 3 m towards -x and 1.8 m towards +z from the site's
    // origin. The height comes from the site and not from the terrain.
    void campCots(const std::vector<PointOfInterest>& sites)
    {
        for (const PointOfInterest& P : sites) {
            if (P.kind != kindValue(SiteKind::GabledHouse)) {
                continue;
            }
            const uint64_t id = pickupSiteBase(P) | 3260;
            const double x = P.x - 3.0;
            const double z = P.z + 1.8;
            if (taken(id) || !within(x, z)) {
                continue;
            }
            WorldItem cot = pickupOf(kindValue(ItemKind::CampCot));
            cot.id = id;
            cot.partKind = kindValue(PartKind::CampCot);
            cot.x = x;
            cot.y = P.y + 0.25;
            cot.z = z;
            // Gives 25 to 90. The seed is mixed in, so the same id has another condition in
            // another World.
            cot.condition = static_cast<float>(mix64(id ^ S()) % 66 + 25);
            out.push_back(cot);
        }
    }

    void siteRings()
    {
        // Ring items can stand up to about 25 m from their site, so sites are looked up 35 m
        // beyond the radius. This is wider than the list the other steps share, hence the separate
        // query.
        const float r = std::min(radius + 35.0f, maxFeatureQueryRadius);
        for (const PointOfInterest& P : cellPointsOfInterestNear(world, r, position)) {
            // A numeric range over SiteKind: the kinds that get a ring are those numbered from
            // Well to OpenMetalBuilding, so reordering the enum changes which sites have one.
            if (P.kind < kindValue(SiteKind::Well) || P.kind > kindValue(SiteKind::OpenMetalBuilding)) {
                continue;
            }
            const uint64_t base = pickupSiteBase(P);
            for (int k = 0; k < 12; ++k) {
                // The ring slot is part of the id, so a taken item leaves its slot empty and the
                // others keep their ids and places.
                const uint64_t id = base | (3200 + static_cast<uint64_t>(k));
                if (taken(id)) {
                    continue;
                }
                // Twelve slots, 30 degrees apart: k = 3 gives a quarter turn, where the item
                // stands almost straight along +z from the site.
                const float a = static_cast<float>(2 * k) * 3.1415927f / 12.0f;
                // The distance is drawn separately for x and z, so an item need not lie exactly on
                // its slot's angle. A draw of 0.5 gives 0.5 * 7 + 18 = 21.5 m before the cosine or
                // sine is applied.
                const double x = P.x + widened((frac24(id) * 7.0f + 18.0f) * std::cos(a));
                const double z = P.z + widened((frac24(id + 2) * 7.0f + 18.0f) * std::sin(a));
                if (!within(x, z)) {
                    continue;
                }
                // The last slot, k = 11, is a steel barrel at each site with a ring; the other
                // eleven pick from one of the two tables below.
                int32_t kind = kindValue(ItemKind::SteelBarrel);
                if (k != 11) {
                    static constexpr std::array<int32_t, 6> clothing{
                        kindValue(ItemKind::WorkShirt),
                        kindValue(ItemKind::WorkTrousers),
                        kindValue(ItemKind::CanvasCap),
                        kindValue(ItemKind::HangingCampLamp),
                        kindValue(ItemKind::CampRadio),
                        kindValue(ItemKind::SmallChestHardware),
                    };
                    static constexpr std::array<int32_t, 8> tools{
                        kindValue(ItemKind::Wrench),
                        kindValue(ItemKind::HandSaw),
                        kindValue(ItemKind::Bearing),
                        kindValue(ItemKind::Wheel),
                        kindValue(ItemKind::GasolineEngine1600),
                        kindValue(ItemKind::DriverSeat),
                        kindValue(ItemKind::ScrapAxe),
                        kindValue(ItemKind::CorrugatedMetalSheet),
                    };
                    // The kind hangs on the seed and the id alone, so it stays the same from query
                    // to query. The order of the table entries is part of the result: moving one
                    // changes what existing Worlds hold.
                    const uint64_t C = mix64(S() ^ id);
                    const bool house =
                        P.kind == kindValue(SiteKind::GabledHouse) || P.kind == kindValue(SiteKind::GeneralStore);
                    // The mask 7 matches a table of exactly eight entries, as the remainder 6
                    // matches one of six. If a table grows or shrinks, its selector has to change
                    // with it.
                    kind = house ? clothing[C % 6] : tools[C & 7];
                }
                WorldItem item = pickupOf(kind);
                item.id = id;
                item.x = x;
                item.y = static_cast<float>(widened(terrain(x, z)) + 0.08);
                item.z = z;
                item.condition = conditionOr100(kind, mix64(id + 39), 71, 25);
                out.push_back(item);
            }
        }
    }

    void startingCamp()
    {
        // Everything in the camp is placed relative to the camp position, and ids come from
        // campThingId instead of a site base, so moving the camp leaves the ids as they are.
        const double cx = world.campPosition.x;
        const double cy = world.campPosition.y;
        const double cz = world.campPosition.z;
        const auto f = [](float v) { return widened(v); };
        // Food and water on the camp table and shelf.
        const double X = cx + f(1.64f);
        const double tableY = cy + f(0.9625f);
        const double nearRow = cz + f(1.62f);
        // The sums here and in the table below are grouped on purpose to be read as written:
        // floating-point addition is not associative, so regrouping them can change the last bits
        // of a position.
        const double farRow = (cz + f(1.62f)) + f(0.39f);
        const std::array<Vec3, 8> points{{
            {X + f(0.0010756105f), tableY, nearRow},
            {(X + f(0.25f)) - f(0.0063992413f), tableY, nearRow},
            {(X + f(0.5f)) + f(0.00047119855f), tableY, nearRow},
            {X + f(0.012570334f), tableY, farRow},
            {(X + f(0.25f)) - f(0.012396539f), tableY, farRow},
            {(X + f(0.5f)) + f(0.0023801655f), tableY, farRow},
            {cx - f(2.75f), cy + f(0.74f), cz - f(1.7f)},
            {(cx - f(2.75f)) + f(0.32f), cy + f(0.74f), cz - f(1.7f)},
        }};
        // The first six points are two rows of three on the table and the last two are on the
        // shelf. With i < 4 as water, the near row and the first place of the far row hold
        // bottles, and the other four places hold food. Ids run from 1270 to 1277.
        for (uint64_t i = 0; i < points.size(); ++i) {
            const int32_t kind = i < 4 ? kindValue(ItemKind::WaterBottle) : kindValue(ItemKind::CannedFood);
            provision(campThingId(itemTag, 1270 + i), kind, points[i]);
        }
        // Garden and rest kit.
        constexpr std::array<int32_t, 4> kitKinds{
            kindValue(ItemKind::PottedTomatoPlant),
            kindValue(ItemKind::PottedTomatoPlant),
            kindValue(ItemKind::DewCollector),
            kindValue(ItemKind::Bedroll),
        };
        // The four pieces stand in a row 1.7 m apart, from 7 m to 1.9 m on the -x side of the
        // camp's centre. The index picks both the kind and the id, so reordering kitKinds would
        // give known ids other items.
        for (int l = 0; l < 4; ++l) {
            const uint64_t id = campThingId(itemTag, 1290 + static_cast<uint64_t>(l));
            const double x = widened(static_cast<float>(l * 1.7)) + (cx - 7.0);
            const double z = cz - 8.0;
            if (taken(id) || !within(x, z)) {
                continue;
            }
            WorldItem item = pickupOf(kitKinds[static_cast<std::size_t>(l)]);
            item.id = id;
            item.x = x;
            item.y = static_cast<float>(widened(terrain(x, z)) + 0.6);
            item.z = z;
            out.push_back(item);
        }
        // Four jerry cans, one of each fluid.
        for (int m = 0; m < 4; ++m) {
            // Ids 1600 to 1603 go with the fluids by index, so removing one can does not change
            // what the others hold.
            const uint64_t id = campThingId(itemTag, 1600 + static_cast<uint64_t>(m));
            const double x = widened(static_cast<float>(m * 0.75)) + (cx + 6.0);
            const double z = cz - 7.0;
            if (taken(id) || !within(x, z)) {
                continue;
            }
            WorldItem can = pickupOf(kindValue(ItemKind::JerryCan));
            can.id = id;
            can.partKind = kindValue(PartKind::JerryCan);
            can.x = x;
            can.y = static_cast<float>(widened(terrain(x, z)) + 0.24);
            can.z = z;
            // Turns the can a little to either side: a draw of 0.5 leaves it straight, and the
            // full swing is a quarter of a radian each way.
            can.yaw = (frac24(id) - 0.5f) * 0.5f;
            can.fluid.stored = true;
            // The order of these pointers decides which can holds what: m = 0 water, 1 gasoline, 2
            // diesel, 3 oil. They point into the local can, so the amount has to be written before
            // the can is copied to the list.
            float* litres[4] = {&can.fluid.water, &can.fluid.gasoline, &can.fluid.diesel, &can.fluid.oil};
            *litres[m] = 20.0f;
            out.push_back(can);
        }
        // Three empty fuel tanks of rising size.
        constexpr std::array<Vec3f, 3> tankSizes{{{0.4f, 0.8f, 0.25f}, {0.5f, 0.8f, 0.4f}, {0.6f, 1.2f, 0.5f}}};
        for (int t = 0; t < 3; ++t) {
            const uint64_t id = campThingId(itemTag, 1610 + static_cast<uint64_t>(t));
            const double x = widened(static_cast<float>(t * 1.7)) + (cx + 6.0);
            const double z = cz - 9.0;
            if (taken(id) || !within(x, z)) {
                continue;
            }
            const Vec3f size = tankSizes[static_cast<std::size_t>(t)];
            WorldItem tank = pickupOf(kindValue(ItemKind::FuelTank));
            tank.id = id;
            tank.partKind = kindValue(PartKind::FuelTank);
            tank.measurements = size;
            tank.x = x;
            // The tank's position is its middle, so half its height is added to the ground, plus 2
            // cm of clearance. The largest tank, 0.5 m high, stands at ground + 0.25 + 0.02 = 0.27
            // m.
            tank.y = widened(terrain(x, z)) + widened(size.z) / 2.0 + 0.02;
            tank.z = z;
            tank.fluid.stored = true;
            out.push_back(tank);
        }
    }

    // Provisions of a site by its kind, indices provisionBase + n.
    void provisions(const PointOfInterest& P, uint64_t base)
    {
        const uint64_t pb = provisionBase(P);
        const int32_t R = world.contentRevision;
        // A spot stays empty when its draw is below 0.34 or its item has been taken. The draw uses
        // seed and id, so an empty spot stays empty on later queries.
        const auto skipped = [&](uint64_t id) { return frac24(S() ^ id) < 0.34f || taken(id); };
        const auto drawnKind = [](uint64_t id) {
            return frac24(id + 8) <= 0.45f ? kindValue(ItemKind::CannedFood) : kindValue(ItemKind::WaterBottle);
        };
        // The number n names the spot as well as the id, so a skipped spot leaves a gap and the
        // others do not close up.
        const auto row = [&](uint64_t n, const Vec3& point) {
            const uint64_t id = base | (pb + n);
            if (!skipped(id)) {
                provision(id, drawnKind(id), point);
            }
        };
        // Gives an offset around -centre, not +centre. With spread 0.3 and centre 13.95, a draw of
        // 0.5 gives -13.95, and the others lie within 0.15 m of it. The draw comes from the site
        // id plus n, not from the item's id.
        const auto jitter = [&](uint64_t n, double spread, double centre) {
            return widened(static_cast<float>((frac24(P.id + n) - 0.5) * spread - centre));
        };
        switch (P.kind) {
        case kindValue(SiteKind::FuelStation): {
            double h = 1.02;
            // From content revision 4 on, the goods lie at floor height unless a table stands on
            // the -x side of the site. The real World is asked here and not the untaken view,
            // because what counts is whether such a table is there now; before revision 4 the
            // height is fixed.
            if (R >= 4) {
                h = 0.02;
                for (const WorldProp& prop : world.propsNear(22.0f, {P.x, P.y, P.z})) {
                    if (prop.kind == tablePropKind && prop.position.x < P.x) {
                        h = 1.02;
                        break;
                    }
                }
            }
            // Seven spots 0.34 m apart in x, from P.x - 6.4 to P.x - 4.36.
            for (uint64_t n = 0; n <= 6; ++n) {
                row(n, {P.x + widened(static_cast<float>(0.34 * static_cast<double>(n) - 6.4)), P.y + h,
                        P.z + jitter(n, 0.3, 13.95)});
            }
            break;
        }
        case kindValue(SiteKind::Diner):
            // These rows exist up to content revision 4; a later World gets no diner provisions
            // from this switch. Row number 7 is not used, and the two end spots keep numbers 8 and
            // 9, which are part of their ids.
            if (R <= 4) {
                for (uint64_t n = 0; n <= 6; ++n) {
                    row(n, {P.x + widened(static_cast<float>(0.79 * static_cast<double>(n) - 2.7)), P.y + 1.225,
                            P.z + jitter(n, 0.35, 3.9)});
                }
                row(8, {P.x - 4.85, P.y + 1.13, P.z + 0.3});
                row(9, {P.x + 4.85, P.y + 1.13, P.z + 3.2});
            }
            break;
        case kindValue(SiteKind::Well): {
            // One spot that holds a bottle by rule, without the draw between food and water.
            const uint64_t id = base | pb;
            if (!skipped(id)) {
                provision(id, kindValue(ItemKind::WaterBottle), {P.x + 4.0, P.y + 1.5, P.z});
            }
            break;
        }
        case kindValue(SiteKind::GabledHouse):
            for (uint64_t n = 0; n <= 4; ++n) {
                row(n, {P.x + widened(static_cast<float>(0.38 * static_cast<double>(n) - 2.8)), P.y + 0.81,
                        P.z + jitter(n, 0.24, 2.7)});
            }
            break;
        case kindValue(SiteKind::GeneralStore):
        case kindValue(SiteKind::OpenMetalBuilding): {
            // Counts the slots across the site's shelves in the order the props come, six to a
            // shelf: the second shelf starts at n = 6. It has to go up for skipped slots too, or a
            // taken item would renumber the ones after it.
            uint64_t n = 0;
            for (const WorldProp& shelf : untakenPropsNear(12.0f, P)) {
                if (shelf.kind != shelvingPropKind) {
                    continue;
                }
                // The shelf's own id tells whether it still stands, as the untaken view lists it
                // either way.
                const bool shelfTaken = taken(shelf.id);
                for (int v = 0; v < 3; ++v) {
                    for (double w : {0.0, 0.87}) {
                        const uint64_t id = base | (pb + n);
                        if (!skipped(id)) {
                            Vec3 point;
                            point.x = shelf.position.x - 0.49 + w + (frac24(shelf.id + n) - 0.5) * 0.12;
                            point.z = shelf.position.z + (frac24(shelf.id + n + 8) - 0.5) * 0.24;
                            // The boards are 0.5 m apart, the lowest 0.75 m below the shelf's
                            // position, so v = 0, 1, 2 give -0.732, -0.232 and +0.268 m. Once the
                            // shelf is taken, its goods lie just above the site's floor with x and
                            // z unchanged.
                            point.y = shelfTaken ? P.y + 0.03 : shelf.position.y - 0.75 + 0.5 * v + 0.018;
                            provision(id, drawnKind(id), point);
                        }
                        ++n;
                    }
                }
            }
            break;
        }
        case kindValue(SiteKind::HoopHouse): {
            // Every barrel carries the same bottle: they come and go together.
            const uint64_t id = base | pb;
            // Tested once, before the loop, because the barrels share one id. The loop can
            // therefore add several rows with the same id, and code that reads the list cannot
            // count on ids being unique.
            if (skipped(id)) {
                break;
            }
            for (const WorldProp& barrel : untakenPropsNear(12.0f, P)) {
                if (barrel.kind != barrelPropKind) {
                    continue;
                }
                // With its barrel taken, the bottle drops from the lid to the terrain height at
                // the barrel's place.
                const double y = taken(barrel.id) ? widened(terrain(barrel.position.x, barrel.position.z))
                                                  : barrel.position.y + 0.52;
                provision(id, kindValue(ItemKind::WaterBottle), {barrel.position.x, y, barrel.position.z});
            }
            break;
        }
        case kindValue(SiteKind::PalletShack): {
            // The layout comes from the untaken view so that the floor pallet is found, with its
            // id, even after the player has removed it.
            const std::vector<WorldProp> pieces = buildingLayout(untakenWorld(), P);
            // Takes the first nearly level wall piece whose width is exactly 1.2f, so the order of
            // the layout matters when several match. The width is compared bit for bit against the
            // widened float; a plain 1.2 would not match it.
            const auto floorPallet = std::find_if(pieces.begin(), pieces.end(), [](const WorldProp& piece) {
                return piece.kind == shackWallPropKind && std::fabs(piece.pitch) < 0.2f &&
                       piece.size.x == widened(1.2f);
            });
            // A shack without such a piece has nothing to carry the goods and gets no provisions.
            if (floorPallet == pieces.end()) {
                break;
            }
            const WorldProp& piece = *floorPallet;
            for (uint64_t n = 0; n <= 2; ++n) {
                const uint64_t id = base | (pb + n);
                if (skipped(id)) {
                    continue;
                }
                // The goods rest 0.1 m above the pallet's position, or at the terrain height once
                // the pallet is gone.
                const double y = taken(piece.id) ? widened(terrain(piece.position.x, piece.position.z))
                                                 : piece.position.y + 0.1;
                provision(id, drawnKind(id),
                          {piece.position.x - 0.35 + widened(static_cast<float>(0.35 * static_cast<double>(n))), y,
                           piece.position.z});
            }
            break;
        }
        case kindValue(SiteKind::LargeMetalShed):
        case kindValue(SiteKind::PorchBuilding):
        case kindValue(SiteKind::LongCounterBuilding):
            shelfStock(P, base, pb);
            if (P.kind == kindValue(SiteKind::LongCounterBuilding)) {
                // Seven more spots along the counter, alternating food and water from slot 0.
                // Their numbers start at 26, so four shelves of six slots (0 to 23) keep clear of
                // them; more shelves at such a site would reach into the same ids.
                for (uint64_t n = 26; n <= 32; ++n) {
                    const uint64_t id = base | (pb + n);
                    if (skipped(id)) {
                        continue;
                    }
                    const uint64_t slot = n - 26;
                    provision(id, slot % 2 == 0 ? kindValue(ItemKind::CannedFood) : kindValue(ItemKind::WaterBottle),
                              {P.x + widened(static_cast<float>(0.75 * static_cast<double>(slot) - 3.7)), P.y + 1.07,
                               P.z - 3.5});
                }
            }
            break;
        default:
            break;
        }
    }

    // Goods on the shelves of the larger area sites, drawn from a table per site kind.
    void shelfStock(const PointOfInterest& P, uint64_t base, uint64_t pb)
    {
        // Runs over every shelf slot in prop order, as in provisions, so the ids depend on shelves
        // being listed whether or not they are taken.
        uint64_t n = 0;
        for (const WorldProp& shelf : untakenPropsNear(24.0f, P)) {
            if (shelf.kind != shelvingPropKind) {
                continue;
            }
            const bool shelfTaken = taken(shelf.id);
            for (int v = 0; v < 3; ++v) {
                for (double w : {0.0, 0.85}) {
                    const uint64_t id = base | (pb + n);
                    // Advanced right after the id is made, since the tests below leave the loop
                    // body early and would otherwise stop the count.
                    ++n;
                    if (taken(id) || frac24(S() ^ id) < 0.27f) {
                        continue;
                    }
                    // The kind is drawn from the id without the seed; the seed decides whether the
                    // slot is filled.
                    const uint64_t C = mix64(id);
                    int32_t kind = 0;
                    if (P.kind == kindValue(SiteKind::PorchBuilding)) {
                        // Water stands in the table twice, which gives it two chances in six.
                        static constexpr std::array<int32_t, 6> store{
                            kindValue(ItemKind::WaterBottle),
                            kindValue(ItemKind::Tomato),
                            kindValue(ItemKind::WorkGloves),
                            kindValue(ItemKind::Jerky),
                            kindValue(ItemKind::WaterBottle),
                            kindValue(ItemKind::CannedFood),
                        };
                        kind = store[C % 6];
                    } else if (P.kind == kindValue(SiteKind::LargeMetalShed)) {
                        static constexpr std::array<int32_t, 6> depot{
                            kindValue(ItemKind::Wrench),
                            kindValue(ItemKind::HandSaw),
                            kindValue(ItemKind::Bearing),
                            kindValue(ItemKind::SmallChestHardware),
                            kindValue(ItemKind::DomeLight),
                            kindValue(ItemKind::TrailerCoupler),
                        };
                        kind = depot[C % 6];
                    } else {
                        static constexpr std::array<int32_t, 3> pantry{
                            kindValue(ItemKind::Jerky),
                            kindValue(ItemKind::CannedFood),
                            kindValue(ItemKind::WaterBottle),
                        };
                        kind = pantry[C % 3];
                    }
                    const double x = shelf.position.x - 0.45 + w + (frac24(id) - 0.5) * 0.16;
                    const double z = shelf.position.z + (frac24(id + 1) - 0.5) * 0.24;
                    if (!within(x, z)) {
                        continue;
                    }
                    WorldItem item = pickupOf(kind);
                    item.id = id;
                    item.x = x;
                    // On a standing shelf the boards lie at -0.65, -0.15 and +0.35 m from its
                    // position. With the shelf taken the terrain height is used, so this sample
                    // comes after the distance test.
                    item.y = shelfTaken ? widened(terrain(x, z)) + 0.2 : shelf.position.y - 0.75 + 0.5 * v + 0.1;
                    item.z = z;
                    item.condition = conditionOr100(kind, mix64(id + 7), 61, 35);
                    item.yaw = frac24(id) * twoPi;
                    // Goods lie tumbled: pitch goes up to 0.7 rad and roll up to 1 rad either way.
                    // The yaw shares its draw with x, and the pitch shares its draw with z, so
                    // changing one draw moves both.
                    item.pitch = (frac24(id + 1) - 0.5f) * 1.4f;
                    item.roll = (frac24(id + 2) - 0.5f) * 2.0f;
                    out.push_back(item);
                }
            }
        }
    }

    // Jerry cans, a fuel tank and spare parts at the fuel-selling sites.
    void fuelAndSpares(const PointOfInterest& P, uint64_t base)
    {
        const bool fuelSite = P.kind == kindValue(SiteKind::FuelStation) ||
                              P.kind == kindValue(SiteKind::OpenMetalBuilding) ||
                              P.kind == kindValue(SiteKind::LargeMetalShed);
        if (fuelSite) {
            // With b below, this picks the first can's place from the site's origin: (8.2, -11) at
            // a fuel station, (3, 3) at an open metal building and (-9, 5) at a large metal shed.
            const double a = P.kind == kindValue(SiteKind::FuelStation)
                                 ? 8.2
                                 : (P.kind == kindValue(SiteKind::OpenMetalBuilding) ? 3.0 : -9.0);
            const double b = P.kind == kindValue(SiteKind::FuelStation)
                                 ? -11.0
                                 : (P.kind == kindValue(SiteKind::OpenMetalBuilding) ? 3.0 : 5.0);
            const uint64_t k = static_cast<uint64_t>(P.kind);
            for (uint64_t l = 0; l < 3; ++l) {
                // Eight offsets per site kind, of which 0 to 2 are the cans and 3 is the tank
                // further down.
                const uint64_t id = base | (2400 + 8 * k + l);
                // Here a high draw drops the row, so a can stands when its draw is at most 0.7. In
                // provisions it is the low draws that leave a spot empty.
                if (frac24(S() ^ id) > 0.7f || taken(id)) {
                    continue;
                }
                const double x = P.x + widened(static_cast<float>(0.8 * static_cast<double>(l))) + a;
                const double z = P.z + b;
                if (!within(x, z)) {
                    continue;
                }
                WorldItem can = pickupOf(kindValue(ItemKind::JerryCan));
                can.id = id;
                can.partKind = kindValue(PartKind::JerryCan);
                can.x = x;
                // Takes the higher of floor and terrain, so the can is not buried where the ground
                // rises above the site's level.
                can.y = std::max(P.y, widened(terrain(x, z))) + 0.24;
                can.z = z;
                can.condition = static_cast<float>(mix64(id + 13) % 66 + 25);
                can.yaw = frac24(id + 7) * twoPi;
                can.fluid.stored = true;
                // A draw of 0.2 or less leaves the can without any of these litres. Otherwise it
                // gets a total L, and water is taken out of that total and not added to it: with L
                // = 10 and a water share of 0.12, the can holds 1.2 litres of water and 8.8 of
                // fuel.
                if (frac24(id + 29) > 0.2f) {
                    const float L = frac24(id + 31) * 16.0f + 2.0f;
                    float water = 0.0f;
                    if (frac24(id + 37) < 0.15f) {
                        water = (frac24(id + 41) * 0.16f + 0.04f) * L;
                    }
                    // Indexed by l, so the first can holds gasoline, the second diesel and the
                    // third oil. Water is left out of this list because it is set apart below.
                    float* fuel[3] = {&can.fluid.gasoline, &can.fluid.diesel, &can.fluid.oil};
                    *fuel[l] = L - water;
                    can.fluid.water = water;
                }
                out.push_back(can);
            }
            // Open metal buildings and large metal sheds may also have one tank, when its draw is
            // below 0.28. Fuel stations have none.
            if (P.kind != kindValue(SiteKind::FuelStation)) {
                const uint64_t id = base | (2403 + 8 * k);
                const double x = P.x + 1.0;
                const double z = P.z + 3.0;
                if (frac24(S() ^ id) < 0.28f && !taken(id) && within(x, z)) {
                    const Vec3f size = P.kind == kindValue(SiteKind::OpenMetalBuilding) ? Vec3f{0.5f, 0.8f, 0.4f}
                                                                                        : Vec3f{0.6f, 1.2f, 0.5f};
                    WorldItem tank = pickupOf(kindValue(ItemKind::FuelTank));
                    tank.id = id;
                    tank.partKind = kindValue(PartKind::FuelTank);
                    tank.measurements = size;
                    tank.x = x;
                    tank.y = std::max(P.y, widened(terrain(x, z))) + widened(size.z) / 2.0 + 0.02;
                    tank.z = z;
                    tank.condition = static_cast<float>(mix64(id + 17) % 61 + 30);
                    tank.yaw = frac24(id + 19) * twoPi;
                    tank.fluid.stored = true;
                    out.push_back(tank);
                }
            }
        }
        // The fuel sites have spares at any content revision, the junkyard just below revision 5.
        if (fuelSite || (P.kind == kindValue(SiteKind::Junkyard) && world.contentRevision < 5)) {
            for (uint64_t l = 0; l < 10; ++l) {
                const uint64_t id = base | (3500 + l);
                if (frac24(S() ^ id) > 0.27f || taken(id)) {
                    continue;
                }
                // Ten places 0.55 m apart, from 12 m to 16.95 m along +x. The furthest is about
                // 17.7 m from the site, within the 20 m margin used when pickupsNear looks up
                // sites.
                const double x = P.x + 12.0 + 0.55 * static_cast<double>(l);
                const double z = P.z + 5.0;
                if (!within(x, z)) {
                    continue;
                }
                // The ten spares are numbered in a row, CompactRadiator to Odometer.
                WorldItem spare = pickupOf(kindValue(ItemKind::CompactRadiator) + static_cast<int32_t>(l));
                spare.id = id;
                spare.x = x;
                spare.y = widened(terrain(x, z)) + 0.15;
                spare.z = z;
                spare.condition = static_cast<float>(mix64(id) % 66 + 30);
                spare.yaw = frac24(id) * twoPi;
                out.push_back(spare);
            }
        }
    }

    // Lays out three items in a row by site kind, then perhaps a cash register. Heights come from
    // the site's floor, so no terrain is sampled.
    void furnishings(const PointOfInterest& P, uint64_t base)
    {
        // The switch sets the first id offset for the kind and returns for kinds without
        // furnishings. Offsets 440 to 442 are the row at sheds and porch buildings, and 443 is the
        // cash register's.
        uint64_t B = 0;
        switch (P.kind) {
        case kindValue(SiteKind::GabledHouse): case kindValue(SiteKind::HoopHouse): B = 3300; break;
        case kindValue(SiteKind::PalletShack): B = 3920; break;
        case kindValue(SiteKind::LargeMetalShed): case kindValue(SiteKind::PorchBuilding): B = 440; break;
        default: return;
        }
        static constexpr std::array<int32_t, 3> garden{
            kindValue(ItemKind::PottedTomatoPlant),
            kindValue(ItemKind::WaterBottle),
            kindValue(ItemKind::DewCollector),
        };
        static constexpr std::array<int32_t, 3> rest{
            kindValue(ItemKind::Bedroll),
            kindValue(ItemKind::WorkbenchHardware),
            kindValue(ItemKind::HangingCampLamp),
        };
        const bool gardenKit = P.kind == kindValue(SiteKind::HoopHouse) || P.kind == kindValue(SiteKind::PorchBuilding);
        for (uint64_t l = 0; l < 3; ++l) {
            const uint64_t id = base | (B + l);
            // An item stands when its draw is at most 0.78.
            if (frac24(S() ^ id) > 0.78f || taken(id)) {
                continue;
            }
            const double step = widened(1.5f * static_cast<float>(l));
            // The row runs along x in steps of 1.5 m: from P.x - 8 to P.x - 5 in the large metal
            // shed, and from P.x - 2 to P.x + 1 elsewhere.
            const double x = P.kind == kindValue(SiteKind::LargeMetalShed) ? (P.x - 8.0) + step : (P.x - 2.0) + step;
            const double z = P.kind == kindValue(SiteKind::LargeMetalShed) ? P.z - 3.0 : P.z + 1.0;
            if (!within(x, z)) {
                continue;
            }
            const int32_t kind = gardenKit ? garden[l] : rest[l];
            WorldItem item = pickupOf(kind);
            item.id = id;
            item.x = x;
            item.y = P.y + widened(0.6f);
            item.z = z;
            item.condition = conditionOr100(kind, mix64(id), 51, 45);
            item.yaw = frac24(id) * twoPi;
            out.push_back(item);
        }
        if (P.kind == kindValue(SiteKind::LargeMetalShed) || P.kind == kindValue(SiteKind::PorchBuilding)) {
            const uint64_t id = base | 443;
            const double x = P.x + 3.5;
            const double z = P.z + 1.0;
            if (frac24(S() ^ id) < 0.55f && !taken(id) && within(x, z)) {
                WorldItem till = pickupOf(kindValue(ItemKind::CashRegister));
                till.id = id;
                till.partKind = kindValue(PartKind::CashRegister);
                till.x = x;
                till.y = P.y + 0.6;
                till.z = z;
                till.pitch = 0.12f;
                till.roll = 0.08f;
                till.condition = static_cast<float>(mix64(id) % 46 + 30);
                till.yaw = frac24(id) * twoPi;
                out.push_back(till);
            }
        }
    }

    // Tries four items in a row beside the site, each with its own chance by site kind. Kinds not
    // in the switch return before any draw.
    void weapons(const PointOfInterest& P, uint64_t base)
    {
        // The chances, kinds and lift share one index: entry 1 of each belongs to the pump
        // shotgun. An item added to one table needs an entry in the others, and the id spacing of
        // four per kind would have to grow.
        std::array<float, 4> p{};
        switch (P.kind) {
        case kindValue(SiteKind::FuelStation): p = {0.12f, 0.1f, 0.3f, 0.0f}; break;
        case kindValue(SiteKind::GabledHouse): p = {0.2f, 0.16f, 0.35f, 0.0f}; break;
        case kindValue(SiteKind::OpenMetalBuilding): p = {0.25f, 0.0f, 0.0f, 0.12f}; break;
        case kindValue(SiteKind::LargeMetalShed): p = {0.18f, 0.08f, 0.3f, 0.1f}; break;
        case kindValue(SiteKind::PorchBuilding): p = {0.38f, 0.2f, 0.55f, 0.2f}; break;
        default: return;
        }
        static constexpr std::array<int32_t, 4> kinds{
            kindValue(ItemKind::Machete),
            kindValue(ItemKind::PumpShotgun),
            kindValue(ItemKind::BuckshotShells),
            kindValue(ItemKind::PracticeDummy),
        };
        static constexpr std::array<double, 4> lift{0.0175, 0.0525, 0.05, 0.925};
        for (uint64_t l = 0; l < 4; ++l) {
            const uint64_t id = base | (3040 + 4 * static_cast<uint64_t>(P.kind) + l);
            // The compare is strict, so a chance of 0 keeps its item out even when the draw is
            // exactly 0.
            if (!(frac24(S() ^ id) < p[l]) || taken(id)) {
                continue;
            }
            const double x = P.x + 14.0 + widened(static_cast<float>(0.9 * static_cast<double>(l)));
            const double z = P.z - 1.5 + (frac24(id + 19) - 0.5);
            if (!within(x, z)) {
                continue;
            }
            const int32_t kind = kinds[l];
            WorldItem item = pickupOf(kind);
            item.id = id;
            item.x = x;
            item.y = widened(terrain(x, z)) + lift[l] + 0.02;
            item.z = z;
            if (kind == kindValue(ItemKind::BuckshotShells)) {
                // Shells come in a stack of 6 to 12; the other kinds keep the count that pickupOf
                // gave them.
                item.count = static_cast<int32_t>(mix64(id + 23) % 7 + 6);
            }
            item.condition = conditionOr100(kind, mix64(id + 39), 71, 25);
            item.yaw = frac24(id + 17) * twoPi;
            // The shotgun is rolled a quarter turn to lie on its side.
            item.roll = kind == kindValue(ItemKind::PumpShotgun) ? halfPi : 0.0f;
            out.push_back(item);
        }
    }

    // Goes site by site, so one site's stock stays together in the list, with authored pickups
    // ahead of the four generated groups.
    void siteStock(const std::vector<PointOfInterest>& sites)
    {
        for (const PointOfInterest& P : sites) {
            const uint64_t base = pickupSiteBase(P);
            if (detail::hasAuthoredLayout(world, P)) {
                // Fuel stations alone are given a prop list here; for other authored sites it is
                // empty. The props come from the untaken view, so appendAuthoredPickups also sees
                // the ones already taken.
                const PickupSite at{world, P, base, radius, position};
                const std::vector<WorldProp> props =
                    P.kind == kindValue(SiteKind::FuelStation) ? untakenPropsNear(22.0f, P) : std::vector<WorldProp>{};
                detail::appendAuthoredPickups(at, props, out);
            }
            provisions(P, base);
            fuelAndSpares(P, base);
            furnishings(P, base);
            weapons(P, base);
        }
    }
};

}  // namespace

// Builds an id from grid cell (0, 0), a tag and an index by ORing the parts. The index has to stay
// below 1 << identityTagShift, or its high bits would mix with the tag and two things could share
// an id.
uint64_t campThingId(uint64_t tag, uint64_t index)
{
    return gridKey(0, 0) | (tag << identityTagShift) | index;
}

std::vector<WorldItem> World::pickupsNear(float radius, const Vec3& position) const
{
    std::vector<WorldItem> out;
    // NaN, infinite or far-off positions and a negative or non-finite radius give an empty list,
    // before any of them reaches the generators. A radius of 0 is accepted, and the height of the
    // position is not checked.
    if (!std::isfinite(position.x) || !std::isfinite(position.z) || std::fabs(position.x) > 1.0e6 ||
        std::fabs(position.z) > 1.0e6 || !std::isfinite(radius) || radius < 0.0f) {
        return out;
    }
    PickupQuery query{*this, radius, position, out, std::nullopt};
    // Stock stands away from its site's origin, so sites are looked up 20 m beyond the radius and
    // the rows are tested one by one afterwards. Placing stock further out than this margin would
    // make it vanish while the player is still in range.
    const std::vector<PointOfInterest> sites =
        pointsOfInterestNear(std::min(radius + 20.0f, maxFeatureQueryRadius), position);
    // These calls fix the order of the returned list; swapping two of them changes what callers
    // see even though the items are the same.
    query.campCots(sites);
    query.siteRings();
    if (campEnabled) {
        query.startingCamp();
    }
    query.siteStock(sites);
    return out;
}

}  // namespace korvale
