#pragma once
// Geometric checks on triangle lists shared by the mesh tests.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "render/mesh/mesh_builder.h"

namespace korvale::testing {

struct Point {
    double x = 0, y = 0, z = 0;
};

inline Point toPoint(Vector3 v) { return {v.x, v.y, v.z}; }
inline Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dotOf(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point crossOf(Point a, Point b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double lengthOf(Point a) { return std::sqrt(dotOf(a, a)); }

// Generalised winding number of the triangles about p: +1 inside a closed surface
// whose faces all wind counter-clockwise seen from outside, 0 outside it, and
// something between where the surface has a gap or a face wound the wrong way.
inline double windingNumber(const MeshBuilder& mesh, Point p)
{
    double total = 0;
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        const Point a = minus(toPoint(mesh.vertices[i].position), p);
        const Point b = minus(toPoint(mesh.vertices[i + 1].position), p);
        const Point c = minus(toPoint(mesh.vertices[i + 2].position), p);
        const double la = lengthOf(a), lb = lengthOf(b), lc = lengthOf(c);
        const double numerator = dotOf(a, crossOf(b, c));
        const double denominator = la * lb * lc + dotOf(a, b) * lc + dotOf(a, c) * lb + dotOf(b, c) * la;
        total += 2 * std::atan2(numerator, denominator);
    }
    return total / (4 * std::numbers::pi);
}

// Empty when every normal is finite and either unit length or zero, and every
// non-zero normal of a triangle that is not a sliver (area below a millionth of
// its longest edge squared, e.g. cells meeting at a pole) lies on the side its
// winding faces.
inline std::string normalFaults(const MeshBuilder& mesh)
{
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        const Point a = toPoint(mesh.vertices[i].position);
        const Point b = toPoint(mesh.vertices[i + 1].position);
        const Point c = toPoint(mesh.vertices[i + 2].position);
        const Point face = crossOf(minus(b, a), minus(c, a));
        const double longest = std::max({dotOf(minus(b, a), minus(b, a)), dotOf(minus(c, b), minus(c, b)),
                                         dotOf(minus(a, c), minus(a, c))});
        const bool sliver = lengthOf(face) / 2 <= 1e-6 * longest;
        for (std::size_t k = i; k < i + 3; ++k) {
            const Point n = toPoint(mesh.vertices[k].normal);
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) {
                return "non-finite normal at vertex " + std::to_string(k);
            }
            const double len = lengthOf(n);
            if (len == 0) {
                continue;
            }
            if (std::fabs(len - 1) > 1e-5) {
                return "normal of length " + std::to_string(len) + " at vertex " + std::to_string(k);
            }
            if (!sliver && dotOf(face, n) <= 0) {
                return "normal against the winding at vertex " + std::to_string(k);
            }
        }
    }
    return {};
}

inline std::size_t triangleCount(const MeshBuilder& mesh) { return mesh.vertices.size() / 3; }

}  // namespace korvale::testing
