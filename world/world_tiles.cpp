// World tile content. A tile is generated in a fixed order (landmark, kind-14
// site, pickups, stones, light fittings, trees, then the rings around the
// landmark, then the generation-3+ conditions); that order, the draws and their
// single-precision rounding define the content, so each step below keeps the
// arithmetic exactly as written. Each thread keeps its own most-recently-used
// list of tiles, and one of tile site lists (generated without the rest of the
// tile), so no lock is needed.

#include "world/world_tiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <list>
#include <map>
#include <tuple>

#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/random.h"
#include "world/terrain.h"

namespace korvale {

namespace {

// Counts whole tiles per thread. Using a 129th distinct tile drops the one used longest ago, and
// references to that tile end with it.
constexpr std::size_t tileCacheCapacity = 128;
// Site lists are small; a road region build asks for those of about 150 tiles
// around it and its neighbours share most of them.
constexpr std::size_t tileSitesCacheCapacity = 1024;
constexpr float pi = 3.1415927f;
// The float just above 0.3: a small site needs a range of at most 0.3 m.
constexpr float smallSiteRangeLimit = std::bit_cast<float>(std::bit_cast<uint32_t>(0.3f) + 1u);

// Picked by a draw modulo 5, so the order is part of the world's content: moving or adding an
// entry changes the fittings of existing worlds. The same holds for the two tables below, with 15
// and 14.
constexpr int32_t lightFittingKinds[5] = {
    kindValue(ItemKind::HangingCampLamp),
    kindValue(ItemKind::FluorescentTroffer),
    kindValue(ItemKind::FluorescentTube),
    kindValue(ItemKind::WallLightSwitch),
    kindValue(ItemKind::StoneFirePit),
};
constexpr int32_t stockedSiteKinds[15] = {
    kindValue(ItemKind::Wrench),
    kindValue(ItemKind::Hammer),
    kindValue(ItemKind::HandSaw),
    kindValue(ItemKind::AssemblyTool),
    kindValue(ItemKind::Bearing),
    kindValue(ItemKind::Handlebar),
    kindValue(ItemKind::DriveShaft),
    kindValue(ItemKind::TrailerAxle),
    kindValue(ItemKind::GasolineEngine1600),
    kindValue(ItemKind::Wheel),
    kindValue(ItemKind::DriverSeat),
    kindValue(ItemKind::SteeringAssembly),
    kindValue(ItemKind::DomeLight),
    kindValue(ItemKind::RadarScreen),
    kindValue(ItemKind::TrailerCoupler),
};
// For generation 3 on, at ringed sites that are neither fuel stations nor junkyards. The last two
// entries are not clothing, so a radio or chest hardware turns up there too.
constexpr int32_t clothingSiteKinds[14] = {
    kindValue(ItemKind::CanvasCap),
    kindValue(ItemKind::WideBrimHat),
    kindValue(ItemKind::WorkShirt),
    kindValue(ItemKind::FieldJacket),
    kindValue(ItemKind::CargoShorts),
    kindValue(ItemKind::WorkTrousers),
    kindValue(ItemKind::Sandals),
    kindValue(ItemKind::WorkBoots),
    kindValue(ItemKind::FingerlessGloves),
    kindValue(ItemKind::WorkGloves),
    kindValue(ItemKind::Goggles),
    kindValue(ItemKind::DesertScarf),
    kindValue(ItemKind::CampRadio),
    kindValue(ItemKind::SmallChestHardware),
};

// Ids are a tile key, a tag and a slot number combined by OR. The tag is what keeps an item and a
// tree apart when their slot numbers match, as ring item 64 and ring tree 0x40 do.
constexpr uint64_t tagged(uint64_t tag)
{
    return tag << identityTagShift;
}

// mix64 with a salt folded in after its first xor-shift: the condition draw of
// generation-3+ items.
uint64_t conditionDraw(uint64_t v)
{
    // The salt separates this draw from mix64(S ^ id), which already picks the item kind in
    // several steps. Without it one number would decide both, and a given kind would tend to come
    // with particular conditions.
    v = (v ^ (v >> 30)) ^ 0x531ULL;
    v *= 0xbf58476d1ce4e5b9ULL;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebULL;
    v ^= v >> 31;
    return v;
}

// Fills one tile whose seed, coordinates and generation are already set. Draws keep no running
// state: each hashes an id or a site key plus an offset, so a slot that is skipped leaves the
// position, kind and id of later slots as they were.
struct TileGenerator {
    TileContent& tile;
    uint64_t S = 0;  // seed widened without sign
    uint64_t o = 0;  // gridKey of the tile
    // True from generation 3 on; false selects the first layout's counts, kinds and clear circles.
    bool newGen = false;
    // The fixed landmarks of the world, used only for keeping things clear of them. They are not
    // copied into the tile, so the rings of aroundSite are not laid around them from here.
    std::vector<PointOfInterest> landmarks;

