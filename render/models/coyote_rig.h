#pragma once
// The skinned coyote: one closed low-poly fur shell whose vertices follow one or
// two skeleton joints, with claws, face details and ears fixed to their joints.
// Modelled at rest scale; drawn at creatureScale.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "render/models/creature_rig.h"

namespace korvale {

// The coat at a rest position (model frame), before the per-vertex shade: sandy
// tan flanks, cream belly and throat, grey saddle, tinted head, dark tail tip.
Color coyoteCoatColour(Vector3 position);

// One leg being lofted: where it hangs and the ring its next section joins.
struct LegChain {
    Vector3 hip{};                // the hip joint's rest point
    float side = 1;               // +1 right (+x), -1 left
    int32_t upperBone = 5;        // 5 + 2 x leg
    bool firstRing = true;        // the next section still has to grow out of the body
    std::vector<int32_t> ring;    // current index ring; first the body opening
};

// The vertex and face lists of a skinned rig under construction.
struct RigBuilder {
    std::vector<RigVertex> vertices;
    std::vector<RigFace> faces;

    // Index of the new vertex. A colour (packed 0xAABBGGRR) with alpha 0 selects the
    // coat of the position, shaded; any other colour is stored as it is.
    int32_t addVertex(int32_t bone0, int32_t bone1, uint32_t color, Vector3 position, float weight);
    void addIndexedFace(int32_t i0, int32_t i1, int32_t i2, int32_t kind);
    // count coat-coloured vertices around a centre: upright (in the plane z = cz,
    // secondRadius along y) or horizontal (in the plane y = cy, secondRadius along
    // -z); angles from startAngle, jittered.
    std::vector<int32_t> addRing(int count, bool horizontal, int32_t bone0, int32_t bone1, float weight,
                                 float startAngle, float cx, float cy, float cz, float halfWidth, float secondRadius);
    // 2n fur faces between two rings of n, with alternating diagonals.
    void bridgeRings(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
    // Extends the leg by one horizontal ring of 8 at hip + offset; the first call
    // also grows two blend rings out of the body opening.
    void addLimbRing(LegChain& chain, int32_t bone0, int32_t bone1, float offsetX, float offsetY, float offsetZ,
                     float halfWidth, float halfDepth, float weight);
    // Copies every triangle of the list with (b - a) x (c - a) of squared length at
    // least 1e-16 as three new vertices bound wholly to bone and one face of the
    // triangle's kind; smaller ones are dropped.
    void addMeshTriangles(const MeshBuilder& list, int32_t bone);
};

// Fills the rig's pivots, vertices, faces (the outward-wound shell first, then the
// claws, face details and ears) and shellFaceCount. CPU only; slot 0 stays empty.
void buildCoyoteRigShape(CreatureRig& rig);

// Three vertices per face, in face order: rest positions, flat face normal, uv
// (0.21x + 0.75z, 0.31x + 0.8y), the face's kind and the vertex colours.
MeshBuilder expandRigFaces(const CreatureRig& rig);

// The whole skinned coyote: shape, then the expanded list uploaded with dynamic
// buffers as part slot 0 (left empty when there is nothing to upload) and the
// posed positions sized to the vertices. Main thread only.
void buildCoyoteRig(CreatureRig& rig);

}  // namespace korvale
