#include "render/mesh/triangle_grouping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "render/mesh/mesh_builder.h"

namespace korvale {

namespace {

// Cells are counted from this far below zero, so keys stay unsigned for any
// coordinate the streamed ground reaches.
constexpr int64_t cellBias = int64_t{1} << 20;
constexpr int64_t cellLimit = (int64_t{1} << 21) - 1;

// The low 32 bits of v spread to the even bits.
uint64_t spreadBits(uint64_t v)
{
    v &= 0xFFFFFFFFull;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | (v << 2)) & 0x3333333333333333ull;
    v = (v | (v << 1)) & 0x5555555555555555ull;
    return v;
}

uint64_t cellIndex(float centre, float cell)
{
    const double index = std::floor(static_cast<double>(centre) / static_cast<double>(cell));
    const double biased = std::clamp(index + static_cast<double>(cellBias), 0.0, static_cast<double>(cellLimit));
    return static_cast<uint64_t>(biased);
}

}  // namespace

void groupTrianglesByPlace(MeshBuilder& builder, float cell)
{
    std::vector<MeshVertex>& vertices = builder.vertices;
    const std::size_t triangles = vertices.size() / 3;
    if (triangles < 2 || !(cell > 0.0f)) {
        return;
    }
    std::vector<uint64_t> keys(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const MeshVertex* v = &vertices[3 * t];
        const float x = (v[0].position.x + v[1].position.x + v[2].position.x) / 3.0f;
        const float z = (v[0].position.z + v[1].position.z + v[2].position.z) / 3.0f;
        keys[t] = spreadBits(cellIndex(x, cell)) | (spreadBits(cellIndex(z, cell)) << 1);
    }
    std::vector<uint32_t> order(triangles);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<MeshVertex> grouped;
    grouped.reserve(3 * triangles);
    for (const uint32_t t : order) {
        grouped.insert(grouped.end(), vertices.begin() + 3 * static_cast<std::ptrdiff_t>(t),
                       vertices.begin() + 3 * static_cast<std::ptrdiff_t>(t) + 3);
    }
    // A trailing partial triangle (never made by the primitives) stays at the end.
    grouped.insert(grouped.end(), vertices.begin() + 3 * static_cast<std::ptrdiff_t>(triangles), vertices.end());
    vertices = std::move(grouped);
}

}  // namespace korvale
