#include "render/mesh/clustered_lod.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "gfx/mesh.h"
#include "gfx/model.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_math.h"

// Two passes over the source vertices: the first sums every vertex into its cell
// and remembers which cell that was, the second rebuilds the triangles from the
// cells' means. Sums are single precision in vertex order, so one source always
// gives one copy. The hash (64-bit FNV-style over the key) only spreads the cells
// in the table; it never changes the result.

namespace korvale {

namespace {

uint64_t lodCellHash(const LodCellKey& key)
{
    uint64_t h = 0x14650fb0739d0383ull;
    for (const int32_t value : {key.x, key.y, key.z, key.kind}) {
        h ^= static_cast<uint64_t>(static_cast<int64_t>(value));
        h *= 0x100000001b3ull;
    }
    return h;
}

// Cell numbers by key: open addressing with linear probing, kept at most half
// full and doubled when it would pass that.
class CellTable {
public:
    explicit CellTable(std::size_t expected)
    {
        slots.resize(std::bit_ceil(std::max<std::size_t>(expected, 16)));
        shift = 64 - std::countr_zero(slots.size());
    }

    // The cell number of the key, given the next number when it is new.
    uint32_t find(const LodCellKey& key, uint32_t next, bool& added)
    {
        if (2 * (static_cast<std::size_t>(next) + 1) > slots.size()) {
            grow();
        }
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = home(key);; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.cell == empty) {
                slot = {key, next};
                added = true;
                return next;
            }
            if (slot.key == key) {
                added = false;
                return slot.cell;
            }
        }
    }

private:
    static constexpr uint32_t empty = 0xffffffffu;
    struct Slot {
        LodCellKey key;
        uint32_t cell = empty;
    };

    void grow()
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        shift = 64 - std::countr_zero(slots.size());
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.cell == empty) {
                continue;
            }
            std::size_t i = home(slot.key);
            while (slots[i].cell != empty) {
                i = (i + 1) & mask;
            }
            slots[i] = slot;
        }
    }

    // The multiply only carries low bits upward, so the top bits are the mixed ones.
    std::size_t home(const LodCellKey& key) const { return static_cast<std::size_t>(lodCellHash(key) >> shift); }

    std::vector<Slot> slots;
    int shift = 60;
};

// floor(q) as an integer, for q within the int32 range: truncation, one down for
// negative fractions (the library floor is a call on the baseline instruction set).
int32_t floorToInt(float q)
{
    const auto truncated = static_cast<int32_t>(q);
    return static_cast<float>(truncated) > q ? truncated - 1 : truncated;
}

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
    key.x = floorToInt(position.x / cellSize);
    key.y = floorToInt(position.y / cellSize);
    key.z = floorToInt(position.z / cellSize);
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

    CellTable cellIndex(total / 2);
    std::vector<CellSum> cells;
    std::vector<uint32_t> cellOfVertex(total);
    std::size_t at = 0;
    for (int m = 0; m < source.meshCount; ++m) {
        const Mesh& mesh = source.meshes[m];
        for (int i = 0; i < mesh.vertexCount; ++i, ++at) {
            const Vector3 p = readVector3(mesh.vertices, i);
            const float kind = mesh.texcoords2 != nullptr ? mesh.texcoords2[2 * i] : 0.0f;
            bool added = false;
            const uint32_t index = cellIndex.find(lodCellKey(p, kind, cellSize), static_cast<uint32_t>(cells.size()), added);
            if (added) {
                cells.emplace_back();
            }
            CellSum& cell = cells[index];
            cell.x += p.x;
            cell.y += p.y;
            cell.z += p.z;
            ++cell.count;
            cellOfVertex[at] = index;
        }
    }

    std::vector<Vector3> representative(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const float inverse = 1.0f / static_cast<float>(cells[c].count);
        representative[c] = {cells[c].x * inverse, cells[c].y * inverse, cells[c].z * inverse};
    }

    MeshBuilder reduced;
    reduced.reserveRoom(total - total % 3);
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
