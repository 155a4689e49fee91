/*
 * Checks the ray, rectangle and colour helpers by plain arithmetic, without a window fixture. The
 * sphere, box and triangle tests run a table of cases through one query and compare the results
 * with values worked out by hand; a case that expects a miss checks only the hit flag. The shapes
 * disagree about targets behind or around the ray's origin: a sphere behind is still a hit, a box
 * behind is not, and a triangle counts only when it lies strictly ahead. A change to one query's
 * sign convention must not be copied to the others.
 */
#include "gfx/collision.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/color.h"
#include "gfx/math.h"

namespace {

// The direction has unit length and starts at zero, so a hit's distance equals the z of its point.
// The sphere cases rely on this when they check point.z against the distance.
const Ray alongZ{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

TEST(GfxRaySphere, HitsOnTheLineEvenBehindTheOrigin)
{
    struct Case {
        const char* name;
        Vector3 centre;
        float radius;
        bool hit;
        float distance;
        float tolerance;
    };
    // The nearer root is the expected one: 10 - 1 = 9 ahead and -10 - 1 = -11 behind. From inside,
    // the nearer root would be 0.5 - 2 = -1.5, so the far one, 0.5 + 2 = 2.5, is expected instead.
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, 10.0f}, 1.0f, true, 9.0f, 1e-4f},
        // Callers compare distances: a sphere behind is a hit with a negative one.
        {"behind", {0.0f, 0.0f, -10.0f}, 1.0f, true, -11.0f, 1e-4f},
        {"origin inside reports the far root", {0.0f, 0.0f, 0.5f}, 2.0f, true, 2.5f, 1e-4f},
        // Single precision leaves a tiny discriminant at a tangent.
        {"tangent", {1.0f, 0.0f, 10.0f}, 1.0f, true, 10.0f, 1e-2f},
        {"beside", {5.0f, 0.0f, 10.0f}, 1.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RayCollision r = GetRayCollisionSphere(alongZ, c.centre, c.radius);
        EXPECT_EQ(r.hit, c.hit);
        if (c.hit) {
            EXPECT_NEAR(r.distance, c.distance, c.tolerance);
            EXPECT_NEAR(r.point.z, c.distance, c.tolerance);
        }
    }
    // The ray leaves at z = 2.5, where the outward normal would be +z; the expected -z shows that
    // from inside the normal is turned back towards the origin.
    const RayCollision inside = GetRayCollisionSphere(alongZ, {0.0f, 0.0f, 0.5f}, 2.0f);
    EXPECT_NEAR(inside.normal.z, -1.0f, 1e-5f);
    const RayCollision ahead = GetRayCollisionSphere(alongZ, {0.0f, 0.0f, 10.0f}, 1.0f);
    EXPECT_NEAR(ahead.normal.z, -1.0f, 1e-5f);
}

