/*
 * Builds flat-shaded triangles, quads and boxes as a plain vertex list and converts a range of
 * that list into the separate arrays of a mesh. A box becomes six quads and a quad two triangles,
 * and each triangle ends in appendTriangle, which makes room and copies its corners to the end.
 * Corners are stored again for each face, so neighbouring faces keep their own normals. Conversion
 * only reads the list, so one list can be cut into several meshes.
 */
#include "render/mesh/mesh_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gfx/log.h"
#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

// Position 12, normal 12, uv 8 and three 4-byte scalars make 44; padding or a new member stops the
// build here.
static_assert(sizeof(MeshVertex) == 44, "MeshVertex is eleven 32-bit words");

bool operator==(const MeshVertex& a, const MeshVertex& b)
{
    // Compared by value, not by bytes: 0 and -0 match, and a vertex holding a NaN differs even
    // from itself.
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z && a.uv.x == b.uv.x &&
           a.uv.y == b.uv.y && a.materialKind == b.materialKind && a.color == b.color && a.extra == b.extra;
}

Mesh MeshBuilder::toMesh(std::size_t first, std::size_t last) const
{
    // Only the end is clamped; a first at or past it is caught before end - first could wrap.
    const std::size_t end = std::min(last, vertices.size());
    if (end <= first) {
        return Mesh{};
    }
    const std::size_t n = end - first;
    // The allocator takes a 32-bit byte count and the mesh a signed vertex count:
    // a range beyond either gives the empty mesh rather than truncated arrays.
    constexpr std::size_t maxBytes = std::numeric_limits<unsigned int>::max();
    // Positions and normals are the largest arrays at 12 bytes a vertex, so this covers the
    // smaller ones too; it admits up to 357,913,941 vertices.
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()) || n * 3 * sizeof(float) > maxBytes) {
        return Mesh{};
    }
    Mesh mesh{};
    mesh.vertices = static_cast<float*>(MemAlloc(static_cast<unsigned int>(n * 3 * sizeof(float))));
    mesh.normals = static_cast<float*>(MemAlloc(static_cast<unsigned int>(n * 3 * sizeof(float))));
    mesh.texcoords = static_cast<float*>(MemAlloc(static_cast<unsigned int>(n * 2 * sizeof(float))));
    mesh.texcoords2 = static_cast<float*>(MemAlloc(static_cast<unsigned int>(n * 2 * sizeof(float))));
    mesh.colors = static_cast<unsigned char*>(MemAlloc(static_cast<unsigned int>(n * 4)));
    if (!mesh.vertices || !mesh.normals || !mesh.texcoords || !mesh.texcoords2 || !mesh.colors) {
        MemFree(mesh.vertices);
        MemFree(mesh.normals);
        MemFree(mesh.texcoords);
        MemFree(mesh.texcoords2);
        MemFree(mesh.colors);
        return Mesh{};
    }
    mesh.vertexCount = static_cast<int>(n);
    mesh.triangleCount = static_cast<int>(n / 3);
    for (std::size_t k = 0; k < n; ++k) {
        const MeshVertex& v = vertices[first + k];
        mesh.vertices[3 * k + 0] = v.position.x;
        mesh.vertices[3 * k + 1] = v.position.y;
        mesh.vertices[3 * k + 2] = v.position.z;
        mesh.normals[3 * k + 0] = v.normal.x;
        mesh.normals[3 * k + 1] = v.normal.y;
        mesh.normals[3 * k + 2] = v.normal.z;
        mesh.texcoords[2 * k + 0] = v.uv.x;
        mesh.texcoords[2 * k + 1] = v.uv.y;
        // Kind and extra value travel as the second uv set, the pair makeClusteredLod reads back.
        mesh.texcoords2[2 * k + 0] = v.materialKind;
        mesh.texcoords2[2 * k + 1] = v.extra;
        // 0x80402010 becomes the bytes 0x10, 0x20, 0x40, 0x80, whatever the machine's byte order.
        mesh.colors[4 * k + 0] = static_cast<unsigned char>(v.color & 0xffu);
        mesh.colors[4 * k + 1] = static_cast<unsigned char>((v.color >> 8) & 0xffu);
        mesh.colors[4 * k + 2] = static_cast<unsigned char>((v.color >> 16) & 0xffu);
        mesh.colors[4 * k + 3] = static_cast<unsigned char>((v.color >> 24) & 0xffu);
    }
    return mesh;
}

void MeshBuilder::reserveRoom(std::size_t count)
{
    const std::size_t capacity = vertices.capacity();
    // Doubling avoids a reallocation per triangle: a full list of capacity 12 asked for 3 more
    // grows to 24, not 15.
    if (capacity - vertices.size() < count) {
        vertices.reserve(std::max(capacity * 2, vertices.size() + count));
    }
}

void MeshBuilder::appendTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    // May move the storage, so a, b and c must not refer to elements of this list.
    reserveRoom(3);
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
}

void MeshBuilder::addTriangle(uint32_t color, int kind, Vector3 a, Vector3 b, Vector3 c)
{
    const Vector3 n = faceNormal(a, b, c);
    appendTriangle(makeVertex(a, n, 0, 0, kind, color), makeVertex(b, n, 1, 0, kind, color),
                   makeVertex(c, n, 1, 1, kind, color));
}

void MeshBuilder::addQuad(uint32_t color, int kind, Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    // One normal for both halves, also when the four points are not planar.
    const Vector3 n = faceNormal(a, b, c);
    appendTriangle(makeVertex(a, n, 0, 0, kind, color), makeVertex(b, n, 1, 0, kind, color),
                   makeVertex(c, n, 1, 1, kind, color));
    appendTriangle(makeVertex(a, n, 0, 0, kind, color), makeVertex(c, n, 1, 1, kind, color),
                   makeVertex(d, n, 0, 1, kind, color));
}

void MeshBuilder::addBox(uint32_t color, int kind, Vector3 centre, Vector3 size, const Matrix& transform)
{
    // Corner bit 0 selects +x, bit 1 +y, bit 2 +z.
    Vector3 c[8];
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1) ? size.x / 2 : -size.x / 2, (i & 2) ? size.y / 2 : -size.y / 2,
                            (i & 4) ? size.z / 2 : -size.z / 2};
        // The transform acts before the centre is added, so a rotation turns the box about its own
        // centre.
        c[i] = add(centre, transformPoint(transform, local));
    }
    // The corner order sets the facing: here c2 - c0 runs along +y and c3 - c0 along +x and +y, so
    // their cross product points to -z.
    addQuad(color, kind, c[0], c[2], c[3], c[1]);  // -z
    addQuad(color, kind, c[4], c[5], c[7], c[6]);  // +z
    addQuad(color, kind, c[0], c[4], c[6], c[2]);  // -x
    addQuad(color, kind, c[1], c[3], c[7], c[5]);  // +x
    addQuad(color, kind, c[2], c[6], c[7], c[3]);  // +y
    addQuad(color, kind, c[0], c[1], c[5], c[4]);  // -y
}

}  // namespace korvale
