/*
 * Builds a cushion from four outlines stacked through its thickness. Each outline point is placed
 * and shifted to the centre, neighbouring rings are joined by quads, and a triangle fan closes
 * each end.
 */
#include "render/models/bench_cushion.h"

#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

constexpr float cushionLength = 0.83f;
constexpr float halfThickness = 0.075f;

struct Level {
    float h;
    float inset;
};
// Listed from bottom to top, which the side winding and the use of rings 0 and 3 as end caps rely
// on. The outer heights equal halfThickness, so the caps are flat.
constexpr Level levels[4] = {{-0.075f, 0.024f}, {-0.033f, 0.0f}, {0.033f, 0.0f}, {0.075f, 0.024f}};

}  // namespace

std::array<Vector2, 28> roundedRectPoints(float width, float depth, float radius)
{
    const float ex = width / 2 - radius;
    const float ey = depth / 2 - radius;
    const Vector2 corners[4] = {{ex, ey}, {-ex, ey}, {-ex, -ey}, {ex, -ey}};
    std::array<Vector2, 28> points{};
    for (int q = 0; q < 4; ++q) {
        for (int j = 0; j < 7; ++j) {
            // Each corner sweeps 90 degrees, and its last angle equals the next corner's first, so
            // the straight sides are simply the gaps between corners.
            const float b = static_cast<float>(q) * pi / 2 + static_cast<float>(j) * pi / 12;
            points[static_cast<std::size_t>(7 * q + j)] = {corners[q].x + radius * std::cos(b),
                                                           corners[q].y + radius * std::sin(b)};
        }
    }
    return points;
}

void addBenchCushion(MeshBuilder& builder, uint32_t color, Vector3 centre, float depth, float radius,
                     const Matrix& placement)
{
    const auto place = [&](float a, float b, float h) { return add(transformPoint(placement, {a, b, h}), centre); };
    std::array<std::array<Vector3, 28>, 4> rings{};
    for (int l = 0; l < 4; ++l) {
        const float inset = levels[l].inset;
        // Reducing the radius with the size keeps the corner centres fixed: (w - 2i)/2 - (r - i) =
        // w/2 - r. Equal indices therefore line up across rings. The radius must be at least
        // 0.024, the largest inset.
        const std::array<Vector2, 28> outline =
            roundedRectPoints(cushionLength - 2 * inset, depth - 2 * inset, radius - inset);
        for (std::size_t i = 0; i < 28; ++i) {
            rings[static_cast<std::size_t>(l)][i] = place(outline[i].x, outline[i].y, levels[l].h);
        }
    }
    for (std::size_t l = 0; l + 1 < 4; ++l) {
        for (std::size_t i = 0; i < 28; ++i) {
            const std::size_t next = (i + 1) % 28;
            builder.addQuad(color, 23, rings[l][i], rings[l][next], rings[l + 1][next], rings[l + 1][i]);
        }
    }
    const Vector3 bottom = place(0, 0, -halfThickness);
    const Vector3 top = place(0, 0, halfThickness);
    for (std::size_t i = 0; i < 28; ++i) {
        const std::size_t next = (i + 1) % 28;
        // Takes next before i, the reverse of the top fan, so that the two caps face opposite
        // ways.
        builder.addTriangle(color, 23, bottom, rings[0][next], rings[0][i]);
    }
    for (std::size_t i = 0; i < 28; ++i) {
        const std::size_t next = (i + 1) % 28;
        builder.addTriangle(color, 23, top, rings[3][i], rings[3][next]);
    }
}

}  // namespace korvale
