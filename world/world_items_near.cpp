// Everything a player can pick up from the ground, in a fixed order: the first
// layout's items, dropped items, the camp's stock, the landmarks' small items, the
// tiles' items, then the generated pickups. Fixed and generated candidates pass one
// admission (taken, sheet size, camp placement, floors, occupied spots, finish,
// radius); occupied spots are gathered once per query.
//
// Keeping: every answer but the dropped items depends on the World only through the
// fields ItemInputs holds and the occupied spots, so each thread keeps, for the World it
// last asked about, the answers by query point, and the camp's rows and each tile's items
// admitted up to the spot test without the radius test (a query then applies its spots
// and keeps those within its radius). A change to the spots empties only the answers, so
// a build carried about the camp does not make the camp's and tiles' lists again; any
// other change to those fields empties it all. The tile sites' conflict answers are kept
// apart, by seed, generator and content revision. The dropped items are listed afresh
// each time.

#include "world/world_items_near.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "save/finish_checks.h"
#include "sim/collision/part_colliders.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_pose.h"
#include "world/cell_content.h"
#include "world/fixed_items.h"
#include "world/generated_content_inputs.h"
#include "world/pickup_placement.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/resource_history.h"
#include "world/rotation.h"
#include "world/same_bits.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_pickups.h"
#include "world/world_tiles.h"

