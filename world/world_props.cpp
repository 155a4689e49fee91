// Prop ids: base | (offset + i), where i counts every entry of one prop set, also the
// entries that are left out, so salvaging one prop never moves the id of another and
// newer content revisions only append sets with offsets of their own. All table
// values are single-precision constants widened to double; sums with the site
// position are formed in double.

#include "world/world_props.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sim/construction/part_geometry.h"
#include "world/building_layout.h"
#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

enum class Rest {
    Table,   // the entry's local height
    Ground,  // a pallet laid on the terrain, its centre 0.1 m above it
};

// The height y is that of the prop's underside, not its centre; entries() adds half the height
// later. In the fuel station's crate stack the lower crate ends at 0.005 + 0.85 = 0.855 and the
// upper one starts at 0.885.
struct PropEntry {
    int32_t kind = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;     // local to the site, metres
    // Only sx is tested, so an entry that gives sx must give sy and sz as well.
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;  // full extents; 0 = the kind's default
    Rest rest = Rest::Table;
};

constexpr int32_t B = barrelPropKind;
constexpr int32_t P = palletPropKind;
constexpr int32_t S = shelvingPropKind;
constexpr int32_t R = registerPropKind;
constexpr int32_t T = tablePropKind;
constexpr int32_t C = cratePropKind;

// Barrels marked as resting on the terrain carry height 0: the barrel rule of
// sitePropsNear replaces their height.
const std::vector<PropEntry>& siteTable(int32_t siteKind)
{
    // An entry's index becomes part of its prop id, so inserting or reordering entries would make
    // recorded removals apply to other props. Heights also depend on each other: the register at
    // 1.02 stands on the 1.02 m high table that spans x from -7.15 to -3.65.
    static const std::vector<PropEntry> fuelStation{
        {B, 6.3f, 0.1f, -8.6f},
        {B, 6.6f, 0.0f, -2.0f},
        {P, -5.0f, 0.02f, -11.0f},
        {R, -3.8f, 1.02f, -13.95f},
        {T, -5.4f, 0.0f, -13.9f, 3.5f, 1.02f, 1.0f},
        {T, 5.4f, 0.0f, -13.9f, 3.5f, 1.02f, 1.0f},
        {C, -6.4f, 0.005f, -7.7f, 1.2f, 0.85f, 1.05f},
        {C, -6.4f, 0.885f, -7.7f, 0.94f, 0.53f, 0.84f},
    };
    // The register's 1.225 is the top of the long table that revision 5 adds: base 0.2 plus height
    // 1.025. Change the two together.
    static const std::vector<PropEntry> diner{
        {B, 9.1f, 0.0f, -3.5f},
        {R, 3.4f, 1.225f, -3.9f},
    };
    static const std::vector<PropEntry> junkyard{
        {B, 5.5f, 0.0f, 1.5f},
        {B, 5.65f, 0.0f, -0.2f},
        {P, -4.5f, 0.02f, 2.0f},
        {T, -5.0f, 0.0f, -3.4f, 2.9f, 1.01f, 1.5f},
        {T, 5.0f, 0.0f, -3.4f, 2.9f, 1.01f, 1.5f},
        {C, -5.5f, 0.0f, 1.9f, 1.4f, 0.9f, 1.1f},
    };
    static const std::vector<PropEntry> kind4{
        {B, -3.0f, 0.0f, 1.0f},
    };
    static const std::vector<PropEntry> kind5{
        {B, 6.0f, 0.0f, -2.0f},
        {P, -3.0f, 0.02f, -2.0f},
        {T, -2.0f, 0.0f, -2.7f, 2.2f, 0.81f, 1.0f},
    };
    static const std::vector<PropEntry> generalStore{
        {S, -4.0f, 0.0f, -3.0f},
        {S, 4.0f, 0.0f, -3.0f},
        {B, 8.0f, 0.0f, 0.0f},
        {R, 2.8f, 0.98f, 2.5f},
    };
    static const std::vector<PropEntry> kind7{
        {B, 6.0f, 0.0f, -4.0f},
        {P, -3.0f, 0.02f, -5.0f},
    };
    static const std::vector<PropEntry> kind8{
        {S, -2.5f, 0.0f, -4.0f},
        {P, 3.0f, 0.02f, -2.0f},
        {B, 5.0f, 0.0f, 1.0f},
    };
    static const std::vector<PropEntry> kind11{
        {S, -8.0f, 0.0f, -7.7f}, {P, -8.0f, 0.02f, -3.3f},
        {S, -3.0f, 0.0f, -7.7f}, {P, -3.0f, 0.02f, -3.3f},
        {S, 3.0f, 0.0f, -7.7f}, {P, 3.0f, 0.02f, -3.3f},
        {S, 8.0f, 0.0f, -7.7f}, {P, 8.0f, 0.02f, -3.3f},
        {B, -10.0f, 0.0f, 3.0f},
    };
    static const std::vector<PropEntry> kind12{
        {S, -4.8f, 0.0f, -4.8f},
        {S, 0.0f, 0.0f, -4.8f},
        {S, 4.8f, 0.0f, -4.8f},
        {P, -4.8f, 0.02f, 1.0f},
        {R, 2.8f, 0.98f, 2.5f},
    };
    static const std::vector<PropEntry> kind13{
        {R, 3.8f, 1.08f, -3.5f},
        {S, -6.8f, 0.0f, -3.6f},
        {B, 9.0f, 0.0f, -2.0f},
        {T, -5.5f, 0.0f, -0.2f, 1.5f, 0.78f, 1.05f},
        {T, -5.5f, 0.0f, 2.5f, 1.5f, 0.78f, 1.05f},
        {T, 5.5f, 0.0f, -0.2f, 1.5f, 0.78f, 1.05f},
        {T, 5.5f, 0.0f, 2.5f, 1.5f, 0.78f, 1.05f},
    };
    // Kinds without a table get an empty list, so callers can walk the result without a check.
    static const std::vector<PropEntry> none;
    switch (siteKind) {
    case kindValue(SiteKind::FuelStation): return fuelStation;
    case kindValue(SiteKind::Diner): return diner;
    case kindValue(SiteKind::Junkyard): return junkyard;
    case kindValue(SiteKind::Well): return kind4;
    case kindValue(SiteKind::GabledHouse): return kind5;
    case kindValue(SiteKind::GeneralStore): return generalStore;
    case kindValue(SiteKind::HoopHouse): return kind7;
    case kindValue(SiteKind::OpenMetalBuilding): return kind8;
    case kindValue(SiteKind::LargeMetalShed): return kind11;
    case kindValue(SiteKind::PorchBuilding): return kind12;
    case kindValue(SiteKind::LongCounterBuilding): return kind13;
    default: return none;
    }
}