TEST(GfxRayBox, SlabTestWithNegativeDistanceFromInside)
{
    const BoundingBox box{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float distance;
        Vector3 normal;
    };
    // From the centre the ray leaves at z = 1, but the distance is expected as -1: the minus sign
    // is how a caller learns that it started inside. The normal again faces the origin.
    const Case cases[] = {
        {"front face", {{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, true, 4.0f, {0.0f, 0.0f, -1.0f}},
        {"side face", {{5.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, true, 4.0f, {1.0f, 0.0f, 0.0f}},
        {"origin inside", {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, true, -1.0f, {0.0f, 0.0f, -1.0f}},
        {"box behind", {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f, {}},
        {"passes beside", {{3.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RayCollision r = GetRayCollisionBox(c.ray, box);
        EXPECT_EQ(r.hit, c.hit);
        if (c.hit) {
            EXPECT_NEAR(r.distance, c.distance, 1e-5f);
            EXPECT_NEAR(r.normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(r.normal.y, c.normal.y, 1e-5f);
            EXPECT_NEAR(r.normal.z, c.normal.z, 1e-5f);
        }
    }
    // From inside, the point is where the ray leaves the box.
    const RayCollision inside = GetRayCollisionBox({{0.2f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, box);
    // The way out is 1 - 0.2 = 0.8 long and is reported negated, while the point stays the true
    // exit at x = 1.
    EXPECT_NEAR(inside.distance, -0.8f, 1e-5f);
    EXPECT_NEAR(inside.point.x, 1.0f, 1e-5f);
}

TEST(GfxRayTriangle, BothFacesAndOnlyAhead)
{
    const Vector3 a{-1.0f, -1.0f, 0.0f};
    const Vector3 b{1.0f, -1.0f, 0.0f};
    const Vector3 c{0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float distance;
    };
    // A ray that starts on the plane would have distance 0 and must miss, so a ray cast from a
    // surface does not hit that same surface.
    const Case cases[] = {
        {"front", {{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, true, 5.0f},
        {"back face", {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}}, true, 5.0f},
        {"behind the origin", {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f},
        {"origin on the plane", {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f},
        {"parallel", {{0.0f, 0.0f, -5.0f}, {1.0f, 0.0f, 0.0f}}, false, 0.0f},
        {"outside an edge", {{2.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RayCollision r = GetRayCollisionTriangle(k.ray, a, b, c);
        EXPECT_EQ(r.hit, k.hit);
        if (k.hit) {
            EXPECT_NEAR(r.distance, k.distance, 1e-5f);
        }
    }
}

TEST(GfxRayMesh, NearestTrianglePlacedByTheTransform)
{
    // Two squares' worth of triangles facing z, at z = 5 (first) and z = 2 (second).
    std::vector<float> vertices = {
        -1, -1, 5, 1, -1, 5, 0, 1, 5,
        -1, -1, 2, 1, -1, 2, 0, 1, 2,
    };
    // Zero-initialising leaves indices null, so the vertices are read three at a time. The mesh
    // only borrows the vector's memory, so it is never passed to UnloadMesh.
    Mesh mesh{};
    mesh.vertexCount = 6;
    mesh.triangleCount = 2;
    mesh.vertices = vertices.data();
    const RayCollision plain = GetRayCollisionMesh(alongZ, mesh, MatrixIdentity());
    ASSERT_TRUE(plain.hit);
    EXPECT_NEAR(plain.distance, 2.0f, 1e-5f);

    // The transform moves the nearer triangle from z = 2 to z = 3, and the distance must follow.
    const RayCollision moved = GetRayCollisionMesh(alongZ, mesh, MatrixTranslate(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(moved.hit);
    EXPECT_NEAR(moved.distance, 3.0f, 1e-5f);

    // Through indices: only the far triangle is listed.
    std::vector<unsigned short> indices = {0, 1, 2};
    mesh.indices = indices.data();
    // The count has to match the index list, which holds three entries and so one triangle.
    mesh.triangleCount = 1;
    const RayCollision indexed = GetRayCollisionMesh(alongZ, mesh, MatrixIdentity());
    ASSERT_TRUE(indexed.hit);
    EXPECT_NEAR(indexed.distance, 5.0f, 1e-5f);

    const RayCollision away = GetRayCollisionMesh({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, mesh, MatrixIdentity());
    EXPECT_FALSE(away.hit);
}

TEST(GfxRectangles, FarEdgesAreOpen)
{
    const Rectangle r{0.0f, 0.0f, 10.0f, 10.0f};
    struct Case {
        Vector2 p;
        bool inside;
    };
    // Left and top edges belong to the rectangle, right and bottom do not, so adjoining rectangles
    // never both claim a point.
    const Case points[] = {
        {{0.0f, 0.0f}, true}, {{9.99f, 9.99f}, true}, {{10.0f, 5.0f}, false}, {{5.0f, 10.0f}, false},
        {{-0.01f, 5.0f}, false},
    };
    for (const Case& c : points) {
        EXPECT_EQ(CheckCollisionPointRec(c.p, r), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(CheckCollisionRecs(r, {9.0f, 9.0f, 5.0f, 5.0f}));
    EXPECT_FALSE(CheckCollisionRecs(r, {10.0f, 0.0f, 5.0f, 5.0f}));
    // The overlap spans x from 5 to 10 and y from 8 to 10, hence 5 by 2.
    const Rectangle overlap = GetCollisionRec(r, {5.0f, 8.0f, 10.0f, 10.0f});
    EXPECT_EQ(overlap.x, 5.0f);
    EXPECT_EQ(overlap.width, 5.0f);
    EXPECT_EQ(overlap.height, 2.0f);
}

TEST(GfxColors, FadeClampsAlpha)
{
    const Color base{10, 20, 30, 255};
    // 0.5 * 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(Fade(base, 0.5f).a, 127);
    EXPECT_EQ(Fade(base, 2.0f).a, 255);
    EXPECT_EQ(Fade(base, -1.0f).a, 0);
    EXPECT_EQ(Fade(base, 0.5f).r, 10);
    // White at alpha 128 over black gives about 255 * 128 / 255 = 128; the tolerance of one allows
    // for either rounding.
    const Color over = ColorAlphaBlend({0, 0, 0, 255}, {255, 255, 255, 128}, {255, 255, 255, 255});
    EXPECT_NEAR(over.r, 128, 1);
    EXPECT_EQ(over.a, 255);
}

}  // namespace
