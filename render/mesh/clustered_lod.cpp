#include "render/mesh/clustered_lod.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "gfx/mesh.h"
#include "gfx/model.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_math.h"

// Two passes over the source vertices: the first sums every vertex into its cell
// and remembers which cell that was, the second rebuilds the triangles from the
// cells' means. Sums are single precision in vertex order, so one source always
// gives one copy. The hash only spreads the cells; it never changes the result.

namespace korvale {

namespace {

struct LodCellHash {
    std::size_t operator()(const LodCellKey& key) const
    {
        uint64_t h = 0x14650fb0739d0383ull;
        for (const int32_t value : {key.x, key.y, key.z, key.kind}) {
            h ^= static_cast<uint64_t>(static_cast<int64_t>(value));
            h *= 0x100000001b3ull;
        }
        return static_cast<std::size_t>(h);
    }
};

struct CellSum {
    float x = 0, y = 0, z = 0;
    int32_t count = 0;
};

Vector3 readVector3(const float* array, int i)
{
    if (array == nullptr) {
        return {0, 0, 0};
    }
    return {array[3 * i], array[3 * i + 1], array[3 * i + 2]};
}

Vector2 readVector2(const float* array, int i)
{
    if (array == nullptr) {
        return {0, 0};
    }
    return {array[2 * i], array[2 * i + 1]};
}

// Packed 0xAABBGGRR; a mesh without colours reads as opaque white.
uint32_t readColor(const unsigned char* colors, int i)
{
    if (colors == nullptr) {
        return 0xffffffffu;
    }
    const unsigned char* c = colors + 4 * i;
    return packColor(c[0], c[1], c[2], c[3]);
}

}  // namespace

LodCellKey lodCellKey(Vector3 position, float kind, float cellSize)
{
    LodCellKey key;
    key.x = static_cast<int32_t>(std::floor(position.x / cellSize));
    key.y = static_cast<int32_t>(std::floor(position.y / cellSize));
    key.z = static_cast<int32_t>(std::floor(position.z / cellSize));
    key.kind = static_cast<int32_t>(kind);
    return key;
}

ModelEntry makeClusteredLod(const Model& source, float cellSize)
{
    std::size_t total = 0;
    for (int m = 0; m < source.meshCount; ++m) {
        total += static_cast<std::size_t>(std::max(source.meshes[m].vertexCount, 0));
    }
    if (total == 0) {
        return ModelEntry{};
    }

    std::unordered_map<LodCellKey, uint32_t, LodCellHash> cellIndex;
    cellIndex.max_load_factor(1.0f);
    cellIndex.reserve(total / 2);
    std::vector<CellSum> cells;
    std::vector<uint32_t> cellOfVertex(total);
    std::size_t at = 0;
    for (int m = 0; m < source.meshCount; ++m) {
        const Mesh& mesh = source.meshes[m];
        for (int i = 0; i < mesh.vertexCount; ++i, ++at) {
            const Vector3 p = readVector3(mesh.vertices, i);
            const float kind = mesh.texcoords2 != nullptr ? mesh.texcoords2[2 * i] : 0.0f;
            const auto [slot, added] =
                cellIndex.try_emplace(lodCellKey(p, kind, cellSize), static_cast<uint32_t>(cells.size()));
            if (added) {
                cells.emplace_back();
            }
            CellSum& cell = cells[slot->second];
            cell.x += p.x;
            cell.y += p.y;
            cell.z += p.z;
            ++cell.count;
            cellOfVertex[at] = slot->second;
        }
    }

    std::vector<Vector3> representative(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const float inverse = 1.0f / static_cast<float>(cells[c].count);
        representative[c] = {cells[c].x * inverse, cells[c].y * inverse, cells[c].z * inverse};
    }

    MeshBuilder reduced;
    std::size_t first = 0;
    for (int m = 0; m < source.meshCount; ++m) {
        const Mesh& mesh = source.meshes[m];
        const int count = std::max(mesh.vertexCount, 0);
        for (int t = 0; t + 2 < count; t += 3) {
            MeshVertex corner[3];
            for (int k = 0; k < 3; ++k) {
                const int i = t + k;
                MeshVertex& v = corner[k];
                v.position = representative[cellOfVertex[first + static_cast<std::size_t>(i)]];
                v.normal = readVector3(mesh.normals, i);
                v.uv = readVector2(mesh.texcoords, i);
                const Vector2 kindExtra = readVector2(mesh.texcoords2, i);
                v.materialKind = kindExtra.x;
                v.extra = kindExtra.y;
                v.color = readColor(mesh.colors, i);
            }
            const Vector3 n = detail::cross(detail::sub(corner[1].position, corner[0].position),
                                            detail::sub(corner[2].position, corner[0].position));
            if (detail::dot(n, n) > 1e-12f) {
                reduced.appendTriangle(corner[0], corner[1], corner[2]);
            }
        }
        first += static_cast<std::size_t>(count);
    }

    Mesh mesh = reduced.toMesh(0, reduced.vertices.size());
    if (mesh.vertexCount == 0) {
        return ModelEntry{};
    }
    UploadMesh(&mesh, false);
    ModelEntry entry;
    entry.model = LoadModelFromMesh(mesh);
    return entry;
}

}  // namespace korvale
