/*
 * Checks how strongly roads cover a point and how that coverage raises the ground above the bare
 * terrain. The first two tests use hand-made road pieces whose coverage can be worked out on
 * paper. The others build generated worlds, sample points across their roads with
 * samplesAcrossRoads, and compare World::groundHeight with the free functions terrainHeight and
 * terrainHeightWithRoads. Those comparisons hold only when the free functions get the same seed
 * and generation as the world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/ground_height.h"
#include "world/road_regions.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr uint32_t seed = 1977;

// The cubic 3t² - 2t³, the expected ramp across the 0.65 m edge band, with t the distance inside
// the edge divided by 0.65. For 0.5 m inside, t is about 0.769 and the result about 0.865.
float smooth(float t)
{
    return (3.0f - 2.0f * t) * t * t;
}

TEST(RoadPieceCoverage, FullInsideFadingAcrossTheEdgeBand)
{
    // A piece along x from (0, 0) to (10, 0).
    struct Case {
        const char* name;
        float halfWidth0, halfWidth1, fade0, fade1;
        double x, z;
        float coverage;
    };
    // Distances are read against the half width: at z = 1.675 the point is 0.325 m inside a half
    // width of 2, half of the 0.65 m band, so coverage is 0.5. Fade and width are interpolated
    // along the piece: x = 2.5 is a quarter of the way, so a fade from 0 to 1 gives 0.25 and
    // leaves 0.75.
    const Case cases[] = {
        {"centre line", 2.0f, 2.0f, 0.0f, 0.0f, 5.0, 0.0, 1.0f},
        {"0.65 m inside the edge", 2.0f, 2.0f, 0.0f, 0.0f, 5.0, -1.35, 1.0f},
        {"middle of the edge band", 2.0f, 2.0f, 0.0f, 0.0f, 5.0, 1.675, 0.5f},
        {"on the edge", 2.0f, 2.0f, 0.0f, 0.0f, 5.0, 2.0, 0.0f},
        {"outside the box", 2.0f, 2.0f, 0.0f, 0.0f, 5.0, 2.5, 0.0f},
        {"rounded cap before the start", 2.0f, 2.0f, 0.0f, 0.0f, -1.0, 0.0, 1.0f},
        {"edge of the cap", 2.0f, 2.0f, 0.0f, 0.0f, -1.9, 0.0, smooth(0.1f / 0.65f)},
        {"faded out", 2.0f, 2.0f, 1.0f, 1.0f, 5.0, 0.0, 0.0f},
        {"half faded", 2.0f, 2.0f, 0.5f, 0.5f, 5.0, 0.0, 0.5f},
        {"fade along the piece", 2.0f, 2.0f, 0.0f, 1.0f, 2.5, 0.0, 0.75f},
        {"width along the piece", 2.0f, 4.0f, 0.0f, 0.0f, 10.0, 3.5, smooth(0.5f / 0.65f)},
        {"narrow end", 2.0f, 4.0f, 0.0f, 0.0f, 0.0, 2.5, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadPiece piece{{0.0, 3.0, 0.0, c.halfWidth0, c.fade0}, {10.0, 3.0, 0.0, c.halfWidth1, c.fade1}};
        EXPECT_NEAR(roadPieceCoverage(piece, c.x, c.z), c.coverage, 2e-5f);
    }
    // A piece 1 mm long counts as no road: the point is on its centre line, yet coverage must be
    // exactly zero.
    const RoadPiece tiny{{0.0, 0.0, 0.0, 2.0f, 0.0f}, {0.001, 0.0, 0.0, 2.0f, 0.0f}};
    EXPECT_EQ(roadPieceCoverage(tiny, 0.0005, 0.0), 0.0f);
}

TEST(RoadCoverage, TakesTheBestPieceOfAPolyline)
{
    // The corner point carries a fade of 0.6. The point (2, 0) lies a fifth of the way to it, so
    // the fade there is 0.12 and the coverage 0.88; (10, 8) mirrors that on the second piece. The
    // point (5, 5) is 5 m from both pieces, beyond the half width of 2.
    const std::vector<RoadPoint> bend{
        {0.0, 0.0, 0.0, 2.0f, 0.0f}, {10.0, 0.0, 0.0, 2.0f, 0.6f}, {10.0, 0.0, 10.0, 2.0f, 0.0f}};
    // No points, or a single one, form no piece and so give no coverage.
    EXPECT_EQ(roadCoverage({}, 0.0, 0.0), 0.0f);
    EXPECT_EQ(roadCoverage({bend[0]}, 0.0, 0.0), 0.0f);
    EXPECT_NEAR(roadCoverage(bend, 2.0, 0.0), 1.0f - 0.6f * 0.2f, 1e-6f);
    EXPECT_NEAR(roadCoverage(bend, 10.0, 8.0), 1.0f - 0.6f * 0.2f, 1e-6f);
    EXPECT_EQ(roadCoverage(bend, 5.0, 5.0), 0.0f);
}

// Points across roads of a generated world, with the coverage of every road
// segment near each one measured directly.
struct Sample {
    double x, z;
    float coverage;
};

// Walks the segments near a fixed centre and, at every third point, steps sideways along the
// perpendicular (-dz, dx) of the piece that ends there.
std::vector<Sample> samplesAcrossRoads(const World& world)
{
    std::vector<Sample> samples;
    const Vec3 centre{1500.0, 0.0, 900.0};
    const std::vector<RoadSegment> segments = world.roadSegmentsNear(600.0f, centre);
    for (const RoadSegment& segment : segments) {
        // Starts at 1 because the direction comes from the previous point.
        for (std::size_t i = 1; i < segment.points.size(); i += 3) {
            const RoadPoint& p = segment.points[i];
            const double dx = segment.points[i].x - segment.points[i - 1].x;
            const double dz = segment.points[i].z - segment.points[i - 1].z;
            const double length = std::hypot(dx, dz);
            // Gives 46 positions, from -16 m to 15.5 m, so a line starts beside the road, crosses
            // it and leaves it again.
            for (double across = -16.0; across <= 16.0; across += 0.7) {
                const double x = p.x - dz / length * across;
                const double z = p.z + dx / length * across;
                float best = 0.0f;
                // Looks up the roads again around the sample itself, since another segment may
                // cover it more than the one being walked.
                for (const RoadSegment& other : world.roadSegmentsNear(30.0f, {x, 0.0, z})) {
                    best = std::max(best, roadCoverage(other.points, x, z));
                }
                samples.push_back({x, z, best});
            }
        }
    }
    return samples;
}

TEST(GroundHeight, BareTerrainAwayFromRoadsAndOnTheSurfaceOnThem)
{
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        const World world = generatorWorld(seed, generation, 8);
        std::size_t onRoad = 0, offRoad = 0, strongRoad = 0;
        for (const Sample& s : samplesAcrossRoads(world)) {
            const float terrain = terrainHeight(seed, generation, s.x, s.z);
            const float ground = world.groundHeight(s.x, s.z);
            // Exact equality: the world must return the very same float as the direct calculation,
            // not merely a close one.
            ASSERT_EQ(ground, terrainHeightWithRoads(seed, generation, s.x, s.z));
            if (s.coverage == 0.0f) {
                ++offRoad;
                ASSERT_EQ(ground, terrain) << s.x << " " << s.z;
                continue;
            }
            ++onRoad;
            strongRoad += s.coverage > 0.9f;
            // 0.01 .. 0.055 m above the terrain, scaled by the coverage.
            const float lift = ground - terrain;
            // Pieces faded beyond 0.999 at both ends are left out of the surface.
            const float slack = 6e-5f + 1e-6f * std::fabs(terrain);
            // With both ends faded to 0.999, coverage is at most 0.001 and the lift at most
            // 0.000055 m, which the fixed part of the slack absorbs. The part that grows with the
            // terrain height allows for float rounding in the subtraction.
            ASSERT_GE(lift, 0.01f * s.coverage - slack) << s.x << " " << s.z;
            ASSERT_LE(lift, 0.055f * s.coverage + slack) << s.x << " " << s.z;
        }
        // Without these counts the loop could pass while having met no road, or no bare ground.
        EXPECT_GT(offRoad, 100u);
        EXPECT_GT(onRoad, 100u);
        EXPECT_GT(strongRoad, 10u);
    }
}

TEST(GroundHeight, OutsideTheWorldGivesTheBareTerrain)
{
    const World world = generatorWorld(seed, 4, 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Two points lie just past one million metres, the rest are not finite. As NaN never equals
    // itself, the comparison also needs the terrain height to be an ordinary number here.
    const double points[][2] = {{1000000.5, 0.0}, {0.0, -1000000.5}, {nan, 10.0}, {10.0, inf}, {-inf, nan}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1]);
        EXPECT_EQ(world.groundHeight(p[0], p[1]), terrainHeight(seed, 4, p[0], p[1]));
    }
}

TEST(GroundHeight, SwitchingCellsAndWorldsGivesTheIsolatedAnswers)
{
    const World a = generatorWorld(seed, 4, 8);
    const World b = generatorWorld(seed + 1, 4, 8);
    const World c = generatorWorld(seed, 3, 8);
    const std::vector<Sample> samples = samplesAcrossRoads(a);
    ASSERT_GT(samples.size(), 40u);
    std::vector<float> isolated;
    // A new thread begins without any thread-local state left by earlier queries on this one.
    // Joining before the vector is read keeps the two threads from touching it together.
    std::thread([&] {
        for (std::size_t i = 0; i < 40; ++i) {
            isolated.push_back(a.groundHeight(samples[i].x, samples[i].z));
        }
    }).join();
    for (std::size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.groundHeight(samples[i].x, samples[i].z), isolated[i]);
        // The results of these two calls are dropped; they only put a distant cell and another
        // world between two queries of the same point in a.
        b.groundHeight(samples[i].x + 5000.0, samples[i].z);
        c.groundHeight(samples[i].x, samples[i].z);
        EXPECT_EQ(a.groundHeight(samples[i].x, samples[i].z), isolated[i]);
        EXPECT_EQ(b.groundHeight(samples[i].x, samples[i].z), terrainHeightWithRoads(seed + 1, 4, samples[i].x, samples[i].z));
    }
}

}  // namespace
}  // namespace korvale
