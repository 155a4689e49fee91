#pragma once
// The lofted fur tube the rigid creature rigs are built from: elliptic rings along
// z, closed by tiny first and last rings instead of caps.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// One ring of a tube; tables run from +z to -z.
struct TubeRing {
    float z = 0;           // metres
    float centreY = 0;     // metres
    float halfWidth = 0;   // x radius
    float halfHeight = 0;  // y radius
};

// The three tones of a tube: the middle band, the top and the underside.
struct TubeColors {
    uint32_t base = 0;   // packed 0xAABBGGRR, like every colour below
    uint32_t back = 0;
    uint32_t belly = 0;
};

// The vertex at ring `ring` (0..ringCount - 1) and segment `segment` of a tube of
// `segments` segments: segment `segments` repeats segment 0's place with u = 1.
// Smooth normal away from the tube's axis, uv (segment / segments, ring /
// (ringCount - 1)), kind 19, colour ramped on the sine of the angle.
MeshVertex ringTubeVertex(const TubeRing* rings, int ringCount, int segments, const TubeColors& colors, int ring,
                          int segment);

}  // namespace korvale
