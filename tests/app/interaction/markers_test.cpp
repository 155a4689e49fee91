/*
 * Checks the geometry of the ring and segment markers without drawing anything: recorder supplies
 * a sink that stores each line and sphere, and the tests compare the stored points with values
 * worked out by hand. World positions are given near a far-off render origin, while the recorded
 * points are relative to it and so stay small.
 */
#include "app/interaction/markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/renderer/render_origin.h"

namespace korvale {
namespace {

// Kept in the order of the calls, which the tests rely on when they index lines and spheres;
// colours are not recorded.
struct Recorded {
    std::vector<std::pair<Vec3, Vec3>> lines;
    std::vector<std::pair<Vec3, float>> spheres;
};

Vec3 widen(Vector3 v) { return {v.x, v.y, v.z}; }

// The sink holds a reference to out, so the Recorded must outlive it.
MarkerSink recorder(Recorded& out)
{
    MarkerSink sink;
    sink.line = [&out](Vector3 a, Vector3 b, Color) { out.lines.emplace_back(widen(a), widen(b)); };
    sink.sphere = [&out](Vector3 c, float r, Color) { out.spheres.emplace_back(widen(c), r); };
    return sink;
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(RingMarker, ClosesTwentyFourPiecesAroundTheOpeningInItsPlane)
{
    struct Case {
        const char* name;
        Vec3 axis;
        float radius;
        double drawnRadius;
        Vec3 firstDirection;  // where the ring starts: unit(n x reference)
    };
    const double s = std::sqrt(0.95 * 0.95 + 0.31 * 0.31);
    const Vec3 tilted{0.0, 0.95 / s, 0.31 / s};
    // Works out to about (0, 0.310, -0.951), perpendicular to both the tilted normal and the X
    // axis.
    const Vec3 xTangent = cross(tilted, Vec3{1.0, 0.0, 0.0}) * (1.0 / length(cross(tilted, Vec3{1.0, 0.0, 0.0})));
    // The third axis has length 2, so it also shows that the normal is scaled to unit length
    // before use; the last radius of 0 is drawn as 0.025.
    const Case cases[] = {
        {"vertical normal, X reference", {0.0, 1.0, 0.0}, 0.1f, 0.1, {0.0, 0.0, -1.0}},
        {"steep normal uses the X axis", {0.0, 0.95, 0.31}, 0.1f, 0.1, xTangent},
        {"horizontal normal, Y reference", {0.0, 0.0, 2.0}, 0.2f, 0.2, {-1.0, 0.0, 0.0}},
        {"zero radius is floored", {0.0, 1.0, 0.0}, 0.0f, 0.025, {0.0, 0.0, -1.0}},
    };
    const Vec3 origin{5000.0, 20.0, -7000.0};
    const RenderOriginScope scope(origin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VesselGeometry opening;
        opening.opening = origin + Vec3{1.0, 2.0, 3.0};
        opening.axis = c.axis;
        opening.radius = c.radius;
        opening.valid = true;
        Recorded out;
        drawRingMarker(opening, Color{255, 0, 0, 255}, recorder(out));
        ASSERT_EQ(out.lines.size(), 24u);
        EXPECT_TRUE(out.spheres.empty());
        const Vec3 n = c.axis * (1.0 / length(c.axis));
        // The ring is lifted 4 mm along the normal. In the first case the centre is (1, 2.004, 3)
        // and the ring starts at (1, 2.004, 2.9).
        const Vec3 centre = Vec3{1.0, 2.0, 3.0} + n * 0.004;  // relative to the render origin
        expectNear(out.lines.front().first, centre + c.firstDirection * c.drawnRadius, 1e-5);
        for (std::size_t k = 0; k < out.lines.size(); ++k) {
            const Vec3 p = out.lines[k].first;
            EXPECT_NEAR(length(p - centre), c.drawnRadius, 1e-5);
            EXPECT_NEAR(dot(p - centre, n), 0.0, 1e-5);
            // Each piece ends where the next begins, and the modulo joins piece 23 back to piece
            // 0, which closes the ring.
            expectNear(out.lines[k].second, out.lines[(k + 1) % 24].first, 1e-5);
        }
    }
}

TEST(RingMarker, DrawsNothingForAnInvalidOpening)
{
    VesselGeometry opening;
    // The radius is usable and valid is left at its default, so it is the flag and not the size
    // that stops the drawing.
    opening.radius = 0.3f;
    Recorded out;
    drawRingMarker(opening, Color{255, 255, 255, 255}, recorder(out));
    EXPECT_TRUE(out.lines.empty());
}

TEST(SegmentMarker, EndSpheresAlwaysAndAnArrowOnlyBeyondOneDecimetre)
{
    {
        SCOPED_TRACE("0.1 m: no arrow");
        Recorded out;
        // Exactly 0.1 m is still too short for an arrow: only the shaft and the two end spheres
        // appear, the larger one at the far end.
        drawSegmentMarker(Color{0, 255, 0, 255}, Vec3{}, Vec3{0.1, 0.0, 0.0}, recorder(out));
        EXPECT_EQ(out.lines.size(), 1u);
        ASSERT_EQ(out.spheres.size(), 2u);
        EXPECT_EQ(out.spheres[0].second, 0.035f);
        EXPECT_EQ(out.spheres[1].second, 0.045f);
        expectNear(out.spheres[1].first, Vec3{0.1, 0.0, 0.0}, 1e-6);
    }
    const Vec3 origin{-300.0, 5.0, 900.0};
    const RenderOriginScope scope(origin);
    {
        SCOPED_TRACE("horizontal: head spread sideways");
        Recorded out;
        drawSegmentMarker(Color{0, 255, 0, 255}, origin, origin + Vec3{0.0, 0.0, 1.0}, recorder(out));
        // The shaft comes first, then two head strokes that both start at the tip.
        ASSERT_EQ(out.lines.size(), 3u);
        // d = +z, side = d x up = (-1, 0, 0) scaled to 0.07; base 0.18 m back from the tip.
        expectNear(out.lines[1].first, Vec3{0.0, 0.0, 1.0}, 1e-6);
        expectNear(out.lines[1].second, Vec3{-0.07, 0.0, 0.82}, 1e-6);
        expectNear(out.lines[2].second, Vec3{0.07, 0.0, 0.82}, 1e-6);
    }
    {
        SCOPED_TRACE("vertical: head spread along X");
        Recorded out;
        drawSegmentMarker(Color{0, 255, 0, 255}, origin, origin + Vec3{0.0, 0.5, 0.0}, recorder(out));
        ASSERT_EQ(out.lines.size(), 3u);
        // Here d is parallel to up and their cross product is zero, so the head spreads along X
        // instead; its base lies at 0.5 - 0.18 = 0.32.
        expectNear(out.lines[1].second, Vec3{0.07, 0.32, 0.0}, 1e-6);
        expectNear(out.lines[2].second, Vec3{-0.07, 0.32, 0.0}, 1e-6);
    }
}

}  // namespace
}  // namespace korvale