    float height(double x, double z) const { return terrainHeight(tile.seed, tile.generation, x, z); }

    // A point of the tile from one draw per axis.
    static double scatter(float draw, int32_t t)
    {
        // Tiles are 256 m square: draw 0.25 in tile -1 gives -192 m. The sum is made in float and
        // widened last, so positions get coarser far from the origin; computing in double would
        // move existing items.
        return static_cast<double>((draw + static_cast<float>(t)) * 256.0f);
    }

    // A landmark candidate, kept within the inner 70% of the tile.
    static double candidate(float draw, int32_t t)
    {
        // Draw 0.5 in tile 2 gives (0.35 + 2.15) * 256 = 640 m. A site is thus at least about 38.4
        // m from its tile's edge, farther than the 23 m reach of the largest footprint, so
        // blocked() need not look at sites of neighbouring tiles.
        return static_cast<double>((draw * 0.7f + (static_cast<float>(t) + 0.15f)) * 256.0f);
    }

    // Footprints are axis-aligned rectangles with open edges: a point exactly 16 m away in x is
    // outside the default one. The offset is taken in double before narrowing, which keeps it
    // accurate far from the origin.
    static bool blockedBy(const PointOfInterest& p, double x, double z)
    {
        const float dx = static_cast<float>(x - p.x);
        const float dz = static_cast<float>(z - p.z);
        if (p.kind == kindValue(SiteKind::FuelStation)) {
            return std::fabs(dx) < 17.0f && -23.0f < dz && dz < 21.0f;
        }
        // A smaller square of 10.6 m a side, so loose items and trees may lie close to the house.
        if (p.kind == kindValue(SiteKind::TimberHouse)) {
            return std::fabs(dx) < 5.3f && std::fabs(dz) < 5.3f;
        }
        return std::fabs(dx) < 16.0f && std::fabs(dz) < 14.0f;
    }

    // Sees the tile's own sites only once sites() has run, which is why run() calls that first.
    bool blocked(double x, double z) const
    {
        for (const PointOfInterest& p : landmarks) {
            if (blockedBy(p, x, z)) {
                return true;
            }
        }
        for (const PointOfInterest& p : tile.sites) {
            if (blockedBy(p, x, z)) {
                return true;
            }
        }
        return false;
    }

    // The first layout keeps a clear circle of 22 m around the origin.
    bool nearOrigin(double x, double z) const { return !newGen && x * x + z * z < 484.0; }

    // Height is the terrain plus the lift, in metres. Condition and fixedInPlace keep their
    // defaults here; callers that need other values set them on tile.items.back() straight
    // afterwards, before another item is added.
    void addItem(uint64_t id, int32_t kind, int32_t partKind, double x, float lift, double z)
    {
        WorldItem item;
        item.id = id;
        item.kind = kind;
        item.count = 1;
        item.partKind = partKind;
        item.x = x;
        item.y = static_cast<double>(height(x, z) + lift);
        item.z = z;
        tile.items.push_back(item);
    }

