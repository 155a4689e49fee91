#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "world/terrain.h"

namespace korvale {
namespace {

uint32_t bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

TEST(TerrainHeight, ReferenceHeightsAreBitExact)
{
    struct Case {
        int generation;
        double x, z;
        uint32_t bits;
    };
    const Case cases[] = {
        {2, 100, 200, 0x3FB2D8B8},    {3, 100, 200, 0x3FB2D8B8},    {2, 30, 0, 0x3F40ED22},
        {2, -115, -85, 0xBE944A48},   {4, 100, 200, 0x41D52A2C},    {4, 0, 0, 0x42255AC6},
        {4, 2500, -1200, 0x434574C4}, {4, -6000, 9000, 0x422EA84F}, {4, 20000, 15000, 0x424265CC},
        {4, 1000000, 0, 0x3FEA1D70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << " at " << c.x << ", " << c.z);
        EXPECT_EQ(bits(terrainHeight(1977, c.generation, c.x, c.z)), c.bits);
    }
}

TEST(TerrainHeight, OutOfBoundsOrNonFiniteIsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, z;
    };
    const Case cases[] = {{1000001, 0}, {0, -1000001}, {nan, 0}, {0, inf}, {-inf, 5}};
    for (int generation : {2, 3, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "generation " << generation << " at " << c.x << ", " << c.z);
            EXPECT_EQ(bits(terrainHeight(1977, generation, c.x, c.z)), 0u);
        }
    }
}

TEST(TerrainHeight, LegacyBoundIsTestedAfterRoundingToFloat)
{
    // 1,000,000.03 rounds to 1,000,000 in float: inside the bound for the
    // legacy model, outside it for the banded one.
    const float edge = terrainHeight(1977, 3, 1000000.0, 0.0);
    EXPECT_NE(edge, 0.0f);
    EXPECT_EQ(bits(terrainHeight(1977, 3, 1000000.03, 0.0)), bits(edge));
    EXPECT_EQ(bits(terrainHeight(1977, 2, 1000000.03, 0.0)), bits(terrainHeight(1977, 2, 1000000.0, 0.0)));
    EXPECT_EQ(terrainHeight(1977, 4, 1000000.03, 0.0), 0.0f);
}

TEST(TerrainHeight, FirstLayoutFlattensStartAreaAndLandmarks)
{
    // Flat at 0 near the origin and inside the start box.
    for (const auto& p :
         std::vector<std::pair<double, double>>{{0, 0}, {12, -12}, {17.9, 0}, {34, -85}, {62, -47}, {48, -65}}) {
        EXPECT_EQ(terrainHeight(1977, 2, p.first, p.second), 0.0f) << p.first << ", " << p.second;
    }
    // Inside each footprint the ground stands at the natural height of the centre.
    struct Footprint {
        float x, z, hx, hz;
    };
    for (const Footprint& f : {Footprint{-115, -85, 12, 9}, Footprint{150, 100, 8, 8}, Footprint{-145, 135, 13, 11}}) {
        const float centre = legacyBase(1977, f.x, f.z);
        for (const auto& d :
             std::vector<std::pair<float, float>>{{0, 0}, {f.hx, f.hz}, {-f.hx, f.hz}, {f.hx * 0.5f, -f.hz}}) {
            SCOPED_TRACE(testing::Message() << f.x + d.first << ", " << f.z + d.second);
            EXPECT_EQ(bits(terrainHeight(1977, 2, f.x + d.first, f.z + d.second)), bits(centre));
        }
    }
    // Generation 3 keeps the natural ground everywhere.
    EXPECT_EQ(bits(terrainHeight(1977, 3, 150, 100)), bits(legacyBase(1977, 150, 100)));
    EXPECT_NE(terrainHeight(1977, 3, 48, -65), 0.0f);
}

TEST(TerrainHeight, HashUnitReachesBothEnds)
{
    // hash32 is a bijection; find inputs whose low 24 bits are all clear / all set.
    bool sawZero = false, sawOne = false;
    for (uint32_t v = 0; v < 200000000u && !(sawZero && sawOne); ++v) {
        const uint32_t low = hash32(v) & 0xFFFFFFu;
        if (low == 0xFFFFFFu) {
            EXPECT_EQ(hashUnit(v), 1.0f);
            sawOne = true;
        } else if (low == 0) {
            EXPECT_EQ(hashUnit(v), 0.0f);
            sawZero = true;
        }
    }
    EXPECT_TRUE(sawZero && sawOne);
}

TEST(TerrainHeight, ThreadsSwitchingSeedsAgreeWithOneThread)
{
    // Each thread alternates seeds so its one-entry seed cache is replaced on
    // nearly every call; the answers must not depend on that.
    const uint32_t seeds[] = {1977, 4242, 7, 0xFFFFFFFFu};
    std::vector<float> expected;
    for (int i = 0; i < 400; ++i) {
        expected.push_back(terrainHeight(seeds[i % 4], 4, i * 37.5 - 6000.0, i * -53.25 + 2000.0));
    }

    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (int i = 0; i < 400; ++i) {
                    const int k = (i + t * 97) % 400;
                    const float h = terrainHeight(seeds[k % 4], 4, k * 37.5 - 6000.0, k * -53.25 + 2000.0);
                    if (round == 4) {
                        results[t].push_back(h);
                    } else if (bits(h) != bits(expected[k])) {
                        results[t].push_back(std::nanf(""));
                    }
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(results[t].size(), 400u) << "thread " << t << " saw a differing height";
        for (int i = 0; i < 400; ++i) {
            EXPECT_EQ(bits(results[t][i]), bits(expected[(i + t * 97) % 400])) << "thread " << t;
        }
    }
}

