/*
 * Appends a polyline to the top mesh as tubes shifted into the model's frame, then, for a bow of
 * the frame, moves the new vertices with the fold and records their index range.
 */
#include "render/models/soft_top_bow_tubes.h"

#include "sim/mechanics/soft_top_fold.h"
#include "world/vec.h"

namespace korvale {

namespace {

constexpr float topOriginY = 0.98f;  // body-frame origin of the top model
constexpr float topOriginZ = 0.18f;

}  // namespace

void addSoftTopBowTubes(MeshBuilder& mesh, float fold, std::vector<SoftTopFrameRange>& ranges,
                        const std::vector<Vector3>& polyline, uint32_t color, int kind, int32_t bow, float radius)
{
    const std::size_t first = mesh.vertices.size();
    // Writing k + 1 < size() keeps an empty polyline out; size() - 1 would wrap around, as the
    // type is unsigned.
    for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
        const Vector3 a = polyline[k];
        const Vector3 b = polyline[k + 1];
        mesh.addTube(color, kind, 6, true, true, {a.x, a.y - topOriginY, a.z - topOriginZ},
                     {b.x, b.y - topOriginY, b.z - topOriginZ}, radius, -1.0f);
    }
    if (bow < 0 && bow != -2) {
        return;
    }
    const std::size_t last = mesh.vertices.size();
    if (bow >= 0) {
        // The raised top is the authored shape: a bow at rest moves nothing.
        const SoftTopFold at = softTopFoldAt(fold);
        if (at.t != 0.0f) {
            for (std::size_t i = first; i < last; ++i) {
                Vector3& p = mesh.vertices[i].position;
                // softTopBowPoint is given body-frame points, so the origin is added before and
                // taken off after. These literals must match topOriginY and topOriginZ.
                const Vec3 q = softTopBowPoint(at, bow, {static_cast<double>(p.x), static_cast<double>(p.y) + 0.98,
                                                         static_cast<double>(p.z) + 0.18});
                p = {static_cast<float>(q.x), static_cast<float>(q.y - 0.98), static_cast<float>(q.z - 0.18)};
            }
        }
    }
    ranges.push_back({first, last});
}

}  // namespace korvale
