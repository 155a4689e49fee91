/*
 * Answers overlap questions for points, rectangles and circles, and finds where a ray meets a
 * sphere, box, triangle or mesh. Nothing is stored between calls. Each ray test starts from a
 * zeroed result and returns it unchanged on a miss, so distance, point and normal mean something
 * only when hit is true. The mesh test sends its triangles one by one through the triangle test
 * and keeps the nearest hit.
 */
#include "gfx/collision.h"

#include <cmath>

#include "gfx/math.h"

bool CheckCollisionPointRec(Vector2 point, Rectangle rec)
{
    return point.x >= rec.x && point.x < rec.x + rec.width && point.y >= rec.y && point.y < rec.y + rec.height;
}

bool CheckCollisionRecs(Rectangle rec1, Rectangle rec2)
{
    return rec1.x < rec2.x + rec2.width && rec1.x + rec1.width > rec2.x && rec1.y < rec2.y + rec2.height &&
           rec1.y + rec1.height > rec2.y;
}

Rectangle GetCollisionRec(Rectangle rec1, Rectangle rec2)
{
    const float left = std::fmax(rec1.x, rec2.x);
    const float top = std::fmax(rec1.y, rec2.y);
    const float right = std::fmin(rec1.x + rec1.width, rec2.x + rec2.width);
    const float bottom = std::fmin(rec1.y + rec1.height, rec2.y + rec2.height);
    // Rectangles that merely touch give the zero rectangle, in line with CheckCollisionRecs. As an
    // example of an overlap, {0, 0, 10, 10} and {6, 4, 10, 10} give left 6, top 4, right 10,
    // bottom 10, hence {6, 4, 4, 6}.
    if (right <= left || bottom <= top) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {left, top, right - left, bottom - top};
}

bool CheckCollisionPointCircle(Vector2 point, Vector2 center, float radius)
{
    const float dx = point.x - center.x;
    const float dy = point.y - center.y;
    // Comparing squares saves the square root. A point exactly on the rim counts as inside.
    return dx * dx + dy * dy <= radius * radius;
}

bool CheckCollisionCircles(Vector2 center1, float radius1, Vector2 center2, float radius2)
{
    const float dx = center2.x - center1.x;
    const float dy = center2.y - center1.y;
    const float r = radius1 + radius2;
    // Circles that just touch do collide, unlike rectangles.
    return dx * dx + dy * dy <= r * r;
}

RayCollision GetRayCollisionSphere(Ray ray, Vector3 center, float radius)
{
    RayCollision result{};
    const Vector3 toCenter = Vector3Subtract(center, ray.position);
    const float along = Vector3DotProduct(toCenter, ray.direction);
    const float centerDistance = Vector3Length(toCenter);
    // The square of half the chord that the sphere cuts from the line, by Pythagoras; this holds
    // only for a unit direction. With the centre 5 straight ahead and radius 2, along is 5 and d
    // is 4 - (25 - 25) = 4, so the near hit is at 5 - 2 = 3.
    const float d = radius * radius - (centerDistance * centerDistance - along * along);
    result.hit = d >= 0.0f;
    if (!result.hit) {
        return result;
    }
    const bool inside = centerDistance < radius;
    // From inside, the near root lies behind the origin, so the far one is taken.
    result.distance = inside ? along + std::sqrt(d) : along - std::sqrt(d);
    result.point = Vector3Add(ray.position, Vector3Scale(ray.direction, result.distance));
    const Vector3 outward = Vector3Normalize(Vector3Subtract(result.point, center));
    result.normal = inside ? Vector3Negate(outward) : outward;
    return result;
}