namespace korvale {

namespace {

constexpr uint64_t sheetSalt = 0x74b0d1c8d39e25a7ULL;

double widened(float value) { return static_cast<double>(value); }

float squaredAcross(double ax, double az, double bx, double bz)
{
    const double dx = ax - bx;
    const double dz = az - bz;
    return static_cast<float>(dx * dx + dz * dz);
}

// One row of the starting camp's stock; positions relative to the camp from
// generation 3, world positions before.
struct CampRow {
    uint64_t index;
    int32_t kind;
    int32_t count;
    float x, z;
    int32_t partKind;     // -1: from the item kind
    Vec3f measurements;
    float condition;
    double lift;
};

const std::vector<CampRow>& campStock()
{
    static const std::vector<CampRow> rows = [] {
        std::vector<CampRow> r;
        const auto add = [&r](uint64_t index, int32_t kind, int32_t count, float x, float z, int32_t partKind = -1) {
            r.push_back({index, kind, count, x, z, partKind, {}, 100.0f, 0.08});
        };
        r.push_back({1220, kindValue(ItemKind::DomeLight), 1, -6.0f, 12.0f, -1, {}, 100.0f, 0.04});
        add(1000, kindValue(ItemKind::ScrapAxe), 1, -7.0f, 10.0f, kindValue(PartKind::WeatheredPlank));
        add(1001, kindValue(ItemKind::RadarScreen), 1, -5.6f, 10.0f, kindValue(PartKind::WeatheredPlank));
        add(1002, kindValue(ItemKind::CampRadio), 1, -4.2f, 10.0f, kindValue(PartKind::WeatheredPlank));
        constexpr std::array<int32_t, 10> kitKinds{
            kindValue(ItemKind::HandSaw),
            kindValue(ItemKind::AssemblyTool),
            kindValue(ItemKind::TrailerAxle),
            kindValue(ItemKind::TrailerCoupler),
            kindValue(ItemKind::WorkbenchHardware),
            kindValue(ItemKind::BenchVise),
            kindValue(ItemKind::SawMount),
            kindValue(ItemKind::ResearchEquipment),
            kindValue(ItemKind::PlywoodPanel),
            kindValue(ItemKind::WoodenMbk),
        };
        for (int i = 0; i < 10; ++i) {
            const int32_t kind = kitKinds[static_cast<std::size_t>(i)];
            const int32_t count =
                kind == kindValue(ItemKind::PlywoodPanel) ? 5 : (kind == kindValue(ItemKind::WoodenMbk) ? 8 : 1);
            add(1200 + static_cast<uint64_t>(i), kind, count, static_cast<float>((i % 5) * 2 - 10),
                static_cast<float>(std::floor(i / 5) * 2.4 + 14.0));
        }
        add(1210, kindValue(ItemKind::Wheel), 1, 1.0f, 15.0f, kindValue(PartKind::WeatheredPlank));
        add(1211, kindValue(ItemKind::Wheel), 1, 2.5f, 15.0f, kindValue(PartKind::WeatheredPlank));
        add(1230, kindValue(ItemKind::Bearing), 4, -10.0f, 19.0f);
        add(1231, kindValue(ItemKind::Handlebar), 1, -8.0f, 19.0f);
        add(1232, kindValue(ItemKind::DriveShaft), 4, -6.0f, 19.0f);
        r.push_back({1690, kindValue(ItemKind::CorrugatedMetalSheet), 1, -9.0f, 25.0f, -1, {2.0f, 1.5f, 0.04f}, 75.0f,
                     0.08});
        r.push_back({1691, kindValue(ItemKind::FlatMetalSheet), 1, -6.0f, 25.0f, -1, {2.0f, 1.5f, 0.01f}, 75.0f, 0.08});
        add(1240, kindValue(ItemKind::BallHitch), 1, -4.0f, 19.0f);
        add(1250, kindValue(ItemKind::Stone), 16, -6.0f, 22.0f);
        add(1251, kindValue(ItemKind::FluorescentTroffer), 1, -4.5f, 22.0f);
        add(1252, kindValue(ItemKind::FluorescentTube), 4, -3.0f, 22.0f);
        add(1253, kindValue(ItemKind::WallLightSwitch), 1, -1.5f, 22.0f);
        return r;
    }();
    return rows;
}

WorldItem fixedItem(uint64_t id, int32_t kind, int32_t count, int32_t partKind, double x, double y, double z)
{
    WorldItem item;
    item.id = id;
    item.kind = kind;
    item.count = count;
    item.partKind = partKind;
    item.x = x;
    item.y = y;
    item.z = z;
    return item;
}

// The first layout's items of a seed, kept per thread for the seed last asked about.
const std::vector<WorldItem>& firstLayoutOf(uint32_t seed)
{
    thread_local bool made = false;
    thread_local uint32_t keptSeed = 0;
    thread_local std::vector<WorldItem> kept;
    if (!made || keptSeed != seed) {
        kept = legacyWorldItems(seed);
        keptSeed = seed;
        made = true;
    }
    return kept;
}

// Answers of World::keepsPointOfInterest, which reads nothing of the World but its
// seed, generator and content revision, kept per thread for the tile sites last asked
// about.
struct KeptSiteAnswer {
    uint32_t seed = 0;
    int32_t generation = 0;
    int32_t contentRevision = 0;
    PointOfInterest site;
    bool kept = false;
};

constexpr std::size_t keptSiteAnswerLimit = 64;

bool sameSiteBits(const PointOfInterest& a, const PointOfInterest& b)
{
    return a.kind == b.kind && a.id == b.id && std::memcmp(&a.x, &b.x, sizeof a.x) == 0 &&
           std::memcmp(&a.y, &b.y, sizeof a.y) == 0 && std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

bool keptKeepsPointOfInterest(const World& world, const PointOfInterest& site)
{
    thread_local std::vector<KeptSiteAnswer> answers;  // newest last
    for (auto it = answers.rbegin(); it != answers.rend(); ++it) {
        if (it->seed == world.seed && it->generation == world.generation &&
            it->contentRevision == world.contentRevision && sameSiteBits(it->site, site)) {
            return it->kept;
        }
    }
    const bool kept = world.keepsPointOfInterest(site);
    if (answers.size() >= keptSiteAnswerLimit) {
        answers.erase(answers.begin());
    }
    answers.push_back({world.seed, world.generation, world.contentRevision, site, kept});
    return kept;
}

// A candidate admitted up to the occupied-spot test, which waits for the spots of the
// query that takes it.
struct PendingItem {
    WorldItem item;         // as admitted when no spot covers it
    WorldItem unfinished;   // before the spot test and the finish, for moving it to a free spot
    bool spotsApply = true;  // false for the camp's provisions and containers, which spots never move
    bool campRelative = false;
};

struct ItemsQuery {
    const World& world;
    float r;
    const Vec3& position;
    std::vector<PointOfInterest> cellSites;
    std::shared_ptr<const OccupiedSpotIndex> spots;
    std::vector<WorldItem>* out;  // where admitted items go; switched between the list's parts
    bool anywhere = false;        // no radius test: lists kept for every query point
    // When set, admitted candidates go here before the spot test instead of to out.
    std::vector<PendingItem>* pending = nullptr;

    uint64_t S() const { return world.seed; }
    float terrain(double x, double z) const { return terrainHeight(world.seed, world.generation, x, z); }
    float restingHeight(double x, double z, double lift) const
    {
        return static_cast<float>(widened(terrain(x, z)) + lift);
    }
    bool within(double x, double z) const
    {
        return anywhere || withinHorizontalRadius(r, x, z, position.x, position.z);
    }

    bool occupied(const WorldItem& c) const { return touchesOccupiedSpot(*spots, c.x, c.y, c.z); }

    // Steps 2..7 of admission; the taken test comes first.
    void admit(WorldItem c, bool campRelative)
    {
        if (!admitBeforeSpots(c, campRelative)) {
            return;
        }
        const uint64_t index = c.id & 0xfffULL;
        const bool campProvision =
            identityTag(c.id) == itemTag && index >= 1270 && index <= 1277 && world.campEnabled;
        if (pending != nullptr) {
            PendingItem held{c, c, !campProvision, campRelative};
            finish(held.item, campRelative);
            pending->push_back(held);
            return;
        }
        if (!campProvision && occupied(c)) {
            if (!campRelative || !moveToFreeSpot(c)) {
                return;
            }
        }
        finish(c, campRelative);
        if (within(c.x, c.z)) {
            out->push_back(c);
        }
    }

    // The pending candidates with the spot test this query's spots give, as admit would
    // have let them in; cellSites are those the candidates were admitted with.
    void takePending(const std::vector<PendingItem>& list)
    {
        for (const PendingItem& held : list) {
            if (!held.spotsApply || !occupied(held.unfinished)) {
                if (within(held.item.x, held.item.z)) {
                    out->push_back(held.item);
                }
                continue;
            }
            if (!held.campRelative) {
                continue;
            }
            WorldItem c = held.unfinished;
            if (!moveToFreeSpot(c)) {
                continue;
            }
            finish(c, true);
            if (within(c.x, c.z)) {
                out->push_back(c);
            }
        }
    }

    // Steps 2..5: false when the candidate is out before the spot test.
    bool admitBeforeSpots(WorldItem& c, bool campRelative) const
    {
        if (world.isResourceRemoved(c.id)) {
            return false;
        }
        const uint32_t k = pickupFinishSeed(world.seed, c.id);
        if ((c.kind == kindValue(ItemKind::CorrugatedMetalSheet) || c.kind == kindValue(ItemKind::FlatMetalSheet)) &&
            c.measurements == Vec3f{}) {
            const uint64_t K = static_cast<uint64_t>(k) << 32;
            const auto draw = [K](int64_t d) {
                const uint32_t v = fold32(mix64((sheetSalt + static_cast<uint64_t>(d)) ^ K));
                return v == 0 ? 1u : v;
            };
            if (c.kind == kindValue(ItemKind::CorrugatedMetalSheet) && draw(-7) % 2 == 1) {
                c.kind = kindValue(ItemKind::FlatMetalSheet);
            }
            c.partKind = partKindForItem(c.kind);
            c.measurements.x = static_cast<float>(draw(7) % 9) * 0.5f + 1.0f;
            c.measurements.y = static_cast<float>(draw(8) % 5) * 0.5f + 1.0f;
            c.measurements.z = c.kind == kindValue(ItemKind::CorrugatedMetalSheet) ? 0.04f : 0.01f;
            c.condition = static_cast<float>(draw(6) % 76 + 25);
        }
        if (world.generation >= 3) {
            if (campRelative) {
                c.x += world.campPosition.x;
                c.z += world.campPosition.z;
                c.y = restingHeight(c.x, c.z, 0.08);
            } else if (!world.campEnabled &&
                       squaredAcross(c.x, c.z, world.campPosition.x, world.campPosition.z) < 2500.0f) {
                return false;
            }
        }
        for (const PointOfInterest& site : cellSites) {
            if (site.kind < kindValue(SiteKind::GabledHouse) || site.kind > kindValue(SiteKind::OpenMetalBuilding)) {
                continue;
            }
            const double halfX =
                (site.kind == kindValue(SiteKind::GabledHouse) || site.kind == kindValue(SiteKind::HoopHouse)) ? 5.0
                                                                                                               : 7.0;
            const double halfZ = site.kind == kindValue(SiteKind::HoopHouse)
                                     ? 7.0
                                     : (site.kind == kindValue(SiteKind::OpenMetalBuilding) ? 5.0 : 4.0);
            if (std::fabs(c.x - site.x) < halfX && std::fabs(c.z - site.z) < halfZ) {
                c.y = std::max(c.y, site.y + 0.08);
            }
        }
        return true;
    }

    // Step 6: the weathered finish, by the candidate's place among the sites.
    void finish(WorldItem& c, bool campRelative) const
    {
        if (itemKindHasFinish(c.kind) && c.finish.weatherSeed == 0) {
            float age = campRelative ? 0.5f : 1.0f;
            for (const PointOfInterest& site : cellSites) {
                if ((site.kind == kindValue(SiteKind::GabledHouse) || site.kind == kindValue(SiteKind::GeneralStore)
                     || site.kind == kindValue(SiteKind::OpenMetalBuilding)) && std::fabs(c.x - site.x) < 5.0 &&
                    std::fabs(c.z - site.z) < 4.0) {
                    age = 0.4f;
                    break;
                }
            }
            c.finish = weatheredFinish(pickupFinishSeed(world.seed, c.id), age);
        }
    }

    // The nearest free point on rings around a camp item's spot, clear of walls.
    bool moveToFreeSpot(WorldItem& c) const
    {
        for (int i = 1; i <= 8; ++i) {
            for (int j = 0; j < 16; ++j) {
                const float a = static_cast<float>(j * 2 * 3.1415927 * 0.0625);
                WorldItem moved = c;
                moved.x = c.x + widened(static_cast<float>(std::cos(a) * i * 1.5));
                moved.z = c.z + widened(static_cast<float>(std::sin(a) * i * 1.5));
                moved.y = restingHeight(moved.x, moved.z, 0.08);
                if (!occupied(moved) && !world.touchesStructureWalls(moved.x, moved.z, 0.3f)) {
                    c = moved;
                    return true;
                }
            }
        }
        return false;
    }

    void firstLayoutItems()
    {
        const std::vector<WorldItem>& items = firstLayoutOf(world.seed);
        if (world.generation >= 3) {
            if (!world.campEnabled) {
                return;
            }
            for (const WorldItem& item : items) {
                if (item.id <= 7 || (item.id >= 16 && item.id <= 26)) {
                    admit(item, true);
                }
            }
            return;
        }
        for (const WorldItem& item : items) {
            if (!world.isResourceRemoved(item.id) && within(item.x, item.z)) {
                out->push_back(item);
            }
        }
    }

    void droppedItems()
    {
        for (const LooseItem& loose : world.looseItems) {
            if (!within(loose.position.x, loose.position.z)) {
                continue;
            }
            WorldItem item;
            item.id = droppedItemIdentity(loose.id);
            item.partKind = partKindForItem(loose.item.kind);
            item.x = loose.position.x;
            item.y = loose.position.y;
            item.z = loose.position.z;
            item.kind = loose.item.kind;
            item.count = loose.item.count;
            item.measurements = {loose.item.sizeX, loose.item.sizeY, loose.item.sizeZ};
            item.condition = loose.item.condition;
            item.yaw = loose.yaw;
            item.pitch = loose.pitch;
            item.roll = loose.roll;
            item.finish = loose.item.finish;
            item.loadedShells = loose.item.loadedShells;
            item.fluid = loose.item.contents;
            out->push_back(item);
        }
    }

    void campStockItems()
    {
        const Vec3& camp = world.campPosition;
        const auto container = [&](uint64_t index, int32_t kind, double x, double z) {
            const uint64_t id = campThingId(itemTag, index);
            if (world.isResourceRemoved(id) || !within(x, z)) {
                return;
            }
            WorldItem item = fixedItem(id, kind, 1, partKindForItem(kind), x, camp.y, z);
            item.fluid.stored = true;
            if (pending != nullptr) {
                pending->push_back(PendingItem{item, item, false, false});
            } else {
                out->push_back(item);
            }
        };
        container(1620, 50, camp.x + widened(2.6f), camp.z - widened(1.6f));
        container(1621, 80, camp.x + widened(2.6f), camp.z + widened(0.55f));
        for (const CampRow& row : campStock()) {
            const double x = row.x;
            const double z = row.z;
            const uint64_t id = campThingId(itemTag, row.index);
            if (world.isResourceRemoved(id)) {
                continue;
            }
            // From generation 3 admission sets the height where the camp puts the row, before
            // anything reads it.
            const double y = world.generation >= 3 ? 0.0 : restingHeight(x, z, row.lift);
            WorldItem item = fixedItem(id, row.kind, row.count,
                                       row.partKind >= 0 ? row.partKind : partKindForItem(row.kind), x, y, z);
            item.measurements = row.measurements;
            item.condition = row.condition;
            admit(item, true);
        }
    }

    void landmarkItems()
    {
        const std::vector<PointOfInterest> landmarks = fixedLandmarks(world.seed, world.generation);
        const int32_t R = world.contentRevision;
        for (std::size_t n = 0; n < landmarks.size(); ++n) {
            const PointOfInterest& P = landmarks[n];
            const uint64_t b = 1096 + 8 * static_cast<uint64_t>(n);
            if (P.kind == kindValue(SiteKind::Junkyard) && R <= 4) {
                for (int m = 0; m < 4; ++m) {
                    const uint64_t id = campThingId(itemTag, 2012 + static_cast<uint64_t>(m));
                    if (world.isResourceRemoved(id)) {
                        continue;
                    }
                    const double x = P.x + 7.9;
                    const double z = widened(static_cast<float>(m * 0.93)) + (P.z - 3.5);
                    // These wheels keep the plank part kind the first layout gave every item.
                    WorldItem wheel = fixedItem(id, kindValue(ItemKind::Wheel), 1, kindValue(PartKind::WeatheredPlank),
                                                x, restingHeight(x, z, 0.08), z);
                    wheel.fixedInPlace = frac24(id ^ S()) < 0.35f;
                    admit(wheel, false);
                }
            }
            if ((P.kind == kindValue(SiteKind::FuelStation) && R > 3)
                || ((P.kind == kindValue(SiteKind::Diner) || P.kind == kindValue(SiteKind::Junkyard)) && R > 4)) {
                continue;
            }
            for (int i = 0; i < 5; ++i) {
                const uint64_t id = campThingId(itemTag, b + 4 + static_cast<uint64_t>(i));
                if (world.isResourceRemoved(id)) {
                    continue;
                }
                int32_t kind = 0;
                switch (i) {
                case 0: kind = frac24(id ^ S()) < 0.7f ? kindValue(ItemKind::Wheel) : kindValue(ItemKind::Empty); break;
                case 1: kind = kindValue(ItemKind::DryWood); break;
                case 2: kind = kindValue(ItemKind::WeatheredPlank); break;
                default: kind = kindValue(ItemKind::CorrugatedMetalSheet); break;
                }
                if (kind == kindValue(ItemKind::Empty)) {
                    continue;
                }
                const double x = widened(static_cast<float>(i * 1.1)) + (P.x + 17.0);
                const double z = P.z + 8.0;
                const int32_t partKind = kind == kindValue(ItemKind::CorrugatedMetalSheet)
                                             ? kindValue(PartKind::CorrugatedMetalSheet)
                                             : kindValue(PartKind::WeatheredPlank);
                admit(fixedItem(id, kind, 1, partKind, x, restingHeight(x, z, 0.08), z), false);
            }
        }
    }

    // The tiles whose items the query asks for, inclusive.
    struct TileRange {
        int32_t tx0, tx1, tz0, tz1;
    };
    TileRange tileRange() const
    {
        return {static_cast<int32_t>(std::floor((position.x - r) / worldTileSize)) - 1,
                static_cast<int32_t>(std::floor((position.x + r) / worldTileSize)) + 1,
                static_cast<int32_t>(std::floor((position.z - r) / worldTileSize)) - 1,
                static_cast<int32_t>(std::floor((position.z + r) / worldTileSize)) + 1};
    }

    void tileItems()
    {
        const TileRange range = tileRange();
        for (int32_t tz = range.tz0; tz <= range.tz1; ++tz) {
            for (int32_t tx = range.tx0; tx <= range.tx1; ++tx) {
                tileItemsOf(tx, tz);
            }
        }
    }

    void tileItemsOf(int32_t tx, int32_t tz)
    {
        const int32_t R = world.contentRevision;
        // The keep test asks for other tiles, which may push this one out of the
        // thread's cache: settle it first, then hold the reference.
        bool siteKept = true;
        int32_t siteKind = -1;
        PointOfInterest site;
        {
            const TileContent& first = worldTileContent(world.seed, tx, tz, world.generation);
            if (!first.sites.empty()) {
                site = first.sites.front();
                siteKind = site.kind;
            }
        }
        if (siteKind >= 0) {
            siteKept = world.suppressedSites.count(site.id) == 0 && keptKeepsPointOfInterest(world, site);
        }
        const TileContent& tile = worldTileContent(world.seed, tx, tz, world.generation);
        for (const WorldItem& item : tile.items) {
            const uint64_t index = item.id & 0xfffULL;
            const bool siteBound =
                (index & 0xff0ULL) >= 2000 || ((index & 0xfc0ULL) >= 64 && (index & 0xfc0ULL) <= 192);
            if (siteBound && siteKind >= 0 && !siteKept) {
                continue;
            }
            const uint64_t ringKey = index & 0xffcULL;
            const bool ring = ringKey >= 64 && ringKey <= 80;
            if (R >= 4 && siteKind == kindValue(SiteKind::FuelStation) && ring) {
                continue;
            }
            if (R >= 5 && (siteKind == kindValue(SiteKind::Diner) || siteKind == kindValue(SiteKind::Junkyard)) &&
                (ring || ringKey == 2000)) {
                continue;
            }
            admit(item, false);
        }
        if (R >= 6 && siteKind == kindValue(SiteKind::Diner) && siteKept) {
            const double x = site.x - 2.0;
            const double z = site.z + 7.2;
            const uint64_t id = gridKey(tx, tz) | (itemTag << identityTagShift) | 1720;
            if (world.isResourceRemoved(id)) {
                return;
            }
            WorldItem chair = fixedItem(id, 99, 1, 81, x, widened(terrain(x, z)) + 0.475, z);
            chair.condition = 65.0f;
            admit(chair, false);
        }
    }
};

}  // namespace

namespace {

bool touchesPoint(const Vec3& p, double x, double y, double z)
{
    return squaredAcross(x, z, p.x, p.z) < 2.25f && std::fabs(p.y - y) < 2.999999999;
}

bool touchesBeacon(const Vec3& p, double x, double z)
{
    return squaredAcross(x, z, p.x, p.z) < 2.25f;
}

// Points farther than this along x cannot touch: the test needs less than 1.5 m across.
constexpr double indexReach = 2.0;

}  // namespace

bool touchesOccupiedSpot(const OccupiedSpots& spots, double x, double y, double z)
{
    for (const Vec3& p : spots.points) {
        if (touchesPoint(p, x, y, z)) {
            return true;
        }
    }
    for (const Vec3& p : spots.beacons) {
        if (touchesBeacon(p, x, z)) {
            return true;
        }
    }
    return false;
}

OccupiedSpotIndex indexOccupiedSpots(const OccupiedSpots& spots)
{
    OccupiedSpotIndex index;
    for (const Vec3& p : spots.points) {
        (std::isnan(p.x) ? index.unsortedPoints : index.pointsByX).push_back(p);
    }
    std::sort(index.pointsByX.begin(), index.pointsByX.end(),
              [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
    index.beacons = spots.beacons;
    return index;
}

bool touchesOccupiedSpot(const OccupiedSpotIndex& index, double x, double y, double z)
{
    // Only a yes or no is asked, so the order the points are tried in does not matter.
    if (std::isfinite(x)) {
        const auto first = std::lower_bound(index.pointsByX.begin(), index.pointsByX.end(), x - indexReach,
                                            [](const Vec3& p, double bound) { return p.x < bound; });
        for (auto p = first; p != index.pointsByX.end() && !(p->x > x + indexReach); ++p) {
            if (touchesPoint(*p, x, y, z)) {
                return true;
            }
        }
    } else {
        for (const Vec3& p : index.pointsByX) {
            if (touchesPoint(p, x, y, z)) {
                return true;
            }
        }
    }
    for (const Vec3& p : index.unsortedPoints) {
        if (touchesPoint(p, x, y, z)) {
            return true;
        }
    }
    for (const Vec3& p : index.beacons) {
        if (touchesBeacon(p, x, z)) {
            return true;
        }
    }
    return false;
}

OccupiedSpots World::occupiedSpots(bool staticOnly) const
{
    OccupiedSpots spots;
    const std::shared_ptr<const std::vector<PartPose>> kept = keptPartPosesInAssemblies(*this);
    const std::vector<PartPose>& poses = *kept;
    // As assemblyPointToWorld, with each build looked up and its turn taken once per run
    // of its parts in the list.
    bool looked = false;
    int32_t buildId = 0;
    const Assembly* build = nullptr;
    YawPitchRoll turn;
    for (std::size_t i = 0; i < parts.size() && i < poses.size(); ++i) {
        const Part& part = parts[i];
        if (part.onJeep || (staticOnly && part.assemblyId != 0)) {
            continue;
        }
        if (!looked || part.assemblyId != buildId) {
            looked = true;
            buildId = part.assemblyId;
            build = assemblyById(buildId);
            if (build != nullptr) {
                turn = yawPitchRollOf(build->yaw, build->pitch, build->roll);
            }
        }
        const Vec3& origin = poses[i].origin;
        spots.points.push_back(build != nullptr ? build->position + rotateYawPitchRoll(turn, origin) : origin);
    }
    for (const Storage& storage : storages) {
        if (storage.onJeep || (staticOnly && storage.assemblyId != 0)) {
            continue;
        }
        const Vec3 centre{
            (storage.minCorner.x + storage.maxCorner.x) * 0.5,
            (storage.minCorner.y + storage.maxCorner.y) * 0.5,
            (storage.minCorner.z + storage.maxCorner.z) * 0.5,
        };
        spots.points.push_back(storagePointToWorld(storage, centre));
    }
    for (const RadioBeacon& beacon : beacons) {
        if (staticOnly && (beacon.onJeep || beacon.assemblyId != 0)) {
            continue;
        }
        spots.beacons.push_back(radioBeaconPosition(beacon));
    }
    return spots;
}

namespace {

constexpr std::size_t storageInputSize = sizeof(Storage::id) + sizeof(Storage::minCorner) +
                                         sizeof(Storage::maxCorner) + sizeof(Storage::yaw) + sizeof(Storage::pitch) +
                                         sizeof(Storage::roll) + sizeof(Storage::onJeep) +
                                         sizeof(Storage::assemblyId) + sizeof(Storage::parentPartId) +
                                         sizeof(Storage::pivotsWithParent);
constexpr std::size_t beaconInputSize = sizeof(RadioBeacon::position) + sizeof(RadioBeacon::onJeep) +
                                        sizeof(RadioBeacon::assemblyId) + sizeof(RadioBeacon::supportPartId) +
                                        sizeof(RadioBeacon::yaw) + sizeof(RadioBeacon::pitch) +
                                        sizeof(RadioBeacon::roll) + sizeof(RadioBeacon::onRotatingFace);

constexpr std::size_t buildInputSize =
    sizeof(Assembly::id) + sizeof(Assembly::position) + sizeof(Assembly::yaw) + sizeof(Assembly::pitch) +
    sizeof(Assembly::roll);
constexpr std::size_t jeepInputSize = sizeof(World::jeepPosition) + sizeof(World::jeepYaw) +
                                      sizeof(World::jeepPitch) + sizeof(World::jeepRoll);

// Everything the occupied spots are taken from besides the parts, byte for byte, in
// place of out: the counts, the builds' poses, the jeep's pose while a beacon rides on
// the jeep (the spots leave out the parts and storages on the jeep, so nothing else
// reads it, and a parked jeep that creeps keeps the spots), then each storage's and each
// beacon's placement.
void spotInputBytes(const World& world, std::vector<unsigned char>& out)
{
    const bool jeepRead = std::any_of(world.beacons.begin(), world.beacons.end(),
                                      [](const RadioBeacon& b) { return b.onJeep; });
    out.resize(3 * sizeof(uint64_t) + world.assemblies.size() * buildInputSize + (jeepRead ? jeepInputSize : 0) +
               world.storages.size() * storageInputSize + world.beacons.size() * beaconInputSize);
    ValueByteWriter w{out.data()};
    w.put(static_cast<uint64_t>(world.assemblies.size()));
    w.put(static_cast<uint64_t>(world.storages.size()));
    w.put(static_cast<uint64_t>(world.beacons.size()));
    for (const Assembly& build : world.assemblies) {
        w.put(build.id);
        w.put(build.position);
        w.put(build.yaw);
        w.put(build.pitch);
        w.put(build.roll);
    }
    if (jeepRead) {
        w.put(world.jeepPosition);
        w.put(world.jeepYaw);
        w.put(world.jeepPitch);
        w.put(world.jeepRoll);
    }
    // Field by field, as their part proxies (storageAsPart, radioBeaconAsPart) take them:
    // a proxy's padding bytes are not its value.
    for (const Storage& s : world.storages) {
        w.put(s.id);
        w.put(s.minCorner);
        w.put(s.maxCorner);
        w.put(s.yaw);
        w.put(s.pitch);
        w.put(s.roll);
        w.put(s.onJeep);
        w.put(s.assemblyId);
        w.put(s.parentPartId);
        w.put(s.pivotsWithParent);
    }
    for (const RadioBeacon& b : world.beacons) {
        w.put(b.position);
        w.put(b.onJeep);
        w.put(b.assemblyId);
        w.put(b.supportPartId);
        w.put(b.yaw);
        w.put(b.pitch);
        w.put(b.roll);
        w.put(b.onRotatingFace);
    }
    assert(w.at == out.data() + out.size());
}

// The index of World::occupiedSpots(false) for the World last asked about on this
// thread, with a byte copy of its parts and the rest of its inputs. Inputs that differ
// while the spots come out the same bit for bit (a build moving with none of them on it)
// keep the index, so that answers kept for it stay usable.
struct SpotKeeper {
    PartListBytes parts;
    std::vector<unsigned char> inputs;
    std::vector<unsigned char> asked;  // the inputs of the World asked about now
    OccupiedSpots spots;
    std::shared_ptr<const OccupiedSpotIndex> index;
};

thread_local SpotKeeper spotKeeper;

std::shared_ptr<const OccupiedSpotIndex> keptSpotIndex(const World& world)
{
    const bool sameParts = spotKeeper.parts.matches(world.parts);
    spotInputBytes(world, spotKeeper.asked);
    if (spotKeeper.index && sameParts && spotKeeper.asked == spotKeeper.inputs) {
        return spotKeeper.index;
    }
    OccupiedSpots spots = world.occupiedSpots(false);
    if (!spotKeeper.index || !sameBits(spots.points, spotKeeper.spots.points) ||
        !sameBits(spots.beacons, spotKeeper.spots.beacons)) {
        spotKeeper.index = std::make_shared<const OccupiedSpotIndex>(indexOccupiedSpots(spots));
        spotKeeper.spots = std::move(spots);
    }
    if (!sameParts) {
        spotKeeper.parts.keep(world.parts);
    }
    std::swap(spotKeeper.inputs, spotKeeper.asked);
    return spotKeeper.index;
}

}  // namespace

namespace {

bool validItemsQuery(float radius, const Vec3& position)
{
    return !std::isnan(radius) && std::isfinite(position.x) && std::isfinite(position.z) &&
           std::fabs(position.x) <= 1.0e6 && std::fabs(position.z) <= 1.0e6;
}

// The first layout's items and the camp's stock of a World from generation 3, where
// both stand relative to the camp, admitted wherever they are: each query keeps those
// within its radius. Camp rows lie within 30 m of the camp, a free spot is at most 12 m
// off and a site's floor reaches 10 m, so the sites within campSiteReach of the camp
// hold every site that can touch them; a query holds them too while its own reach of
// r + 30 m is not clamped.
struct CampLists {
    std::vector<PointOfInterest> sites;  // what they were admitted with
    std::vector<PendingItem> firstLayout;
    std::vector<PendingItem> stock;
};

constexpr float campSiteReach = 100.0f;
constexpr float campListRadiusLimit = maxFeatureQueryRadius - 100.0f;

// Points this far inside the 1e6 m limit keep every site query around them valid.
constexpr double listedPointLimit = 1.0e6 - 2000.0;

bool insideListedPoints(const Vec3& p)
{
    return std::fabs(p.x) <= listedPointLimit && std::fabs(p.z) <= listedPointLimit;
}

bool usesCampLists(const World& world, float r)
{
    return world.generation >= 3 && r <= campListRadiusLimit && insideListedPoints(world.campPosition);
}

CampLists makeCampLists(const World& world, std::shared_ptr<const OccupiedSpotIndex> spots)
{
    CampLists lists;
    lists.sites = cellPointsOfInterestNear(world, campSiteReach, world.campPosition);
    ItemsQuery query{world, maxFeatureQueryRadius, world.campPosition, lists.sites, std::move(spots), nullptr, true,
                     &lists.firstLayout};
    query.firstLayoutItems();
    query.pending = &lists.stock;
    if (world.campEnabled) {
        query.campStockItems();
    }
    return lists;
}

// Each tile's items likewise admitted wherever they are, for narrower queries: an item
// keeps its place through admission, so the sites within 11 m of its farthest item from
// the tile's centre hold every site whose floor (10 m) or weathering can touch them.
constexpr float tileListRadiusLimit = 300.0f;
constexpr std::size_t keptTileLimit = 256;

bool usesTileLists(float r, const Vec3& position)
{
    return r <= tileListRadiusLimit && insideListedPoints(position);
}

// A tile's candidates up to the spot test, with the sites they were admitted with.
struct TileList {
    std::vector<PointOfInterest> sites;
    std::vector<PendingItem> items;
};

TileList makeTileList(const World& world, const std::shared_ptr<const OccupiedSpotIndex>& spots, int32_t tx,
                      int32_t tz)
{
    const Vec3 centre{(tx + 0.5) * worldTileSize, 0.0, (tz + 0.5) * worldTileSize};
    double farthest = 0.0;
    {
        const TileContent& tile = worldTileContent(world.seed, tx, tz, world.generation);
        for (const WorldItem& item : tile.items) {
            farthest = std::max(farthest, std::hypot(item.x - centre.x, item.z - centre.z));
        }
        if (!tile.sites.empty()) {  // the diner's chair
            const PointOfInterest& site = tile.sites.front();
            farthest = std::max(farthest, std::hypot(site.x - 2.0 - centre.x, site.z + 7.2 - centre.z));
        }
    }
    TileList list;
    list.sites = cellPointsOfInterestNear(world, static_cast<float>(farthest + 11.0), centre);
    ItemsQuery query{world, maxFeatureQueryRadius, centre, list.sites, spots, nullptr, true, &list.items};
    query.tileItemsOf(tx, tz);
    return list;
}

// The tile lists of one World, by tile; emptied whole once it holds keptTileLimit.
struct TileLists {
    std::map<std::pair<int32_t, int32_t>, TileList> tiles;

    const TileList& of(const World& world, const std::shared_ptr<const OccupiedSpotIndex>& spots,
                                     int32_t tx, int32_t tz)
    {
        const auto found = tiles.find({tx, tz});
        if (found != tiles.end()) {
            return found->second;
        }
        if (tiles.size() >= keptTileLimit) {
            tiles.clear();
        }
        return tiles.emplace(std::make_pair(tx, tz), makeTileList(world, spots, tx, tz)).first->second;
    }
};

// The query's items in their order, apart from the dropped items that go between the
// two parts; the camp's and the tiles' lists are taken from camp and tiles when given.
KeptWorldItems computeItemsBesidesDropped(const World& world, float r, const Vec3& position,
                                          std::shared_ptr<const OccupiedSpotIndex> spots, const CampLists* camp,
                                          TileLists* tiles)
{
    auto before = std::make_shared<std::vector<WorldItem>>();
    auto after = std::make_shared<std::vector<WorldItem>>();
    ItemsQuery query{world, r, position,
                     cellPointsOfInterestNear(world, std::min(r + 30.0f, maxFeatureQueryRadius), position), spots,
                     before.get()};
    // Pending candidates taken with the sites they were admitted with, the query's spots
    // and radius.
    const auto keepWithin = [&](const std::vector<PendingItem>& items, const std::vector<PointOfInterest>& sites) {
        ItemsQuery taking{world, r, position, sites, spots, query.out};
        taking.takePending(items);
    };
    if (camp) {
        keepWithin(camp->firstLayout, camp->sites);
    } else {
        query.firstLayoutItems();
    }
    query.out = after.get();
    if (camp) {
        keepWithin(camp->stock, camp->sites);
    } else if (world.campEnabled) {
        query.campStockItems();
    }
    query.landmarkItems();
    if (tiles) {
        const ItemsQuery::TileRange range = query.tileRange();
        for (int32_t tz = range.tz0; tz <= range.tz1; ++tz) {
            for (int32_t tx = range.tx0; tx <= range.tx1; ++tx) {
                const TileList& tile = tiles->of(world, spots, tx, tz);
                keepWithin(tile.items, tile.sites);
            }
        }
    } else {
        query.tileItems();
    }
    for (const WorldItem& pickup : world.pickupsNear(r, position)) {
        query.admit(pickup, false);
    }
    return {std::move(before), std::move(after)};
}

// Longer taken and suppressed histories are compared no more: walking them would cost
// more than the query it saves.
constexpr std::size_t keptHistoryLimit = 2048;
// Query points kept per World; the server asks for one per joined character. Longer
// answers (wide radii) are not kept, which bounds the keeper's memory.
constexpr std::size_t keptQueryLimit = 32;
constexpr std::size_t keptItemsLimit = 1024;

// Every World field the items besides the dropped ones read, as bits. Generated ids
// carry a tag of 1..3 or are fixed ids up to 38, so the taken test never reads the
// loose items; the occupied spots are the spot keeper's index, which stands for the
// same spots bit for bit for as long as it is handed out.
struct ItemInputs {
    GeneratedContentInputs content;
    std::shared_ptr<const OccupiedSpotIndex> spots;

    void keep(const World& world, std::shared_ptr<const OccupiedSpotIndex> worldSpots)
    {
        content.keep(world);
        spots = std::move(worldSpots);
    }
};

struct KeptQuery {
    float r = 0.0f;
    Vec3 position;
    KeptWorldItems items;
    uint64_t lastUse = 0;
};

// The answers for the World last asked about on this thread, by query point.
struct ItemsKeeper {
    bool made = false;
    ItemInputs inputs;
    std::shared_ptr<const CampLists> camp;  // made on the first query that uses it
    TileLists tiles;
    std::vector<KeptQuery> queries;
    uint64_t uses = 0;
};

thread_local ItemsKeeper itemsKeeper;

// r is already clamped; the position already passed validItemsQuery; spots is the
// spot keeper's index for the World as it stands.
KeptWorldItems itemsBesidesDropped(const World& world, float r, const Vec3& position,
                                   std::shared_ptr<const OccupiedSpotIndex> spots)
{
    if (world.removedResources.size() + world.suppressedSites.size() > keptHistoryLimit) {
        return computeItemsBesidesDropped(world, r, position, std::move(spots), nullptr, nullptr);
    }
    ItemsKeeper& keeper = itemsKeeper;
    if (!keeper.made || !keeper.inputs.content.matches(world)) {
        keeper.queries.clear();
        keeper.camp.reset();
        keeper.tiles.tiles.clear();
        keeper.inputs.keep(world, spots);
        keeper.made = true;
    } else if (keeper.inputs.spots != spots) {
        // The camp's and tiles' candidates wait for the spot test: only answers had it.
        keeper.queries.clear();
        keeper.inputs.spots = spots;
    }
    ++keeper.uses;
    for (KeptQuery& kept : keeper.queries) {
        if (sameBits(kept.r, r) && sameBits(kept.position, position)) {
            kept.lastUse = keeper.uses;
            return kept.items;
        }
    }
    if (usesCampLists(world, r) && !keeper.camp) {
        keeper.camp = std::make_shared<const CampLists>(makeCampLists(world, spots));
    }
    const CampLists* camp = usesCampLists(world, r) ? keeper.camp.get() : nullptr;
    TileLists* tiles = usesTileLists(r, position) ? &keeper.tiles : nullptr;
    KeptQuery fresh{r, position, computeItemsBesidesDropped(world, r, position, std::move(spots), camp, tiles),
                    keeper.uses};
    if (fresh.items.before->size() + fresh.items.after->size() > keptItemsLimit) {
        return fresh.items;
    }
    if (keeper.queries.size() < keptQueryLimit) {
        keeper.queries.push_back(fresh);
    } else {
        *std::min_element(keeper.queries.begin(), keeper.queries.end(),
                          [](const KeptQuery& a, const KeptQuery& b) { return a.lastUse < b.lastUse; }) = fresh;
    }
    return fresh.items;
}

void appendDroppedItems(const World& world, float r, const Vec3& position, std::vector<WorldItem>& out)
{
    ItemsQuery query{world, r, position, {}, nullptr, &out};
    query.droppedItems();
}

std::vector<WorldItem> joined(const KeptWorldItems& parts, const World& world, float r, const Vec3& position)
{
    std::vector<WorldItem> out;
    out.reserve(parts.before->size() + parts.after->size());
    out.insert(out.end(), parts.before->begin(), parts.before->end());
    appendDroppedItems(world, r, position, out);
    out.insert(out.end(), parts.after->begin(), parts.after->end());
    return out;
}

}  // namespace

KeptWorldItems worldItemsBesidesDropped(const World& world, float radius, const Vec3& position)
{
    if (!validItemsQuery(radius, position)) {
        return {std::make_shared<const std::vector<WorldItem>>(), std::make_shared<const std::vector<WorldItem>>()};
    }
    return itemsBesidesDropped(world, std::clamp(radius, 0.0f, maxFeatureQueryRadius), position,
                               keptSpotIndex(world));
}

std::shared_ptr<const OccupiedSpotIndex> keptOccupiedSpotIndex(const World& world)
{
    return keptSpotIndex(world);
}

KeptWorldItems worldItemsBesidesDropped(const World& world, float radius, const Vec3& position,
                                        std::shared_ptr<const OccupiedSpotIndex> spots)
{
    if (!validItemsQuery(radius, position)) {
        return {std::make_shared<const std::vector<WorldItem>>(), std::make_shared<const std::vector<WorldItem>>()};
    }
    return itemsBesidesDropped(world, std::clamp(radius, 0.0f, maxFeatureQueryRadius), position, std::move(spots));
}

std::vector<WorldItem> worldItemsNearUnkept(const World& world, float radius, const Vec3& position)
{
    if (!validItemsQuery(radius, position)) {
        return {};
    }
    const float r = std::clamp(radius, 0.0f, maxFeatureQueryRadius);
    std::vector<WorldItem> out;
    ItemsQuery query{world, r, position,
                     cellPointsOfInterestNear(world, std::min(r + 30.0f, maxFeatureQueryRadius), position),
                     std::make_shared<const OccupiedSpotIndex>(indexOccupiedSpots(world.occupiedSpots(false))), &out};
    query.firstLayoutItems();
    query.droppedItems();
    if (world.campEnabled) {
        query.campStockItems();
    }
    query.landmarkItems();
    query.tileItems();
    for (const WorldItem& pickup : world.pickupsNear(r, position)) {
        query.admit(pickup, false);
    }
    return out;
}

std::vector<WorldItem> World::worldItemsNear(float radius, const Vec3& position) const
{
    if (!validItemsQuery(radius, position)) {
        return {};
    }
    const float r = std::clamp(radius, 0.0f, maxFeatureQueryRadius);
    return joined(itemsBesidesDropped(*this, r, position, keptSpotIndex(*this)), *this, r, position);
}

}  // namespace korvale
