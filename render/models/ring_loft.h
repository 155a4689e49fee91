#pragma once
// Smooth surfaces lofted through a stack of horizontal elliptical rings: the
// avatar's head, hair, hat crowns and scarf wrap.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// One ellipse of a loft, in this field order.
struct RingLoftRing {
    float y = 0.0f;        // height, metres
    float radiusX = 0.0f;  // metres
    float radiusZ = 0.0f;  // metres
    float centreZ = 0.0f;  // metres
    float centreX = 0.0f;  // metres
};

// What a caller lofts: at least two rings in order along the surface.
struct RingLoft {
    std::vector<RingLoftRing> rings;
    int segments = 16;       // points per ring, > 0
    float amplitude = 0.0f;  // radial noise, 0 = none; 0.018 varies each radius by 1.8 %
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int kind = 0;            // material kind; 14 (skin) rings between 1.53 and 1.67 m get a face
};

// The surface point of ring i (0..rings - 1) at segment j; j may be any integer, it
// wraps around the ring.
Vector3 ringLoftPoint(const RingLoft& loft, int i, int j);

// The finished vertex there: normal across the neighbouring rings and segments
// (pointing away from the loft's axis, zero where the surface has no extent), uv
// (j / N, i / (rings - 1)), the back half shaded up to 3.5 % darker, extra 0.
MeshVertex ringLoftVertex(const RingLoft& loft, int i, int j);

// Appends the loft's (rings - 1) x N x 2 triangles, front faces outward, open at both
// ends.
void addRingLoft(MeshBuilder& builder, const RingLoft& loft);

}  // namespace korvale