RayCollision GetRayCollisionBox(Ray ray, BoundingBox box)
{
    RayCollision result{};
    // The comparisons are strict, so an origin lying on a face counts as outside.
    const bool inside = ray.position.x > box.min.x && ray.position.x < box.max.x && ray.position.y > box.min.y &&
                        ray.position.y < box.max.y && ray.position.z > box.min.z && ray.position.z < box.max.z;
    // From inside, the slab test runs backwards so that the entry of the reversed
    // ray (behind it, hence negative) is the exit point of the real one.
    const Vector3 dir = inside ? Vector3Negate(ray.direction) : ray.direction;
    const float o[3] = {ray.position.x, ray.position.y, ray.position.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    float tNear = -INFINITY;
    float tFar = INFINITY;
    for (int i = 0; i < 3; ++i) {
        // A zero direction component divides to infinities. Between the planes they have opposite
        // signs and set no limit; beyond them they share a sign, which leaves an empty interval or
        // a negative tFar and so a miss.
        const float t1 = (lo[i] - o[i]) / d[i];
        const float t2 = (hi[i] - o[i]) / d[i];
        if (std::isnan(t1) || std::isnan(t2)) {
            // Direction parallel to the slab with the origin on its plane: no limit.
            continue;
        }
        tNear = std::fmax(tNear, std::fmin(t1, t2));
        tFar = std::fmin(tFar, std::fmax(t1, t2));
    }
    // A negative tFar puts the box behind the ray; tNear beyond tFar means the slab intervals
    // share no point.
    result.hit = !(tFar < 0.0f || tNear > tFar);
    if (!result.hit) {
        return result;
    }
    result.distance = tNear;
    // Scaling by dir, not ray.direction, matters from inside: at the centre of a box spanning
    // -1..1, looking along +x, dir is -x and tNear is -1, so the point lands at x = +1, the real
    // exit.
    result.point = Vector3Add(ray.position, Vector3Scale(dir, tNear));
    // The face is the axis along which the point lies farthest from the centre,
    // relative to the box's half size.
    const Vector3 centre = Vector3Scale(Vector3Add(box.min, box.max), 0.5f);
    const Vector3 half = Vector3Scale(Vector3Subtract(box.max, box.min), 0.5f);
    const Vector3 rel = Vector3Subtract(result.point, centre);
    const float rx = half.x > 0.0f ? rel.x / half.x : 0.0f;
    const float ry = half.y > 0.0f ? rel.y / half.y : 0.0f;
    const float rz = half.z > 0.0f ? rel.z / half.z : 0.0f;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    // On an edge or corner the ratios tie, and x wins over y, y over z.
    if (std::fabs(rx) >= std::fabs(ry) && std::fabs(rx) >= std::fabs(rz)) {
        normal.x = rx >= 0.0f ? 1.0f : -1.0f;
    } else if (std::fabs(ry) >= std::fabs(rz)) {
        normal.y = ry >= 0.0f ? 1.0f : -1.0f;
    } else {
        normal.z = rz >= 0.0f ? 1.0f : -1.0f;
    }
    result.normal = inside ? Vector3Negate(normal) : normal;
    return result;
}

RayCollision GetRayCollisionTriangle(Ray ray, Vector3 p1, Vector3 p2, Vector3 p3)
{
    constexpr float eps = 0.000001f;
    RayCollision result{};
    const Vector3 edge1 = Vector3Subtract(p2, p1);
    const Vector3 edge2 = Vector3Subtract(p3, p1);
    const Vector3 p = Vector3CrossProduct(ray.direction, edge2);
    const float det = Vector3DotProduct(edge1, p);
    // A determinant near zero means the ray runs parallel to the triangle's plane or the triangle
    // has no area; dividing by it would blow up.
    if (det > -eps && det < eps) {
        return result;
    }
    const float invDet = 1.0f / det;
    const Vector3 tv = Vector3Subtract(ray.position, p1);
    // u and v are the weights of p2 and p3 at the crossing. Outside 0..1, or with a sum above 1,
    // the crossing is off the triangle.
    const float u = Vector3DotProduct(tv, p) * invDet;
    if (u < 0.0f || u > 1.0f) {
        return result;
    }
    const Vector3 q = Vector3CrossProduct(tv, edge1);
    const float v = Vector3DotProduct(ray.direction, q) * invDet;
    if (v < 0.0f || u + v > 1.0f) {
        return result;
    }
    const float t = Vector3DotProduct(edge2, q) * invDet;
    if (t > eps) {
        result.hit = true;
        result.distance = t;
        // The normal follows the order p1, p2, p3 and is not turned towards the ray, so a hit on
        // the back yields a normal pointing away from the origin.
        result.normal = Vector3Normalize(Vector3CrossProduct(edge1, edge2));
        result.point = Vector3Add(ray.position, Vector3Scale(ray.direction, t));
    }
    return result;
}

RayCollision GetRayCollisionMesh(Ray ray, Mesh mesh, Matrix transform)
{
    RayCollision best{};
    if (mesh.vertices == nullptr) {
        return best;
    }
    // Without indices each three consecutive vertices form a triangle, and one or two left over
    // are ignored.
    const int triangles = mesh.indices != nullptr ? mesh.triangleCount : mesh.vertexCount / 3;
    auto vertex = [&](int i) {
        const int index = mesh.indices != nullptr ? mesh.indices[i] : i;
        const float* v = mesh.vertices + 3 * index;
        // The vertices are moved to the ray's space rather than the ray to theirs, so distances
        // need no conversion.
        return Vector3Transform({v[0], v[1], v[2]}, transform);
    };
    for (int t = 0; t < triangles; ++t) {
        const RayCollision hit = GetRayCollisionTriangle(ray, vertex(3 * t), vertex(3 * t + 1), vertex(3 * t + 2));
        // The strict comparison keeps the earlier triangle when two are equally near.
        if (hit.hit && (!best.hit || hit.distance < best.distance)) {
            best = hit;
        }
    }
    return best;
}