    void landmark(uint64_t u)
    {
        // About 28% of tiles go on to look for a landmark spot, and those still get none when the
        // ground is too uneven.
        if (frac24(u) >= 0.28f) {
            return;
        }
        float bestRange = 10000.0f, bestY = 0.0f;
        double bestX = 0.0, bestZ = 0.0;
        // Sixteen candidates, c = 0, 5, ... 75, each with its own pair of draws.
        for (uint64_t c = 0; c <= 75; c += 5) {
            const double x = candidate(frac24(u + c + 1), tile.tileX);
            const double z = candidate(frac24(u + c + 2), tile.tileZ);
            // 78400 is 280 squared: in the first layout no generated landmark comes within 280 m
            // of the origin.
            if (!newGen && x * x + z * z < 78400.0) {
                continue;
            }
            static constexpr double dxs[] = {-14.0, 0.0, 14.0};
            static constexpr double dzs[] = {-20.0, 0.0, 20.0};
            // Only the flattest candidate matters, and only when its range is below
            // 1 m: no other can change the tile, so each is sampled only until it
            // reaches the smaller of the two.
            const float limit = std::min(bestRange, 1.0f);
            // The height range is taken over nine points spanning 28 by 40 m. The result is used
            // only if it beats the limit, since sampling may have stopped early; the strict
            // comparison lets the earlier candidate win a tie.
            const auto [range, hi] = terrainHeightSpreadBelow(tile.seed, tile.generation, x, z, dxs, dzs, limit);
            if (range < limit) {
                bestRange = range;
                bestX = x;
                bestZ = z;
                // Based on the highest sample, so none of the nine sampled points rises above the
                // site's base.
                bestY = hi + 0.02f;
            }
        }
        if (bestRange < 1.0f) {
            // The low two bits of the draw choose kinds 0 to 3. The slot number in the id is 0,
            // which the small site avoids with 384.
            tile.sites.push_back({static_cast<int32_t>(mix64(u + 777) & 3), bestX, static_cast<double>(bestY), bestZ,
                                  o | tagged(siteTag)});
        }
    }

    // Must follow landmark(), because the spacing test reads the landmark just placed in
    // tile.sites.
    void smallSite(uint64_t u)
    {
        if (frac24(u + 471112) >= 0.1f) {
            return;
        }
        float bestRange = 1.0e9f, bestY = 0.0f;
        double bestX = 0.0, bestZ = 0.0;
        for (uint64_t m = 0; m < 16; ++m) {
            const double x = candidate(frac24(u + 3 * m + 471184), tile.tileX);
            const double z = candidate(frac24(u + 3 * m + 471185), tile.tileZ);
            bool crowded = false;
            for (const std::vector<PointOfInterest>* list : {&landmarks, &tile.sites}) {
                for (const PointOfInterest& p : *list) {
                    const double dx = x - p.x, dz = z - p.z;
                    // 2025 is 45 squared, the least spacing in metres. Generated sites of
                    // neighbouring tiles need no test: both keep 38.4 m from the shared edge, so
                    // they are at least about 76.8 m apart.
                    if (static_cast<float>(dx * dx + dz * dz) < 2025.0f) {
                        crowded = true;
                    }
                }
            }
            if (crowded) {
                continue;
            }
            static constexpr double dxs[] = {-2.0, 0.0, 2.0};
            static constexpr double dzs[] = {-2.0, 0.0, 2.0};
            // As for the landmark, with the site placed up to a range of 0.3 m.
            const float limit = std::min(bestRange, smallSiteRangeLimit);
            const auto [range, hi] = terrainHeightSpreadBelow(tile.seed, tile.generation, x, z, dxs, dzs, limit);
            if (range < limit) {
                bestRange = range;
                bestX = x;
                bestZ = z;
                bestY = hi + 0.125f;
            }
        }
        if (bestRange < smallSiteRangeLimit) {
            tile.sites.push_back({14, bestX, static_cast<double>(bestY), bestZ, o | tagged(siteTag) | 384});
        }
    }

