/*
 * Stretches a model, axis by axis, to the default size of its part kind. partSizeFit turns a
 * bounding box into a centre and a scale, and applyPartSizeFit applies them to one vertex. The two
 * callers differ in their data: one fits a MeshBuilder list, the other the arrays of a loaded
 * model, which it then uploads again. In both, the box must be complete before the first vertex
 * moves.
 */
#include "render/models/tool_fitting.h"

#include <algorithm>

#include "gfx/mesh.h"
#include "gfx/model.h"
#include "render/mesh/mesh_math.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"

namespace korvale {

using namespace detail;

namespace {

float axisScale(double target, float low, float high)
{
    const double extent = static_cast<double>(high - low);
    // A flat axis has nothing to stretch, and dividing by its extent would give infinity or NaN.
    if (extent == 0.0) {
        return 1.0f;
    }
    return static_cast<float>(target / extent);
}

}  // namespace

PartSizeFit partSizeFit(int32_t partKind, Vector3 low, Vector3 high)
{
    Part part;
    part.kind = partKind;
    const Vec3 size = partSize(part);
    PartSizeFit fit;
    fit.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    fit.scale = {axisScale(size.x, low.x, high.x), axisScale(size.y, low.y, high.y), axisScale(size.z, low.z, high.z)};
    return fit;
}

void applyPartSizeFit(const PartSizeFit& fit, Vector3& position, Vector3& normal)
{
    // An axis from 0.5 to 2.5 fitted to 1 m has centre 1.5 and scale 0.5, so 2.5 becomes 0.5.
    const Vector3 p = sub(position, fit.centre);
    position = {p.x * fit.scale.x, p.y * fit.scale.y, p.z * fit.scale.z};
    // Dividing keeps normals square to the stretched surface: with scale (2, 1, 1), (0.707, 0.707,
    // 0) becomes about (0.447, 0.894, 0).
    normal = normalizedOrZero({normal.x / fit.scale.x, normal.y / fit.scale.y, normal.z / fit.scale.z});
}

void fitMeshToPartSize(MeshBuilder& builder, int32_t partKind)
{
    if (builder.vertices.empty()) {
        return;
    }
    Vector3 low = builder.vertices.front().position;
    Vector3 high = low;
    for (const MeshVertex& v : builder.vertices) {
        low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
        high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    }
    const PartSizeFit fit = partSizeFit(partKind, low, high);
    for (MeshVertex& v : builder.vertices) {
        applyPartSizeFit(fit, v.position, v.normal);
    }
}

Model fitToolModelToPartSize(int32_t partKind, Model model)
{
    bool any = false;
    for (int m = 0; m < model.meshCount && model.meshes != nullptr; ++m) {
        any = any || (model.meshes[m].vertices != nullptr && model.meshes[m].vertexCount > 0);
    }
    if (!any) {
        return model;
    }
    const BoundingBox box = GetModelBoundingBox(model);
    const PartSizeFit fit = partSizeFit(partKind, box.min, box.max);
    for (int m = 0; m < model.meshCount; ++m) {
        // The model came by value, but its meshes are reached through a pointer, so the caller's
        // copy sees the same changed arrays.
        Mesh& mesh = model.meshes[m];
        if (mesh.vertices == nullptr || mesh.vertexCount <= 0) {
            continue;
        }
        for (int i = 0; i < mesh.vertexCount; ++i) {
            float* p = mesh.vertices + 3 * i;
            Vector3 position{p[0], p[1], p[2]};
            Vector3 normal{};
            if (mesh.normals != nullptr) {
                const float* n = mesh.normals + 3 * i;
                normal = {n[0], n[1], n[2]};
            }
            applyPartSizeFit(fit, position, normal);
            p[0] = position.x;
            p[1] = position.y;
            p[2] = position.z;
            if (mesh.normals != nullptr) {
                float* n = mesh.normals + 3 * i;
                n[0] = normal.x;
                n[1] = normal.y;
                n[2] = normal.z;
            }
        }
        const int bytes = mesh.vertexCount * 3 * static_cast<int>(sizeof(float));
        // Buffer 0 holds the positions and buffer 2 the normals.
        UpdateMeshBuffer(mesh, 0, mesh.vertices, bytes, 0);
        if (mesh.normals != nullptr) {
            UpdateMeshBuffer(mesh, 2, mesh.normals, bytes, 0);
        }
    }
    return model;
}

}  // namespace korvale
