// Geometry probes over the CPU arrays of the renderer's model sets.

#include "render/renderer/geometry_probes.h"

#include <cmath>

#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"

namespace korvale {
namespace {

constexpr std::size_t firstLodPartKind = 12;
constexpr std::size_t lastLodPartKind = 19;
constexpr std::size_t firstPrefabKind = 31;
constexpr std::size_t lastPrefabKind = 39;

bool finiteValues(const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

bool unitNormal(const float* n)
{
    const float length = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    return length > 0.98f && length < 1.02f;
}

// Folds every vertex of the model into the two flags; texture coordinates only when
// withTexcoords. Returns the model's triangles.
int32_t foldModel(const Model& model, bool withTexcoords, bool& finite, bool& unitNormals)
{
    int32_t triangles = 0;
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        triangles += mesh.triangleCount;
        for (int v = 0; v < mesh.vertexCount; ++v) {
            if (mesh.vertices != nullptr && !finiteValues(mesh.vertices + 3 * v, 3)) {
                finite = false;
            }
            if (mesh.normals != nullptr) {
                if (!finiteValues(mesh.normals + 3 * v, 3)) {
                    finite = false;
                }
                if (!unitNormal(mesh.normals + 3 * v)) {
                    unitNormals = false;
                }
            }
            if (withTexcoords && mesh.texcoords != nullptr && !finiteValues(mesh.texcoords + 2 * v, 2)) {
                finite = false;
            }
        }
    }
    return triangles;
}

int32_t meshTriangles(const Model& model)
{
    int32_t triangles = 0;
    for (int m = 0; m < model.meshCount; ++m) {
        triangles += model.meshes[m].triangleCount;
    }
    return triangles;
}

}  // namespace

MeshGroupStats Renderer::meshGroupStats() const
{
    const Impl& r = *impl;
    MeshGroupStats stats;
    std::array<const Model*, 12> group{};
    group[0] = &r.jeepBodyModel.model;
    for (std::size_t slot = 0; slot < r.jeepComponentModels.size(); ++slot) {
        group[slot + 1] = &r.jeepComponentModels[slot].model;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Model& model = *group[i];
        const auto pair = r.lodPairs.find(&model);
        if (pair != r.lodPairs.end()) {
            ++stats.modelSetsWithLod;
            stats.mediumTriangles += meshTriangles(pair->second.medium);
            stats.farTriangles += meshTriangles(pair->second.far);
        }
        if (model.meshCount <= 0) {
            continue;
        }
        ++stats.models;
        stats.perModelTriangles[i] = foldModel(model, true, stats.finite, stats.unitNormals);
        stats.triangles += stats.perModelTriangles[i];
    }
    for (std::size_t kind = firstLodPartKind; kind <= lastLodPartKind; ++kind) {
        if (r.lodPairs.count(&r.partKindModels[kind].model) != 0) {
            ++stats.modelSetsWithLod;
        }
    }
    return stats;
}

PrefabModelStats Renderer::prefabModelStats() const
{
    const Impl& r = *impl;
    PrefabModelStats stats;
    for (std::size_t kind = firstPrefabKind; kind <= lastPrefabKind; ++kind) {
        const Model& model = r.partKindModels[kind].model;
        const auto pair = r.lodPairs.find(&model);
        if (pair != r.lodPairs.end()) {
            stats.mediumTriangles += meshTriangles(pair->second.medium);
            stats.farTriangles += meshTriangles(pair->second.far);
        }
        if (model.meshCount <= 0) {
            continue;
        }
        ++stats.models;
        stats.triangles += foldModel(model, false, stats.finite, stats.unitNormals);
    }
    return stats;
}

}  // namespace korvale
