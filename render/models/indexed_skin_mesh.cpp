/*
 * Gathers shared vertices and index triangles, then expands them into the flat corner and binding
 * lists of a skinned mesh. Vertices come first, because triangles and rings refer to them by the
 * index returned when they were added. Stitching fills the band between two rings through the same
 * triangle list, so all later work sees one kind of input. Winding is settled at emission from
 * shared edges, which means two surfaces that should wind alike must share vertex indices and not
 * just positions.
 */
#include "render/models/indexed_skin_mesh.h"

// Emission: every undirected edge is keyed (low index, high index); the first
// triangle using a key owns it and each later one is linked to it, flagged when both
// run the edge the same way (they then face opposite ways). A breadth-first walk from
// the first unvisited triangle of each surface gives every triangle a flip state, so
// one surface winds one way. Normals are area-weighted sums of the corrected faces.

#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "render/mesh/mesh_math.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {

// The index is the place in a list that this code just appends to, so earlier indices stay valid
// as more vertices arrive.
int32_t IndexedSkinMesh::addVertex(int32_t jointA, int32_t jointB, Vector3 position, float weight, float blend)
{
    vertices.push_back(Vertex{position, jointA, jointB, weight, blend});
    return static_cast<int32_t>(vertices.size()) - 1;
}

void IndexedSkinMesh::addTriangle(int32_t a, int32_t b, int32_t c, uint32_t color, int32_t kind)
{
    Triangle triangle;
    triangle.corners[0] = a;
    triangle.corners[1] = b;
    triangle.corners[2] = c;
    triangle.color = color;
    triangle.kind = kind;
    triangles.push_back(triangle);
}

// Walks both rings at once: i and j count the edges used on each, and a step moves one of them on
// and emits the triangle that edge forms with the other ring's current vertex.
void IndexedSkinMesh::stitchRings(const std::vector<int32_t>& ringA, const std::vector<int32_t>& ringB,
                                  uint32_t color, int32_t kind, bool flipped, bool closed)
{
    // A closed ring has as many edges as vertices, an open one has one fewer.
    const int64_t d = closed ? 0 : 1;
    const int64_t sizeA = static_cast<int64_t>(ringA.size());
    const int64_t sizeB = static_cast<int64_t>(ringB.size());
    const int64_t nA = sizeA - d;
    const int64_t nB = sizeB - d;
    // An empty ring must leave here, since the index wrap below would divide by zero. An open ring
    // of one vertex has no edges but still passes if the other has some, and the band becomes a
    // fan around that vertex.
    if ((nA <= 0 && nB <= 0) || sizeA == 0 || sizeB == 0) {
        return;
    }
    // The wrap brings a closed ring's last edge back to vertex 0; on an open ring the index stops
    // at size - 1 and the wrap has no effect.
    auto a = [&](int64_t i) { return ringA[static_cast<std::size_t>(i % sizeA)]; };
    auto b = [&](int64_t j) { return ringB[static_cast<std::size_t>(j % sizeB)]; };
    int64_t i = 0;
    int64_t j = 0;
    while (i < nA || j < nB) {
        // Compares (i + 1) / nA with (j + 1) / nB without dividing, so the ring whose next vertex
        // lies earlier along its length moves on and ties go to A. With nA = 4 and nB = 2 the
        // steps run A, A, B, A, A, B.
        if (i >= nA || (j != nB && (i + 1) * nB > (j + 1) * nA)) {
            if (flipped) {
                addTriangle(a(i), b(j + 1), b(j), color, kind);
            } else {
                addTriangle(a(i), b(j), b(j + 1), color, kind);
            }
            ++j;
        } else {
            if (flipped) {
                addTriangle(a(i), a(i + 1), b(j), color, kind);
            } else {
                addTriangle(a(i), b(j), a(i + 1), color, kind);
            }
            ++i;
        }
    }
}