    void pickups()
    {
        const uint64_t count = newGen ? 12 : 5;
        // The id holds the slot number, not a count of items placed, so a blocked slot leaves a
        // gap and the others keep their ids. Slots here stay below 64, where the site ring's items
        // begin.
        for (uint64_t l = 0; l < count; ++l) {
            const uint64_t id = o | l | tagged(itemTag);
            const double x = scatter(frac24(S ^ id), tile.tileX);
            const double z = scatter(frac24(S ^ (id + 99)), tile.tileZ);
            if (blocked(x, z)) {
                continue;
            }
            if (newGen) {
                // Kinds run from 1 to 43. The plank part kind is only a placeholder, since
                // wearItems() sets the matching one for these generations.
                addItem(id, static_cast<int32_t>(mix64(S ^ id) % 43 + 1), kindValue(PartKind::WeatheredPlank), x, 0.08f,
                        z);
            } else {
                if (nearOrigin(x, z)) {
                    continue;
                }
                static constexpr int32_t kinds[3] = {kindValue(ItemKind::CorrugatedMetalSheet),
                                                     kindValue(ItemKind::WeatheredPlank), kindValue(ItemKind::DryWood)};
                // Slots 0 and 3 are metal sheets, 1 and 4 planks, and 2 is dry wood.
                const int32_t kind = kinds[l % 3];
                const int32_t partKind = kind == kindValue(ItemKind::CorrugatedMetalSheet)
                                             ? kindValue(PartKind::CorrugatedMetalSheet)
                                             : kindValue(PartKind::WeatheredPlank);
                addItem(id, kind, partKind, x, 0.08f, z);
            }
        }
    }

    void stones()
    {
        for (uint64_t k = 0; k < 16; ++k) {
            const uint64_t id = o | 0x100 | k | tagged(itemTag);
            const double x = scatter(frac24(S ^ id), tile.tileX);
            const double z = scatter(frac24(S ^ (id + 91)), tile.tileZ);
            if (blocked(x, z) || nearOrigin(x, z)) {
                continue;
            }
            addItem(id, kindValue(ItemKind::Stone), kindValue(PartKind::WeatheredPlank), x, 0.06f, z);
            // One to three stones, drawn from the id without the seed, so a given slot has the
            // same count in every world that has it.
            tile.items.back().count = static_cast<int32_t>(mix64(id + 17) % 3 + 1);
        }
    }

    void lightFittings()
    {
        for (uint64_t j = 0; j < 3; ++j) {
            const uint64_t id = o | 0x120 | j | tagged(itemTag);
            const double x = scatter(frac24(S ^ id), tile.tileX);
            const double z = scatter(frac24(S ^ (id + 19)), tile.tileZ);
            if (blocked(x, z) || nearOrigin(x, z)) {
                continue;
            }
            const int32_t kind = lightFittingKinds[mix64(S ^ id) % 5];
            addItem(id, kind, partKindForItem(kind), x, 0.08f, z);
            if (itemKindHasCondition(kind)) {
                // Whole numbers from 25 to 95. This value lasts only in generations 1 and 2 of the
                // layout; wearItems() draws it again later on.
                tile.items.back().condition = static_cast<float>(mix64(id + 39) % 71 + 25);
            }
        }
    }

    void scatteredTrees()
    {
        for (uint64_t i = 0; i < 9; ++i) {
            const uint64_t id = o | i | tagged(treeTag);
            const double x = scatter(frac24(S ^ id), tile.tileX);
            const double z = scatter(frac24(S ^ (id + 77)), tile.tileZ);
            if (blocked(x, z) || nearOrigin(x, z)) {
                continue;
            }
            // Size and turn take no seed: a tree looks the same in every world.
            tile.trees.push_back({id, x, static_cast<double>(height(x, z)), z, frac24(id + 11) * 0.85f + 0.75f,
                                  frac24(id + 12) * 2.0f * pi});
        }
    }

