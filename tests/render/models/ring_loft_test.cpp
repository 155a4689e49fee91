/*
 * Compares lofted ring surfaces with plain ellipses computed independently in double precision.
 * ringLoftPoint gives a position, ringLoftVertex adds normal, texture coordinates and colour, and
 * addRingLoft joins the rings into triangles; the tests go through them in that order of
 * dependence. Segment 0 lies at +x, a quarter turn on is +z, and three quarters is -z, the front
 * of the face. Kind 14 is moulded between two heights, while a non-zero amplitude makes the radius
 * wave around the ring.
 */
#include "render/models/ring_loft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

// The default amplitude of zero switches the noise off, so a test gets a smooth loft unless it
// asks otherwise. The fixed colour matters to the shading test, which expects values derived from
// 200, 100 and 40.
RingLoft loftOf(std::vector<RingLoftRing> rings, int kind, float amplitude = 0.0f, int segments = 16)
{
    RingLoft loft;
    loft.rings = std::move(rings);
    loft.kind = kind;
    loft.amplitude = amplitude;
    loft.segments = segments;
    loft.red = 200;
    loft.green = 100;
    loft.blue = 40;
    return loft;
}

// Rings through the face band (1.53..1.67 m) and above it.
std::vector<RingLoftRing> faceBandRings()
{
    // The last two numbers of a ring are centreZ and then centreX, in that order. The rings at
    // 1.58 and 1.617 lie inside the band, the other two outside it.
    return {{1.515f, 0.051f, 0.061f, -0.011f, 0.0f},
            {1.58f, 0.083f, 0.09f, 0.0f, 0.0f},
            {1.617f, 0.082f, 0.094f, 0.006f, 0.01f},
            {1.685f, 0.077f, 0.086f, 0.017f, 0.0f}};
}

// The plain ellipse point of ring i at segment j, in double.
testing::Point ellipsePoint(const RingLoftRing& r, int j, int n)
{
    // Segment j stands at j / n of a full turn; with n = 16, segment 4 is at 90 degrees and gives
    // x = centreX, z = centreZ + radiusZ.
    const double d = 2.0 * 3.14159265358979 * j / n;
    return {std::cos(d) * r.radiusX + r.centreX, r.y, std::sin(d) * r.radiusZ + r.centreZ};
}

