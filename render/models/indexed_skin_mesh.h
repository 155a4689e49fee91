#pragma once
// An indexed builder for smooth skinned surfaces made of rings of shared vertices.
// At the end it makes each connected surface wind one way (its first triangle
// decides), computes smooth normals and emits flat corners with their bindings.

#include <cstdint>
#include <vector>

#include "gfx/types.h"

namespace korvale {

struct SkinnedMeshBuilder;

struct IndexedSkinMesh {
    struct Vertex {
        Vector3 position{};  // metres, avatar rest frame
        int32_t jointA = 0;
        int32_t jointB = 0;
        float weight = 0.0f;  // share of joint B, 0..1
        float blend = 0.0f;
    };
    struct Triangle {
        int32_t corners[3] = {0, 0, 0};
        uint32_t color = 0;  // packed 0xAABBGGRR
        int32_t kind = 0;    // 5 marks cloth (emitted as 15), 14 skin; others pass through
    };

    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;

    // Returns the new vertex's index.
    int32_t addVertex(int32_t jointA, int32_t jointB, Vector3 position, float weight, float blend);
    // Indices are not checked.
    void addTriangle(int32_t a, int32_t b, int32_t c, uint32_t color, int32_t kind);
    // The band between two rings of any lengths: one triangle per step, (len A - d) +
    // (len B - d) triangles with d = 0 closed and 1 open; flipped reverses each one.
    void stitchRings(const std::vector<int32_t>& ringA, const std::vector<int32_t>& ringB, uint32_t color,
                     int32_t kind, bool flipped, bool closed);
    // Appends three corners and three bindings per triangle; this builder is unchanged.
    void emitTo(SkinnedMeshBuilder& out) const;
};

}  // namespace korvale
