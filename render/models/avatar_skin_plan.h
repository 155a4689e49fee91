#pragma once
// How one avatar slot is skinned each frame: its distinct corners (equal position,
// normal and binding) grouped by the joints they follow into lanes of four, so that
// each is posed once with its group's matrices shared by all lanes, then copied to
// every triangle corner that uses it.

#include <cstdint>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {

// Lanes [begin, end) follow jointA alone (jointB == jointA) or blend jointA with
// jointB by each lane's weight (every such lane has a weight above 0).
struct AvatarSkinGroup {
    int32_t jointA = 0;
    int32_t jointB = 0;
    uint32_t begin = 0;  // a multiple of four
    uint32_t end = 0;    // lanes up to the next multiple of four are padding
};

// Per-lane values, one channel of laneCount floats each.
enum class SkinChannel : int32_t {
    RestX, RestY, RestZ, RestNormalX, RestNormalY, RestNormalZ, Weight, Blend,
    // The rest point and normal after the mode's wrist drop and finger curl.
    InputX, InputY, InputZ, InputNormalX, InputNormalY, InputNormalZ,
    // The last skin's output, the normal unit or zero.
    PosedX, PosedY, PosedZ, PosedNormalX, PosedNormalY, PosedNormalZ,
    Count,
};

struct AvatarSkinPlan {
    std::vector<AvatarSkinGroup> groups;
    uint32_t laneCount = 0;              // a multiple of four
    std::vector<float> lanes;            // SkinChannel::Count channels of laneCount floats
    std::vector<uint32_t> vertexLane;    // per rest vertex: the lane of its corner
    // Triangles that can count a fold (a rest corner in the shoulder band or bound to
    // a hand): index t of vertices 3t..3t+2, with bit 0 shoulder and bit 1 hand.
    std::vector<uint32_t> foldTriangles;
    std::vector<uint8_t> foldKinds;
    int32_t inputMode = -1;              // curl (bit 0) and driver (bit 1) of the input channels; -1 none

    float* channel(SkinChannel c) { return lanes.data() + static_cast<std::size_t>(c) * laneCount; }
    const float* channel(SkinChannel c) const { return lanes.data() + static_cast<std::size_t>(c) * laneCount; }
};

// The plan of a slot's parallel rest lists; bindings.size() == vertices.size().
AvatarSkinPlan planAvatarSkin(const std::vector<MeshVertex>& vertices, const std::vector<SkinBinding>& bindings);

}  // namespace korvale