// Exact equality is intended: wrapped indices must lead to the same floats, because even a tiny
// difference would open a crack at the seam.
void expectSamePoint(Vector3 a, Vector3 b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(RingLoft, SegmentsWrapAndTheSeamIsContinuous)
{
    struct Case { const char* name; RingLoft loft; };
    const Case cases[] = {
        {"skin face", loftOf(faceBandRings(), 14)},
        {"noisy hair", loftOf(faceBandRings(), 5, 0.018f)},
        {"descending, 12 segments", loftOf({{1.0f, 0.2f, 0.1f, 0.0f, 0.0f}, {0.5f, 0.3f, 0.2f, 0.1f, 0.0f}}, 20,
                                           0.04f, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.loft.segments;
        for (int i = 0; i < static_cast<int>(c.loft.rings.size()); ++i) {
            // Indices wrap in both directions and over more than one turn. With 16 segments, -1
            // means 15, 16 means 0 and 35 means 3.
            expectSamePoint(ringLoftPoint(c.loft, i, -1), ringLoftPoint(c.loft, i, n - 1));
            expectSamePoint(ringLoftPoint(c.loft, i, n), ringLoftPoint(c.loft, i, 0));
            expectSamePoint(ringLoftPoint(c.loft, i, 2 * n + 3), ringLoftPoint(c.loft, i, 3));
            const MeshVertex seam = ringLoftVertex(c.loft, i, n);
            const MeshVertex start = ringLoftVertex(c.loft, i, 0);
            expectSamePoint(seam.position, start.position);
            expectSamePoint(seam.normal, start.normal);
            // Position and normal wrap at the seam but u does not. The last column needs u = 1
            // where the first has 0, or the final strip would run the texture backwards across its
            // whole width.
            EXPECT_EQ(seam.uv.x, 1.0f);
            EXPECT_EQ(start.uv.x, 0.0f);
        }
    }
}

TEST(RingLoft, OnlySkinRingsInTheFaceBandAreMoulded)
{
    struct Case { const char* name; int kind; std::vector<RingLoftRing> rings; bool moulded; };
    // Both limits are exclusive: the last two cases put a ring exactly at 1.53 and at 1.67 and
    // expect a plain ellipse there.
    const Case cases[] = {
        {"skin through the band", 14, faceBandRings(), true},
        {"cloth through the band", 5, faceBandRings(), false},
        {"cloth as 15", 15, faceBandRings(), false},
        {"skin below the band", 14, {{1.4f, 0.05f, 0.06f, 0.0f, 0.0f}, {1.53f, 0.07f, 0.08f, 0.0f, 0.0f}}, false},
        {"skin above the band", 14, {{1.67f, 0.05f, 0.06f, 0.0f, 0.0f}, {1.74f, 0.07f, 0.08f, 0.0f, 0.0f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RingLoft loft = loftOf(c.rings, c.kind);
        bool anyMoulded = false;
        for (int i = 0; i < static_cast<int>(loft.rings.size()); ++i) {
            const RingLoftRing& r = loft.rings[static_cast<std::size_t>(i)];
            const bool inBand = r.y > 1.53f && r.y < 1.67f;
            for (int j = 0; j < 16; ++j) {
                const Vector3 p = ringLoftPoint(loft, i, j);
                const testing::Point e = ellipsePoint(r, j, 16);
                // Moulding shifts a point along z alone, so x and y must stay on the ellipse in
                // each of the cases.
                EXPECT_NEAR(p.x, e.x, 1e-6);
                EXPECT_EQ(p.y, r.y);
                const bool front = j >= 8;  // sin d < 0 (at j = 8 by the float rounding of pi)
                if (c.moulded && inBand && front) {
                    // The face plane lies ahead of the ellipse (or on it at the very front).
                    EXPECT_LE(p.z, e.z + 1e-6);
                    // The bound above also holds for a plain ellipse, so at least one point must
                    // be more than 2 mm ahead of it to show that moulding took place.
                    anyMoulded = anyMoulded || p.z < e.z - 0.002;
                } else {
                    EXPECT_NEAR(p.z, e.z, 1e-6);
                }
            }
        }
        EXPECT_EQ(anyMoulded, c.moulded);
    }
}

TEST(RingLoft, EyeSocketsAreSixMillimetresDeep)
{
    // Two equal rings, one at the socket height and one far above it: at |x| = 0.048
    // the socket ring lies about 6 mm further back.
    const RingLoftRing socketRing{1.584f, 0.083f, 0.09f, 0.0f, 0.0f};
    RingLoftRing highRing = socketRing;
    // Both rings share one ellipse, so subtracting their points at the same segment cancels its
    // shape and leaves the difference due to height. The height of 1.66 is still inside the
    // moulded band.
    highRing.y = 1.66f;
    // Fine sampling keeps the nearest column within about 0.08 mm of the wanted x, since
    // neighbouring columns are at most 0.083 * 2 * pi / 3600, or 0.145 mm, apart.
    const int n = 3600;
    const RingLoft loft = loftOf({socketRing, highRing}, 14, 0.0f, n);
    for (const float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        int best = 0;
        // An x value occurs once on the front and once on the back of the ring, so the search is
        // limited to the front half. The starting guess at segment 0 is 35 mm or more away in x
        // and is soon replaced.
        for (int j = n / 2; j < n; ++j) {
            if (std::fabs(ringLoftPoint(loft, 0, j).x - side * 0.048f) <
                std::fabs(ringLoftPoint(loft, 0, best).x - side * 0.048f)) {
                best = j;
            }
        }
        const float dent = ringLoftPoint(loft, 0, best).z - ringLoftPoint(loft, 1, best).z;
        EXPECT_NEAR(dent, -0.006f, 0.0001f);
    }
    // Between the sockets the dent is shallow.
    const float middle = ringLoftPoint(loft, 0, 3 * n / 4).z - ringLoftPoint(loft, 1, 3 * n / 4).z;
    EXPECT_GT(middle, -0.001f);
}

TEST(RingLoft, NoiseVariesEachRingInFiveLobesShiftingPerRing)
{
    const std::vector<RingLoftRing> rings = {{0.0f, 0.1f, 0.2f, 0.05f, -0.03f},
                                             {0.1f, 0.1f, 0.2f, 0.05f, -0.03f},
                                             {0.2f, 0.1f, 0.2f, 0.05f, -0.03f}};
    const int n = 400;
    // The two lofts differ in amplitude alone, so dividing their offsets from the centre isolates
    // the noise factor.
    const RingLoft still = loftOf(rings, 5, 0.0f, n);
    const RingLoft noisy = loftOf(rings, 5, 0.018f, n);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The starting values lie outside the possible ratios, 0.982 to 1.018, so the first sample
        // replaces both.
        float lowest = 2.0f, highest = 0.0f;
        int lobes = 0;
        float previous = 0.0f, beforePrevious = 0.0f;
        // Two extra columns go past the seam. A peak is recognised one step late and needs a
        // sample on either side, so j from 2 to n + 1 tests each column of the ring once as a
        // candidate.
        for (int j = 0; j < n + 2; ++j) {
            const Vector3 plain = ringLoftPoint(still, i, j);
            const testing::Point e = ellipsePoint(rings[static_cast<std::size_t>(i)], j, n);
            EXPECT_NEAR(plain.x, e.x, 1e-6);
            EXPECT_NEAR(plain.z, e.z, 1e-6);
            const Vector3 p = ringLoftPoint(noisy, i, j);
            // The radius ratio, read along whichever axis is better conditioned.
            const float ratio = std::fabs(plain.x + 0.03f) > std::fabs(plain.z - 0.05f) / 2.0f
                                    ? (p.x + 0.03f) / (plain.x + 0.03f)
                                    : (p.z - 0.05f) / (plain.z - 0.05f);
            const double d = 2.0 * 3.14159265358979 * (j % n) / n;
            // Five waves fit in a turn, and each ring starts 1.9 radians further on. For ring 0 at
            // j = 20, d is 0.1 * pi, so 5 * d is a quarter wave and the ratio peaks at 1.018.
            EXPECT_NEAR(ratio, 1.0 + 0.018 * std::sin(5.0 * d + 1.9 * i), 2e-5);
            lowest = std::min(lowest, ratio);
            highest = std::max(highest, ratio);
            // The comparison is strict on the rising side alone, so a top made of two equal
            // samples counts as one lobe instead of two or none.
            if (j >= 2 && previous > beforePrevious && previous >= ratio) {
                ++lobes;
            }
            beforePrevious = previous;
            previous = ratio;
        }
        EXPECT_NEAR(highest, 1.018f, 1e-4);
        EXPECT_NEAR(lowest, 0.982f, 1e-4);
        EXPECT_EQ(lobes, 5);
    }
}

// On a ring collapsed to a point there is no direction around the ring to build a normal from. The
// result must be a clean zero, as dividing by the zero length would give NaN; the ring below it
// must still have unit normals.
TEST(RingLoft, RingOfRadiusZeroKeepsAZeroNormal)
{
    const RingLoft loft = loftOf({{1.0f, 0.1f, 0.1f, 0.0f, 0.0f},
                                  {1.1f, 0.0f, 0.0f, 0.0f, 0.0f},
                                  {1.2f, 0.1f, 0.1f, 0.0f, 0.0f}},
                                 5);
    for (int j = 0; j < 16; ++j) {
        const MeshVertex v = ringLoftVertex(loft, 1, j);
        EXPECT_EQ(v.normal.x, 0.0f);
        EXPECT_EQ(v.normal.y, 0.0f);
        EXPECT_EQ(v.normal.z, 0.0f);
        EXPECT_NEAR(testing::lengthOf(testing::toPoint(ringLoftVertex(loft, 0, j).normal)), 1.0, 1e-6);
    }
}

TEST(RingLoft, VertexShadingKindAndTexture)
{
    const RingLoft loft = loftOf(faceBandRings(), 5);
    const MeshVertex side = ringLoftVertex(loft, 1, 0);   // +x
    const MeshVertex back = ringLoftVertex(loft, 3, 4);   // +z, darkest
    const MeshVertex front = ringLoftVertex(loft, 2, 12); // -z
    EXPECT_EQ(side.color, packColor(200, 100, 40));
    EXPECT_EQ(front.color, packColor(200, 100, 40));
    // The factor is 0.965: 200 gives 193, 100 gives 96.5 and is cut to 96, and 40 gives 38.6 and
    // is cut to 38.
    EXPECT_EQ(back.color, packColor(193, 96, 38));  // 3.5 % darker, truncated
    EXPECT_EQ(back.materialKind, 5.0f);
    EXPECT_EQ(back.extra, 0.0f);
    EXPECT_FLOAT_EQ(back.uv.x, 0.25f);
    EXPECT_FLOAT_EQ(back.uv.y, 1.0f);
    // The v coordinate follows the ring's index and not its height: ring 2 of 0 to 3 gives 2/3,
    // although by height it would be 0.6.
    EXPECT_FLOAT_EQ(front.uv.y, 2.0f / 3.0f);
}

TEST(RingLoft, GridFacesOutwardWhicheverWayTheRingsRun)
{
    std::vector<RingLoftRing> up = {{0.0f, 0.2f, 0.1f, 0.0f, 0.0f},
                                    {0.1f, 0.25f, 0.15f, 0.0f, 0.0f},
                                    {0.2f, 0.2f, 0.1f, 0.0f, 0.0f}};
    // The same rings in reverse order would turn the triangles inside out if the winding did not
    // take the direction into account.
    std::vector<RingLoftRing> down(up.rbegin(), up.rend());
    for (const auto& rings : {up, down}) {
        MeshBuilder mesh;
        addRingLoft(mesh, loftOf(rings, 5));
        // Three rings make two bands, each with 16 quads of two triangles, so 64 in all.
        ASSERT_EQ(testing::triangleCount(mesh), 2u * 16u * 2u);
        EXPECT_EQ(testing::normalFaults(mesh), "");
        for (std::size_t t = 0; t < mesh.vertices.size(); t += 3) {
            const testing::Point a = testing::toPoint(mesh.vertices[t].position);
            const testing::Point b = testing::toPoint(mesh.vertices[t + 1].position);
            const testing::Point c = testing::toPoint(mesh.vertices[t + 2].position);
            // The cross product comes from the vertex order and not from the stored normals, so it
            // tests the side that face culling would see.
            const testing::Point face = testing::crossOf(testing::minus(b, a), testing::minus(c, a));
            // The rings are centred on the y axis, so the triangle's centroid with its height
            // dropped points straight away from the axis.
            const testing::Point outward{(a.x + b.x + c.x) / 3, 0.0, (a.z + b.z + c.z) / 3};
            EXPECT_GT(testing::dotOf(face, outward), 0.0) << t;
        }
    }
    // The head's own table: 9 rings at 16 segments.
    std::vector<RingLoftRing> nine(9);
    for (std::size_t i = 0; i < nine.size(); ++i) {
        nine[i] = {0.1f * static_cast<float>(i), 0.1f, 0.1f, 0.0f, 0.0f};
    }
    MeshBuilder mesh;
    addRingLoft(mesh, loftOf(nine, 5));
    // Eight bands of 16 quads give 256 triangles, or 768 unindexed vertices.
    EXPECT_EQ(mesh.vertices.size(), 768u);
}

}  // namespace
}  // namespace korvale