// A set added by a later content revision, with its own id offset.
struct AdditionalSet {
    int32_t siteKind;
    // Inclusive: the set exists at this revision and all later ones.
    int32_t fromRevision;
    // First id offset of the set; the entries take offset, offset + 1 and so on. It is OR-ed into
    // a base whose low twelve bits are zero, so offset plus index must stay below 4096.
    uint64_t offset;
    std::vector<PropEntry> entries;
};

// Sites with id 0 share one base whatever their kind, so offset ranges must stay apart between
// kinds too. The present ones are 2720 to 2723, 2740 to 2749 and 2760 to 2763.
const std::array<AdditionalSet, 3>& additionalSets()
{
    static const std::array<AdditionalSet, 3> sets{{
        {kindValue(SiteKind::FuelStation), 4, 2720,
         {
             {S, -5.2f, 0.01f, -10.7f},
             {S, -2.6f, 0.01f, -10.7f},
             {S, 0.0f, 0.01f, -10.7f},
             {P, 11.3f, 0.0f, -11.0f, 0.0f, 0.0f, 0.0f, Rest::Ground},
         }},
        {kindValue(SiteKind::Diner), 5, 2740,
         {
             {T, 0.0f, 0.2f, -3.9f, 7.3f, 1.025f, 1.0f},
             {T, -4.85f, 0.2f, -3.0f, 1.35f, 0.93f, 1.74f},
             {T, -4.85f, 0.2f, 0.3f, 1.35f, 0.93f, 1.74f},
             {T, -4.85f, 0.2f, 3.2f, 1.35f, 0.93f, 1.74f},
             {T, 4.85f, 0.2f, -3.0f, 1.35f, 0.93f, 1.74f},
             {T, 4.85f, 0.2f, 0.3f, 1.35f, 0.93f, 1.74f},
             {T, 4.85f, 0.2f, 3.2f, 1.35f, 0.93f, 1.74f},
             {S, -2.4f, 0.2f, 0.1f},
             {S, 2.4f, 0.2f, 0.1f},
             {P, 10.3f, 0.0f, -5.5f, 0.0f, 0.0f, 0.0f, Rest::Ground},
         }},
        {kindValue(SiteKind::Junkyard), 5, 2760,
         {
             {P, -3.8f, 0.0f, 8.5f, 0.0f, 0.0f, 0.0f, Rest::Ground},
             {P, 0.0f, 0.0f, 8.5f, 0.0f, 0.0f, 0.0f, Rest::Ground},
             {P, 3.8f, 0.0f, 8.5f, 0.0f, 0.0f, 0.0f, Rest::Ground},
             {S, -3.7f, 0.0f, -5.25f},
         }},
    }};
    return sets;
}

