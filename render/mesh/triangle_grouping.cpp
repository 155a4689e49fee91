// Grouping is a stable sort of triangle indices by one 64-bit key per triangle. A
// least-significant-digit radix sort over only the bits in which the keys differ
// keeps it linear: a streamed list's keys span a few thousand cells each way.

#include "render/mesh/triangle_grouping.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_upload.h"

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

uint64_t trianglePlaceKey(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, float cell)
{
    const float x = (a.position.x + b.position.x + c.position.x) / 3.0f;
    const float z = (a.position.z + b.position.z + c.position.z) / 3.0f;
    return spreadBits(cellIndex(x, cell)) | (spreadBits(cellIndex(z, cell)) << 1);
}

std::vector<uint32_t> stablePlaceOrder(const std::vector<uint64_t>& keys)
{
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    uint64_t differing = 0;
    for (const uint64_t key : keys) {
        differing |= key ^ keys.front();
    }
    if (differing == 0) {
        return order;
    }
    constexpr int digitBits = 11;
    constexpr uint64_t digitMask = (uint64_t{1} << digitBits) - 1;
    const int lowest = std::countr_zero(differing);
    const int highest = 63 - std::countl_zero(differing);
    std::vector<uint32_t> scratch(keys.size());
    std::array<uint32_t, std::size_t{1} << digitBits> starts{};
    for (int shift = lowest; shift <= highest; shift += digitBits) {
        starts.fill(0);
        for (const uint32_t t : order) {
            ++starts[(keys[t] >> shift) & digitMask];
        }
        uint32_t sum = 0;
        for (uint32_t& start : starts) {
            const uint32_t count = start;
            start = sum;
            sum += count;
        }
        for (const uint32_t t : order) {
            scratch[starts[(keys[t] >> shift) & digitMask]++] = t;
        }
        order.swap(scratch);
    }
    return order;
}

namespace {

// The whole triangles of the list in grouped order.
std::vector<uint32_t> groupedOrder(const std::vector<MeshVertex>& vertices, float cell)
{
    const std::size_t triangles = vertices.size() / 3;
    std::vector<uint64_t> keys(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        keys[t] = trianglePlaceKey(vertices[3 * t], vertices[3 * t + 1], vertices[3 * t + 2], cell);
    }
    return stablePlaceOrder(keys);
}

}  // namespace

void addGroupedMeshChunks(std::vector<StreamMeshChunk>& chunks, const MeshBuilder& builder, float cell,
                          int32_t layer, const Vec3& origin)
{
    const std::vector<MeshVertex>& vertices = builder.vertices;
    const std::size_t triangles = vertices.size() / 3;
    if (triangles < 2 || !(cell > 0.0f)) {
        addMeshChunks(chunks, builder, layer, origin);
        return;
    }
    const std::vector<uint32_t> order = groupedOrder(vertices, cell);
    MeshBuilder gathered;
    gathered.vertices.reserve(std::min(vertices.size(), maxStreamChunkVertices));
    std::size_t next = 0;
    for (std::size_t first = 0; first < vertices.size(); first += maxStreamChunkVertices) {
        const std::size_t room = std::min(vertices.size() - first, maxStreamChunkVertices);
        gathered.vertices.clear();
        while (gathered.vertices.size() + 3 <= room && next < order.size()) {
            const MeshVertex* v = &vertices[3 * std::size_t{order[next++]}];
            gathered.vertices.insert(gathered.vertices.end(), v, v + 3);
        }
        // A trailing partial triangle (never made by the primitives) ends the last chunk.
        if (first + room == vertices.size()) {
            gathered.vertices.insert(gathered.vertices.end(),
                                     vertices.begin() + 3 * static_cast<std::ptrdiff_t>(triangles), vertices.end());
        }
        StreamMeshChunk chunk;
        chunk.layer = layer;
        chunk.mesh = gathered.toMesh(0, gathered.vertices.size());
        chunk.origin = origin;
        chunks.push_back(chunk);
    }
}

std::vector<PlaceRun> mergedPlaceOrder(const std::vector<std::vector<uint64_t>>& sortedKeys)
{
    const std::size_t lists = sortedKeys.size();
    std::vector<PlaceRun> runs;
    std::vector<std::size_t> next(lists, 0);
    std::size_t merged = 0;
    for (;;) {
        // The list whose next key is smallest; a strict comparison leaves a tie to
        // the earlier list, as a stable sort of the joined lists would.
        std::size_t best = lists;
        for (std::size_t p = 0; p < lists; ++p) {
            if (next[p] < sortedKeys[p].size() &&
                (best == lists || sortedKeys[p][next[p]] < sortedKeys[best][next[best]])) {
                best = p;
            }
        }
        if (best == lists) {
            return runs;
        }
        // That list leads while its keys stay below every other list's next key, or
        // equal to it when all the lists holding that key come later.
        uint64_t limit = UINT64_MAX;
        bool laterOnly = true;
        for (std::size_t p = 0; p < lists; ++p) {
            if (p == best || next[p] >= sortedKeys[p].size()) {
                continue;
            }
            const uint64_t key = sortedKeys[p][next[p]];
            if (key < limit) {
                limit = key;
                laterOnly = p > best;
            } else if (key == limit) {
                laterOnly = laterOnly && p > best;
            }
        }
        const std::vector<uint64_t>& keys = sortedKeys[best];
        std::size_t end = next[best] + 1;
        while (end < keys.size() && (keys[end] < limit || (keys[end] == limit && laterOnly))) {
            ++end;
        }
        runs.push_back({static_cast<uint32_t>(best), static_cast<uint32_t>(next[best]),
                        static_cast<uint32_t>(end - next[best]), static_cast<uint32_t>(merged)});
        merged += end - next[best];
        next[best] = end;
    }
}

}  // namespace korvale
