#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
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

// The fold paths written out point by point, every value in the order and precision of
// the fold functions, with nothing shared between points and no step skipped.
constexpr float pif = std::numbers::pi_v<float>;
constexpr float bowStations[3] = {0.0f, 0.49f, 0.94f};
constexpr double bowFoldedHeight[3] = {0.79, 0.808, 0.826};
constexpr double bowFoldedZ[3] = {0.61, 0.67, 0.70};
constexpr double bowLift[3] = {0.42, 0.22, 0.08};
constexpr double bowLink[3] = {0.5, 0.35, 0.29};

float plainClampFold(float fold)
{
    return fold > 0.0f ? std::min(fold, 1.0f) : 0.0f;
}

double plainEdgeLine(float s)
{
    return 1.215 + static_cast<double>(0.075f * s) + 0.025 * static_cast<double>(std::sin(pif * s));
}

Vec3 plainRaisedPivot(int i)
{
    return {0.0, plainEdgeLine(bowStations[i]) - 0.022, static_cast<double>(0.88425f * bowStations[i] - 0.38425f)};
}

Vec3 plainPivot(int i, float t)
{
    const Vec3 p0 = plainRaisedPivot(i);
    return {0.0, p0.y + static_cast<double>(t) * (bowFoldedHeight[i] - p0.y) + bowLift[i] * static_cast<double>(std::sin(pif * t)),
            p0.z + static_cast<double>(std::sin(pif * t / 2.0f)) * (bowFoldedZ[i] - p0.z)};
}

Vec3 plainBowPoint(int i, float t, const Vec3& p)
{
    const Vec3 d = p - plainRaisedPivot(i);
    const double c = static_cast<double>(std::cos(pif * t / 2.0f));
    const double s = static_cast<double>(std::sin(pif * t / 2.0f));
    return plainPivot(i, t) + Vec3{d.x, d.y * c - d.z * s, d.y * s + d.z * c};
}

Vec3 plainFabricPoint(float fold, const Vec3& p)
{
    const float t = plainClampFold(fold);
    if (t == 0.0f) {
        return p;
    }
    const float u = std::clamp(static_cast<float>((p.z + 0.38425) / 0.88425), 0.0f, 1.0f);
    const int front = u <= 0.49f ? 0 : 1;
    const float lambda = front == 0 ? u / 0.49f : (u - 0.49f) / 0.45f;
    const Vec3 qa = plainBowPoint(front, t, p);
    const Vec3 qb = plainBowPoint(front + 1, t, p);
    Vec3 q = qa + (qb - qa) * static_cast<double>(lambda);
    if (u < 0.94f) {
        q.y += static_cast<double>(0.03f * t * std::sin(4.0f * pif * lambda));
    }
    const double w = std::clamp((plainEdgeLine(u) - p.y) / 0.18, 0.0, 1.0);
    const double c = (p.y - 0.72) / 0.57;
    const double td = static_cast<double>(t);
    const double yq = 0.78 + 0.0484 * c - 0.15 * (p.z - (0.77 - 0.27 * c))
                    + 0.012 * static_cast<double>(std::sin(4.0f * pif * static_cast<float>(1.0 - c)));
    const Vec3 r{p.x, p.y + td * (yq - p.y) + 0.15 * static_cast<double>(std::sin(pif * t)),
                 p.z + td * (0.61 + 0.114 * c - p.z)};
    return q + (r - q) * w;
}

std::array<Vec3, 3> plainSideLinkage(int side, int i, float fold)
{
    const float t = plainClampFold(fold);
    const double sigma = side < 0 ? -1.0 : 1.0;
    const float s = bowStations[i];
    const double hw = 0.57 + 0.045 * static_cast<double>(std::sin(pif * s)) - 0.03 * static_cast<double>(s);
    const Vec3 k0{0.575 * sigma, bowFoldedHeight[i], 0.42};
    const Vec3 p = plainPivot(i, t);
    const Vec3 k2{sigma * hw, p.y, p.z};
    const Vec3 d = k2 - k0;
    const double chord = length(d);
    const Vec3 u = d * (1.0 / std::max(chord, 0.001));
    const Vec3 n = Vec3{0.0, -d.z, d.y} * (1.0 / std::max(std::hypot(d.y, d.z), 0.001));
    const Vec3 across{u.y * n.z - u.z * n.y, -u.x * n.z, u.x * n.y};
    const float phi = pif * t / 2.0f;
    const Vec3 e = n * static_cast<double>(std::cos(phi)) - across * (sigma * static_cast<double>(std::sin(phi)));
    const double h = std::sqrt(std::max(bowLink[i] * bowLink[i] - chord * chord / 4.0, 0.0001));
    return {k0, (k0 + k2) * 0.5 + e * h, k2};
}

