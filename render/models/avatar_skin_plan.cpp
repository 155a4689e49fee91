/*
 * Turns a slot's rest vertices and bindings into the lane tables that skinning runs over. One pass
 * numbers the distinct corners, a second buckets them by joint pair, and the buckets are then laid
 * out as lanes whose rest channels are filled. Vertices reach their lane through their corner
 * number. A last pass over the triangles records those whose folds may need counting.
 */
#include "render/models/avatar_skin_plan.h"

// Corners are found by their bits (position, normal, binding), so a corner shared by
// several triangles is skinned once and every copy stays equal to it bit for bit.
// Groups are ordered by their joints and lanes within a group by first use, which
// keeps the plan the same for the same lists.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

namespace korvale {
namespace {

struct CornerKey {
    uint32_t words[10];
    bool operator==(const CornerKey& other) const { return std::memcmp(words, other.words, sizeof(words)) == 0; }
};

struct CornerKeyHash {
    std::size_t operator()(const CornerKey& key) const
    {
        // The hash only picks a bucket and operator== decides equality. The map is not iterated,
        // so hash order cannot reach the plan.
        uint64_t h = 0x14650FB0739D0383ull;
        for (const uint32_t word : key.words) {
            h = (h ^ word) * 0x100000001B3ull;
        }
        return static_cast<std::size_t>(h);
    }
};

CornerKey keyOf(const MeshVertex& v, const SkinBinding& b)
{
    CornerKey key;
    std::memcpy(&key.words[0], &v.position, 12);
    std::memcpy(&key.words[3], &v.normal, 12);
    std::memcpy(&key.words[6], &b.jointA, 4);
    // The raw jointB goes into the key, so corners differing only in an unused jointB get separate
    // lanes, though blendJoint puts them in the same group.
    std::memcpy(&key.words[7], &b.jointB, 4);
    std::memcpy(&key.words[8], &b.weight, 4);
    std::memcpy(&key.words[9], &b.blend, 4);
    return key;
}

// The joint a corner blends toward; its own joint when it follows one joint only.
int32_t blendJoint(const SkinBinding& b) { return b.jointB != b.jointA && b.weight > 0.0f ? b.jointB : b.jointA; }

// Tests the rest position, with both sides folded together by fabs and all bounds exclusive. A
// point at (-0.205, 1.4) is inside, one at (-0.283, 1.105) is too low.
bool inShoulderBand(Vector3 rest)
{
    const float ax = std::fabs(rest.x);
    return rest.y > 1.25f && rest.y < 1.45f && ax > 0.14f && ax < 0.34f;
}

}  // namespace

AvatarSkinPlan planAvatarSkin(const std::vector<MeshVertex>& vertices, const std::vector<SkinBinding>& bindings)
{
    AvatarSkinPlan plan;
    const std::size_t count = vertices.size();

    // Distinct corners in first-use order, each with its group.
    std::vector<uint32_t> cornerOf(count, 0);
    std::vector<uint32_t> firstVertex;
    std::unordered_map<CornerKey, uint32_t, CornerKeyHash> seen;
    seen.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The candidate number is the count of corners so far and is kept only for a new key, so
        // corner numbers run 0, 1, 2 without gaps.
        const auto [it, inserted] =
            seen.try_emplace(keyOf(vertices[i], bindings[i]), static_cast<uint32_t>(firstVertex.size()));
        if (inserted) {
            firstVertex.push_back(static_cast<uint32_t>(i));
        }
        cornerOf[i] = it->second;
    }
    // An ordered map, because its iteration order becomes the group order.
    std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> byJoints;
    for (uint32_t c = 0; c < firstVertex.size(); ++c) {
        const SkinBinding& b = bindings[firstVertex[c]];
        byJoints[{b.jointA, blendJoint(b)}].push_back(c);
    }

    std::vector<uint32_t> laneOfCorner(firstVertex.size(), 0);
    uint32_t lane = 0;
    for (const auto& [joints, corners] : byJoints) {
        AvatarSkinGroup group;
        group.jointA = joints.first;
        group.jointB = joints.second;
        group.begin = lane;
        for (const uint32_t c : corners) {
            laneOfCorner[c] = lane++;
        }
        group.end = lane;
        // Rounds up so the next group starts on a multiple of four. Groups of 5 and 3 corners get
        // lanes 0..4 and 8..10, and laneCount ends at 12.
        lane = (lane + 3u) & ~3u;
        plan.groups.push_back(group);
    }
    plan.laneCount = lane;
    // Also reserves the input and posed channels. The zero fill gives padding lanes defined
    // values, since skinning loads four at a time. channel() depends on both laneCount and lanes,
    // so the pointers are taken after this.
    plan.lanes.assign(static_cast<std::size_t>(SkinChannel::Count) * lane, 0.0f);
    float* rx = plan.channel(SkinChannel::RestX);
    float* ry = plan.channel(SkinChannel::RestY);
    float* rz = plan.channel(SkinChannel::RestZ);
    float* nx = plan.channel(SkinChannel::RestNormalX);
    float* ny = plan.channel(SkinChannel::RestNormalY);
    float* nz = plan.channel(SkinChannel::RestNormalZ);
    float* weight = plan.channel(SkinChannel::Weight);
    float* blend = plan.channel(SkinChannel::Blend);
    for (uint32_t c = 0; c < firstVertex.size(); ++c) {
        const MeshVertex& v = vertices[firstVertex[c]];
        const SkinBinding& b = bindings[firstVertex[c]];
        const uint32_t l = laneOfCorner[c];
        rx[l] = v.position.x;
        ry[l] = v.position.y;
        rz[l] = v.position.z;
        nx[l] = v.normal.x;
        ny[l] = v.normal.y;
        nz[l] = v.normal.z;
        weight[l] = b.weight;
        blend[l] = b.blend;
    }
    plan.vertexLane.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        plan.vertexLane[i] = laneOfCorner[cornerOf[i]];
    }

    // Ascending order matters: skin() stops at the first listed triangle beyond the mesh's vertex
    // count. One or two leftover vertices are ignored.
    for (std::size_t t = 0; t + 2 < count; t += 3) {
        uint8_t kinds = 0;
        for (std::size_t k = t; k < t + 3; ++k) {
            kinds |= inShoulderBand(vertices[k].position) ? 1 : 0;
            // The bits gather over all three corners, so a triangle touching both regions gets 3.
            // Only jointA marks a hand; a corner merely blending toward one does not.
            kinds |= bindings[k].jointA == 8 || bindings[k].jointA == 12 ? 2 : 0;
        }
        if (kinds != 0) {
            plan.foldTriangles.push_back(static_cast<uint32_t>(t / 3));
            plan.foldKinds.push_back(kinds);
        }
    }
    return plan;
}

}  // namespace korvale
