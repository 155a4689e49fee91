/*
 * Tests the sites that are generated from a seed. cellData yields the sites of one 512 m cell,
 * cellPointsOfInterestNear gathers them around a point and adds the camp's oasis, and
 * pointsOfInterestNear also drops sites that lose to a rival. The tests restate the placement and
 * conflict rules in small helpers and compare the answers over many cells, so a changed rule has
 * to be changed here too. Counters at the end of the longer tests make sure that the loops met the
 * cases they are about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// The differences are taken in double and only the result is narrowed, so points far from the
// origin keep their accuracy while the limits are still compared in float.
float squaredDistance(double ax, double az, double bx, double bz)
{
    return static_cast<float>((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

// Samples the terrain at each pair of offsets and returns the height range first and the highest
// sample second. The range tells how level the ground is, and the top is what a site stands on.
std::pair<float, float> spread(uint32_t seed, int generation, double x, double z, std::initializer_list<double> dxs,
                               std::initializer_list<double> dzs)
{
    float hi = -1e9f, lo = 1e9f;
    for (double dx : dxs) {
        for (double dz : dzs) {
            const float h = terrainHeight(seed, generation, x + dx, z + dz);
            hi = std::max(hi, h);
            lo = std::min(lo, h);
        }
    }
    return {hi - lo, hi};
}

bool inInnerPart(double v, int32_t index, double size)
{
    // The inner part runs from 12 % to 88 % of the cell, with 0.01 m to spare. Cell 1 of size 512
    // gives 573.44 to 962.56, and cell -1 gives -450.56 to -61.44, so negative cells need no
    // special case.
    return v >= (index + 0.12) * size - 0.01 && v <= (index + 0.88) * size + 0.01;
}

TEST(CellData, SitesFollowTheirPlacementRules)
{
    int general = 0, buildings = 0;
    // Two seeds, two generations and 9 x 9 cells make 324 cells, on both sides of the origin.
    for (uint32_t seed : {1977u, 4242u}) {
        for (int generation : {2, 4}) {
            for (int32_t cz = -4; cz <= 4; ++cz) {
                for (int32_t cx = -4; cx <= 4; ++cx) {
                    SCOPED_TRACE(testing::Message()
                                 << "seed " << seed << " gen " << generation << " cell " << cx << "," << cz);
                    const auto cell = cellData(seed, generation, cx, cz);
                    ASSERT_TRUE(cell);
                    EXPECT_EQ(cell->cellX, cx);
                    EXPECT_EQ(cell->cellZ, cz);
                    const uint64_t key = gridKey(cx, cz);
                    // The rank must rise strictly from site to site. A cell therefore has at most
                    // one general site, one oasis and one pallet shack, in that order, and
                    // starting at -1 lets the first site have rank 0.
                    int lastOrder = -1;
                    for (const PointOfInterest& site : cell->sites) {
                        const int order = site.kind == kindValue(SiteKind::Oasis)         ? 1
                                          : site.kind == kindValue(SiteKind::PalletShack) ? 2
                                                                                          : 0;
                        EXPECT_GT(order, lastOrder) << "sites out of order or repeated";
                        lastOrder = order;
                        if (order == 0) {
                            ++general;
                            EXPECT_TRUE(site.kind >= kindValue(SiteKind::Well) &&
                                        site.kind <= kindValue(SiteKind::OpenMetalBuilding))
                                << site.kind;
                            // The id is made of the cell key and fixed bits. Its low digits are
                            // 200 for the general site, 201 for the oasis and 203 for the shack,
                            // so the ids within a cell differ.
                            EXPECT_EQ(site.id, key | 0x1000000000000200ULL);
                            // Nine samples over an 18 m square. The site stands 0.015 m above the
                            // highest of them, so none of the sampled ground rises through it.
                            const auto [range, top] = spread(seed, generation, site.x, site.z, {-9, 0, 9}, {-9, 0, 9});
                            EXPECT_LT(range, 0.8f);
                            // Added in float before widening; the comparison is exact, so the
                            // order of the two steps counts.
                            EXPECT_EQ(site.y, static_cast<double>(top + 0.015f));
                            EXPECT_TRUE(inInnerPart(site.x, cx, 512) && inInnerPart(site.z, cz, 512));
                            // Timber houses are the one kind of reference site allowed within 70
                            // m, because they give way to a larger site later on.
                            for (const PointOfInterest& p :
                                 referencePointsOfInterest(seed, generation, 70.0f, {site.x, 0, site.z})) {
                                EXPECT_EQ(p.kind, kindValue(SiteKind::TimberHouse));
                            }
                        } else if (order == 2) {
                            ++buildings;
                            EXPECT_EQ(site.id, key | 0x1000000000000203ULL);
                            // A shack is smaller, so four corners of a 4 m square are enough, but
                            // the ground has to be more level: 0.42 m against 0.8 m.
                            const auto [range, top] = spread(seed, generation, site.x, site.z, {-2, 2}, {-2, 2});
                            EXPECT_LT(range, 0.42f);
                            EXPECT_EQ(site.y, static_cast<double>(top + 0.01f));
                            EXPECT_TRUE(inInnerPart(site.x, cx, 512) && inInnerPart(site.z, cz, 512));
                            for (const PointOfInterest& other : cell->sites) {
                                if (other.id != site.id) {
                                    // 2025 is 45 squared: the shack keeps more than 45 m from the
                                    // other sites of its cell.
                                    EXPECT_GT(squaredDistance(other.x, other.z, site.x, site.z), 2025.0f);
                                }
                            }
                            for (const PointOfInterest& p :
                                 referencePointsOfInterest(seed, generation, 45.0f, {site.x, 0, site.z})) {
                                EXPECT_EQ(p.kind, kindValue(SiteKind::TimberHouse));
                            }
                        }
                    }
                }
            }
        }
    }
    // Without these counts the test would also pass if no cell had a site at all.
    EXPECT_GT(general, 20);
    EXPECT_GT(buildings, 5);
}

TEST(CellData, OasisOnlyWhereTheDrawAllowsAndInAHollow)
{
    // One cell in 384 draws an oasis; look at those cells only.
    const uint32_t seed = 1977;
    const int generation = 4;
    int drawn = 0, oases = 0;
    // The block has 121 x 121 = 14641 cells, and at one draw in 384 about 38 of them qualify. The
    // search stops after twelve, and the check on drawn below fails if there were fewer.
    for (int32_t cz = -60; cz <= 60 && drawn < 12; ++cz) {
        for (int32_t cx = -60; cx <= 60 && drawn < 12; ++cx) {
            // The draw is seeded with the id that ends in 200, that of the general site, although
            // the oasis itself gets the id ending in 201.
            const uint64_t base = static_cast<uint64_t>(seed) ^ (gridKey(cx, cz) | 0x1000000000000200ULL);
            if (mix64(base + 733) % 384 != 0) {
                continue;
            }
            ++drawn;
            const auto cell = cellData(seed, generation, cx, cz);
            // A drawn cell need not hold an oasis, since the hollow may be missing, so the loop
            // only counts those it finds.
            for (const PointOfInterest& site : cell->sites) {
                if (site.kind != kindValue(SiteKind::Oasis)) {
                    continue;
                }
                ++oases;
                SCOPED_TRACE(testing::Message() << "cell " << cx << "," << cz);
                EXPECT_EQ(site.id, gridKey(cx, cz) | 0x1000000000000201ULL);
                EXPECT_EQ(site.y, static_cast<double>(terrainHeight(seed, generation, site.x, site.z)));
                // Within 130 m of the cell centre and lower than its 23 m rim.
                const double centreX = (cx + 0.5) * 512.0, centreZ = (cz + 0.5) * 512.0;
                // The small allowance covers rounding when the distance is worked out again from
                // the final position.
                EXPECT_LE(std::hypot(site.x - centreX, site.z - centreZ), 130.0 + 1e-6);
                float rim = 1e9f;
                // Forty points 9 degrees apart on a circle of 23 m. The lowest one decides, so the
                // ground has to be higher all the way round.
                for (int i = 0; i < 40; ++i) {
                    const float a = static_cast<float>(2 * i) * 3.1415927f / 40.0f;
                    rim = std::min(rim, terrainHeight(seed, generation, site.x + std::cos(a) * 23.0f,
                                                      site.z + std::sin(a) * 23.0f));
                }
                EXPECT_GT(rim - static_cast<float>(site.y), 0.1f);
            }
        }
    }
    EXPECT_EQ(drawn, 12);
    EXPECT_GT(oases, 0);

    // Cells whose draw fails never hold an oasis.
    for (int32_t cx = -4; cx <= 4; ++cx) {
        const uint64_t base = static_cast<uint64_t>(seed) ^ (gridKey(cx, 0) | 0x1000000000000200ULL);
        if (mix64(base + 733) % 384 == 0) {
            continue;
        }
        const auto cell = cellData(seed, generation, cx, 0);
        for (const PointOfInterest& site : cell->sites) {
            EXPECT_NE(site.kind, kindValue(SiteKind::Oasis));
        }
    }
}

TEST(CellPointsOfInterestNear, RefusesBadInputAndCapsTheRadius)
{
    const World world = generatorWorld(1977, 4, 8);
    const Vec3 at{2600, 0, 900};
    const float inf = std::numeric_limits<float>::infinity();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        float radius;
        Vec3 position;
    };
    // An infinite radius gives an empty list and is not cut down to the cap, as a large finite one
    // is. The far position lies half a metre beyond the 1,000,000 m limit.
    const Case empty[] = {
        {"negative radius", -1.0f, at},         {"infinite radius", inf, at},
        {"NaN radius", std::nanf(""), at},      {"far position", 100.0f, {1000000.5, 0, 0}},
        {"NaN position", 100.0f, {0, 0, dnan}},
    };
    for (const Case& c : empty) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(cellPointsOfInterestNear(world, c.radius, c.position).empty());
    }
    const std::vector<PointOfInterest> capped = cellPointsOfInterestNear(world, 1200.0f, at);
    EXPECT_FALSE(capped.empty());
    // Any radius above 1200 m counts as 1200 m. The lists must agree in order as well as in
    // content.
    EXPECT_EQ(cellPointsOfInterestNear(world, 5000.0f, at), capped);
    // Negative zero is a radius of zero, not a negative radius to be refused.
    EXPECT_EQ(cellPointsOfInterestNear(world, -0.0f, at), cellPointsOfInterestNear(world, 0.0f, at));
}

// Every cell site within r, by scanning a wide block of cells.
std::vector<PointOfInterest> cellSitesWithin(const World& world, float r, const Vec3& p)
{
    std::vector<PointOfInterest> out;
    // The floor matters left of the origin: -300 / 512 is about -0.59 and belongs to cell -1,
    // while a plain cast would give 0.
    const int32_t cx = static_cast<int32_t>(std::floor(p.x / 512)), cz = static_cast<int32_t>(std::floor(p.z / 512));
    // The block is wider than the radius needs. For 1000 m the span is 1 + 3 = 4, which makes 9 x
    // 9 cells.
    const int32_t span = static_cast<int32_t>(r / 512) + 3;
    // Rows of z outside and x inside: the result is compared element by element with the real
    // query, so the scan order must match.
    for (int32_t z = cz - span; z <= cz + span; ++z) {
        for (int32_t x = cx - span; x <= cx + span; ++x) {
            const auto cell = cellData(world.seed, world.generation, x, z);
            for (const PointOfInterest& s : cell->sites) {
                if (withinHorizontalRadius(r, s.x, s.z, p.x, p.z)) {
                    out.push_back(s);
                }
            }
        }
    }
    return out;
}

TEST(CellPointsOfInterestNear, RevisionTwoListsEveryCellSiteButNearTheCamp)
{
    World world = generatorWorld(4242, 4, 2);
    world.campEnabled = false;
    // The camp is put far away so that the clear zone around it hides none of the expected sites.
    world.campPosition = {1.0e5, 0, 1.0e5};
    const Vec3 at{-300, 0, 700};
    const std::vector<PointOfInterest> expected = cellSitesWithin(world, 1000.0f, at);
    // The steps below use expected[0] and expected[1], so the test must stop here if the list is
    // too short.
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(cellPointsOfInterestNear(world, 1000.0f, at), expected);

    // 55 m around the camp stays clear; suppressed sites never show.
    const PointOfInterest& near = expected[0];
    // The two distances lie just inside and just outside the 55 m zone. The zone applies although
    // campEnabled is false in this world.
    for (double offset : {54.9, 55.1}) {
        SCOPED_TRACE(offset);
        world.campPosition = {near.x + offset, 0, near.z};
        const std::vector<PointOfInterest> got = cellPointsOfInterestNear(world, 1000.0f, at);
        const bool listed =
            std::any_of(got.begin(), got.end(), [&](const PointOfInterest& s) { return s.id == near.id; });
        EXPECT_EQ(listed, offset > 55.0);
    }
    // The loop left the camp 55.1 m from the first site, so that site is listed again and the
    // suppressed one is the only one missing.
    world.suppressedSites.insert(expected[1].id);
    const std::vector<PointOfInterest> got = cellPointsOfInterestNear(world, 1000.0f, at);
    EXPECT_TRUE(std::none_of(got.begin(), got.end(), [&](const PointOfInterest& s) { return s.id == expected[1].id; }));
    EXPECT_EQ(got.size(), expected.size() - 1);
}

TEST(CellPointsOfInterestNear, CampOasisFollowsTheCamp)
{
    World world = generatorWorld(1977, 4, 2);
    world.campPosition = {2738.72998046875, -0.45620891, 710.45849609375};
    const Vec3 camp = world.campPosition;
    // Looks the oasis up by its id, not by its kind, since an ordinary cell oasis may be listed as
    // well.
    const auto oasisOf = [](const std::vector<PointOfInterest>& sites) {
        const auto it =
            std::find_if(sites.begin(), sites.end(), [](const PointOfInterest& s) { return s.id == campOasisId; });
        return it == sites.end() ? std::optional<PointOfInterest>{} : std::optional<PointOfInterest>{*it};
    };
    const auto oasis = oasisOf(cellPointsOfInterestNear(world, 400.0f, camp));
    ASSERT_TRUE(oasis);
    EXPECT_EQ(oasis->kind, kindValue(SiteKind::Oasis));
    EXPECT_EQ(oasis->id, 0x1020000100000202ULL);
    const double reach = std::hypot(oasis->x - camp.x, oasis->z - camp.z);
    EXPECT_GE(reach, 80.0);
    // The farthest reach is 255 + 85 = 340 m, so the 400 m query above covers the oasis wherever
    // it falls.
    EXPECT_LE(reach, 255.0 + 85.0);
    EXPECT_EQ(oasis->y, static_cast<double>(terrainHeight(1977, 4, oasis->x, oasis->z)));

    // Out of reach of the query, suppressed, or without a camp: not listed.
    EXPECT_FALSE(oasisOf(cellPointsOfInterestNear(world, static_cast<float>(reach) - 1.0f, camp)));
    world.campEnabled = false;
    EXPECT_FALSE(oasisOf(cellPointsOfInterestNear(world, 400.0f, camp)));
    world.campEnabled = true;
    world.suppressedSites.insert(campOasisId);
    EXPECT_FALSE(oasisOf(cellPointsOfInterestNear(world, 400.0f, camp)));
    // The suppression goes by id, and the id is the same for each camp, so it has to be lifted
    // before the next camp can show an oasis.
    world.suppressedSites.clear();

    // Another camp gets its own oasis; coming back gives the first one again.
    world.campPosition = {camp.x + 3000.0, 0, camp.z};
    const auto other = oasisOf(cellPointsOfInterestNear(world, 1200.0f, world.campPosition));
    ASSERT_TRUE(other);
    EXPECT_NE(other->x, oasis->x);
    world.campPosition = camp;
    // The whole record must match, so the oasis depends on the camp position and not on the camps
    // visited before.
    EXPECT_EQ(oasisOf(cellPointsOfInterestNear(world, 400.0f, camp)), oasis);
}

// Whether rival removes site under the conflict rule of revision 3 on.
bool removes(uint32_t seed, const PointOfInterest& rival, const PointOfInterest& site)
{
    if (rival.id == site.id || rival.kind == kindValue(SiteKind::Oasis) || site.kind == kindValue(SiteKind::Oasis)) {
        return false;
    }
    const float d2 = squaredDistance(rival.x, rival.z, site.x, site.z);
    // Exactly one of the two is a timber house. The house gives way within 45 m, and it never
    // removes the larger site.
    if ((rival.kind == kindValue(SiteKind::TimberHouse)) != (site.kind == kindValue(SiteKind::TimberHouse))) {
        return site.kind == kindValue(SiteKind::TimberHouse) && d2 < 2025.0f;
    }
    // The smaller of the two reaches counts. Two general sites 400 m apart are rivals at 500 m,
    // but a shack and a general site at that distance are not, because the shack brings the limit
    // down to 280 m.
    const float e = std::min(rival.kind == kindValue(SiteKind::PalletShack) ? 280.0f : 500.0f,
                             site.kind == kindValue(SiteKind::PalletShack) ? 280.0f : 500.0f);
    const uint64_t pr = mix64(static_cast<uint64_t>(seed) ^ rival.id ^ 0x78a31ULL);
    const uint64_t ps = mix64(static_cast<uint64_t>(seed) ^ site.id ^ 0x78a31ULL);
    // The lower hash wins, and on equal hashes the lower id. Of two different ids only one can
    // therefore remove the other, whichever is asked first.
    return d2 < e * e && (pr < ps || (pr == ps && rival.id < site.id));
}

TEST(KeepsPointOfInterest, ASiteSurvivesExactlyWhenNoRivalRemovesIt)
{
    int removed = 0, kept = 0, areaSites = 0;
    for (uint32_t seed : {1977u, 4242u, 99u}) {
        World world = generatorWorld(seed, 4, 8);
        // Switching the camp off and moving it away keeps both its oasis and its clear zone out of
        // the comparison.
        world.campEnabled = false;
        world.campPosition = {1.0e5, 0, 1.0e5};
        const Vec3 at{0, 0, 0};
        const std::vector<PointOfInterest> survivors = world.pointsOfInterestNear(1200.0f, at);

        // Every generated site within 1200 m: revision 2 filters nothing here.
        World old = world;
        old.contentRevision = 2;
        std::vector<PointOfInterest> all = old.pointsOfInterestNear(1200.0f, at);
        for (const PointOfInterest& s : all) {
            EXPECT_TRUE(old.keepsPointOfInterest(s));
        }
        // Revision 2 leaves the area sites out, so they are added by hand to complete the list of
        // possible rivals.
        for (const PointOfInterest& s : areaPointsOfInterestNear(world, 1200.0f, at)) {
            ++areaSites;
            EXPECT_TRUE(s.kind >= kindValue(SiteKind::LargeMetalShed) &&
                        s.kind <= kindValue(SiteKind::LongCounterBuilding));
            // The mask keeps the top hexadecimal digit and the low three; the digits between them
            // vary from site to site and are ignored.
            EXPECT_EQ(s.id & 0xF000000000000FFFULL, 0x10000000000002bcULL);
            all.push_back(s);
        }
        // The filter may only take sites away, so a survivor that is not in the full list would
        // have been invented.
        for (const PointOfInterest& s : survivors) {
            EXPECT_TRUE(std::find(all.begin(), all.end(), s) != all.end()) << std::hex << s.id;
        }

        // Sites within 700 m have all their rivals (reach <= 500 m) in the list.
        for (const PointOfInterest& site : all) {
            if (squaredDistance(site.x, site.z, at.x, at.z) > 700.0f * 700.0f) {
                continue;
            }
            // Rivals are looked for among all sites, beaten ones included. A site that has itself
            // been removed still removes its weaker neighbours, so the outcome does not depend on
            // the order of the checks.
            const bool beaten =
                std::any_of(all.begin(), all.end(), [&](const PointOfInterest& r) { return removes(seed, r, site); });
            const bool listed = std::find(survivors.begin(), survivors.end(), site) != survivors.end();
            EXPECT_EQ(listed, !beaten) << "seed " << seed << " site " << std::hex << site.id << std::dec << " kind "
                                       << site.kind;
            // Raises whichever of the two counters fits, so the test can show below that both
            // outcomes occurred.
            ++(beaten ? removed : kept);
        }
    }
    EXPECT_GT(removed, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(areaSites, 0);
}

TEST(KeepsPointOfInterest, SitesAtTheMapEdgeMeetTheirRivalsBeyondIt)
{
    // Queries stop at 1e6 m, but a site listed from just inside the edge may lie
    // beyond it, and its rivals there (cell and area sites) still count. Tile
    // sites are rivals through the reference query, which has the edge rule.
    int beyondEdge = 0, beatenOnlyByAnArea = 0;
    struct Case {
        uint32_t seed;
        int generation;
        Vec3 at;
    };
    // Each query stands exactly on the 1,000,000 m limit, which is still accepted, so sites on its
    // far side come within reach.
    const Case cases[] = {
        {12345, 3, {1.0e6, 0, -19000}}, {12345, 3, {1.0e6, 0, -13600}},
        {1977, 4, {1.0e6, 0, 2000}},    {4242, 4, {-3000, 0, 1.0e6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " gen " << c.generation << " at " << c.at.x << ","
                                        << c.at.z);
        World world = generatorWorld(c.seed, c.generation, 8);
        world.campEnabled = false;
        world.campPosition = {1.0e5, 0, 1.0e5};
        const std::vector<PointOfInterest> survivors = world.pointsOfInterestNear(1200.0f, c.at);
        // The helper scans cells directly and has no edge rule, so it also finds the cell sites
        // beyond the limit.
        const std::vector<PointOfInterest> cells = cellSitesWithin(world, 1700.0f, c.at);
        const std::vector<PointOfInterest> areas = areaPointsOfInterestNear(world, 1200.0f, c.at);
        std::vector<PointOfInterest> candidates = cells;
        candidates.insert(candidates.end(), areas.begin(), areas.end());
        for (const PointOfInterest& site : candidates) {
            if (squaredDistance(site.x, site.z, c.at.x, c.at.z) > 700.0f * 700.0f) {
                continue;
            }
            const auto beats = [&](const PointOfInterest& r) { return removes(c.seed, r, site); };
            // The tile sites are asked for around each site and not around the query point, with
            // 500 m as the longest reach of a rival.
            const std::vector<PointOfInterest> tiles =
                referencePointsOfInterest(c.seed, c.generation, 500.0f, {site.x, 0, site.z});
            // The rivals are split in two groups to find sites that only an area site beats. Such
            // sites would wrongly survive if area sites past the edge were left out.
            const bool byArea = std::any_of(areas.begin(), areas.end(), beats);
            const bool byOther = std::any_of(cells.begin(), cells.end(), beats) ||
                                 std::any_of(tiles.begin(), tiles.end(), beats);
            const bool listed = std::find(survivors.begin(), survivors.end(), site) != survivors.end();
            EXPECT_EQ(listed, !byArea && !byOther) << std::hex << site.id << std::dec << " kind " << site.kind;
            if (std::fabs(site.x) > 1.0e6 || std::fabs(site.z) > 1.0e6) {
                // Counted whether the site survives or not: what matters is that sites past the
                // limit were judged at all.
                ++beyondEdge;
                beatenOnlyByAnArea += byArea && !byOther ? 1 : 0;
            }
        }
    }
    EXPECT_GT(beyondEdge, 10);
    EXPECT_GT(beatenOnlyByAnArea, 0);
}

TEST(KeepsPointOfInterest, OasesAndFixedLandmarksAlwaysStay)
{
    const World world = generatorWorld(1977, 4, 8);
    // Right on top of a generated site, an oasis or an id-0 site still stays.
    const std::vector<PointOfInterest> sites = world.pointsOfInterestNear(1200.0f, {0, 0, 0});
    // Oases and timber houses are passed over because they do not remove larger sites. The one
    // picked has to be a real rival for the checks below.
    const auto large = std::find_if(sites.begin(), sites.end(), [](const PointOfInterest& p) {
        return p.kind != kindValue(SiteKind::Oasis) && p.kind != kindValue(SiteKind::TimberHouse);
    });
    ASSERT_NE(large, sites.end());
    const PointOfInterest& s = *large;
    EXPECT_TRUE(world.keepsPointOfInterest({9, s.x, s.y, s.z, 0x1000000000000201ULL}));
    EXPECT_TRUE(world.keepsPointOfInterest({s.kind, s.x + 1.0, s.y, s.z, 0}));
    // Kind 14 at nearly the same spot, with an id other than 0, is dropped. This shows that the
    // two sites above stay because of what they are, not because the place is free.
    EXPECT_FALSE(world.keepsPointOfInterest({14, s.x + 1.0, s.y, s.z, 0x1000000000000180ULL}));
    // A default site has nothing of its own to add to the hash, so the variant comes from the
    // constant alone. The mask keeps it between 0 and 3.
    EXPECT_EQ(buildingVariant(PointOfInterest{}), static_cast<int>(mix64(9721) & 3));
}

TEST(CellData, ThreadsGetTheSingleThreadedAnswersAcrossEvictions)
{
    // More distinct cells than the shared cache holds, plus
    // terrain and neighbourhood queries; every thread walks them in its own
    // order several times, so entries are evicted and regenerated meanwhile.
    struct Key {
        uint32_t seed;
        int32_t cx, cz;
    };
    std::vector<Key> keys;
    // The keys repeat only after 2 x 41 x 37 = 3034 steps, since these three numbers share no
    // factor. Up to that many keys are therefore all different.
    for (int i = 0; i < static_cast<int>(cellCacheCapacity) + 100; ++i) {
        keys.push_back({i % 2 ? 1977u : 4242u, (i * 7) % 41 - 20, (i * 5) % 37 - 18});
    }
    // The expected answers are worked out here before the first thread starts, and the threads
    // only read them.
    std::vector<std::vector<PointOfInterest>> expectedCells;
    std::vector<float> expectedHeights;
    for (const Key& k : keys) {
        expectedCells.push_back(cellData(k.seed, 4, k.cx, k.cz)->sites);
        expectedHeights.push_back(terrainHeight(k.seed, 4, k.cx * 311.7, k.cz * -173.3));
    }
    World world = generatorWorld(1977, 4, 8);
    const std::vector<Vec3> spots = {{0, 0, 0}, {3000, 0, -2500}, {-4800, 0, 900}};
    std::vector<std::vector<PointOfInterest>> expectedNear;
    for (const Vec3& p : spots) {
        expectedNear.push_back(cellPointsOfInterestNear(world, 900.0f, p));
    }

    // The threads only count, in atomics, and the main thread judges the totals once they have
    // been joined.
    std::atomic<int> mismatches{0};
    std::atomic<int> checks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t n = 0; n < keys.size(); ++n) {
                    // The threads step through the keys by 1, 3, 5 and 7, and each round starts 31
                    // further on. Thread 1 in round 1 takes key 2 x 3 + 31 = 37 at n = 2.
                    const std::size_t i = (n * (2 * t + 1) + round * 31) % keys.size();
                    const Key& k = keys[i];
                    if (cellData(k.seed, 4, k.cx, k.cz)->sites != expectedCells[i]) {
                        ++mismatches;
                    }
                    // The bits are compared, not the values, so even a difference between 0 and -0
                    // would count as a mismatch.
                    if (std::bit_cast<uint32_t>(terrainHeight(k.seed, 4, k.cx * 311.7, k.cz * -173.3)) !=
                        std::bit_cast<uint32_t>(expectedHeights[i])) {
                        ++mismatches;
                    }
                    checks += 2;
                }
                // The sum of thread and round picks the spot, so the threads query different
                // neighbourhoods at about the same time.
                const std::size_t s = (t + round) % spots.size();
                if (cellPointsOfInterestNear(world, 900.0f, spots[s]) != expectedNear[s]) {
                    ++mismatches;
                }
                ++checks;
            }
        });
    }
    // Each thread has to be joined before its std::thread is destroyed, or the program would be
    // terminated.
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    // Four threads, three rounds, two checks for each key and one query per round. With 1000 keys
    // that would be 12 x 2001 = 24012, and a lower count would mean that a thread skipped work.
    EXPECT_EQ(checks.load(), static_cast<int>(4 * 3 * (keys.size() * 2 + 1)));
}

}  // namespace
}  // namespace korvale