void expectSameBits(const Vec3& actual, const Vec3& expected)
{
    EXPECT_EQ(std::bit_cast<uint64_t>(actual.x), std::bit_cast<uint64_t>(expected.x));
    EXPECT_EQ(std::bit_cast<uint64_t>(actual.y), std::bit_cast<uint64_t>(expected.y));
    EXPECT_EQ(std::bit_cast<uint64_t>(actual.z), std::bit_cast<uint64_t>(expected.z));
}

constexpr float foldsToCompare[] = {-0.5f, 0.0f, 1e-6f, 0.125f, 0.3f, 0.5f, 0.77f, 1.0f, 1.7f};

TEST(SoftTopFold, SharedWorkEqualsThePlainPathsBitForBit)
{
    // Above, on and below the edge line, ahead of the front bow, between the bows, behind
    // the rear edge, on the centre line (x 0 and -0) and on the curtain.
    const double xs[] = {-0.0, 0.0, 0.31, -0.6, 1e-9};
    const double zs[] = {-0.5, -0.38425, -0.2, 0.05, 0.12, 0.45, 0.5, 0.6, 0.71};
    const double ys[] = {0.7, 0.95, 1.2, 1.215, 1.2401, 1.29, 1.33};
    for (const float fold : foldsToCompare) {
        SCOPED_TRACE(fold);
        const SoftTopFold worked = softTopFoldAt(fold);
        for (const double z : zs) {
            const SoftTopStation station = softTopStationAt(worked, z);
            std::vector<double> movedY(std::size(ys));
            std::vector<double> movedZ(std::size(ys));
            softTopFabricHeights(worked, station, z, ys, movedY.data(), movedZ.data(), std::size(ys));
            for (std::size_t k = 0; k < std::size(ys); ++k) {
                for (const double x : xs) {
                    const Vec3 point{x, ys[k], z};
                    SCOPED_TRACE(testing::Message() << x << " " << ys[k] << " " << z);
                    const Vec3 expected = plainFabricPoint(fold, point);
                    expectSameBits(softTopFabricPoint(fold, point), expected);
                    // Points differing in x alone share y and z; x is softTopFabricX of theirs.
                    expectSameBits({softTopFabricX(worked, x), movedY[k], movedZ[k]}, expected);
                    for (int bow = 0; bow < 3; ++bow) {
                        expectSameBits(softTopBowPoint(bow, fold, point), plainBowPoint(bow, plainClampFold(fold), point));
                    }
                }
            }
        }
        for (int bow = 0; bow < 3; ++bow) {
            for (const int side : {-1, 1}) {
                SCOPED_TRACE(bow * 10 + side);
                const std::array<Vec3, 3> expected = plainSideLinkage(side, bow, fold);
                const std::vector<Vec3> arm = softTopSideLinkage(side, bow, fold);
                const std::array<Vec3, 3> shared = softTopSideLinkage(worked, side, bow);
                ASSERT_EQ(arm.size(), 3u);
                for (int k = 0; k < 3; ++k) {
                    expectSameBits(arm[k], expected[k]);
                    expectSameBits(shared[k], expected[k]);
                }
            }
        }
    }
}

// Kept out of line so that the compiler cannot join them into one sine-and-cosine call.
[[gnu::noinline]] float separateSine(float a)
{
    return std::sin(a);
}

[[gnu::noinline]] float separateCosine(float a)
{
    return std::cos(a);
}

TEST(SoftTopFold, JoinedSineAndCosineGiveTheSeparateCallsBits)
{
    // The compiler joins a sine and a cosine of one angle into one call where a function
    // asks for both: the fold's turn, worked out once and shared by the bows and the side
    // arms, must not depend on how its angle's sine and cosine are asked for. Angles
    // pi t / 2 and pi t for t over 0..1.
    for (int k = 0; k <= 200000; ++k) {
        const float a = pif * static_cast<float>(k) / 200000.0f;
        float sine = 0.0f;
        float cosine = 0.0f;
        ::sincosf(a, &sine, &cosine);
        ASSERT_EQ(std::bit_cast<uint32_t>(sine), std::bit_cast<uint32_t>(separateSine(a))) << a;
        ASSERT_EQ(std::bit_cast<uint32_t>(cosine), std::bit_cast<uint32_t>(separateCosine(a))) << a;
    }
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
