#pragma once
// Checks on the jeep's triangle lists shared by its model tests.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale::testing {

inline Finish jeepFinish(uint32_t seed, float rust)
{
    Finish finish;
    finish.weatherSeed = seed;
    finish.wearB = rust;
    return finish;
}

// Byte for byte, padding-free vertices.
inline bool sameBytes(const MeshBuilder& a, const MeshBuilder& b)
{
    return a.vertices.size() == b.vertices.size() &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)) == 0);
}

inline bool allOpaque(const MeshBuilder& mesh)
{
    for (const MeshVertex& v : mesh.vertices) {
        if ((v.color >> 24) != 255u) {
            return false;
        }
    }
    return true;
}

using GridPoint = std::tuple<long long, long long, long long>;

// Position rounded to a 1e-5 m grid.
inline GridPoint gridPoint(Vector3 p)
{
    return {std::llround(double(p.x) * 1e5), std::llround(double(p.y) * 1e5), std::llround(double(p.z) * 1e5)};
}

// True when every edge of the triangles [first, last) is shared by exactly two of
// them: a closed surface without boundary (a capped tube is closed too; a swept
// ring closed on itself has no cap vertices on its centre line).
inline bool closedSurface(const MeshBuilder& mesh, std::size_t firstTriangle, std::size_t lastTriangle)
{
    std::map<std::pair<GridPoint, GridPoint>, int> edges;
    for (std::size_t t = firstTriangle; t < lastTriangle; ++t) {
        for (int e = 0; e < 3; ++e) {
            GridPoint a = gridPoint(mesh.vertices[3 * t + e].position);
            GridPoint b = gridPoint(mesh.vertices[3 * t + (e + 1) % 3].position);
            if (b < a) {
                std::swap(a, b);
            }
            ++edges[{a, b}];
        }
    }
    for (const auto& [edge, count] : edges) {
        if (count != 2) {
            return false;
        }
    }
    return !edges.empty();
}

}  // namespace korvale::testing
