// Each thread keeps small caches of generated content. An entry must be told
// apart by everything the content depends on: asking generator 2 first and
// then generator 4 for the same place (or another seed first) must give what a
// thread with empty caches gives.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/cell_content.h"
#include "world/ground_height.h"
#include "world/points_of_interest.h"
#include "world/road_regions.h"
#include "world/road_routing.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_tiles.h"

namespace korvale {
namespace {

// The answer of a new thread, whose per-thread caches start empty.
template <typename F>
auto inNewThread(F work)
{
    std::optional<decltype(work())> out;
    std::thread([&] { out.emplace(work()); }).join();
    return std::move(*out);
}

// For a query q(generation): a new thread asking generation `first` and then
// `second` gets the same answer for `second` as a new thread asking it alone,
// and the two generations differ here (else the check could not fail).
template <typename Query>
void expectWarmEqualsCold(Query q)
{
    for (const auto& generations : {std::pair{2, 4}, std::pair{4, 2}, std::pair{3, 4}}) {
        const int first = generations.first;  // plain names: lambdas capture them
        const int second = generations.second;
        SCOPED_TRACE(testing::Message() << "generation " << first << " then " << second);
        const auto cold = inNewThread([&] { return q(second); });
        const auto warm = inNewThread([&] {
            q(first);
            return q(second);
        });
        EXPECT_TRUE(warm == cold);
        EXPECT_FALSE(inNewThread([&] { return q(first); }) == cold);
    }
}

TEST(GenerationCaches, TerrainHeightsKeepTheirSeed)
{
    // The per-seed terrain values: alternate two seeds within one thread.
    const std::vector<std::pair<double, double>> points = {{100.0, 200.0}, {-3000.5, 777.25}, {5210.0, -4100.0}};
    const auto heights = [&](uint32_t seed) {
        std::vector<uint32_t> out;
        for (const auto& [x, z] : points) {
            out.push_back(std::bit_cast<uint32_t>(terrainHeight(seed, 4, x, z)));
        }
        return out;
    };
    const auto cold1977 = inNewThread([&] { return heights(1977); });
    const auto cold4242 = inNewThread([&] { return heights(4242); });
    EXPECT_NE(cold1977, cold4242);
    inNewThread([&] {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(heights(1977), cold1977);
            terrainHeight(4242, 2, 10.0, 10.0);
            EXPECT_EQ(heights(4242), cold4242);
        }
        return 0;
    });
    expectWarmEqualsCold([](int generation) {
        return std::bit_cast<uint32_t>(terrainHeight(1977, generation, 2600.0, 3700.0));
    });
}

TEST(GenerationCaches, TileContentKeepsItsGeneration)
{
    expectWarmEqualsCold([](int generation) {
        const TileContent& tile = worldTileContent(1977, 3, -2, generation);
        return std::make_tuple(tile.sites, tile.items, tile.trees);
    });
}

TEST(GenerationCaches, AreaSitesKeepTheirGeneration)
{
    expectWarmEqualsCold([](int generation) {
        return areaPointsOfInterestNear(generatorWorld(1977, generation, 8), 1200.0f, {0.0, 0.0, 0.0});
    });
}

TEST(GenerationCaches, CampOasisKeepsItsGeneration)
{
    expectWarmEqualsCold([](int generation) {
        World world = generatorWorld(1977, generation, 8);
        world.campEnabled = true;
        world.campPosition = {2738.73, 0.0, 710.46};
        std::vector<PointOfInterest> oasis;
        for (const PointOfInterest& site : cellPointsOfInterestNear(world, 1200.0f, world.campPosition)) {
            if (site.id == campOasisId) {
                oasis.push_back(site);
            }
        }
        return oasis;
    });
}

TEST(GenerationCaches, RoadHubsKeepTheirGeneration)
{
    expectWarmEqualsCold([](int generation) { return roadRegionHub(1977, generation, 1, -1); });
}

TEST(GenerationCaches, RoutedRoadsSeeTheSitesOfTheirGeneration)
{
    // A spur to a generation-4 landmark: the fade near its end comes from the
    // sites of the tiles it crosses, which the router caches per thread.
    std::optional<PointOfInterest> target;
    for (int32_t tz = -4; tz <= 4 && !target; ++tz) {
        for (int32_t tx = -4; tx <= 4 && !target; ++tx) {
            for (const PointOfInterest& site : worldTileContent(1977, tx, tz, 4).sites) {
                if (site.kind <= kindValue(SiteKind::Junkyard)) {
                    target = site;
                    break;
                }
            }
        }
    }
    ASSERT_TRUE(target);
    const RoadEnd to{target->x, 0.0, target->z + 23.0, target->id};
    const RoadEnd from{target->x + 260.0, 0.0, target->z + 140.0, 7};
    const int32_t rx = static_cast<int32_t>(std::floor(target->x / roadRegionSize));
    const int32_t rz = static_cast<int32_t>(std::floor(target->z / roadRegionSize));
    expectWarmEqualsCold([&](int generation) {
        return routeRoad(1977, generation, rx, rz, 2, from, to, 1, true, Vec3{0.0, 0.0, 0.0});
    });
}

TEST(GenerationCaches, GroundHeightKeepsItsGeneration)
{
    // Points on a road of generation 4, where the road pieces of the current
    // 64 m cell come from the per-thread cache.
    const World world = generatorWorld(1977, 4, 8);
    const std::vector<RoadSegment> roads = world.roadSegmentsNear(600.0f, {0.0, 0.0, 0.0});
    ASSERT_FALSE(roads.empty());
    std::vector<std::pair<double, double>> points;
    for (const RoadSegment& segment : roads) {
        points.emplace_back(segment.points[1].x, segment.points[1].z);
    }
    // The cache holds one cell: ask the other generation at each point just before.
    const auto heights = [&](int before, int generation) {
        std::vector<uint32_t> out;
        for (const auto& [x, z] : points) {
            if (before != 0) {
                terrainHeightWithRoads(1977, before, x, z);
            }
            out.push_back(std::bit_cast<uint32_t>(terrainHeightWithRoads(1977, generation, x, z)));
        }
        return out;
    };
    for (const auto& generations : {std::pair{2, 4}, std::pair{4, 2}, std::pair{3, 4}}) {
        const int first = generations.first;  // plain names: lambdas capture them
        const int second = generations.second;
        SCOPED_TRACE(testing::Message() << "generation " << first << " then " << second);
        const auto cold = inNewThread([&] { return heights(0, second); });
        EXPECT_EQ(inNewThread([&] { return heights(first, second); }), cold);
        EXPECT_NE(inNewThread([&] { return heights(0, first); }), cold);
    }
}

}  // namespace
}  // namespace korvale
