#pragma once
// A triangle list whose every vertex is bound to one or two joints of the avatar rig.

#include <cstdint>
#include <vector>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// How one vertex follows the rig.
struct SkinBinding {
    int32_t jointA = 0;       // AvatarJoint index
    int32_t jointB = 0;       // AvatarJoint index
    float weight = 0.0f;      // share of joint B, 0..1
    float blend = 0.0f;       // metres the rest point drops in driver mode; set at the wrists
    bool operator==(const SkinBinding&) const = default;
};

// After every build step bindings[i] belongs to mesh.vertices[i].
struct SkinnedMeshBuilder {
    MeshBuilder mesh;
    std::vector<SkinBinding> bindings;
};

}  // namespace korvale
