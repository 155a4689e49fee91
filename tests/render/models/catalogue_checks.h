#pragma once
// Checks shared by the catalogue model tests: whole-list sanity and readers that
// pick single primitives out of a list by their triangle offset.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "render/mesh/mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale::testing {

// Empty when the list is whole triangles of finite points, unit (or, on slivers,
// zero) normals on the side their winding faces, opaque colours and extra 0. A
// smooth normal where a swept tube bends sharply may lean a little past its flat
// face, so a normal counts as facing the winding down to cos -0.05; facing = false
// leaves that check out (a closed swept loop round tight corners).
inline std::string catalogueFaults(const MeshBuilder& mesh, bool facing = true)
{
    if (mesh.vertices.size() % 3 != 0) {
        return "not whole triangles";
    }
    for (std::size_t k = 0; k < mesh.vertices.size(); ++k) {
        const MeshVertex& v = mesh.vertices[k];
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z) ||
            !std::isfinite(v.uv.x) || !std::isfinite(v.uv.y)) {
            return "non-finite vertex " + std::to_string(k);
        }
        if ((v.color >> 24) != 255u) {
            return "translucent vertex " + std::to_string(k);
        }
        if (v.extra != 0.0f) {
            return "extra set on vertex " + std::to_string(k);
        }
    }
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        const Point a = toPoint(mesh.vertices[i].position);
        const Point face = crossOf(minus(toPoint(mesh.vertices[i + 1].position), a),
                                   minus(toPoint(mesh.vertices[i + 2].position), a));
        const Point ab = minus(toPoint(mesh.vertices[i + 1].position), a);
        const Point ac = minus(toPoint(mesh.vertices[i + 2].position), a);
        const double longest = std::max({dotOf(ab, ab), dotOf(ac, ac), dotOf(minus(ab, ac), minus(ab, ac))});
        const bool sliver = lengthOf(face) / 2 <= 1e-6 * longest;
        for (std::size_t k = i; k < i + 3; ++k) {
            const Point n = toPoint(mesh.vertices[k].normal);
            const double len = lengthOf(n);
            if (!std::isfinite(len)) {
                return "non-finite normal at vertex " + std::to_string(k);
            }
            if (len == 0 && !sliver) {
                return "zero normal on a whole triangle at vertex " + std::to_string(k);
            }
            if (len != 0 && std::fabs(len - 1) > 1e-5) {
                return "normal of length " + std::to_string(len) + " at vertex " + std::to_string(k);
            }
            if (facing && len != 0 && !sliver && dotOf(face, n) / lengthOf(face) < -0.05) {
                return "normal against the winding at vertex " + std::to_string(k);
            }
        }
    }
    return {};
}

struct Extent {
    Point min{1e9, 1e9, 1e9};
    Point max{-1e9, -1e9, -1e9};
    Point centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
    Point size() const { return {max.x - min.x, max.y - min.y, max.z - min.z}; }
};

// Bounds of the triangles [first, last).
inline Extent extentOf(const MeshBuilder& mesh, std::size_t firstTriangle, std::size_t lastTriangle)
{
    Extent e;
    for (std::size_t k = 3 * firstTriangle; k < 3 * lastTriangle && k < mesh.vertices.size(); ++k) {
        const Point p = toPoint(mesh.vertices[k].position);
        e.min = {std::min(e.min.x, p.x), std::min(e.min.y, p.y), std::min(e.min.z, p.z)};
        e.max = {std::max(e.max.x, p.x), std::max(e.max.y, p.y), std::max(e.max.z, p.z)};
    }
    return e;
}

inline Extent extentOf(const MeshBuilder& mesh) { return extentOf(mesh, 0, triangleCount(mesh)); }

// A tube capped at both ends whose first triangle is `first`: each segment writes
// two side triangles, the start cap (centre first) and the end cap.
struct CappedTube {
    Point start, end;
    double startRadius = 0;
};

inline CappedTube cappedTubeAt(const MeshBuilder& mesh, std::size_t first)
{
    CappedTube t;
    t.start = toPoint(mesh.vertices[3 * (first + 2)].position);
    t.end = toPoint(mesh.vertices[3 * (first + 3)].position);
    t.startRadius = lengthOf(minus(toPoint(mesh.vertices[3 * first].position), t.start));
    return t;
}

inline bool near(Point a, Point b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

inline std::string show(Point p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

}  // namespace korvale::testing