TEST(TerrainHeightSpread, StoppingAtALimitKeepsEveryRangeBelowIt)
{
    // A range below the limit, and its top, must be the full spread's bits; any
    // other answer must belong to a full range that is not below the limit.
    static constexpr double wide[] = {-14.0, 0.0, 14.0};
    static constexpr double tall[] = {-20.0, 0.0, 20.0};
    static constexpr double pad[] = {-2.0, 2.0};
    static constexpr double one[] = {0.0};
    struct Offsets {
        std::span<const double> dxs, dzs;
    };
    const Offsets offsets[] = {{wide, tall}, {pad, pad}, {one, pad}, {one, one}, {tall, one}};
    struct Place {
        double x, z;
    };
    // Origin and landmark flattening, region and tile edges, negative and far coordinates.
    const Place places[] = {{0.0, 0.0},         {48.0, -65.0},      {-115.0, -85.0},   {1536.0, -1536.0},
                            {-1536.0, 3072.0},  {255.9, -256.0},    {-6000.5, 9000.25}, {20000.0, 15000.0},
                            {-999990.0, 12.5},  {999999.0, -999999.0}};
    const float limits[] = {0.0f, 0.05f, 0.3f, 1.0f, 4.0f, 1.0e9f};
    int stopped = 0, exact = 0;
    for (int generation : {2, 3, 4}) {
        for (const Place& p : places) {
            for (const Offsets& o : offsets) {
                const HeightSpread full = terrainHeightSpread(1977, generation, p.x, p.z, o.dxs, o.dzs);
                for (float limit : limits) {
                    SCOPED_TRACE(testing::Message() << "generation " << generation << " at " << p.x << ", " << p.z
                                                    << " offsets " << o.dxs.size() << "x" << o.dzs.size()
                                                    << " limit " << limit);
                    const HeightSpread below =
                        terrainHeightSpreadBelow(1977, generation, p.x, p.z, o.dxs, o.dzs, limit);
                    if (below.range < limit) {
                        ++exact;
                        EXPECT_EQ(bits(below.range), bits(full.range));
                        EXPECT_EQ(bits(below.top), bits(full.top));
                    } else {
                        ++stopped;
                        EXPECT_GE(full.range, limit);
                    }
                }
            }
        }
    }
    // Both outcomes occur.
    EXPECT_GT(stopped, 0);
    EXPECT_GT(exact, 0);
}

TEST(TerrainHeight, KeptLatticeValuesGiveTheUncachedBits)
{
    // Each thread keeps the lattice values its last queries drew; a kept value must
    // give exactly what drawing afresh gives, whether the next query reuses it
    // (close by), replaces it (far off, another band, another seed) or alternates.
    struct Point {
        double x, z;
    };
    std::vector<Point> points;
    // Region, tile and band-scale edges, both signs, the world's bound.
    for (double x : {0.0, -0.0, 1536.0, -1536.0, 3071.999, -4608.0, 255.99, -256.0, 7200.0, -1000000.0, 999999.9}) {
        for (double z : {0.0, 1536.0, -1536.0, -3072.25, 5200.0, -25000.5, 1000000.0}) {
            points.push_back({x, z});
        }
    }
    // A close walk (knots and corners reused) and a long line over many bands.
    for (int i = 0; i < 300; ++i) {
        points.push_back({-2000.0 + 1.37 * i, 640.0 - 0.61 * i});
        points.push_back({-60000.0 + 413.0 * i, 45000.0 - 297.5 * i});
    }
    const uint32_t seeds[] = {1977, 4242, 0xFFFFFFFFu};

    const auto check = [&](const char* order, uint32_t seed, int generation, const Point& p) {
        const uint32_t kept = bits(terrainHeight(seed, generation, p.x, p.z));
        const uint32_t fresh = bits(terrainHeightUncached(seed, generation, p.x, p.z));
        if (kept != fresh) {
            ADD_FAILURE() << order << ": seed " << seed << " generation " << generation << " at " << p.x << ", "
                          << p.z;
        }
        return kept;
    };
    for (int generation : {2, 3, 4}) {
        for (uint32_t seed : seeds) {
            for (const Point& p : points) {
                check("forwards", seed, generation, p);
            }
            for (auto it = points.rbegin(); it != points.rend(); ++it) {
                check("backwards", seed, generation, *it);
            }
        }
        for (const Point& p : points) {
            for (uint32_t seed : seeds) {
                check("seeds alternating", seed, generation, p);
            }
        }
    }
    // Generations alternating at one point, and a thread with nothing kept.
    for (const Point& p : points) {
        for (int generation : {4, 2, 4, 3}) {
            check("generations alternating", 1977, generation, p);
        }
    }
    std::thread([&] {
        for (const Point& p : points) {
            check("new thread", 4242, 4, p);
        }
    }).join();
}

}  // namespace
}  // namespace korvale
