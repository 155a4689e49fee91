#pragma once
// The frame tubes of the roadster's soft-top mesh: a polyline of body-frame points
// drawn as capped tubes in the top model's frame (origin body (0, 0.98, 0.18)),
// carried rigidly by a bow of the folding frame, with the vertices they append
// recorded so that the cloth rule leaves them alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Vertex indices [first, last) of the top mesh that belong to the frame.
struct SoftTopFrameRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const SoftTopFrameRange&) const = default;
};

// Appends one 6-sided tube with both caps of the given radius between each pair of
// consecutive polyline points (body frame). Bow 0 or above (2 and above are the rear
// bow): the appended vertices are moved with that bow to the fold fraction (clamped
// to 0..1; normals are left as they are) and their range recorded. Bow -2: the range
// is recorded and nothing moves. Any other negative bow records nothing. A polyline
// of fewer than two points appends nothing but is recorded like any other.
void addSoftTopBowTubes(MeshBuilder& mesh, float fold, std::vector<SoftTopFrameRange>& ranges,
                        const std::vector<Vector3>& polyline, uint32_t color, int kind, int32_t bow, float radius);

}  // namespace korvale