// Id offset of the diner set's first entry, the long table. It must follow that set's offset and
// the table's place in the list, because entries() uses it to find out whether the table has been
// removed.
constexpr uint64_t dinerLongTableOffset = 2740;

// Full extents for entries that give none. Shelving has no case of its own and takes the default
// branch, as would an unknown kind.
Vec3 defaultPropSize(int32_t kind)
{
    switch (kind) {
    case barrelPropKind: return {0.72f, 1.04f, 0.72f};
    case palletPropKind: return {1.2f, 0.16f, 1.0f};
    case registerPropKind: return {0.5f, 0.375f, 0.5f};
    case tablePropKind: return {2.125f, 1.0f, 0.875f};
    case cratePropKind: return {1.0f, 0.75f, 0.75f};
    default: return {1.8f, 1.85f, 0.66f};
    }
}

// Picks where a site's main table starts within the twelve low id bits. Sites with id 0 are
// shifted by kind: kind 2 starts at 3000 + 8 * 2 = 3016.
uint64_t propOffset(const PointOfInterest& site)
{
    if (site.id == 0) {
        return 3000 + 8 * static_cast<uint64_t>(static_cast<uint32_t>(site.kind));
    }
    // sitePropBase clears these twelve bits, so the offset chosen here is their only trace in a
    // prop id. The test for 700 must come first, since 700 is above 511 and would otherwise get
    // 3100.
    const uint64_t low = site.id & 0xfffULL;
    if (low == 700) {
        return 2800;  // area sites
    }
    return low <= 511 ? 3040 : 3100;  // tile landmarks : cell sites
}

// Barrels of these sites stand on the terrain rather than on the site's floor.
bool barrelRestsOnTerrain(int32_t siteKind, float localZ)
{
    switch (siteKind) {
    case kindValue(SiteKind::Diner):
    case kindValue(SiteKind::Well):
    case kindValue(SiteKind::GabledHouse):
    case kindValue(SiteKind::GeneralStore):
    case kindValue(SiteKind::HoopHouse):
        return true;
    // Splits the station's two barrels: the one at z -2 goes to the terrain, the one at z -8.6
    // keeps its table height of 0.1.
    case kindValue(SiteKind::FuelStation): return localZ > -5.0f;
    default: return false;
    }
}

// Arguments shared by the table walks of one site. It holds references to the caller's site,
// position and result list, so it must not outlive the propsNear call that builds it.
struct PropWalk {
    const World& world;
    const PointOfInterest& site;
    float r;
    const Vec3& position;
    std::vector<WorldProp>& out;

