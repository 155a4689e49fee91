/*
 * Checks the sites, items and trees generated for a world tile, which is chosen by seed, tile
 * coordinates and generation. Most tests walk the keys from sampleTiles, fetch each tile with
 * worldTileContent and test rules that must hold for it, instead of comparing with stored results.
 * The helpers read the index out of an id, measure how level the terrain is and tell whether a
 * point falls on a site. Since a rule about sites passes trivially when none turn up, several
 * tests also count what they met and require a minimum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world_tiles.h"

namespace korvale {
namespace {

// The inputs that select one tile. Keys are filled by position, so swapping tx and tz here would
// still compile and would mirror the sample.
struct TileKey {
    uint32_t seed;
    int32_t tx, tz;
    int generation;
};

// Every tile of a 13 x 13 block around the origin for a few seeds and versions.
std::vector<TileKey> sampleTiles(std::initializer_list<int> generations)
{
    // Two seeds times 13 x 13 tiles give 338 keys for each generation passed in, so three
    // generations make 1014.
    std::vector<TileKey> keys;
    for (uint32_t seed : {1977u, 4242u}) {
        for (int generation : generations) {
            for (int32_t tz = -6; tz <= 6; ++tz) {
                for (int32_t tx = -6; tx <= 6; ++tx) {
                    keys.push_back({seed, tx, tz, generation});
                }
            }
        }
    }
    return keys;
}

// The low twelve bits of an id number a thing within its tile, from 0 to 4095. For example
// 0x1020000100000180 gives 0x180, which is 384.
uint64_t indexOf(uint64_t id)
{
    return id & 0xFFF;
}

// Both ends are included. A negative number cast to uint64_t becomes huge, so it fails the upper
// bound instead of slipping through.
bool inRange(uint64_t v, uint64_t lo, uint64_t hi)
{
    return v >= lo && v <= hi;
}

// Range and highest of the heights on a sample pattern around a point.
std::pair<float, float> spread(const TileKey& k, double x, double z, std::initializer_list<double> dxs,
                               std::initializer_list<double> dzs)
{
    // The start values must lie beyond any real height so that the first sample replaces both. The
    // offset lists must not be empty, or the range would come out as about -2e9.
    float hi = -1e9f, lo = 1e9f;
    for (double dx : dxs) {
        for (double dz : dzs) {
            const float h = terrainHeight(k.seed, k.generation, x + dx, z + dz);
            hi = std::max(hi, h);
            lo = std::min(lo, h);
        }
    }
    return {hi - lo, hi};
}

// Footprints are rectangles centred on the site, except that the fuel station reaches further
// towards negative z: dz = -22 is inside and dz = 22 is outside. A point exactly on an edge counts
// as outside. The subtraction is done in double before narrowing to float, which keeps precision
// far from the origin.
bool insideFootprint(const PointOfInterest& p, double x, double z)
{
    const float dx = static_cast<float>(x - p.x);
    const float dz = static_cast<float>(z - p.z);
    if (p.kind == kindValue(SiteKind::FuelStation)) {
        return std::fabs(dx) < 17.0f && -23.0f < dz && dz < 21.0f;
    }
    if (p.kind == kindValue(SiteKind::TimberHouse)) {
        return std::fabs(dx) < 5.3f && std::fabs(dz) < 5.3f;
    }
    return std::fabs(dx) < 16.0f && std::fabs(dz) < 14.0f;
}

TEST(WorldTileContent, SameKeyGivesSameContentAfterEviction)
{
    for (int generation : {2, 3, 4}) {
        SCOPED_TRACE(generation);
        // Held by value, so the comparison does not depend on the cached tile surviving the loop
        // below.
        const TileContent first = worldTileContent(1977, 3, -2, generation);
        // 200 other tiles push the first one out of this thread's 128-tile cache.
        for (int32_t i = 0; i < 200; ++i) {
            // These tiles have tx from 100 to 299 and tz 7, so none of them is the tile under
            // test.
            worldTileContent(1977, 100 + i, 7, generation);
        }
        const TileContent& again = worldTileContent(1977, 3, -2, generation);
        EXPECT_EQ(again.sites, first.sites);
        EXPECT_EQ(again.items, first.items);
        EXPECT_EQ(again.trees, first.trees);
        EXPECT_EQ(again.tileX, 3);
        EXPECT_EQ(again.tileZ, -2);
    }
}

TEST(WorldTileContent, SitesAloneAreTheTilesSites)
{
    int withSites = 0;
    for (const TileKey& k : sampleTiles({2, 3, 4})) {
        SCOPED_TRACE(testing::Message() << "seed " << k.seed << " tile " << k.tx << "," << k.tz << " gen "
                                        << k.generation);
        const std::vector<PointOfInterest> alone = worldTileSites(k.seed, k.tx, k.tz, k.generation);
        // Vector equality also compares order, so both functions must list the sites in the same
        // sequence.
        EXPECT_EQ(alone, worldTileContent(k.seed, k.tx, k.tz, k.generation).sites);
        withSites += alone.empty() ? 0 : 1;
    }
    EXPECT_GT(withSites, 0);
}

TEST(WorldTileContent, IdentitiesFollowTheTilePlan)
{
    int smallSites = 0;
    for (const TileKey& k : sampleTiles({2, 3, 4})) {
        SCOPED_TRACE(testing::Message() << "seed " << k.seed << " tile " << k.tx << "," << k.tz << " gen "
                                        << k.generation);
        const TileContent& tile = worldTileContent(k.seed, k.tx, k.tz, k.generation);
        const uint64_t key = gridKey(k.tx, k.tz);
        const auto owned = [&](uint64_t id, uint64_t tag) {
            // Clearing the top four bits and the low twelve leaves bits 12 to 59, which must equal
            // the tile's grid key. An id therefore shows by itself which tile it came from.
            return identityTag(id) == tag && (id & ~(uint64_t{0xF} << 60) & ~uint64_t{0xFFF}) == key;
        };
        // Set while walking the sites and read by the item and tree loops, so the sites have to
        // come first.
        bool landmark = false;
        for (const PointOfInterest& site : tile.sites) {
            EXPECT_TRUE(owned(site.id, siteTag));
            // Timber houses use index 384 and other sites index 0, so the two can share a tile
            // without their ids colliding.
            if (site.kind == kindValue(SiteKind::TimberHouse)) {
                EXPECT_EQ(k.generation, 4);
                EXPECT_EQ(indexOf(site.id), 384u);
                ++smallSites;
            } else {
                EXPECT_TRUE(inRange(static_cast<uint64_t>(site.kind), 0, 3));
                EXPECT_EQ(indexOf(site.id), 0u);
                landmark = true;
            }
        }
        for (const WorldItem& item : tile.items) {
            EXPECT_TRUE(owned(item.id, itemTag));
            const uint64_t i = indexOf(item.id);
            // Each source of items has its own index band. Later tests depend on them: 0 to 11 and
            // 256 to 290 are scattered over the tile, and 2000 to 2003 are junkyard wheels.
            EXPECT_TRUE(inRange(i, 0, 11) || inRange(i, 64, 83) || inRange(i, 256, 271) || inRange(i, 288, 290) ||
                        inRange(i, 2000, 2003))
                << i;
            if (!landmark) {
                // Rules out bands 64 to 83 and 2000 to 2003 when the tile has no landmark; an
                // index of 70, for example, fails both conditions.
                EXPECT_TRUE(i < 64 || inRange(i, 256, 290)) << "ring item without a landmark: " << i;
            }
            if (inRange(i, 256, 271)) {
                EXPECT_EQ(item.kind, kindValue(ItemKind::Stone));
                EXPECT_TRUE(inRange(static_cast<uint64_t>(item.count), 1, 3));
            } else {
                EXPECT_EQ(item.count, 1);
            }
        }
        for (const WorldTree& tree : tile.trees) {
            EXPECT_TRUE(owned(tree.id, treeTag));
            const uint64_t i = indexOf(tree.id);
            // Indices 0 to 8 may occur on any tile, while 64 to 69 need a landmark.
            EXPECT_TRUE(inRange(i, 0, 8) || (landmark && inRange(i, 64, 69))) << i;
        }
    }
    EXPECT_GT(smallSites, 0) << "no kind-14 site in the sample: the generation-4 checks above never ran";
}

TEST(WorldTileContent, SitesStandOnFlatGround)
{
    for (const TileKey& k : sampleTiles({2, 4})) {
        const TileContent& tile = worldTileContent(k.seed, k.tx, k.tz, k.generation);
        for (const PointOfInterest& site : tile.sites) {
            SCOPED_TRACE(testing::Message() << "site " << std::hex << site.id << std::dec << " gen " << k.generation);
            // Sites lie in the inner part of their tile.
            EXPECT_GE(site.x, 256.0 * k.tx + 0.15 * 256 - 0.01);
            // For tx = 1 the limits are 294.4 and 473.6, each widened by 0.01 to absorb rounding.
            EXPECT_LE(site.x, 256.0 * k.tx + 0.85 * 256 + 0.01);
            if (site.kind == kindValue(SiteKind::TimberHouse)) {
                const auto [range, top] = spread(k, site.x, site.z, {-2, 0, 2}, {-2, 0, 2});
                EXPECT_LE(range, 0.3f);
                // The sum is made in float and then widened. Adding in double could differ in the
                // last bits and break the exact comparison.
                EXPECT_EQ(site.y, static_cast<double>(top + 0.125f));
                for (const PointOfInterest& other : tile.sites) {
                    // The list includes the house itself, whose distance of 0 would fail, so it is
                    // skipped by id.
                    if (other.id != site.id) {
                        EXPECT_GE(std::hypot(other.x - site.x, other.z - site.z), 45.0);
                    }
                }
            } else {
                // Landmarks are sampled over a wider pattern than houses, 28 by 40 units, and are
                // allowed a larger height difference.
                const auto [range, top] = spread(k, site.x, site.z, {-14, 0, 14}, {-20, 0, 20});
                EXPECT_LT(range, 1.0f);
                EXPECT_EQ(site.y, static_cast<double>(top + 0.02f));
                if (k.generation <= 2) {
                    // 78400 is 280 squared, so up to generation 2 these sites keep at least 280
                    // units from the origin.
                    EXPECT_GE(site.x * site.x + site.z * site.z, 78400.0);
                }
            }
        }
    }
}

TEST(WorldTileContent, ScatteredThingsAvoidSitesAndTheOldOrigin)
{
    for (const TileKey& k : sampleTiles({2, 4})) {
        const TileContent& tile = worldTileContent(k.seed, k.tx, k.tz, k.generation);
        std::vector<PointOfInterest> blockers = fixedLandmarks(k.seed, k.generation);
        // Scattered things have to avoid the tile's own sites as well as the fixed landmarks, so
        // both go into one list.
        blockers.insert(blockers.end(), tile.sites.begin(), tile.sites.end());
        const auto check = [&](uint64_t id, double x, double z) {
            SCOPED_TRACE(testing::Message() << std::hex << id);
            EXPECT_GE(x, 256.0 * k.tx);
            // The upper edge is excluded because x = 256 * (tx + 1) already belongs to the next
            // tile.
            EXPECT_LT(x, 256.0 * k.tx + 256.0);
            for (const PointOfInterest& p : blockers) {
                EXPECT_FALSE(insideFootprint(p, x, z)) << "site kind " << p.kind;
            }
            if (k.generation <= 2) {
                // 484 is 22 squared, compared with the squared distance to avoid a square root.
                EXPECT_GE(x * x + z * z, 484.0);
            }
        };
        for (const WorldItem& item : tile.items) {
            // Only scattered bands are checked. Landmark items may stand on the site itself: a
            // junkyard wheel sits 7.9 units from the centre, within the 16 allowed by
            // insideFootprint.
            if (indexOf(item.id) < 64 || inRange(indexOf(item.id), 256, 290)) {
                check(item.id, item.x, item.z);
            }
        }
        for (const WorldTree& tree : tile.trees) {
            // Trees from index 64 up come with a landmark and are left out for the same reason.
            if (indexOf(tree.id) < 64) {
                check(tree.id, tree.x, tree.z);
            }
        }
    }
}

TEST(WorldTileContent, ConditionsAndPartKindsByGeneration)
{
    for (const TileKey& k : sampleTiles({2, 4})) {
        const TileContent& tile = worldTileContent(k.seed, k.tx, k.tz, k.generation);
        for (const WorldItem& item : tile.items) {
            SCOPED_TRACE(testing::Message() << std::hex << item.id << std::dec << " kind " << item.kind);
            const uint64_t i = indexOf(item.id);
            if (k.generation >= 3) {
                EXPECT_EQ(item.partKind, partKindForItem(item.kind));
                // The order of the cases matters: a fixed item has condition 0 whatever its kind,
                // so that is tested before asking whether the kind carries a condition at all.
                if (item.fixedInPlace) {
                    EXPECT_EQ(item.condition, 0.0f);
                } else if (!itemKindHasCondition(item.kind)) {
                    EXPECT_EQ(item.condition, 100.0f);
                } else {
                    EXPECT_GE(item.condition, 25.0f);
                    EXPECT_LE(item.condition, 95.0f);
                    // Equality with its own floor means the condition is a whole number.
                    EXPECT_EQ(std::floor(item.condition), item.condition);
                }
            } else if (i < 12) {
                EXPECT_TRUE(item.kind == kindValue(ItemKind::WeatheredPlank) ||
                            item.kind == kindValue(ItemKind::CorrugatedMetalSheet) ||
                            item.kind == kindValue(ItemKind::DryWood));
                // In generation 2 dry wood takes the plank's part kind and only the metal sheet
                // has its own. From generation 3 on, partKindForItem decides.
                EXPECT_EQ(item.partKind, item.kind == kindValue(ItemKind::CorrugatedMetalSheet)
                                             ? kindValue(PartKind::CorrugatedMetalSheet)
                                             : kindValue(PartKind::WeatheredPlank));
                EXPECT_EQ(item.condition, 100.0f);
            } else if (inRange(i, 2000, 2003)) {
                EXPECT_EQ(item.condition, 100.0f);
            }
            // Items rest slightly above the terrain, 0.06 for the stone band and 0.08 for the
            // rest. As with the sites, the sum is made in float before widening.
            EXPECT_EQ(item.y, static_cast<double>(terrainHeight(k.seed, k.generation, item.x, item.z) +
                                                  (inRange(i, 256, 271) ? 0.06f : 0.08f)));
        }
    }
}

TEST(WorldTileContent, JunkyardsHaveFourWheelsSomeFixed)
{
    for (int generation : {2, 4}) {
        SCOPED_TRACE(generation);
        int junkyards = 0, fixed = 0;
        for (const TileKey& k : sampleTiles({generation})) {
            const TileContent& tile = worldTileContent(k.seed, k.tx, k.tz, k.generation);
            const auto site = std::find_if(tile.sites.begin(), tile.sites.end(), [](const PointOfInterest& p) {
                return p.kind == kindValue(SiteKind::Junkyard);
            });
            // The pointers refer into this tile's items and are used only within this pass of the
            // loop, before another tile is requested.
            std::vector<const WorldItem*> wheels;
            for (const WorldItem& item : tile.items) {
                if (inRange(indexOf(item.id), 2000, 2003)) {
                    wheels.push_back(&item);
                }
            }
            if (site == tile.sites.end()) {
                EXPECT_TRUE(wheels.empty());
                continue;
            }
            ++junkyards;
            // ASSERT ends the test here on a wrong count, because the loop below indexes wheels 0
            // to 3.
            ASSERT_EQ(wheels.size(), 4u);
            for (uint64_t m = 0; m < 4; ++m) {
                const WorldItem& w = *wheels[m];
                // Wheels must appear in the item list in index order, since they were collected
                // without sorting.
                EXPECT_EQ(indexOf(w.id), 2000 + m);
                EXPECT_EQ(w.kind, kindValue(ItemKind::Wheel));
                EXPECT_EQ(w.x, site->x + static_cast<double>(7.9f));
                // The wheels stand in a row along z, 0.93 apart: m = 0 lies at site z - 3.5 and m
                // = 3 at about site z - 0.71. The casts and the order of the additions matter
                // because the comparison is exact.
                EXPECT_EQ(w.z, static_cast<double>(static_cast<float>(m) * 0.93f) + (site->z - 3.5));
                // Whether a wheel is fixed follows from the seed and its id alone, so it comes out
                // the same each time the tile is generated.
                EXPECT_EQ(w.fixedInPlace, frac24(static_cast<uint64_t>(k.seed) ^ w.id) < 0.35f);
                if (w.fixedInPlace) {
                    ++fixed;
                    // The condition of a fixed wheel depends on the generation, which is why the
                    // test runs for both 2 and 4.
                    EXPECT_EQ(w.condition, generation >= 3 ? 0.0f : 100.0f);
                }
            }
        }
        EXPECT_GT(junkyards, 0);
        EXPECT_GT(fixed, 0);
    }
}

TEST(WorldTileContent, LandmarkOfTheOriginTile)
{
    // Find a seed whose origin tile has a landmark: its id is the tile key with tag 1.
    int found = 0;
    // The limit is tested between seeds, so ending on exactly 3 also needs the last tile to add no
    // more than one landmark.
    for (uint32_t seed = 1; seed < 200 && found < 3; ++seed) {
        for (const PointOfInterest& site : worldTileContent(seed, 0, 0, 4).sites) {
            if (site.kind == kindValue(SiteKind::TimberHouse)) {
                continue;
            }
            // The leading hex digit is the tag, the low twelve bits are index 0, and the bits
            // between are the key of tile 0,0.
            EXPECT_EQ(site.id, 0x1020000100000000ULL) << seed;
            ++found;
        }
    }
    EXPECT_EQ(found, 3);
}

}  // namespace
}  // namespace korvale
