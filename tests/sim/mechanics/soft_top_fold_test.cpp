#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "sim/mechanics/soft_top_fold.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

constexpr double pi = std::numbers::pi;

// The raised fabric edge line and bow pivots, as the raised shape defines them.
double edgeLine(double s)
{
    return 1.215 + 0.075 * s + 0.025 * std::sin(pi * s);
}

Vec3 raisedPivot(int bow)
{
    const double s[] = {0.0, 0.49, 0.94};
    return {0.0, edgeLine(s[bow]) - 0.022, 0.88425 * s[bow] - 0.38425};
}

TEST(SoftTopFold, RaisedTopIsUnchanged)
{
    const std::vector<Vec3> points{{0.3, 1.25, -0.2}, {-0.5, 1.0, 0.45}, {0.0, 0.8, 0.6}};
    for (const Vec3& p : points) {
        expectNear(softTopFabricPoint(0.0f, p), p, 0.0);
        for (int bow = 0; bow < 3; ++bow) {
            expectNear(softTopBowPoint(bow, 0.0f, p), p, 1e-6);
        }
    }
    const double halfWidths[] = {0.57, 0.57 + 0.045 * std::sin(pi * 0.49) - 0.03 * 0.49,
                                 0.57 + 0.045 * std::sin(pi * 0.94) - 0.03 * 0.94};
    for (int bow = 0; bow < 3; ++bow) {
        for (const int side : {-1, 1}) {
            SCOPED_TRACE(bow * 10 + side);
            const std::vector<Vec3> arm = softTopSideLinkage(side, bow, 0.0f);
            ASSERT_EQ(arm.size(), 3u);
            expectNear(arm[0], {0.575 * side, 0.79 + 0.018 * bow, 0.42}, 1e-9);
            const Vec3 pivot = raisedPivot(bow);
            expectNear(arm[2], {side * halfWidths[bow], pivot.y, pivot.z}, 1e-6);
            // The knee points along the in-plane normal: no sideways part.
            EXPECT_NEAR(arm[1].x, (arm[0].x + arm[2].x) / 2.0, 1e-9);
        }
    }
}

TEST(SoftTopFold, FoldedBowsStandAtTheirFoldedPivotsTurnedAQuarter)
{
    const Vec3 folded[] = {{0.0, 0.79, 0.61}, {0.0, 0.808, 0.67}, {0.0, 0.826, 0.70}};
    for (int bow = 0; bow < 3; ++bow) {
        SCOPED_TRACE(bow);
        const Vec3 pivot = raisedPivot(bow);
        expectNear(softTopBowPoint(bow, 1.0f, pivot), folded[bow], 1e-6);
        // 0.1 m above the raised pivot ends 0.1 m behind the folded one.
        expectNear(softTopBowPoint(bow, 1.0f, pivot + Vec3{0.2, 0.1, 0.0}), folded[bow] + Vec3{0.2, 0.0, 0.1}, 1e-6);
    }
}

TEST(SoftTopFold, FoldFractionsAreClamped)
{
    const Vec3 p{0.2, 1.2, 0.1};
    struct Case {
        float outside;
        float inside;
    };
    for (const Case c : {Case{-0.5f, 0.0f}, Case{1.7f, 1.0f}}) {
        SCOPED_TRACE(c.outside);
        expectNear(softTopFabricPoint(c.outside, p), softTopFabricPoint(c.inside, p), 0.0);
        expectNear(softTopBowPoint(1, c.outside, p), softTopBowPoint(1, c.inside, p), 0.0);
        for (int k = 0; k < 3; ++k) {
            expectNear(softTopSideLinkage(1, 2, c.outside)[k], softTopSideLinkage(1, 2, c.inside)[k], 0.0);
        }
    }
}

TEST(SoftTopFold, HalfwayTheLiftIsGreatest)
{
    const Vec3 pivot = raisedPivot(0);
    const Vec3 half = softTopBowPoint(0, 0.5f, pivot);
    EXPECT_NEAR(half.y, (pivot.y + 0.79) / 2.0 + 0.42, 1e-6);
    EXPECT_NEAR(half.z, pivot.z + std::sin(pi / 4.0) * (0.61 - pivot.z), 1e-6);
}

TEST(SoftTopFabric, PointsRideTheirNeighbouringBows)
{
    const float t = 0.6f;
    // Ahead of the front edge: station 0, bow 0 alone.
    const Vec3 ahead{0.1, 1.4, -0.5};
    expectNear(softTopFabricPoint(t, ahead), softTopBowPoint(0, t, ahead), 1e-12);
    // Behind the rear edge: station 1, the blend of bows 1 and 2 carried on past bow 2.
    const Vec3 behind{0.1, 1.4, 0.6};
    const double lambda = static_cast<double>((1.0f - 0.49f) / 0.45f);
    const Vec3 a = softTopBowPoint(1, t, behind);
    const Vec3 b = softTopBowPoint(2, t, behind);
    expectNear(softTopFabricPoint(t, behind), a + (b - a) * lambda, 1e-12);
    EXPECT_NEAR(lambda, 1.1333, 1e-4);
}

TEST(SoftTopFabric, CurtainWeightGrowsBelowTheEdgeLine)
{
    const float t = 0.7f;
    const double z = 0.1;
    const double s = (z + 0.38425) / 0.88425;
    const double edge = 1.215 + 0.075 * s + 0.025 * std::sin(pi * s);
    const Vec3 onEdge{0.2, edge + 1e-6, z};
    // On the edge line: the roof path alone (a point just above it is not pulled down).
    const Vec3 above = softTopFabricPoint(t, onEdge);
    const double lambda = (s - 0.49) / 0.45;
    const Vec3 a = softTopBowPoint(1, t, onEdge);
    const Vec3 b = softTopBowPoint(2, t, onEdge);
    Vec3 roof = a + (b - a) * lambda;
    roof.y += 0.03 * 0.7 * std::sin(4.0 * pi * lambda);
    expectNear(above, roof, 1e-5);
    // 0.09 m below: half way to the curtain path.
    const Vec3 low{0.2, edge - 0.09, z};
    const Vec3 la = softTopBowPoint(1, t, low);
    const Vec3 lb = softTopBowPoint(2, t, low);
    Vec3 q = la + (lb - la) * lambda;
    q.y += 0.03 * 0.7 * std::sin(4.0 * pi * lambda);
    const double c = (low.y - 0.72) / 0.57;
    const double yq = 0.78 + 0.0484 * c - 0.15 * (low.z - (0.77 - 0.27 * c)) + 0.012 * std::sin(4.0 * pi * (1.0 - c));
    const Vec3 r{low.x, low.y + 0.7 * (yq - low.y) + 0.15 * std::sin(pi * 0.7), low.z + 0.7 * (0.61 + 0.114 * c - low.z)};
    expectNear(softTopFabricPoint(t, low), q + (r - q) * 0.5, 2e-4);
}

}  // namespace
}  // namespace korvale
