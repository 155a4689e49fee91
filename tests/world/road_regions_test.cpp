/*
 * Checks the road network that is generated region by region, from hubs and links through spurs to
 * the segment queries on a World. A region stores the links from its hub to the hubs east and
 * north of it, plus spurs to sites, cut into short segments whose ids and path keys encode region
 * and mode. The tests join segments back into paths with joinedPaths and compare them with
 * routeRoad, the terrain and the sites. Others pin exact hub positions, try junction picking on a
 * hand-made road, and check that the region cache gives several threads the same content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/road_regions.h"
#include "world/road_routing.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// The tests that count spurs and steep stretches need a world that contains some, so another seed
// may leave them failing their final counts.
constexpr uint32_t seed = 1977;

double horizontal(double ax, double az, double bx, double bz)
{
    return std::hypot(bx - ax, bz - az);
}

uint64_t regionKey(int32_t rx, int32_t rz)
{
    // The tests add modes, segment numbers and the hub number to this key with OR, which relies on
    // its low 12 bits being clear.
    return gridKey(rx, rz) | 0x5000000000000000ULL;
}

int32_t modeOf(const RoadSegment& segment)
{
    // Mode 0 is the link to the east hub, 1 the link to the north hub, and 2 to 8 are spurs.
    return static_cast<int32_t>(segment.pathKey & 0xfff);
}

// The region's paths put back together from their segments, by mode.
std::map<int32_t, std::vector<RoadPoint>> joinedPaths(const RoadRegionData& region)
{
    std::map<int32_t, std::vector<RoadPoint>> paths;
    for (const RoadSegment& segment : region.segments) {
        std::vector<RoadPoint>& path = paths[modeOf(segment)];
        // Neighbouring segments repeat the point where they meet, so one copy is dropped: two
        // segments of 21 points give a path of 41. This relies on the segments of a path being
        // stored in order.
        if (!path.empty()) {
            EXPECT_EQ(path.back(), segment.points.front()) << "segments of a path share their joining point";
            path.pop_back();
        }
        path.insert(path.end(), segment.points.begin(), segment.points.end());
    }
    return paths;
}

RoadEnd endOf(const RoadHub& hub)
{
    return {hub.x, hub.y, hub.z, hub.id};
}

// Holds the content by value, so later builds are compared with what was first seen rather than
// with a shared object.
struct RegionCopy {
    std::vector<RoadSegment> segments;
    std::map<std::pair<int32_t, int32_t>, std::vector<RoadPiece>> pieceGrid;
};

RegionCopy copyOf(const RoadRegionData& region)
{
    return {region.segments, region.pieceGrid};
}

TEST(RoadRegions, EachLinkIsStoredOnlyByTheRegionAtItsWestOrSouthEnd)
{
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        const RoadHub hub = roadRegionHub(seed, generation, 0, 0);
        const RoadHub east = roadRegionHub(seed, generation, 1, 0);
        const RoadHub north = roadRegionHub(seed, generation, 0, 1);
        const auto region = roadRegionData(seed, generation, 0, 0);
        const auto paths = joinedPaths(*region);
        // Both links must exist before the at() calls below, which throw on a missing mode.
        ASSERT_TRUE(paths.count(0) && paths.count(1));

        // Routing the links afresh must give exactly the joined points, which shows that cutting a
        // path into segments neither loses nor alters one.
        const RoadPath eastLink = routeRoad(seed, generation, 0, 0, 0, endOf(hub), endOf(east), 0, false, {});
        const RoadPath northLink = routeRoad(seed, generation, 0, 0, 1, endOf(hub), endOf(north), 0, false, {});
        EXPECT_EQ(paths.at(0), eastLink.points);
        EXPECT_EQ(paths.at(1), northLink.points);
        EXPECT_EQ(paths.at(0).front().x, hub.x);
        EXPECT_EQ(paths.at(0).front().z, hub.z);
        EXPECT_EQ(paths.at(0).back().x, east.x);
        EXPECT_EQ(paths.at(0).back().z, east.z);

        // These are the regions at the far ends of the two links. If they kept copies of their
        // own, the same road would exist twice in the network.
        for (const auto& [rx, rz] : {std::pair{1, 0}, std::pair{0, 1}}) {
            const std::shared_ptr<const RoadRegionData> neighbour = roadRegionData(seed, generation, rx, rz);
            for (const RoadSegment& segment : neighbour->segments) {
                EXPECT_NE(segment.startId, hub.id) << "a neighbour stores a link of region (0, 0)";
            }
        }
    }
}

TEST(RoadRegions, SegmentsHoldTwentyOnePointsAndNameTheirPath)
{
    for (int generation : {2, 4}) {
        // Region -1 is included so that the keys are also checked with a negative coordinate.
        for (int32_t rx = -1; rx <= 0; ++rx) {
            SCOPED_TRACE(testing::Message() << "generation " << generation << ", region " << rx);
            const auto region = roadRegionData(seed, generation, rx, 2);
            std::set<uint64_t> ids;
            std::map<int32_t, uint64_t> nextIndex;
            for (const RoadSegment& segment : region->segments) {
                const int32_t mode = modeOf(segment);
                ASSERT_GE(mode, 0);
                ASSERT_LE(mode, 8);
                EXPECT_EQ(segment.pathKey, regionKey(rx, 2) | static_cast<uint64_t>(mode));
                // Counts the segments already seen on this path. The number in an id is 128 + 48 *
                // mode + index, so mode 2 with index 3 gives 227. Ids of different paths stay
                // apart as long as a path has at most 48 segments.
                const uint64_t index = nextIndex[mode]++;
                EXPECT_EQ(segment.id, regionKey(rx, 2) | (128 + 48 * static_cast<uint64_t>(mode) + index));
                EXPECT_TRUE(ids.insert(segment.id).second);
                EXPECT_GE(segment.points.size(), 2u);
                EXPECT_LE(segment.points.size(), 21u);
                // Links are class 0, the first spur is class 1 and later spurs are class 2.
                EXPECT_EQ(segment.roadClass, mode <= 1 ? 0 : mode == 2 ? 1 : 2);
            }
            for (const auto& [mode, points] : joinedPaths(*region)) {
                SCOPED_TRACE(mode);
                const std::size_t n = points.size();
                // Each segment after the first adds 20 new points: 41 points need 39 / 20 + 1 = 2
                // segments, and 42 need 40 / 20 + 1 = 3. Short paths are split off because n - 2
                // would wrap around for n below 2.
                EXPECT_EQ(nextIndex[mode], n <= 21 ? 1u : (n - 2) / 20 + 1);
            }
        }
    }
}

// Spurs leave the roads at interior points far from hubs and from each other
// and end, faded out, in front of their site.
TEST(RoadRegions, SpursJoinExistingRoadsAndEndAtTheirSites)
{
    std::size_t spurs = 0;
    for (int generation : {3, 4}) {
        for (int32_t rz = 0; rz <= 1; ++rz) {
            for (int32_t rx = 0; rx <= 1; ++rx) {
                SCOPED_TRACE(testing::Message() << "generation " << generation << ", region " << rx << " " << rz);
                const auto region = roadRegionData(seed, generation, rx, rz);
                const auto paths = joinedPaths(*region);
                // Collects the points a spur may branch from: the region's own two links first,
                // then the west neighbour's east link and the south neighbour's north link, which
                // both end at this region's hub.
                std::vector<RoadPoint> roads = paths.count(0) ? paths.at(0) : std::vector<RoadPoint>{};
                if (paths.count(1)) {
                    roads.insert(roads.end(), paths.at(1).begin(), paths.at(1).end());
                }
                for (const auto& [mode, points] :
                     {std::pair{0, joinedPaths(*roadRegionData(seed, generation, rx - 1, rz))},
                      std::pair{1, joinedPaths(*roadRegionData(seed, generation, rx, rz - 1))}}) {
                    if (points.count(mode)) {
                        roads.insert(roads.end(), points.at(mode).begin(), points.at(mode).end());
                    }
                }
                // Spurs must start at least 180 m from these points: this hub, the four hubs
                // around it and, as the loop below goes on, the starts of earlier spurs.
                std::vector<Vec3> keepAway = {
                    {roadRegionHub(seed, generation, rx, rz).x, 0, roadRegionHub(seed, generation, rx, rz).z}};
                for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
                    const RoadHub other = roadRegionHub(seed, generation, rx + dx, rz + dz);
                    keepAway.push_back({other.x, 0.0, other.z});
                }
                std::vector<PointOfInterest> sites =
                    referencePointsOfInterest(seed, generation, 1200.0f,
                                              {(rx + 0.5) * roadRegionSize, 0.0, (rz + 0.5) * roadRegionSize});
                // A region covers a block of 3 by 3 cells, so region (1, 0) takes cells 3 to 5 in
                // x and 0 to 2 in z. Their sites join the reference points, since a spur may end
                // at either sort.
                for (int32_t cz = 3 * rz; cz < 3 * rz + 3; ++cz) {
                    for (int32_t cx = 3 * rx; cx < 3 * rx + 3; ++cx) {
                        const auto cell = cellData(seed, generation, cx, cz);
                        sites.insert(sites.end(), cell->sites.begin(), cell->sites.end());
                    }
                }
                // The map yields modes in rising order, and the checks depend on it: a spur is
                // compared only with the roads and points added by the spurs before it.
                for (const auto& [mode, points] : paths) {
                    if (mode < 2) {
                        continue;
                    }
                    SCOPED_TRACE(mode);
                    ++spurs;
                    const RoadPoint& start = points.front();
                    const bool onRoad = std::any_of(roads.begin(), roads.end(), [&](const RoadPoint& p) {
                        return p.x == start.x && p.z == start.z;
                    });
                    EXPECT_TRUE(onRoad);
                    for (const Vec3& other : keepAway) {
                        EXPECT_GE(horizontal(other.x, other.z, start.x, start.z), 180.0);
                    }
                    keepAway.push_back({start.x, 0.0, start.z});
                    EXPECT_EQ(points.back().fade, 1.0f);
                    // Searching from the back finds the segment that finishes the path, the one
                    // whose endId names the site.
                    const RoadSegment& last = *std::find_if(
                        region->segments.rbegin(), region->segments.rend(),
                        [&, mode = mode](const RoadSegment& s) { return modeOf(s) == mode; });
                    EXPECT_EQ(identityTag(last.endId), siteTag);
                    // Only the first spur becomes a road that later ones may join, and its end is
                    // one more point they must keep away from.
                    if (mode == 2) {
                        roads.insert(roads.end(), points.begin(), points.end());
                        const RoadPoint& end = points.back();
                        keepAway.push_back({end.x, 0.0, end.z});
                    }
                    const auto site = std::find_if(sites.begin(), sites.end(), [&](const PointOfInterest& s) {
                        return s.id == last.endId;
                    });
                    // The search result is dereferenced below, so a missing site has to stop the
                    // test here.
                    ASSERT_NE(site, sites.end());
                    // The road stops on the +z side of the site, 15 m away, or 23 m for a fuel
                    // station: a site at z = 400 is reached at 415 or 423.
                    EXPECT_EQ(points.back().x, site->x);
                    EXPECT_EQ(points.back().z,
                              site->z + (site->kind == kindValue(SiteKind::FuelStation) ? 23.0 : 15.0));
                }
            }
        }
    }
    // Without this count the test would also pass on regions that have no spurs at all.
    EXPECT_GT(spurs, 4u);
}

// Beyond 1,000,000 m there are no sites, so a region there has only its links.
TEST(RoadRegions, RegionWithoutSitesHasOnlyItsLinks)
{
    const auto region = roadRegionData(seed, 4, 700, 700);
    const auto paths = joinedPaths(*region);
    // Any spur would appear as an extra path, so a size of two rules them out.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths.count(0) && paths.count(1));
    EXPECT_FALSE(region->pieceGrid.empty());
}

// A stretch steeper than 28% along the road, or across a slope steeper than
// 35%, fades the road fully at its ends and their neighbours, then less.
TEST(RoadRegions, SteepStretchesFadeOverFivePointsEachSide)
{
    const auto height = [](double x, double z) { return terrainHeight(seed, 4, x, z); };
    std::size_t steep = 0;
    for (int32_t rz = -3; rz <= -2; ++rz) {
        for (int32_t rx = -3; rx <= -2; ++rx) {
            for (const auto& [mode, points] : joinedPaths(*roadRegionData(seed, 4, rx, rz))) {
                SCOPED_TRACE(testing::Message() << "region " << rx << " " << rz << ", mode " << mode);
                const long n = static_cast<long>(points.size());
                for (long j = 1; j < n; ++j) {
                    const RoadPoint& p = points[static_cast<std::size_t>(j - 1)];
                    const RoadPoint& q = points[static_cast<std::size_t>(j)];
                    const double l = horizontal(p.x, p.z, q.x, q.z);
                    const double mx = (p.x + q.x) / 2.0, mz = (p.z + q.z) / 2.0;
                    // Central differences over 24 m around the step's midpoint give the slope of
                    // the ground along x and z.
                    const double gx = (height(mx + 12.0, mz) - height(mx - 12.0, mz)) / 24.0;
                    const double gz = (height(mx, mz + 12.0) - height(mx, mz - 12.0)) / 24.0;
                    const double grade = std::fabs(q.y - p.y) / l;
                    // Projects the slope onto the direction square to the road. For a step due
                    // east the second term vanishes and the result is |gz|, the tilt from one side
                    // of the road to the other.
                    const double across = std::fabs((q.x - p.x) * -gz + (q.z - p.z) * gx) / l;
                    // The limits sit one percentage point above 28% and 35%, so a step close to
                    // the threshold, where small differences could decide, is not required to
                    // fade.
                    if (grade < 0.29 && across < 0.36) {
                        continue;
                    }
                    ++steep;
                    // Minimum fade by distance, in points, from either end of the steep step. The
                    // last three values are the smoothstep 3t^2 - 2t^3 at t = 0.75, 0.5 and 0.25.
                    const float least[] = {1.0f, 1.0f, 0.84375f, 0.5f, 0.15625f};
                    for (long k = -5; k <= 5; ++k) {
                        for (long marked : {j - 1, j}) {
                            const long i = marked + k;
                            // The index is signed, so offsets before the path's start go negative
                            // and are skipped. A distance of 5 demands nothing and must be
                            // filtered out before least is read, since that array has five
                            // entries.
                            if (i >= 0 && i < n && k != -5 && k != 5) {
                                // The fade may exceed the minimum, because a point three steps
                                // from one steep stretch can lie at the end of another and then
                                // needs 1.0.
                                EXPECT_GE(points[static_cast<std::size_t>(i)].fade, least[std::labs(k)]) << i;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(steep, 0u);
}

TEST(RoadRegions, HubsStayInsideTheirRegion)
{
    for (int generation : {2, 3, 4}) {
        for (int32_t rz = -2; rz <= 2; ++rz) {
            for (int32_t rx = -2; rx <= 2; ++rx) {
                SCOPED_TRACE(testing::Message() << "generation " << generation << ", region " << rx << " " << rz);
                const RoadHub hub = roadRegionHub(seed, generation, rx, rz);
                // The low bits 0x3e8 are 1000, clear of the segment numbers: mode 8 with index 47
                // reaches only 128 + 384 + 47 = 559.
                EXPECT_EQ(hub.id, gridKey(rx, rz) | 0x50000000000003e8ULL);
                // The height must be that of the final position; a hub moved after its height was
                // sampled would fail here.
                EXPECT_EQ(hub.y, static_cast<double>(terrainHeight(seed, generation, hub.x, hub.z)));
                const double lowX = rx * roadRegionSize, lowZ = rz * roadRegionSize;
                // From generation 4 on a hub may leave the middle of its region, but it keeps 96 m
                // from the borders.
                if (generation >= 4) {
                    EXPECT_GE(hub.x, lowX + 96.0);
                    EXPECT_LE(hub.x, lowX + roadRegionSize - 96.0);
                    EXPECT_GE(hub.z, lowZ + 96.0);
                    EXPECT_LE(hub.z, lowZ + roadRegionSize - 96.0);
                    continue;
                }
                // Unrefined: the seed point in the middle 36%, or 26 m north of a
                // fuel station, diner or junkyard near it.
                const bool middle = hub.x >= lowX + 0.32 * roadRegionSize - 0.01 &&
                                    hub.x <= lowX + 0.68 * roadRegionSize + 0.01 &&
                                    hub.z >= lowZ + 0.32 * roadRegionSize - 0.01 &&
                                    hub.z <= lowZ + 0.68 * roadRegionSize + 0.01;
                // One matching site is enough. A hub placed by a site takes over its x and adds 26
                // to its z, so both are compared exactly.
                bool bySite = false;
                for (const PointOfInterest& site :
                     referencePointsOfInterest(seed, generation, 400.0f, {hub.x, 0.0, hub.z})) {
                    bySite |= (site.kind == kindValue(SiteKind::FuelStation) ||
                               site.kind == kindValue(SiteKind::Diner) || site.kind == kindValue(SiteKind::Junkyard)) &&
                              site.x == hub.x && site.z + 26.0 == hub.z;
                }
                EXPECT_TRUE(middle || bySite);
            }
        }
    }
}

TEST(RoadRegions, HubsMatchTheFullSearch)
{
    // Hubs as the search gives them when it samples every candidate's slope in
    // full (taken before candidates that cannot win were cut short): both signs,
    // far regions, both seeds, and the unrefined older generations.
    struct Pinned {
        uint32_t seed;
        int generation;
        int32_t rx, rz;
        uint64_t x, y, z;  // bits of the hub's coordinates
    };
    // Any intended change that moves a hub or alters its height needs new values here. The first
    // row is a hub near x = 970.5, z = 752.6, and the last row has the same x and z under
    // generation 2, with only the low bits of y differing. Region (-651, 650) puts a hub about 800
    // m inside the 1,000,000 m limit in x.
    const Pinned hubs[] = {
        {1977u, 4, 0, 0, 0x408e544860000000ULL, 0xbfb9866e80000000ULL, 0x4087852bc0000000ULL},
        {1977u, 4, -1, -1, 0xc074fc0180000000ULL, 0x4055c35a80000000ULL, 0xc07a68a5c0000000ULL},
        {1977u, 4, 3, -2, 0x40b6eb4380000000ULL, 0x4013d66100000000ULL, 0xc0a08d8920000000ULL},
        {1977u, 4, -7, 5, 0xc0c3207400000000ULL, 0xbfc96d72c0000000ULL, 0x40c0e5b880000000ULL},
        {1977u, 4, 100, 100, 0x4102de7580000000ULL, 0x4010e984e0000000ULL, 0x4102d495e0000000ULL},
        {1977u, 4, -651, 650, 0xc12e7e4560000000ULL, 0xbfe1f393c0000000ULL, 0x412e7dea80000000ULL},
        {4242u, 4, 0, 0, 0x4089a5ee20000000ULL, 0x3fd58e9500000000ULL, 0x40912b1cc0000000ULL},
        {4242u, 4, 1, -1, 0x40a351b120000000ULL, 0x400b713980000000ULL, 0xc088b585c0000000ULL},
        {4242u, 4, -30, 12, 0xc0e63e64a0000000ULL, 0x404f8fcf00000000ULL, 0x40d25e9160000000ULL},
        {4242u, 4, 512, -513, 0x4128027e00000000ULL, 0x40477a8680000000ULL, 0xc1280767a0000000ULL},
        {4242u, 3, 2, -3, 0x40b00f7660000000ULL, 0x4017f98720000000ULL, 0xc0ae8e09e0000000ULL},
        {1977u, 2, 0, 0, 0x408e544860000000ULL, 0xbfb9866d00000000ULL, 0x4087852bc0000000ULL},
    };
    for (const Pinned& p : hubs) {
        SCOPED_TRACE(testing::Message() << "seed " << p.seed << " generation " << p.generation << ", region "
                                        << p.rx << " " << p.rz);
        const RoadHub hub = roadRegionHub(p.seed, p.generation, p.rx, p.rz);
        // Comparing bits allows no tolerance, so even a change in the last place of a coordinate
        // fails.
        EXPECT_EQ(std::bit_cast<uint64_t>(hub.x), p.x);
        EXPECT_EQ(std::bit_cast<uint64_t>(hub.y), p.y);
        EXPECT_EQ(std::bit_cast<uint64_t>(hub.z), p.z);
    }
}

TEST(FindRoadJunction, PicksASideOnPointFarFromUsedPoints)
{
    // A straight east-west road through region (0, 0), a point every 10 m.
    RoadPath road;
    // The points run from x = 0 to 1500, so a target at x = 600 has one straight beside it, and
    // the expected distance is just the difference in z.
    for (int i = 0; i <= 150; ++i) {
        road.points.push_back({10.0 * i, 0.0, 700.0, 4.0f, 0.0f});
    }
    const std::vector<RoadPath> paths{road};
    struct Case {
        const char* name;
        Vec3 target;
        std::vector<Vec3> used;
        float reach;
        float distance;  // 1e9 = none
        double x;
        // The normal points from the road towards the target: 1 for a target to the north, -1 for
        // one to the south.
        double normalZ;
    };
    // Several refusals differ from an accepted case in a single value: a reach of 90 falls short
    // of the 100 m to the road, and a target 20 m away is inside the 24 m limit. The used point at
    // (640, 700) is 40 m from the nearest road point and blocks it, while the one at (400, 900) is
    // about 283 m away and does not.
    const Case cases[] = {
        {"north of the road", {600.0, 0.0, 800.0}, {}, 600.0f, 100.0f, 600.0, 1.0},
        {"south of the road", {600.0, 0.0, 550.0}, {}, 600.0f, 150.0f, 600.0, -1.0},
        {"beyond reach", {600.0, 0.0, 800.0}, {}, 90.0f, 1e9f, 0.0, 0.0},
        {"road within 24 m", {600.0, 0.0, 720.0}, {}, 600.0f, 1e9f, 0.0, 0.0},
        {"ahead of the road", {1700.0, 0.0, 700.0}, {}, 600.0f, 1e9f, 0.0, 0.0},
        {"used point takes the nearest", {600.0, 0.0, 800.0}, {{640.0, 0.0, 700.0}}, 600.0f, 1e9f, 0.0, 0.0},
        {"used point far enough", {600.0, 0.0, 800.0}, {{400.0, 0.0, 900.0}}, 600.0f, 100.0f, 600.0, 1.0},
        {"side points outside the shrunk region", {20.0, 0.0, 800.0}, {}, 600.0f, 1e9f, 0.0, 0.0},
        {"junction much farther than the road", {600.0, 0.0, 950.0}, {{600.0, 0.0, 700.0}}, 600.0f, 1e9f, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadJunction junction = findRoadJunction(paths, 0, 0, c.used, c.reach, c.target);
        EXPECT_FLOAT_EQ(junction.distance, c.distance);
        // When no junction is found only the distance is checked, and position and normal are left
        // open.
        if (c.distance < 1e9f) {
            EXPECT_EQ(junction.position.x, c.x);
            EXPECT_EQ(junction.position.z, 700.0);
            EXPECT_DOUBLE_EQ(junction.normal.x, 0.0);
            EXPECT_DOUBLE_EQ(junction.normal.z, c.normalZ);
        }
    }
}

TEST(RoadRegions, ContentIsTheSameFromManyThreadsAndAfterEviction)
{
    const std::vector<std::pair<int32_t, int32_t>> keys{{5, 5}, {6, 5}, {5, 6}};
    std::vector<std::shared_ptr<const RoadRegionData>> first;
    std::vector<RegionCopy> copies;
    for (const auto& [rx, rz] : keys) {
        // Keeping these pointers alive matters beyond the copies: while the old regions exist
        // their addresses cannot be reused, so a rebuilt region is certain to compare unequal
        // below.
        first.push_back(roadRegionData(seed, 4, rx, rz));
        copies.push_back(copyOf(*first.back()));
    }
    // A cache's worth of other regions pushes these out.
    for (int32_t i = 0; i < static_cast<int32_t>(roadRegionCacheCapacity); ++i) {
        // The remainder and quotient lay the regions out in rows of eight, so each key is new: i =
        // 9 gives region (41, 41). None of them coincides with the three keys under test.
        roadRegionData(seed, 2, 40 + i % 8, 40 + i / 8);
    }

    constexpr int threadCount = 4;
    std::vector<std::vector<std::shared_ptr<const RoadRegionData>>> seen(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Each thread writes only to its own row of seen, so the rows need no lock, and they
            // are read after the joins.
            seen[t].resize(keys.size());
            for (std::size_t k = 0; k < keys.size(); ++k) {
                // Thread t starts at key t and wraps around. With four threads and three keys,
                // thread 3 begins at key 0 like thread 0, so two of them may build the same region
                // at once.
                const std::size_t i = (k + static_cast<std::size_t>(t)) % keys.size();
                seen[t][i] = roadRegionData(seed, 4, keys[i].first, keys[i].second);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(seen[0][i], first[i]) << "the region was not rebuilt after eviction";
        EXPECT_FALSE(copies[i].segments.empty());
        for (int t = 0; t < threadCount; ++t) {
            // This compares pointers, so equal content in separate objects is not enough: the
            // threads must share one region.
            EXPECT_EQ(seen[t][i], seen[0][i]) << "racing builds must keep the first insert";
            EXPECT_EQ(seen[t][i]->segments, copies[i].segments);
            EXPECT_EQ(seen[t][i]->pieceGrid, copies[i].pieceGrid);
        }
    }
}

TEST(RoadSegmentsNear, ReturnsEveryNearbySegmentOnce)
{
    const World world = generatorWorld(seed, 4, 8);
    // Beside the hub of region (1, 0): the link arriving from the west belongs to region (0, 0).
    const RoadHub hub = roadRegionHub(seed, 4, 1, 0);
    const Vec3 at{hub.x + 10.0, 0.0, hub.z - 10.0};
    const float radius = 200.0f;
    // Confirms the set-up: the query's western edge still lies in region column 1, so a search
    // limited to the regions under the circle would miss the link stored by region (0, 0).
    ASSERT_EQ(std::floor((at.x - radius) / roadRegionSize), 1.0);
    const std::vector<RoadSegment> near = world.roadSegmentsNear(radius, at);
    ASSERT_FALSE(near.empty());
    std::set<uint64_t> ids;
    for (const RoadSegment& segment : near) {
        EXPECT_TRUE(ids.insert(segment.id).second);
        // A returned segment may lie a little outside the radius, by its half width plus 8 m. With
        // a half width of 4 m, points within 212 m count as close, and 1e-3 absorbs rounding.
        const bool close = std::any_of(segment.points.begin(), segment.points.end(), [&](const RoadPoint& p) {
            return horizontal(p.x, p.z, at.x, at.z) < p.halfWidth + radius + 8.0 + 1e-3;
        });
        EXPECT_TRUE(close);
    }
    // The opposite check walks the 5 by 5 regions around the origin by brute force. It uses the
    // bare radius, so segments in the extra margin may be returned but are not demanded.
    for (int32_t rz = -2; rz <= 2; ++rz) {
        for (int32_t rx = -2; rx <= 2; ++rx) {
            const std::shared_ptr<const RoadRegionData> region = roadRegionData(seed, 4, rx, rz);
            for (const RoadSegment& segment : region->segments) {
                const bool within = std::any_of(segment.points.begin(), segment.points.end(), [&](const RoadPoint& p) {
                    return horizontal(p.x, p.z, at.x, at.z) < radius;
                });
                if (within) {
                    EXPECT_EQ(ids.count(segment.id), 1u) << "missing segment " << segment.id;
                }
            }
        }
    }
}

TEST(RoadSegmentsNear, RefusesBadQueriesAndCapsTheRadius)
{
    const World world = generatorWorld(seed, 4, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float radius;
        Vec3 at;
    };
    // The coordinates of 1000000.5 lie half a metre past the world's limit, once on the positive
    // and once on the negative side.
    const Case refused[] = {
        {"NaN radius", nan, {1500.0, 0.0, 900.0}},
        {"infinite radius", inf, {1500.0, 0.0, 900.0}},
        {"negative radius", -1.0f, {1500.0, 0.0, 900.0}},
        {"x beyond the world", 100.0f, {1000000.5, 0.0, 900.0}},
        {"z beyond the world", 100.0f, {1500.0, 0.0, -1000000.5}},
        {"NaN x", 100.0f, {static_cast<double>(nan), 0.0, 900.0}},
        {"infinite z", 100.0f, {1500.0, 0.0, static_cast<double>(inf)}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(world.roadSegmentsNear(c.radius, c.at).empty());
    }
    const Vec3 at{1500.0, 0.0, 900.0};
    const std::vector<RoadSegment> capped = world.roadSegmentsNear(1200.0f, at);
    EXPECT_FALSE(capped.empty());
    // Too large a radius is cut down, not refused: 5000 m gives the same segments in the same
    // order as 1200 m.
    EXPECT_EQ(world.roadSegmentsNear(5000.0f, at), capped);
    // A smaller radius must still narrow the result, or a query that ignored its radius would pass
    // the check above.
    EXPECT_LT(world.roadSegmentsNear(100.0f, at).size(), capped.size());
}

}  // namespace
}  // namespace korvale
