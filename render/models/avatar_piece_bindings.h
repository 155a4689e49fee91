#pragma once
// The binding rules by which the avatar's added pieces (head, face, hair, worn items,
// garment details, refined hands) follow the rig, and the step that binds a finished
// group of pieces. side is -1 for the figure's left, +1 for its right.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/models/skinned_mesh_builder.h"

namespace korvale::detail {

inline float clampUnit(float w) { return std::clamp(w, 0.0f, 1.0f); }

inline SkinBinding rigidBinding(int32_t joint) { return {joint, joint, 0.0f, 0.0f}; }

// Chest to neck below 1.49 m, neck to head from there.
inline SkinBinding neckBinding(float y)
{
    if (y < 1.49f) {
        return {2, 3, clampUnit((y - 1.43f) / 0.045f), 0.0f};
    }
    return {3, 4, clampUnit((y - 1.49f) / 0.045f), 0.0f};
}

// Pelvis to spine below 1.035 m, spine to chest above.
inline SkinBinding torsoBinding(float y)
{
    if (y < 1.035f) {
        return {0, 1, clampUnit((y - 0.93f) / 0.105f), 0.0f};
    }
    return {1, 2, clampUnit((y - 1.07f) / 0.23f), 0.0f};
}

// Upper arm to forearm from 0.86 m up, forearm to hand below.
inline SkinBinding armBinding(int side, float y)
{
    const int32_t upperArm = side < 0 ? 5 : 9;
    const int32_t forearm = side < 0 ? 6 : 10;
    const int32_t hand = side < 0 ? 8 : 12;
    if (y >= 0.86f) {
        return {upperArm, forearm, clampUnit((1.16f - y) / 0.11f), 0.0f};
    }
    return {forearm, hand, clampUnit((0.86f - y) / 0.065f), 0.0f};
}

// Thigh to shin from 0.16 m up, shin to foot below.
inline SkinBinding legBinding(int side, float y)
{
    const int32_t thigh = side < 0 ? 13 : 16;
    const int32_t shin = side < 0 ? 14 : 17;
    const int32_t foot = side < 0 ? 15 : 18;
    if (y >= 0.16f) {
        return {thigh, shin, clampUnit((0.545f - y) / 0.115f), 0.0f};
    }
    return {shin, foot, clampUnit((0.16f - y) / 0.085f), 0.0f};
}

// Every vertex from first on turns cloth 5 into 15 and gets the binding rule(y) gives,
// in vertex order, so bindings stay parallel to the vertices.
template <typename Rule>
void bindNewPieces(SkinnedMeshBuilder& builder, std::size_t first, Rule rule)
{
    builder.bindings.reserve(builder.mesh.vertices.size());
    for (std::size_t i = first; i < builder.mesh.vertices.size(); ++i) {
        MeshVertex& vertex = builder.mesh.vertices[i];
        // Avatar pieces are built in fabric and drawn as avatar cloth.
        if (vertex.materialKind == materialValue(MaterialKind::Fabric)) {
            vertex.materialKind = materialValue(MaterialKind::AvatarCloth);
        }
        builder.bindings.push_back(rule(vertex.position.y));
    }
}

}  // namespace korvale::detail