    void entries(const std::vector<PropEntry>& table, uint64_t base, uint64_t offset) const
    {
        uint64_t i = 0;
        for (const PropEntry& entry : table) {
            const uint64_t id = base | (offset + i);
            ++i;
            if (world.isResourceRemoved(id)) {
                continue;
            }
            const Vec3 size = entry.sx > 0.0f ? Vec3{entry.sx, entry.sy, entry.sz} : defaultPropSize(entry.kind);
            // Local offsets are added along the world axes; sites have no rotation here.
            const double x = site.x + static_cast<double>(entry.x);
            const double z = site.z + static_cast<double>(entry.z);
            double ly = entry.y;
            // Subtracting site.y cancels the site.y added below, which leaves terrain height +
            // 0.02 as the underside. With the default pallet height of 0.16 the centre ends up
            // 0.02 + 0.08 = 0.1 m above the ground.
            if (entry.rest == Rest::Ground) {
                ly = static_cast<double>(terrainHeight(world.seed, world.generation, x, z)) - site.y +
                     static_cast<double>(0.02f);
            } else if (site.kind == kindValue(SiteKind::Diner) && entry.kind == registerPropKind &&
                       world.contentRevision >= 5 && world.isResourceRemoved(base | dinerLongTableOffset)) {
                ly = 0.2f;  // stands where the long table stood
            }
            double y = site.y + ly + size.y / 2.0;
            // Discards the height computed above, including the entry's own y. The terrain is
            // sampled under the barrel itself, not at the site's centre, and a default barrel's
            // centre lies 0.52 m above it.
            if (entry.kind == barrelPropKind && barrelRestsOnTerrain(site.kind, entry.z)) {
                y = static_cast<double>(terrainHeight(world.seed, world.generation, x, z)) + size.y / 2.0;
            }
            // The site search reaches further than r, so each prop is tested again at its own
            // position; height plays no part.
            if (!withinHorizontalRadius(r, x, z, position.x, position.z)) {
                continue;
            }
            WorldProp prop;
            prop.id = id;
            prop.kind = entry.kind;
            prop.position = {x, y, z};
            prop.size = size;
            // Gives 30 to 95, derived from id and seed alone, so repeated queries report the same
            // condition without storing it.
            prop.condition = static_cast<float>(30 + mix64(id ^ static_cast<uint64_t>(world.seed)) % 66);
            out.push_back(prop);
        }
    }
};

}  // namespace

// Keeps bits 12 to 59 of the site id and sets the top four bits to 2: 0x5000000012345abc becomes
// 0x2000000012345000. The cleared low bits leave room for offset and index.
uint64_t sitePropBase(const PointOfInterest& site)
{
    if (site.id == 0) {
        return 0x2020000100000000ULL;
    }
    return (site.id & 0x0ffffffffffff000ULL) | 0x2000000000000000ULL;
}

// The prop kind is the index into the list, so the order of names must match the kind values.
// Negative and too large kinds give "Salvage".
const char* propKindName(int32_t propKind)
{
    static constexpr std::array<const char*, 9> names{
        "Empty steel barrel", "Wooden pallet",          "Metal shelving",
        "Shack pallet wall",  "Shack brace board",      "Corrugated shack roof",
        "Battered cash register", "Salvaged table",     "Wooden storage crate",
    };
    if (propKind < 0 || propKind >= static_cast<int32_t>(names.size())) {
        return "Salvage";
    }
    return names[static_cast<std::size_t>(propKind)];
}

std::vector<WorldProp> World::propsNear(float radius, const Vec3& position) const
{
    std::vector<WorldProp> out;
    // Bad input yields an empty list instead of an error. A coordinate of exactly 1.0e6 still
    // passes.
    if (!std::isfinite(position.x) || !std::isfinite(position.z) || std::fabs(position.x) > 1.0e6 ||
        std::fabs(position.z) > 1.0e6 || !std::isfinite(radius) || radius < 0.0f) {
        return out;
    }
    const float r = std::min(radius, maxFeatureQueryRadius);
    // A prop can be within r while its site is not, hence the extra 20 m. The farthest table
    // entry, the fuel station's pallet at (11.3, -11), lies about 15.8 m out; one placed beyond 20
    // m could be missed.
    for (const PointOfInterest& site : pointsOfInterestNear(r + 20.0f, position)) {
        // Shack pieces come complete from buildingLayout, with ids and positions already set, so
        // they skip the tables and only the radius is applied.
        if (site.kind == kindValue(SiteKind::PalletShack)) {
            for (const WorldProp& piece : buildingLayout(*this, site)) {
                if (withinHorizontalRadius(r, piece.position.x, piece.position.z, position.x, position.z)) {
                    out.push_back(piece);
                }
            }
            continue;
        }
        const PropWalk walk{*this, site, r, position, out};
        const uint64_t base = sitePropBase(site);
        walk.entries(siteTable(site.kind), base, propOffset(site));
        // Later sets share the site's base and differ by offset. At revision 4 a fuel station
        // gains its four entries, while diners and junkyards gain theirs at 5.
        for (const AdditionalSet& set : additionalSets()) {
            if (set.siteKind == site.kind && contentRevision >= set.fromRevision) {
                walk.entries(set.entries, base, set.offset);
            }
        }
    }
    return out;
}