    // Ring items and trees skip the blocked() test and depend only on this site's position, so
    // they may meet other content of the tile.
    void aroundSite(const PointOfInterest& site)
    {
        if (site.kind == kindValue(SiteKind::Junkyard)) {
            // Four wheels in a row along z, 0.93 m apart, from 3.5 m to 0.71 m on the low side of
            // the site's centre. About 35% are fixed in place.
            for (uint64_t m = 0; m < 4; ++m) {
                const uint64_t id = o | 0x7D0 | m | tagged(itemTag);
                const double x = site.x + static_cast<double>(7.9f);
                const double z = static_cast<double>(static_cast<float>(m) * 0.93f) + (site.z - 3.5);
                addItem(id, kindValue(ItemKind::Wheel), kindValue(PartKind::WeatheredPlank), x, 0.08f, z);
                tile.items.back().fixedInPlace = frac24(S ^ id) < 0.35f;
            }
        }

        const uint64_t ringCount = newGen ? 20 : 9;
        const float divisor = newGen ? 20.0f : 9.0f;
        for (uint64_t m = 0; m < ringCount; ++m) {
            // Slots are spread evenly, starting towards +z: of 20 slots, m = 5 gives a quarter
            // turn and lies towards +x.
            const float angle = static_cast<float>(2 * m) * pi / divisor;
            const uint64_t id = o | (64 + m) | tagged(itemTag);
            // F sets the x radius and also decides the wheel in slot 5. The z draw below uses id +
            // 1, the next slot's id, so it equals that slot's F; renumbering slots would shift
            // both.
            const float F = frac24(S ^ id);
            const uint64_t C = mix64(S ^ id);
            const double x = site.x + static_cast<double>((F * 7.0f + 24.0f) * std::sin(angle));
            const double z = site.z + static_cast<double>((frac24(S ^ (id + 1)) * 6.0f + 27.0f) * std::cos(angle));
            int32_t kind = 0;
            // First-layout result: sheets in 0, 3 and 6, chest hardware in 2, a wheel or else a
            // plank in 5, a radio or axe in 7, planks in 1, 4 and 8.
            if (m == 2) {
                kind = kindValue(ItemKind::SmallChestHardware);
            } else {
                kind = m % 3 == 0 ? kindValue(ItemKind::CorrugatedMetalSheet) : kindValue(ItemKind::WeatheredPlank);
            }
            if (m == 5 && F < 0.55f) {
                kind = kindValue(ItemKind::Wheel);
            }
            if (m == 7) {
                kind = C % 2 == 0 ? kindValue(ItemKind::CampRadio) : kindValue(ItemKind::ScrapAxe);
            }
            // Replaces whatever was chosen above: every third slot may be one of 43 kinds, the
            // others follow the site's theme.
            if (newGen) {
                if (m % 3 == 0) {
                    kind = static_cast<int32_t>(C % 43 + 1);
                } else if (site.kind == kindValue(SiteKind::FuelStation) ||
                           site.kind == kindValue(SiteKind::Junkyard)) {
                    kind = stockedSiteKinds[C % 15];
                } else {
                    kind = clothingSiteKinds[C % 14];
                }
            }
            addItem(id, kind, partKindForItem(kind), x, 0.08f, z);
        }

        for (uint64_t n = 0; n < 6; ++n) {
            const uint64_t id = o | 0x40 | n | tagged(treeTag);
            const float angle = frac24(S ^ id) * 2.0f * pi;
            // At 40 m out, a ring tree of a site near the 38.4 m margin can stand slightly inside
            // the neighbouring tile, though it is listed in this one.
            const double x = site.x + static_cast<double>(std::sin(angle) * 40.0f);
            const double z = site.z + static_cast<double>(std::cos(angle) * 40.0f);
            tile.trees.push_back({id, x, static_cast<double>(height(x, z)), z, frac24(id + 11) * 0.6f + 0.85f,
                                  frac24(id + 12) * 2.0f * pi});
        }
    }

