/*
 * Checks the roads that routeRoad lays between two RoadEnds: when there is a road at all, where
 * its points lie, how wide it is and where its surface fades out. Ends are put on the terrain with
 * onGround, set on the flat ground far out, or taken from a generated fuel station. Several
 * generations are run because the rules differ between them, as the point counts for a 12 m road
 * show. The result must depend on the arguments alone, whichever thread makes the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "world/points_of_interest.h"
#include "world/road_regions.h"
#include "world/road_routing.h"
#include "world/terrain.h"

namespace korvale {
namespace {

constexpr uint32_t seed = 1977;

double horizontal(double ax, double az, double bx, double bz)
{
    return std::hypot(bx - ax, bz - az);
}

RoadEnd onGround(int generation, double x, double z, uint64_t id)
{
    return {x, static_cast<double>(terrainHeight(seed, generation, x, z)), z, id};
}

// A fuel station of the generated world, found by walking outwards from the origin.
PointOfInterest someFuelStation(int generation)
{
    // Looks around 40 points 2,000 m apart along x while z cycles from 0 to 4,000 m, so i = 7
    // searches at (14000, 2000).
    for (int i = 0; i < 40; ++i) {
        const Vec3 at{2000.0 * i, 0.0, 1000.0 * (i % 5)};
        for (const PointOfInterest& site : referencePointsOfInterest(seed, generation, 1200.0f, at)) {
            if (site.kind == kindValue(SiteKind::FuelStation)) {
                return site;
            }
        }
    }
    ADD_FAILURE() << "no fuel station found";
    return {};
}

TEST(RouteRoad, NeedsTwelveMetresBetweenItsEnds)
{
    struct Case {
        int generation;
        double distance;
        std::size_t fewestPoints;  // 0 = no points at all
    };
    // The limit is inclusive: 11.9 m gives no points, 12.0 m gives a road. The 51 for 400 m is 50
    // steps of 8 m plus the starting point.
    const Case cases[] = {
        {2, 11.9, 0}, {3, 11.9, 0}, {4, 11.9, 0}, {2, 12.0, 5}, {3, 12.0, 5}, {4, 12.0, 2}, {3, 400.0, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << ", " << c.distance << " m");
        const RoadEnd a = onGround(c.generation, 900.0, 700.0, 1);
        const RoadEnd b = onGround(c.generation, 900.0 + c.distance, 700.0, 2);
        const RoadPath path = routeRoad(seed, c.generation, 0, 0, 0, a, b, 0, false, {});
        EXPECT_EQ(path.mode, 0);
        EXPECT_EQ(path.start, a);
        EXPECT_EQ(path.end, b);
        if (c.fewestPoints == 0) {
            EXPECT_TRUE(path.points.empty());
            // front() and back() below need at least one point, so a case without a road ends
            // here.
            continue;
        }
        ASSERT_GE(path.points.size(), c.fewestPoints);
        EXPECT_DOUBLE_EQ(path.points.front().x, a.x);
        EXPECT_DOUBLE_EQ(path.points.front().z, a.z);
        EXPECT_NEAR(path.points.back().x, b.x, 1e-9);
        EXPECT_NEAR(path.points.back().z, b.z, 1e-9);
    }
}

// Beyond 1,000,000 m the terrain is flat, so the cheapest way is the straight line.
TEST(RouteRoad, FlatGroundGivesAStraightEvenlySpacedRoad)
{
    const int32_t rx = 700, rz = 700;
    const RoadEnd a{1076000.0, 0.0, 1076100.0, 11};
    const RoadEnd b{1076900.0, 0.0, 1076500.0, 12};
    const RoadPath path = routeRoad(seed, 4, rx, rz, 1, a, b, 0, false, {});
    ASSERT_GT(path.points.size(), 100u);
    const RoadPoint& first = path.points.front();
    const RoadPoint& last = path.points.back();
    EXPECT_EQ(first.x, a.x);
    EXPECT_EQ(first.y, a.y);
    EXPECT_EQ(first.z, a.z);
    EXPECT_EQ(last.x, b.x);
    EXPECT_EQ(last.y, b.y);
    EXPECT_EQ(last.z, b.z);

    // The ends lie 900 m and 400 m apart on the two axes, which makes 984.9 m. A 900th of that is
    // about 1.1 m, so the 8 m minimum sets the spacing; the other term takes over beyond 7,200 m.
    const double length = horizontal(a.x, a.z, b.x, b.z);
    const double spacing = std::max(length / 900.0, 8.0);
    for (std::size_t j = 0; j < path.points.size(); ++j) {
        SCOPED_TRACE(j);
        const RoadPoint& p = path.points[j];
        // Cross product of the road's direction and the offset from a, divided by the length: the
        // signed distance of the point from the straight line.
        const double offLine = ((b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x)) / length;
        EXPECT_NEAR(offLine, 0.0, 1e-6);
        EXPECT_EQ(p.y, 0.0);
        if (j > 0) {
            const double step = horizontal(path.points[j - 1].x, path.points[j - 1].z, p.x, p.z);
            // The last step takes what is left over: 984.9 m holds 123 steps of 8 m and about 0.9
            // m more. A zero step would mean that the end point is there twice.
            if (j + 1 < path.points.size()) {
                EXPECT_NEAR(step, spacing, 1e-3);
            } else {
                EXPECT_GT(step, 0.0);
                EXPECT_LE(step, spacing + 1e-3);
            }
        }
    }
}

TEST(RouteRoad, SameInputsGiveTheSameRoadOnAnyThread)
{
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        const RoadEnd a = onGround(generation, 700.0, 600.0, 1);
        const RoadEnd b = onGround(generation, 2100.0, 1100.0, 2);
        const Vec3 direction{0.0, 0.0, 1.0};
        const RoadPath here = routeRoad(seed, generation, 0, 0, 4, a, b, 2, true, direction);
        RoadPath there;
        // Joined within the same statement, so the result is fully written before it is compared
        // and the captured locals outlive the thread.
        std::thread([&] { there = routeRoad(seed, generation, 0, 0, 4, a, b, 2, true, direction); }).join();
        EXPECT_FALSE(here.points.empty());
        EXPECT_EQ(here, there);
        EXPECT_EQ(here, routeRoad(seed, generation, 0, 0, 4, a, b, 2, true, direction));
    }
}

TEST(RouteRoad, WidthsAndFadesStayInTheirRanges)
{
    // The bounds are w0 w1 plus and minus 0.16 w1. For class 0 these are 12.3 and 0.48, which
    // gives 11.82 to 12.78; classes 1 and 2 centre on 6.0 and 3.8 with a swing of 0.32.
    struct Case {
        int32_t roadClass;
        float narrowest;
        float widest;
    };
    // Half-width = (0.16 sin(...) + w0) w1.
    const Case cases[] = {{0, 11.82f, 12.78f}, {1, 5.68f, 6.32f}, {2, 3.48f, 4.12f}};
    for (int generation : {2, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "generation " << generation << ", class " << c.roadClass);
            const RoadEnd a = onGround(generation, 300.0, 300.0, 1);
            const RoadEnd b = onGround(generation, 1300.0, 900.0, 2);
            const RoadPath path = routeRoad(seed, generation, 0, 0, 2, a, b, c.roadClass, false, {});
            ASSERT_GT(path.points.size(), 10u);
            EXPECT_EQ(path.roadClass, c.roadClass);
            for (const RoadPoint& p : path.points) {
                EXPECT_GE(p.halfWidth, c.narrowest - 1e-4f);
                EXPECT_LE(p.halfWidth, c.widest + 1e-4f);
                EXPECT_GE(p.fade, 0.0f);
                EXPECT_LE(p.fade, 1.0f);
                // Compared exactly: a point takes the terrain height at its own x and z, not one
                // interpolated between neighbours.
                EXPECT_EQ(p.y, static_cast<double>(terrainHeight(seed, generation, p.x, p.z)));
            }
        }
    }
}

TEST(RouteRoad, VanishesAtSitesAndAtSpurEnds)
{
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        const PointOfInterest station = someFuelStation(generation);
        const RoadEnd a{station.x, station.y, station.z, station.id};
        // A bare cast rounds towards zero and would put a station at a small negative coordinate
        // into region 0 instead of -1.
        const int32_t rx = static_cast<int32_t>(std::floor(station.x / roadRegionSize));
        const int32_t rz = static_cast<int32_t>(std::floor(station.z / roadRegionSize));
        // Summed over the five ends, since at a single end the road may already have faded for
        // another reason.
        std::size_t fadedByTheEnd = 0;
        for (const auto& [dx, dz] : {std::pair{220.0, 40.0}, std::pair{-200.0, 100.0}, std::pair{60.0, -230.0},
                                     std::pair{150.0, 150.0}, std::pair{-170.0, -120.0}}) {
            SCOPED_TRACE(testing::Message() << "end " << dx << " " << dz);
            const RoadEnd b = onGround(generation, station.x + dx, station.z + dz, 7);
            const RoadPath open = routeRoad(seed, generation, rx, rz, 3, a, b, 2, false, {});
            const RoadPath spur = routeRoad(seed, generation, rx, rz, 3, a, b, 2, true, {});
            ASSERT_EQ(open.points.size(), spur.points.size());
            ASSERT_GT(open.points.size(), 5u);

            std::size_t nearStation = 0;
            const double length = horizontal(a.x, a.z, b.x, b.z);
            const std::size_t last = open.points.size() - 1;
            for (std::size_t j = 0; j <= last; ++j) {
                SCOPED_TRACE(j);
                const RoadPoint& p = open.points[j];
                const RoadPoint& q = spur.points[j];
                EXPECT_EQ(p.x, q.x);
                EXPECT_EQ(p.z, q.z);
                const double fromStation = horizontal(p.x, p.z, station.x, station.z);
                if (fromStation <= 20.9) {
                    ++nearStation;
                    EXPECT_EQ(p.fade, 1.0f);
                } else if (fromStation < 30.0) {
                    // The surface returns over the 9 m beyond the 21 m clearance.
                    const float v = static_cast<float>((fromStation - 21.0) / 9.0);
                    // The bound falls smoothly from 1 at 21 m to 0 at 30 m; at 25.5 m v is 0.5 and
                    // so is the bound. A stronger fade is accepted.
                    EXPECT_GE(p.fade, 1.0f - (3.0f - 2.0f * v) * v * v - 1e-4f);
                }
                // Estimated from the point's share of the straight length, not measured: halfway
                // through the list it is half the length.
                const double toEnd = (1.0 - static_cast<double>(j) / static_cast<double>(last)) * length;
                // Further than this from the end the spur flag must change nothing; nearer, it may
                // only raise the fade.
                if (toEnd >= 13.1) {
                    EXPECT_EQ(q.fade, p.fade);
                } else {
                    EXPECT_GE(q.fade, p.fade);
                    fadedByTheEnd += q.fade > p.fade;
                }
            }
            EXPECT_GT(nearStation, 0u);
            EXPECT_EQ(spur.points.back().fade, 1.0f);
        }
        EXPECT_GT(fadedByTheEnd, 0u);
    }
}

TEST(RouteRoad, CurvedSpurLeavesAlongItsStartDirection)
{
    const RoadEnd a = onGround(3, 800.0, 800.0, 1);
    const RoadEnd b = onGround(3, 1100.0, 800.0, 2);
    // The line from a to b runs along +x, at right angles to both directions, so a road that
    // ignored them would score about 0. The 0.7 asks for a first step within about 45 degrees.
    // Trying both signs rules out a bend that goes the right way by chance.
    for (const Vec3 direction : {Vec3{0.0, 0.0, 1.0}, Vec3{0.0, 0.0, -1.0}}) {
        const RoadPath path = routeRoad(seed, 3, 0, 0, 5, a, b, 2, true, direction);
        ASSERT_GE(path.points.size(), 3u);
        const double dx = path.points[1].x - path.points[0].x;
        const double dz = path.points[1].z - path.points[0].z;
        EXPECT_GT((dx * direction.x + dz * direction.z) / std::hypot(dx, dz), 0.7);
    }
}

}  // namespace
}  // namespace korvale
