#pragma once
// Single-precision vector steps shared by the mesh primitives, written out so that
// every primitive evaluates its arithmetic in the same order on every machine.

#include <cmath>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale::detail {

inline Vector3 add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 scale(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 negate(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vector3 a) { return std::sqrt(dot(a, a)); }

// Divided by its length; a zero vector stays zero.
inline Vector3 normalizedOrZero(Vector3 a)
{
    const float len = length(a);
    if (len == 0.0f) {
        return a;
    }
    return {a.x / len, a.y / len, a.z / len};
}

// Flat normal of a triangle: (b - a) x (c - a) normalised, zero when degenerate.
inline Vector3 faceNormal(Vector3 a, Vector3 b, Vector3 c) { return normalizedOrZero(cross(sub(b, a), sub(c, a))); }

// The matrix applied to p as a point (rotation, scale and translation).
inline Vector3 transformPoint(const Matrix& m, Vector3 p)
{
    return {m.m0 * p.x + m.m4 * p.y + m.m8 * p.z + m.m12, m.m1 * p.x + m.m5 * p.y + m.m9 * p.z + m.m13,
            m.m2 * p.x + m.m6 * p.y + m.m10 * p.z + m.m14};
}

// A vertex with extra value 0.
inline MeshVertex makeVertex(Vector3 position, Vector3 normal, float u, float v, int kind, uint32_t color)
{
    MeshVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.uv = {u, v};
    vertex.materialKind = static_cast<float>(kind);
    vertex.color = color;
    return vertex;
}

// 2 pi and pi rounded to float: angles step around circles in single precision.
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

}  // namespace korvale::detail