// Decides by id alone, from the tag and the low twelve bits: 2341 counts from revision 4, 2350
// only from 5, and 2342 at no revision.
bool World::isAuthoredPickup(uint64_t id) const
{
    if (identityTag(id) != itemTag) {
        return false;
    }
    const uint64_t n = id & 0xfffULL;
    if (contentRevision >= 4 && n >= 2300 && n <= 2341) {
        return true;
    }
    return contentRevision >= 5 && ((n >= 2350 && n <= 2399) || (n >= 2500 && n <= 2559));
}

// Brings a World at revision 1 or lower to 2, first recording cell sites close to the player's
// position and belongings in suppressedSites. A second call returns at once, since the revision is
// then 2.
void World::migrateContentRevision()
{
    if (contentRevision > 1) {
        return;
    }
    const int32_t old = contentRevision;

    struct Protected {
        Vec3 point;
        float radius;  // metres
    };
    // Order matters when space in suppressedSites runs short: points added earlier claim the
    // remaining places first, beginning with the player.
    std::vector<Protected> points;
    points.push_back({playerPosition, 3.0f});
    if (jeepPresent) {
        points.push_back({jeepPosition, 6.0f});
    }
    points.push_back({campPosition, 30.0f});
    if (bedSet) {
        points.push_back({bedPosition, 5.0f});
    }
    for (const Part& part : parts) {
        const Vec3 size = partSize(part);
        // Uses the larger horizontal extent in full, with a minimum of 2 m: a part 4 m by 0.2 m in
        // plan gets radius 4.
        points.push_back({partWorldPosition(part), static_cast<float>(std::max({2.0, size.x, size.z}))});
    }
    for (const Storage& storage : storages) {
        const Vec3 centre = (storage.minCorner + storage.maxCorner) * 0.5;
        points.push_back({storagePointToWorld(storage, centre), 4.0f});
    }
    for (const RadioBeacon& beacon : beacons) {
        points.push_back({radioBeaconPosition(beacon), 3.0f});
    }

    for (const Protected& p : points) {
        // The search margin of 35 m exceeds the largest reach used below, 28 m for an oasis, so
        // the exact test sees every candidate.
        for (const PointOfInterest& site : cellPointsOfInterestNear(*this, 35.0f + p.radius, p.point)) {
            // Coming from revision 1, only pallet shacks are considered; from 0 or lower, every
            // kind is.
            if (old > 0 && site.kind != kindValue(SiteKind::PalletShack)) {
                continue;
            }
            const double dx = site.x - p.point.x;
            const double dz = site.z - p.point.z;
            const float d2 = static_cast<float>(dx * dx + dz * dz);
            // Compared as squares, horizontally. Around the player, with radius 3, the reach is 21
            // m, or 31 m for an oasis; a site exactly at that distance is not recorded.
            const float reach = (site.kind == kindValue(SiteKind::Oasis) ? 28.0f : 18.0f) + p.radius;
            // A full history keeps the rest: a World past the limit would not load.
            const bool room = suppressedSites.size() < maxSuppressedSites || suppressedSites.count(site.id) != 0;
            if (d2 < reach * reach && room) {
                suppressedSites.insert(site.id);
            }
        }
    }
    // Set last, so the site lookups above still run on a World with its old revision.
    contentRevision = 2;
    migratedOnLoad = true;
}

}  // namespace korvale
