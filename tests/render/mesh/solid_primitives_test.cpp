/*
 * Checks the solid shapes that MeshBuilder appends to its vertex list: vertex counts first, then
 * closedness and winding, then special cases of single shapes, and last a 2D outline. The lists
 * are unindexed, three vertices per triangle, so a count divided by three is a number of
 * triangles. Shapes are judged from their vertices alone, with normalFaults for the normals and
 * windingNumber for whether a point is enclosed. Degenerate input gives nothing, a simpler shape
 * or zero-area triangles, depending on the shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::Point;
using testing::windingNumber;

const uint32_t grey = packColor(120, 120, 120);

TEST(SolidPrimitives, AppendTheVertexCountsTheyPromise)
{
    struct Case { const char* name; std::function<void(MeshBuilder&)> build; std::size_t vertices; };
    // The counts follow from the triangles. A tube with 6 segments has 6 x 2 on its side and 6 per
    // cap: 24, or 72 vertices. A bevelled box has 6 x 2 on its faces, 12 x 2 along its edges and 8
    // at its corners: 44, or 132 vertices. With a bevel close to zero it is a plain box of 12, or
    // 36 vertices.
    const Case cases[] = {
        {"tube, both caps", [](MeshBuilder& b) { b.addTube(grey, 3, 6, true, true, {0, 0, 0}, {0, 1, 0}, 0.1f, -1); }, 72},
        {"tube, no caps", [](MeshBuilder& b) { b.addTube(grey, 3, 6, false, false, {0, 0, 0}, {0, 1, 0}, 0.1f, -1); }, 36},
        {"tube, one cap", [](MeshBuilder& b) { b.addTube(grey, 3, 5, false, true, {0, 0, 0}, {0, 1, 0}, 0.1f, 0); }, 45},
        {"tube, no segments", [](MeshBuilder& b) { b.addTube(grey, 3, 0, true, true, {0, 0, 0}, {0, 1, 0}, 0.1f, 0); }, 0},
        {"torus", [](MeshBuilder& b) { b.addTorus(grey, 22, 36, 10, 0, 0, 0.222f, 0.0591f, 0.067f); }, 36 * 10 * 6},
        {"chamfered slab", [](MeshBuilder& b) { b.addChamferedSlab(grey, 2, {0, 0, 0}, {1, 0.1f, 0.6f}, 0.05f); }, 96},
        {"bevelled box", [](MeshBuilder& b) { b.addBevelledBox(grey, 3, {0, 0, 0}, {1, 1, 1}, 0.1f, MatrixIdentity()); }, 132},
        {"bevelled box, tiny bevel", [](MeshBuilder& b) { b.addBevelledBox(grey, 3, {0, 0, 0}, {1, 1, 1}, 0.000009f, MatrixIdentity()); }, 36},
        {"ellipsoid 16 x 10", [](MeshBuilder& b) { b.addEllipsoid(grey, 19, 16, 10, {0, 0, 0}, {1, 1, 1}); }, 960},
        {"ellipsoid, no longitudes", [](MeshBuilder& b) { b.addEllipsoid(grey, 19, 0, 10, {0, 0, 0}, {1, 1, 1}); }, 0},
        {"ellipsoid, no latitudes", [](MeshBuilder& b) { b.addEllipsoid(grey, 19, 16, -2, {0, 0, 0}, {1, 1, 1}); }, 0},
        {"swept tube, straight, 3 points", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, grey, 4, 8, 0.1f); }, (2 * 8 * 2 + 2 * 8) * 3},
        {"swept tube, repeated point", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, grey, 4, 8, 0.1f); }, (2 * 8 + 2 * 8) * 3},
        {"swept tube, one point", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}}, grey, 4, 8, 0.1f); }, 0},
        {"swept tube, collapsed points", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {0, 0, 0.000001f}}, grey, 4, 8, 0.1f); }, 0},
        {"swept tube, no radius", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {1, 0, 0}}, grey, 4, 8, 0); }, 0},
        {"swept tube, no sides", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {1, 0, 0}}, grey, 4, 0, 0.1f); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder builder;
        builder.addTriangle(grey, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // earlier content stays
        // A copy, not a reference: the build below may reallocate the vector.
        const MeshVertex first = builder.vertices[0];
        c.build(builder);
        EXPECT_EQ(builder.vertices.size(), 3 + c.vertices);
        EXPECT_TRUE(builder.vertices[0] == first);
    }
}

// Closed solids: a point inside is wrapped once by outward-wound faces, a point
// outside not at all, and every normal is unit and agrees with its face.
TEST(SolidPrimitives, ClosedSolidsAreWoundOutward)
{
    const Matrix tilt = MatrixRotate({1, 2, 0.5f}, 0.9f);
    struct Case { const char* name; std::function<void(MeshBuilder&)> build; Point inside; Point outside; };
    // Several points sit close to a critical place. The slab's outer point is within its bounding
    // box, 0.01 from two sides, but beyond the 0.1 chamfer of that corner; the closed sweep's
    // inner point is beside the spot where its first and last points meet. The tilted box needs no
    // rotated points: 0.087 from the centre is less than the smallest half size 0.2, and 2 is more
    // than the half diagonal 0.62.
    const Case cases[] = {
        {"tube along x", [](MeshBuilder& b) { b.addTube(grey, 3, 12, true, true, {0, 0, 0}, {2, 0, 0}, 0.3f, -1); }, {1, 0.1, 0.1}, {1, 0.4, 0}},
        {"tube along y", [](MeshBuilder& b) { b.addTube(grey, 3, 12, true, true, {0, 0, 0}, {0, 2, 0}, 0.3f, -1); }, {0.1, 1, 0.1}, {0.4, 1, 0}},
        {"tube along z", [](MeshBuilder& b) { b.addTube(grey, 3, 12, true, true, {0, 0, 0}, {0, 0, -2}, 0.3f, -1); }, {0.1, 0.1, -1}, {0.4, 0, -1}},
        {"slanted cone", [](MeshBuilder& b) { b.addTube(grey, 3, 16, true, true, {0, 0, 0}, {1, 1, 0.5f}, 0.4f, 0); }, {0.2, 0.2, 0.1}, {1.2, 1.2, 0.6}},
        {"chamfered slab", [](MeshBuilder& b) { b.addChamferedSlab(grey, 2, {1, 2, 3}, {1, 0.2f, 0.6f}, 0.1f); }, {1.45, 2.05, 3.2}, {1.49, 2, 3.29}},
        {"bevelled box, tilted", [tilt](MeshBuilder& b) { b.addBevelledBox(grey, 3, {0, 0, 0}, {1, 0.6f, 0.4f}, 0.1f, tilt); }, {0.05, 0.05, 0.05}, {2, 0, 0}},
        {"torus", [](MeshBuilder& b) { b.addTorus(grey, 21, 36, 10, 0.5f, 0, 0.222f, 0.0591f, 0.067f); }, {0.5, 0.222, 0.0}, {0.5, 0, 0}},
        {"ellipsoid", [](MeshBuilder& b) { b.addEllipsoid(grey, 19, 24, 12, {0, 1, 0}, {0.2f, 0.15f, 0.17f}); }, {0.1, 1.05, 0.05}, {0.21, 1, 0}},
        {"swept tube, bent", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, grey, 4, 10, 0.1f); }, {1, 0.5, 0.02}, {0.5, 0.5, 0}},
        {"swept tube, closed", [](MeshBuilder& b) { b.addSweptTube({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}, grey, 4, 10, 0.1f); }, {0, 0.05, 0}, {0.5, 0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder builder;
        c.build(builder);
        EXPECT_EQ(normalFaults(builder), "");
        EXPECT_NEAR(windingNumber(builder, c.inside), 1.0, 1e-4);
        EXPECT_NEAR(windingNumber(builder, c.outside), 0.0, 1e-4);
    }
}

TEST(SolidPrimitives, TubeWithoutLengthCollapsesOntoItsStart)
{
    MeshBuilder builder;
    // Start equals end, so the axis has no direction to normalise. The vertex count stays that of
    // an ordinary tube, and the exact zeros below also rule out NaN, which compares unequal to
    // everything.
    builder.addTube(grey, 3, 6, true, true, {1, 2, 3}, {1, 2, 3}, 0.5f, -1);
    ASSERT_EQ(builder.vertices.size(), 72u);
    for (const MeshVertex& v : builder.vertices) {
        EXPECT_EQ(v.position.x, 1.0f);
        EXPECT_EQ(v.position.y, 2.0f);
        EXPECT_EQ(v.position.z, 3.0f);
        EXPECT_EQ(v.normal.x, 0.0f);
        EXPECT_EQ(v.normal.y, 0.0f);
        EXPECT_EQ(v.normal.z, 0.0f);
    }
}

TEST(SolidPrimitives, ConeSidesKeepRadialNormals)
{
    MeshBuilder builder;
    builder.addTube(grey, 3, 8, false, false, {0, 0, 0}, {0, 0, 1}, 0.5f, 0);
    for (const MeshVertex& v : builder.vertices) {
        // A normal perpendicular to this cone's slope would have z = 0.5 / sqrt(1.25) = 0.447. The
        // sides keep the radial direction of a cylinder instead, without a z part.
        EXPECT_NEAR(v.normal.z, 0.0f, 1e-7);
        EXPECT_NEAR(std::hypot(v.normal.x, v.normal.y), 1.0f, 1e-6);
    }
}

TEST(SolidPrimitives, ChamferedSlabWithoutChamferKeepsItsZeroAreaCorners)
{
    MeshBuilder builder;
    builder.addChamferedSlab(grey, 2, {0, 0, 0}, {1, 0.1f, 0.5f}, 0);
    ASSERT_EQ(builder.vertices.size(), 96u);
    int zeroNormals = 0;
    for (const MeshVertex& v : builder.vertices) {
        zeroNormals += (v.normal.x == 0 && v.normal.y == 0 && v.normal.z == 0) ? 1 : 0;
    }
    // Each of the four corners collapses in three places: its side quad (6 vertices) and one
    // triangle each in top and bottom (3 + 3). That leaves 48 of the 96 vertices with a zero
    // normal, which normalFaults has to accept on faces without area.
    EXPECT_EQ(zeroNormals, 4 * (6 + 3 + 3));
    EXPECT_EQ(normalFaults(builder), "");
    // 0.01 from two sides, so a chamfer of more than 0.02 would cut this point off.
    EXPECT_NEAR(windingNumber(builder, {0.49, 0.04, 0.24}), 1.0, 1e-6);
}

TEST(SolidPrimitives, BevelledBoxClampsItsBevelAndFallsBackToAPlainBox)
{
    MeshBuilder clamped;
    // Half the smallest size is 0.15, so the bevel of 0.2 becomes 0.95 x 0.15 = 0.1425. Taken as
    // given, it would make the inner half size along x 0.15 - 0.2 = -0.05 and turn faces inside
    // out.
    clamped.addBevelledBox(grey, 3, {0, 0, 0}, {0.3f, 1, 1}, 0.2f, MatrixIdentity());
    ASSERT_EQ(clamped.vertices.size(), 132u);
    // The first face (-x) spans the inner half sizes 0.5 - 0.95 x 0.15 along y and z.
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(clamped.vertices[k].position.x, -0.15f);
        EXPECT_FLOAT_EQ(std::fabs(clamped.vertices[k].position.y), 0.5f - 0.1425f);
        EXPECT_FLOAT_EQ(std::fabs(clamped.vertices[k].position.z), 0.5f - 0.1425f);
    }

    const Matrix turn = MatrixRotateY(0.4f);
    MeshBuilder box;
    box.addBox(grey, 3, {1, 0, 0}, {1, 2, 3}, turn);
    for (const float bevel : {-1.0f, 0.0f}) {
        SCOPED_TRACE(bevel);
        MeshBuilder plain;
        plain.addBevelledBox(grey, 3, {1, 0, 0}, {1, 2, 3}, bevel, turn);
        ASSERT_EQ(plain.vertices.size(), box.vertices.size());
        // Compared vertex by vertex with addBox under the same rotation, so the fallback has to
        // match in order as well as in shape.
        for (std::size_t k = 0; k < box.vertices.size(); ++k) {
            EXPECT_TRUE(plain.vertices[k] == box.vertices[k]) << k;
        }
    }
}

TEST(SolidPrimitives, ClosedSweptTubeWeldsItsSeamAndHasNoCaps)
{
    const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    MeshBuilder builder;
    builder.addSweptTube(square, grey, 4, 6, 0.05f);
    // Five points, the last repeating the first, give 4 spans of 6 sides with 2 triangles each;
    // caps would raise this count.
    ASSERT_EQ(builder.vertices.size(), std::size_t(2 * 6 * 4 * 3));
    // The last band's outgoing ring is the first ring: its v is 0 again.
    const MeshVertex& closing = builder.vertices[builder.vertices.size() - 4];
    EXPECT_EQ(closing.uv.y, 0.0f);
    for (const MeshVertex& v : builder.vertices) {
        EXPECT_LT(v.uv.y, 1.0f);
    }
}

TEST(SolidPrimitives, EllipsoidNormalsAreTheSurfaceNormals)
{
    const Vector3 radii{0.2f, 0.15f, 0.17f};
    MeshBuilder builder;
    builder.addEllipsoid(grey, 19, 16, 10, {0, 0, 0}, radii);
    // The axis checks run only on an exact match of a coordinate with its radius. The flags make
    // the test fail if no vertex matched, instead of passing with nothing checked.
    bool sawEquatorX = false;
    bool sawPole = false;
    for (const MeshVertex& v : builder.vertices) {
        const Vector3 p = v.position;
        if (p.x == radii.x) {
            sawEquatorX = true;
            EXPECT_NEAR(v.normal.x, 1.0f, 1e-6);
        }
        if (p.y == radii.y) {
            sawPole = true;
            EXPECT_NEAR(v.normal.y, 1.0f, 1e-6);
        }
        // Parallel to the gradient (x / rx^2, y / ry^2, z / rz^2).
        const Vector3 g{p.x / (radii.x * radii.x), p.y / (radii.y * radii.y), p.z / (radii.z * radii.z)};
        // Normals taken from the position would fail here: at (0.12, 0.12, 0) the gradient is (3,
        // 5.33, 0), about 61 degrees up, while the position points 45 degrees up.
        const float gl = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
        EXPECT_NEAR(v.normal.x * g.x / gl + v.normal.y * g.y / gl + v.normal.z * g.z / gl, 1.0f, 1e-5);
    }
    EXPECT_TRUE(sawEquatorX);
    EXPECT_TRUE(sawPole);
}

TEST(SolidPrimitives, RoundedRectOutlineIsClosedAndCounterClockwise)
{
    const std::vector<Vector2> outline = roundedRectOutline(0.4f, 0.2f, 0.05f);
    // Four corner arcs of five points each, plus the first point repeated. The outline starts on
    // the right side where the upper arc begins: x = 0.4 / 2 and y = 0.2 / 2 - 0.05.
    ASSERT_EQ(outline.size(), 21u);
    EXPECT_FLOAT_EQ(outline.front().x, 0.2f);
    EXPECT_FLOAT_EQ(outline.front().y, 0.05f);
    EXPECT_EQ(outline.back().x, outline.front().x);
    EXPECT_EQ(outline.back().y, outline.front().y);
    double twiceArea = 0;
    // The shoelace sum needs no closing term, as the repeated last point already closes the
    // outline.
    for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
        EXPECT_LE(std::fabs(outline[i].x), 0.2f + 1e-6f);
        EXPECT_LE(std::fabs(outline[i].y), 0.1f + 1e-6f);
        twiceArea += double(outline[i].x) * outline[i + 1].y - double(outline[i + 1].x) * outline[i].y;
    }
    // Positive: counter-clockwise; close to the rounded rectangle's area.
    EXPECT_NEAR(twiceArea / 2, 0.4 * 0.2 - (4 - M_PI) * 0.05 * 0.05, 3e-4);  // chords cut 2e-4 off the arcs
}

}  // namespace
}  // namespace korvale
