/*
 * Sweeps a closed profile around an axis parallel to x and appends the skin to the builder as
 * separate triangles. Tables of angles and profile tangents are filled first; the vertex lambda
 * combines one entry of each, and the last loop walks the columns and profile edges, two triangles
 * per cell.
 */
#include "render/mesh/wheel_lathe.h"

#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

void addWheelLathe(MeshBuilder& builder, const std::vector<Vector2>& profile, uint32_t color, int kind, Vector3 centre)
{
    const std::size_t n = profile.size();
    if (n < 3) {
        return;
    }
    constexpr int steps = 40;
    // The closing column reuses the first one's angle so the seam closes exactly.
    float cosines[steps];
    float sines[steps];
    for (int k = 0; k < steps; ++k) {
        const float theta = twoPi * static_cast<float>(k) / static_cast<float>(steps);
        cosines[k] = std::cos(theta);
        sines[k] = std::sin(theta);
    }
    std::vector<Vector2> tangents(n);
    // A tangent runs from the previous point to the next, wrapping at both ends. If those two
    // coincide it stays zero, which avoids a division by zero.
    for (std::size_t j = 0; j < n; ++j) {
        const Vector2 next = profile[(j + 1) % n];
        const Vector2 previous = profile[(j + n - 1) % n];
        Vector2 t{next.x - previous.x, next.y - previous.y};
        const float len = std::sqrt(t.x * t.x + t.y * t.y);
        if (len != 0) {
            t = {t.x / len, t.y / len};
        }
        tangents[j] = t;
    }
    auto vertex = [&](std::size_t j, int k) {
        const int column = k % steps;
        const Vector2 p = profile[j];
        const Vector2 t = tangents[j];
        const Vector3 position{centre.x + p.x, centre.y + p.y * cosines[column], centre.z + p.y * sines[column]};
        // The normal is the tangent turned a quarter and swung round with the column: an edge
        // running along +x has tangent (1, 0) and normal (0, cos, sin), straight out from the
        // axle.
        const Vector3 normal = normalizedOrZero({-t.y, t.x * cosines[column], t.x * sines[column]});
        return makeVertex(position, normal, static_cast<float>(k) / static_cast<float>(steps),
                          static_cast<float>(j) / static_cast<float>(n), kind, color);
    };
    builder.reserveRoom(static_cast<std::size_t>(steps) * n * 6);
    for (int k = 0; k < steps; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t next = (j + 1) % n;
            const MeshVertex a = vertex(j, k);
            const MeshVertex b = vertex(j, k + 1);
            const MeshVertex c = vertex(next, k + 1);
            const MeshVertex d = vertex(next, k);
            builder.appendTriangle(a, b, c);
            builder.appendTriangle(a, c, d);
        }
    }
}

}  // namespace korvale
