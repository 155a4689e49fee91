/*
 * Gives the avatar's hands a finer mesh while keeping vertices and bindings in step, entry i of
 * one belonging to entry i of the other. The body is a plain list of triangles, three vertices
 * each. refineAvatarHands walks it into a new builder, sending hand triangles through a recursive
 * split and copying the rest with their bindings, and replaces the body at the end.
 */
#include "render/models/hand_refinement.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "render/mesh/mesh_math.h"
#include "render/models/avatar_piece_bindings.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {

using namespace detail;

namespace {

constexpr int avatarHandDepth = 2;

// The blend is stored in the bindings and not in the vertex, so it is carried beside it to be
// averaged at midpoints too.
struct Corner {
    MeshVertex vertex;
    float blend;
};

bool inHandRegion(const MeshVertex& v) { return v.position.y < 0.84f && std::fabs(v.position.x) > 0.28f; }

Corner midpoint(const Corner& p, const Corner& q, const MeshVertex& first)
{
    const MeshVertex& a = p.vertex;
    const MeshVertex& b = q.vertex;
    Corner m;
    m.vertex = first;
    m.vertex.position = scale(add(a.position, b.position), 0.5f);
    m.vertex.uv = {(a.uv.x + b.uv.x) * 0.5f, (a.uv.y + b.uv.y) * 0.5f};
    m.vertex.normal = normalizedOrZero(add(a.normal, b.normal));
    m.blend = (p.blend + q.blend) * 0.5f;
    return m;
}

SkinBinding handBinding(int side, float y, float blend)
{
    const int32_t chest = 2;
    const int32_t upperArm = side < 0 ? 5 : 9;
    const int32_t forearm = side < 0 ? 6 : 10;
    const int32_t hand = side < 0 ? 8 : 12;
    if (y <= 0.815f) {
        return {hand, hand, 0.0f, blend};
    }
    if (y < 0.86f) {
        return {forearm, hand, clampUnit((0.86f - y) / 0.065f), blend};
    }
    if (y <= 1.34f) {
        return {upperArm, forearm, clampUnit((1.16f - y) / 0.11f), blend};
    }
    return {chest, upperArm, clampUnit((1.442f - y) / 0.102f), blend};
}

void subdivide(const Corner& a, const Corner& b, const Corner& c, int side, int depth, SkinnedMeshBuilder& out)
{
    if (depth > 0) {
        // Each midpoint copies its unaveraged fields from a. Every child starts with a or with
        // such a midpoint, so these fields still come from the original first corner at deeper
        // levels.
        const Corner ab = midpoint(a, b, a.vertex);
        const Corner bc = midpoint(b, c, a.vertex);
        const Corner ca = midpoint(c, a, a.vertex);
        subdivide(a, ab, ca, side, depth - 1, out);
        subdivide(ab, b, bc, side, depth - 1, out);
        subdivide(ca, bc, c, side, depth - 1, out);
        subdivide(ab, bc, ca, side, depth - 1, out);
        return;
    }
    out.mesh.appendTriangle(a.vertex, b.vertex, c.vertex);
    for (const Corner* corner : {&a, &b, &c}) {
        out.bindings.push_back(handBinding(side, corner->vertex.position.y, corner->blend));
    }
}

}  // namespace

void subdivideHandTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, float blendA,
                           float blendB, float blendC, int side, int depth, SkinnedMeshBuilder& out)
{
    subdivide({a, blendA}, {b, blendB}, {c, blendC}, side, depth, out);
}

void refineAvatarHands(SkinnedMeshBuilder& body)
{
    const std::vector<MeshVertex>& vertices = body.mesh.vertices;
    SkinnedMeshBuilder out;
    // Only a starting guess: a split triangle grows from 3 to 48 vertices, and the vectors grow
    // further if needed.
    out.mesh.vertices.reserve(vertices.size() + vertices.size() / 2);
    out.bindings.reserve(vertices.size() + vertices.size() / 2);
    // Written as t + 2 < size so that an empty mesh does not wrap below zero. One or two leftover
    // vertices would be dropped.
    for (std::size_t t = 0; t + 2 < vertices.size(); t += 3) {
        const MeshVertex& a = vertices[t];
        const MeshVertex& b = vertices[t + 1];
        const MeshVertex& c = vertices[t + 2];
        const int side = a.position.x < 0.0f ? -1 : 1;
        const float s = static_cast<float>(side);
        const bool hand = inHandRegion(a) && inHandRegion(b) && inHandRegion(c) && a.position.x * s > 0.0f &&
                          b.position.x * s > 0.0f && c.position.x * s > 0.0f;
        if (hand) {
            subdivideHandTriangle(a, b, c, body.bindings[t].blend, body.bindings[t + 1].blend,
                                  body.bindings[t + 2].blend, side, avatarHandDepth, out);
        } else {
            out.mesh.appendTriangle(a, b, c);
            out.bindings.insert(out.bindings.end(), body.bindings.begin() + static_cast<std::ptrdiff_t>(t),
                                body.bindings.begin() + static_cast<std::ptrdiff_t>(t + 3));
        }
    }
    // Has to wait until the loop is done, since vertices refers to the body's own list.
    body = std::move(out);
}

}  // namespace korvale