void IndexedSkinMesh::emitTo(SkinnedMeshBuilder& out) const
{
    using namespace detail;
    const std::size_t count = triangles.size();

    struct EdgeOwner {
        std::size_t triangle;
        bool lowToHigh;
    };
    struct Link {
        std::size_t from;
        std::size_t to;
        bool sameDirection;
    };
    std::unordered_map<uint64_t, EdgeOwner> edges;
    edges.reserve(count * 2);
    std::vector<Link> links;
    links.reserve(count * 3);
    for (std::size_t t = 0; t < count; ++t) {
        const int32_t* c = triangles[t].corners;
        for (int e = 0; e < 3; ++e) {
            const int32_t from = c[e];
            const int32_t to = c[(e + 1) % 3];
            const uint32_t low = static_cast<uint32_t>(std::min(from, to));
            const uint32_t high = static_cast<uint32_t>(std::max(from, to));
            // Both directions give one key: 7 to 3 and 3 to 7 each become 3 in the upper half and
            // 7 in the lower.
            const uint64_t key = (static_cast<uint64_t>(low) << 32) | high;
            const bool lowToHigh = from < to;
            const auto [it, inserted] = edges.try_emplace(key, EdgeOwner{t, lowToHigh});
            if (!inserted) {
                const bool same = it->second.lowToHigh == lowToHigh;
                // Stored both ways, so the walk can cross the edge from whichever triangle it
                // reaches first.
                links.push_back({t, it->second.triangle, same});
                links.push_back({it->second.triangle, t, same});
            }
        }
    }
    // Neighbour lists in link order, as compact ranges.
    std::vector<std::size_t> firstLink(count + 1, 0);
    // Counts go one slot late so that the running sum turns them into start offsets: counts 2, 0,
    // 3 are held as 0, 2, 0, 3 and become 0, 2, 2, 5.
    for (const Link& link : links) {
        ++firstLink[link.from + 1];
    }
    for (std::size_t t = 0; t < count; ++t) {
        firstLink[t + 1] += firstLink[t];
    }
    // A moving copy of the starts; firstLink itself must stay intact for the walk.
    std::vector<std::size_t> fill(firstLink.begin(), firstLink.end() - 1);
    std::vector<Link> neighbours(links.size());
    for (const Link& link : links) {
        neighbours[fill[link.from]++] = link;
    }

    std::vector<signed char> flipState(count, -1);  // -1 unvisited, 0 kept, 1 flipped
    std::vector<std::size_t> queue;
    queue.reserve(count);
    for (std::size_t start = 0; start < count; ++start) {
        if (flipState[start] >= 0) {
            continue;
        }
        flipState[start] = 0;
        queue.clear();
        queue.push_back(start);
        // Indexed because the queue grows while it is read.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t t = queue[head];
            for (std::size_t k = firstLink[t]; k < firstLink[t + 1]; ++k) {
                const Link& link = neighbours[k];
                // The first visit decides. This also skips a triangle with a repeated corner that
                // is linked to itself, and on a surface that cannot be wound one way it leaves the
                // last conflict standing.
                if (flipState[link.to] >= 0) {
                    continue;
                }
                flipState[link.to] = static_cast<signed char>(link.sameDirection ? 1 - flipState[t] : flipState[t]);
                queue.push_back(link.to);
            }
        }
    }

    std::vector<Vector3> normals(vertices.size(), Vector3{0.0f, 0.0f, 0.0f});
    for (std::size_t t = 0; t < count; ++t) {
        const int32_t* c = triangles[t].corners;
        const Vector3 p0 = vertices[static_cast<std::size_t>(c[0])].position;
        const Vector3 p1 = vertices[static_cast<std::size_t>(c[1])].position;
        const Vector3 p2 = vertices[static_cast<std::size_t>(c[2])].position;
        // Left unnormalised on purpose: its length is twice the triangle's area, which is what
        // weights the sum.
        Vector3 n = cross(sub(p1, p0), sub(p2, p0));
        if (flipState[t] == 1) {
            n = negate(n);
        }
        for (int k = 0; k < 3; ++k) {
            Vector3& sum = normals[static_cast<std::size_t>(c[k])];
            sum = add(sum, n);
        }
    }
    for (Vector3& n : normals) {
        n = normalizedOrZero(n);
    }

    out.mesh.reserveRoom(count * 3);
    out.bindings.reserve(out.bindings.size() + count * 3);
    for (std::size_t t = 0; t < count; ++t) {
        const Triangle& triangle = triangles[t];
        // Swapping the last two corners reverses the winding, in step with the negated normal
        // above.
        const int order[3] = {0, flipState[t] == 1 ? 2 : 1, flipState[t] == 1 ? 1 : 2};
        // Avatar pieces are built in fabric and drawn as avatar cloth.
        const int32_t kind =
            triangle.kind == kindValue(MaterialKind::Fabric) ? kindValue(MaterialKind::AvatarCloth) : triangle.kind;
        for (int k = 0; k < 3; ++k) {
            const std::size_t index = static_cast<std::size_t>(triangle.corners[order[k]]);
            const Vertex& v = vertices[index];
            MeshVertex corner;
            corner.position = v.position;
            corner.normal = normals[index];
            // The cloth shader's weave follows the body.
            corner.uv = {2.4f * v.position.x + 0.45f * v.position.z, 1.7f * v.position.y};
            corner.materialKind = static_cast<float>(kind);
            corner.color = triangle.color;
            corner.extra = 0.0f;
            out.mesh.vertices.push_back(corner);
            // Bindings match corners by position in the list, so both lists must be equally long
            // on entry.
            out.bindings.push_back(SkinBinding{v.jointA, v.jointB, v.weight, v.blend});
        }
    }
}

}  // namespace korvale