    // Generation 3 on: conditions drawn per item; fixed items are wrecks.
    void wearItems()
    {
        // Has to come after the steps that add items, as it overwrites condition and part kind
        // throughout the list. Draws depend on id and seed, not on list order.
        for (WorldItem& item : tile.items) {
            item.condition =
                itemKindHasCondition(item.kind) ? static_cast<float>(conditionDraw(item.id ^ S) % 71 + 25) : 100.0f;
            if (item.fixedInPlace) {
                item.condition = 0.0f;
            }
            item.partKind = partKindForItem(item.kind);
        }
    }

    // The sites come first and nothing after them changes them.
    void sites()
    {
        // Root of the site draws. It depends on seed and tile alone, so a sites-only run and a
        // full run give the same list.
        const uint64_t u = S ^ (o | tagged(siteTag));
        landmark(u);
        if (tile.generation >= 4) {
            smallSite(u);
        }
    }

    void run()
    {
        sites();
        pickups();
        stones();
        lightFittings();
        scatteredTrees();
        const std::size_t siteCount = tile.sites.size();
        for (std::size_t i = 0; i < siteCount; ++i) {
            // A timber house gets neither ring items nor ring trees.
            if (tile.sites[i].kind != kindValue(SiteKind::TimberHouse)) {
                aroundSite(tile.sites[i]);
            }
        }
        if (newGen) {
            wearItems();
        }
    }
};

void generateTile(TileContent& tile, bool sitesOnly)
{
    // Initialises the members by position, so reordering the fields of TileGenerator would break
    // this line.
    TileGenerator generator{tile, static_cast<uint64_t>(tile.seed), gridKey(tile.tileX, tile.tileZ),
                            tile.generation > 2, fixedLandmarks(tile.seed, tile.generation)};
    if (sitesOnly) {
        generator.sites();
    } else {
        generator.run();
    }
}

}  // namespace

// The returned reference belongs to the calling thread's cache. It ends when 128 other tiles have
// been used since, or with the thread, so a caller walking many tiles should not hold on to it.
const TileContent& worldTileContent(uint32_t seed, int32_t tileX, int32_t tileZ, int generation)
{
    // Nodes of a list never move, so a reference stays good until its tile is dropped.
    thread_local std::list<TileContent> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->seed == seed && it->tileX == tileX && it->tileZ == tileZ && it->generation == generation) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    }
    TileContent tile;
    tile.seed = seed;
    tile.tileX = tileX;
    tile.tileZ = tileZ;
    tile.generation = generation;
    generateTile(tile, false);
    cache.push_front(std::move(tile));
    // The new tile is already at the front, so the one dropped here is never the one returned.
    if (cache.size() > tileCacheCapacity) {
        cache.pop_back();
    }
    return cache.front();
}

// Does not consult the whole-tile cache. The returned list follows the same lifetime rule as a
// tile, with 1024 entries.
const std::vector<PointOfInterest>& worldTileSites(uint32_t seed, int32_t tileX, int32_t tileZ, int generation)
{
    using Key = std::tuple<uint32_t, int32_t, int32_t, int32_t>;
    struct Entry {
        Key key;
        std::vector<PointOfInterest> sites;
    };
    thread_local std::list<Entry> cache;
    // Finds an entry without walking the long list. Splicing keeps list iterators valid, so a hit
    // reorders the list and leaves this map untouched.
    thread_local std::map<Key, std::list<Entry>::iterator> index;
    const Key key{seed, tileX, tileZ, generation};
    const auto found = index.find(key);
    if (found != index.end()) {
        cache.splice(cache.begin(), cache, found->second);
        return cache.front().sites;
    }
    TileContent tile;
    tile.seed = seed;
    tile.tileX = tileX;
    tile.tileZ = tileZ;
    tile.generation = generation;
    generateTile(tile, true);
    cache.push_front({key, std::move(tile.sites)});
    index.emplace(key, cache.begin());
    if (cache.size() > tileSitesCacheCapacity) {
        // The key is read from the last entry, so the map must be updated before that entry is
        // destroyed; a leftover iterator would dangle.
        index.erase(cache.back().key);
        cache.pop_back();
    }
    return cache.front().sites;
}

}  // namespace korvale
