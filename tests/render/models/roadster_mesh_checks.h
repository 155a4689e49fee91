/*
 * Measures runs of triangles in unindexed meshes, where triangle t owns vertices 3t to 3t + 2.
 * Runs are half-open, from the first triangle up to but not including the last. The measuring
 * functions return plain values for a test to compare, while the two searching for faults return
 * an empty string on success and otherwise describe the first problem met.
 */
#pragma once
// Checks on roadster part meshes shared by their tests: bounds of a run of
// triangles, per-triangle soundness, and mirror matching of paired panels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "render/mesh/mesh_builder.h"

namespace korvale::testing {

// The box starts inside out, so the first vertex sets both corners. A run without vertices returns
// it in that state, with min above max.
struct Bounds {
    Vector3 min{1e9f, 1e9f, 1e9f};
    Vector3 max{-1e9f, -1e9f, -1e9f};
};

// Bounds of the vertices of triangles [firstTriangle, lastTriangle).
inline Bounds triangleBounds(const MeshBuilder& mesh, std::size_t firstTriangle, std::size_t lastTriangle)
{
    Bounds b;
    // The run is also cut off at the end of the mesh, so a range that reaches too far gives the
    // bounds of what exists instead of reading past the array.
    for (std::size_t i = firstTriangle * 3; i < lastTriangle * 3 && i < mesh.vertices.size(); ++i) {
        const Vector3 p = mesh.vertices[i].position;
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

// This is the plain mean of the corners, not weighted by area, and a point shared by several
// triangles counts once for each of them. The run must lie within the mesh and hold at least one
// triangle, as an empty one divides zero by zero.
inline Vector3 centroidOf(const MeshBuilder& mesh, std::size_t firstTriangle, std::size_t lastTriangle)
{
    double x = 0, y = 0, z = 0;
    const std::size_t count = (lastTriangle - firstTriangle) * 3;
    for (std::size_t i = firstTriangle * 3; i < lastTriangle * 3; ++i) {
        x += mesh.vertices[i].position.x;
        y += mesh.vertices[i].position.y;
        z += mesh.vertices[i].position.z;
    }
    return {float(x / count), float(y / count), float(z / count)};
}

// Area-weighted mean face normal (from the winding) of a run of triangles, unit length.
inline Vector3 meanFaceNormal(const MeshBuilder& mesh, std::size_t firstTriangle, std::size_t lastTriangle)
{
    double x = 0, y = 0, z = 0;
    for (std::size_t t = firstTriangle; t < lastTriangle; ++t) {
        const Vector3 a = mesh.vertices[3 * t].position;
        const Vector3 b = mesh.vertices[3 * t + 1].position;
        const Vector3 c = mesh.vertices[3 * t + 2].position;
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // Each cross product is as long as twice the triangle's area, so adding them up without
        // normalising gives the area weighting.
        x += uy * vz - uz * vy;
        y += uz * vx - ux * vz;
        z += ux * vy - uy * vx;
    }
    // A closed or perfectly two-sided run sums to about zero and has no usable direction. With an
    // exact zero the result is NaN, which fails a greater-than check in the caller.
    const double len = std::sqrt(x * x + y * y + z * z);
    return {float(x / len), float(y / len), float(z / len)};
}

// Empty when every position is finite, every normal has unit length within
// normalTolerance and every triangle's edge cross product is longer than minCross.
inline std::string triangleFaults(const MeshBuilder& mesh, double normalTolerance = 1e-4, double minCross = 1e-10)
{
    // This must come first, because the loop below reads vertices in threes. An empty mesh passes
    // and yields no faults.
    if (mesh.vertices.size() % 3 != 0) {
        return "vertex count not a multiple of 3";
    }
    for (std::size_t t = 0; t < mesh.vertices.size() / 3; ++t) {
        const Vector3 a = mesh.vertices[3 * t].position;
        const Vector3 b = mesh.vertices[3 * t + 1].position;
        const Vector3 c = mesh.vertices[3 * t + 2].position;
        for (std::size_t k = 3 * t; k < 3 * t + 3; ++k) {
            const Vector3 p = mesh.vertices[k].position;
            const Vector3 n = mesh.vertices[k].normal;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                return "non-finite position at vertex " + std::to_string(k);
            }
            const double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
            // Written as a negated less-than so that a NaN length is reported too; a plain
            // greater-or-equal test would let it through.
            if (!(std::fabs(len - 1.0) < normalTolerance)) {
                return "normal of length " + std::to_string(len) + " at vertex " + std::to_string(k);
            }
        }
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        // The limit applies to the cross product, which is twice the area, so the default of 1e-10
        // rejects triangles of up to 5e-11. The negation catches NaN here as well.
        if (!(std::sqrt(cx * cx + cy * cy + cz * cz) > minCross)) {
            return "zero-area triangle " + std::to_string(t);
        }
    }
    return {};
}

// Empty when every position of `other` lies within tolerance of a position of `mesh`
// with x negated.
inline std::string unmatchedMirror(const MeshBuilder& mesh, const MeshBuilder& other, float tolerance)
{
    // Only the neighbouring cells are searched below, so the tolerance must not exceed this cell
    // size; a match further away could be missed.
    const float cell = 1e-3f;
    auto key = [cell](float x, float y, float z) {
        // Rounding down keeps cells equally wide across zero: -0.0004 falls in cell -1 and 0.0004
        // in cell 0, where truncation would put both in 0. lround then just converts the whole
        // number.
        return std::array<long, 3>{std::lround(std::floor(x / cell)), std::lround(std::floor(y / cell)),
                                   std::lround(std::floor(z / cell))};
    };
    std::map<std::array<long, 3>, std::vector<Vector3>> grid;
    for (const MeshVertex& v : mesh.vertices) {
        // Storing the points already mirrored lets the search compare coordinates directly.
        const Vector3 m{-v.position.x, v.position.y, v.position.z};
        grid[key(m.x, m.y, m.z)].push_back(m);
    }
    for (std::size_t i = 0; i < other.vertices.size(); ++i) {
        const Vector3 p = other.vertices[i].position;
        const std::array<long, 3> k = key(p.x, p.y, p.z);
        bool found = false;
        // Two points within tolerance can lie on either side of a cell border, such as 0.0009 and
        // 0.0011, so the 26 cells around the point's own are searched too. The found flag ends all
        // three loops, as the break leaves just the innermost one.
        for (long dx = -1; dx <= 1 && !found; ++dx) {
            for (long dy = -1; dy <= 1 && !found; ++dy) {
                for (long dz = -1; dz <= 1 && !found; ++dz) {
                    // find is used because operator[] would add an empty cell for each miss.
                    const auto it = grid.find({k[0] + dx, k[1] + dy, k[2] + dz});
                    if (it == grid.end()) {
                        continue;
                    }
                    for (const Vector3& m : it->second) {
                        if (std::fabs(m.x - p.x) <= tolerance && std::fabs(m.y - p.y) <= tolerance &&
                            std::fabs(m.z - p.z) <= tolerance) {
                            found = true;
                            break;
                        }
                    }
                }
            }
        }
        // The match runs one way: points of mesh without a partner in other go unnoticed, so a
        // full comparison needs a second call with the two swapped.
        if (!found) {
            return "vertex " + std::to_string(i) + " has no mirror image";
        }
    }
    return {};
}

}  // namespace korvale::testing
