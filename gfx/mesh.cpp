#include "gfx/mesh.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include "gfx/distinct_numbers.h"
#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/math.h"
#include "gfx/mesh_bounds.h"
#include "gfx/rlgl.h"

namespace {

constexpr int colorBuffer = 3;
constexpr int materialBuffer = 5;  // texcoords2: the material numbers
constexpr int indexBuffer = 6;

GLsizeiptr bufferSize(const Mesh& mesh, int index)
{
    const GLsizeiptr n = mesh.vertexCount;
    switch (index) {
    case 0:
    case 2:
        return n * 3 * static_cast<GLsizeiptr>(sizeof(float));
    case 1:
    case 5:
        return n * 2 * static_cast<GLsizeiptr>(sizeof(float));
    case 3:
        return n * 4;
    case 4:
        return n * 4 * static_cast<GLsizeiptr>(sizeof(float));
    case indexBuffer:
        return static_cast<GLsizeiptr>(mesh.triangleCount) * 3 * static_cast<GLsizeiptr>(sizeof(unsigned short));
    default:
        return 0;
    }
}

GLuint uploadAttribute(const void* data, GLsizeiptr size, GLuint location, GLint components, GLenum type,
                       GLboolean normalised, GLenum usage)
{
    GLuint id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBufferData(GL_ARRAY_BUFFER, size, data, usage);
    glVertexAttribPointer(location, components, type, normalised, 0, nullptr);
    glEnableVertexAttribArray(location);
    return id;
}

// The CPU array behind vertex buffer index and the bytes one vertex takes in it.
const void* vertexArray(const Mesh& mesh, int index)
{
    const void* arrays[6] = {mesh.vertices, mesh.texcoords, mesh.normals, mesh.colors, mesh.tangents, mesh.texcoords2};
    return index >= 0 && index < 6 ? arrays[index] : nullptr;
}

GLsizeiptr vertexBytes(int index)
{
    Mesh one{};
    one.vertexCount = 1;
    return bufferSize(one, index);
}

// The corners a static triangle list repeats, to be uploaded once each behind an
// index list: the vertex rasterizer shades every corner it is sent, so a list whose
// neighbouring triangles repeat their shared corners costs it up to three times the
// work. Two corners are shared only when every array holds the same bytes for both,
// so the triangles drawn are the same. firstOf[k] is the first vertex of distinct
// corner k and indexOf[v] the distinct corner of vertex v; both empty when sharing
// would save under a tenth of the corners or needs more than 16-bit numbers.
struct SharedCorners {
    std::vector<int> firstOf;
    std::vector<unsigned short> indexOf;
};

SharedCorners sharedCorners(const Mesh& mesh)
{
    SharedCorners shared;
    const int count = mesh.vertexCount;
    if (mesh.indices != nullptr || count < 3 || count % 3 != 0) {
        return shared;
    }
    // The arrays present and the bytes a vertex takes in each, looked up once.
    struct Array {
        const unsigned char* bytes;
        std::size_t size;
    };
    std::vector<Array> arrays;
    for (int i = 0; i < 6; ++i) {
        if (const void* bytes = vertexArray(mesh, i)) {
            arrays.push_back({static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(vertexBytes(i))});
        }
    }
    const auto sameVertex = [&arrays](int a, int b) {
        for (const Array& array : arrays) {
            if (std::memcmp(array.bytes + a * array.size, array.bytes + b * array.size, array.size) != 0) {
                return false;
            }
        }
        return true;
    };
    const auto hashOf = [&arrays](int v) {
        std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over every array's 4-byte words
        for (const Array& array : arrays) {
            for (std::size_t k = 0; k < array.size; k += 4) {
                std::uint32_t word = 0;
                std::memcpy(&word, array.bytes + v * array.size + k, sizeof word);
                hash = (hash ^ word) * 1099511628211ULL;
            }
        }
        return hash;
    };
    const korvale::detail::DistinctNumbers numbers = korvale::detail::numberDistinct(count, hashOf, sameVertex);
    if (numbers.firstOf.size() > 0x10000 || 10 * numbers.firstOf.size() > 9 * static_cast<std::size_t>(count)) {
        return shared;
    }
    shared.firstOf = numbers.firstOf;
    shared.indexOf.assign(numbers.numberOf.begin(), numbers.numberOf.end());
    return shared;
}

// Array index's bytes for the distinct corners only.
std::vector<unsigned char> distinctCorners(const Mesh& mesh, int index, const std::vector<int>& firstOf)
{
    const auto* bytes = static_cast<const unsigned char*>(vertexArray(mesh, index));
    const auto size = static_cast<std::size_t>(vertexBytes(index));
    std::vector<unsigned char> out(firstOf.size() * size);
    for (std::size_t k = 0; k < firstOf.size(); ++k) {
        std::memcpy(out.data() + k * size, bytes + static_cast<std::size_t>(firstOf[k]) * size, size);
    }
    return out;
}

using korvale::detail::meshRunTriangles;
using korvale::detail::UploadedBounds;

// What each uploaded mesh holds on the GPU, by vertex array id: set at upload,
// grown or replaced by position updates, dropped at unload. GL thread only, as
// every call here.
std::unordered_map<GLuint, UploadedBounds>& uploadedBounds()
{
    static std::unordered_map<GLuint, UploadedBounds> bounds;
    return bounds;
}

BoundingBox pointBox(const float* p) { return BoundingBox{{p[0], p[1], p[2]}, {p[0], p[1], p[2]}}; }

void growToPoint(BoundingBox& box, const float* p)
{
    box.min = {std::min(box.min.x, p[0]), std::min(box.min.y, p[1]), std::min(box.min.z, p[2])};
    box.max = {std::max(box.max.x, p[0]), std::max(box.max.y, p[1]), std::max(box.max.z, p[2])};
}

// The material numbers a triangle whose corners carry values low..high in the second
// texture coordinate's x may give a fragment: the shader reads int(x + 0.5) of the
// interpolated value, so every whole number between the corners' counts, and a
// little beyond them for interpolation's rounding.
std::uint64_t materialValuesBetween(float low, float high)
{
    const double first = std::trunc(static_cast<double>(low) - 1e-3 + 0.5);
    const double last = std::trunc(static_cast<double>(high) + 1e-3 + 0.5);
    if (!(first <= last)) {
        return korvale::detail::anyMaterialValue;  // not numbers
    }
    std::uint64_t bits = first < 0.0 || last > 62.0 ? std::uint64_t{1} << 63 : 0;
    for (double v = std::max(first, 0.0); v <= std::min(last, 62.0); v += 1.0) {
        bits |= std::uint64_t{1} << static_cast<int>(v);
    }
    return bits;
}

// The record of a freshly uploaded mesh: its box and material numbers, and those of
// its runs when it has more than one.
UploadedBounds boundsOfUpload(const Mesh& mesh, bool indexed)
{
    UploadedBounds bounds;
    bounds.box = GetMeshBoundingBox(mesh);
    bounds.triangles = indexed ? mesh.triangleCount : mesh.vertexCount / 3;
    // Without the array every vertex reads the opaque white set at draw time.
    bounds.leastAlpha = 255;
    if (mesh.colors != nullptr) {
        for (int vertex = 0; vertex < mesh.vertexCount; ++vertex) {
            bounds.leastAlpha = std::min(bounds.leastAlpha, mesh.colors[4 * static_cast<std::ptrdiff_t>(vertex) + 3]);
        }
    }
    const auto vertexOf = [&](int corner) { return indexed ? static_cast<int>(mesh.indices[corner]) : corner; };
    // Without the array every vertex reads the constant (0, 0) set at draw time.
    const auto valuesOf = [&](int first, int last) {
        if (mesh.texcoords2 == nullptr) {
            return std::uint64_t{1};
        }
        std::uint64_t values = 0;
        for (int triangle = first; triangle < last; ++triangle) {
            float low = mesh.texcoords2[2 * static_cast<std::ptrdiff_t>(vertexOf(3 * triangle))];
            float high = low;
            for (int k = 1; k < 3; ++k) {
                const float v = mesh.texcoords2[2 * static_cast<std::ptrdiff_t>(vertexOf(3 * triangle + k))];
                low = std::min(low, v);
                high = std::max(high, v);
            }
            values |= materialValuesBetween(low, high);
        }
        return values;
    };
    if (bounds.triangles <= meshRunTriangles) {
        bounds.materialValues = valuesOf(0, bounds.triangles);
        return bounds;
    }
    bounds.materialValues = 0;
    for (int first = 0; first < bounds.triangles; first += meshRunTriangles) {
        const int last = std::min(first + meshRunTriangles, bounds.triangles);
        BoundingBox run{};
        for (int corner = 3 * first; corner < 3 * last; ++corner) {
            const float* p = mesh.vertices + 3 * static_cast<std::ptrdiff_t>(vertexOf(corner));
            if (corner == 3 * first) {
                run = pointBox(p);
            } else {
                growToPoint(run, p);
            }
        }
        bounds.runs.push_back(run);
        bounds.runMaterialValues.push_back(valuesOf(first, last));
        bounds.materialValues |= bounds.runMaterialValues.back();
    }
    return bounds;
}

// Grows box by count floats of positions whose first float is component first
// (0 x, 1 y, 2 z) of its vertex.
void growBox(BoundingBox& box, const float* values, int count, int first)
{
    for (int k = 0; k < count; ++k) {
        const float v = values[k];
        switch ((first + k) % 3) {
        case 0:
            box.min.x = std::min(box.min.x, v);
            box.max.x = std::max(box.max.x, v);
            break;
        case 1:
            box.min.y = std::min(box.min.y, v);
            box.max.y = std::max(box.max.y, v);
            break;
        default:
            box.min.z = std::min(box.min.z, v);
            box.max.z = std::max(box.max.z, v);
            break;
        }
    }
}

}  // namespace

void UploadMesh(Mesh* mesh, bool dynamic)
{
    if (mesh == nullptr || mesh->vaoId != 0 || !korvale::detail::glCoreReady()) {
        return;
    }
    if (mesh->vertices == nullptr || mesh->vertexCount <= 0) {
        TraceLog(LOG_WARNING, "VAO: Mesh has no vertices, not uploaded");
        return;
    }
    if (mesh->vboId == nullptr) {
        mesh->vboId = static_cast<unsigned int*>(MemAlloc(maxMeshVertexBuffers * sizeof(unsigned int)));
    }
    const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glGenVertexArrays(1, &mesh->vaoId);
    glBindVertexArray(mesh->vaoId);
    struct Stream {
        const void* data;
        GLuint location;
        GLint components;
        GLenum type;
        GLboolean normalised;
    };
    const Stream streams[6] = {
        {mesh->vertices, RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, 3, GL_FLOAT, GL_FALSE},
        {mesh->texcoords, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, 2, GL_FLOAT, GL_FALSE},
        {mesh->normals, RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL, 3, GL_FLOAT, GL_FALSE},
        {mesh->colors, RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE},
        {mesh->tangents, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TANGENT, 4, GL_FLOAT, GL_FALSE},
        {mesh->texcoords2, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2, 2, GL_FLOAT, GL_FALSE},
    };
    // A mesh that may be rewritten keeps one GPU corner per vertex, as its arrays.
    const SharedCorners shared = dynamic ? SharedCorners{} : sharedCorners(*mesh);
    const bool sharing = !shared.firstOf.empty();
    for (int i = 0; i < 6; ++i) {
        const Stream& s = streams[i];
        if (s.data == nullptr) {
            mesh->vboId[i] = 0;
            // Missing arrays read the constant set at draw time.
            glDisableVertexAttribArray(s.location);
        } else if (sharing) {
            const std::vector<unsigned char> distinct = distinctCorners(*mesh, i, shared.firstOf);
            mesh->vboId[i] = uploadAttribute(distinct.data(), static_cast<GLsizeiptr>(distinct.size()), s.location,
                                             s.components, s.type, s.normalised, usage);
        } else {
            mesh->vboId[i] =
                uploadAttribute(s.data, bufferSize(*mesh, i), s.location, s.components, s.type, s.normalised, usage);
        }
    }
    mesh->vboId[indexBuffer] = 0;
    const unsigned short* indices = sharing ? shared.indexOf.data() : mesh->indices;
    if (sharing) {
        mesh->triangleCount = mesh->vertexCount / 3;
    }
    if (indices != nullptr && mesh->triangleCount > 0) {
        glGenBuffers(1, &mesh->vboId[indexBuffer]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->vboId[indexBuffer]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bufferSize(*mesh, indexBuffer), indices, usage);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    UploadedBounds& bounds = uploadedBounds()[mesh->vaoId];
    bounds = boundsOfUpload(*mesh, mesh->indices != nullptr && mesh->vboId[indexBuffer] != 0);
    bounds.sharedCorners = sharing;
    if (!dynamic) {
        bounds.closedRuns = korvale::detail::closedSurfaceRuns(mesh->vertices, mesh->vertexCount, mesh->indices,
                                                               mesh->triangleCount, korvale::detail::maxClosedRuns);
    }
}

void UpdateMeshBuffer(Mesh mesh, int index, const void* data, int dataSize, int offset)
{
    if (!korvale::detail::glCoreReady() || mesh.vboId == nullptr || index < 0 || index >= maxMeshVertexBuffers ||
        mesh.vboId[index] == 0 || data == nullptr || dataSize <= 0) {
        return;
    }
    const auto record = uploadedBounds().find(mesh.vaoId);
    const bool shared = record != uploadedBounds().end() && record->second.sharedCorners;
    if (shared && index == indexBuffer) {
        return;  // the index list is the layer's own: the mesh has none to rewrite
    }
    // GL would raise an error and drop the write; say why instead.
    if (offset < 0 || static_cast<GLsizeiptr>(offset) + dataSize > bufferSize(mesh, index)) {
        TraceLog(LOG_WARNING, "VBO: [ID %u] Update of %d bytes at %d exceeds the buffer", mesh.vboId[index], dataSize,
                 offset);
        return;
    }
    if (shared) {
        // Rewritten corners may no longer be equal: back to one GPU corner per vertex.
        for (int i = 0; i < 6; ++i) {
            if (mesh.vboId[i] != 0 && vertexArray(mesh, i) == nullptr) {
                TraceLog(LOG_WARNING, "VBO: [ID %u] Mesh arrays are gone, update refused", mesh.vboId[index]);
                return;
            }
        }
        for (int i = 0; i < 6; ++i) {
            if (mesh.vboId[i] != 0) {
                glBindBuffer(GL_ARRAY_BUFFER, mesh.vboId[i]);
                glBufferData(GL_ARRAY_BUFFER, bufferSize(mesh, i), vertexArray(mesh, i), GL_DYNAMIC_DRAW);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(mesh.vaoId);
        glDeleteBuffers(1, &mesh.vboId[indexBuffer]);
        glBindVertexArray(0);
        mesh.vboId[indexBuffer] = 0;
        record->second.sharedCorners = false;
    }
    const GLenum target = index == indexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (target == GL_ELEMENT_ARRAY_BUFFER) {
        // The element binding belongs to the vertex array.
        glBindVertexArray(mesh.vaoId);
    }
    glBindBuffer(target, mesh.vboId[index]);
    glBufferSubData(target, offset, dataSize, data);
    if (target == GL_ELEMENT_ARRAY_BUFFER) {
        // Unbinding it here would take the index list from the vertex array.
        glBindVertexArray(0);
    } else {
        glBindBuffer(target, 0);
    }
    if (record == uploadedBounds().end()) {
        return;
    }
    if (index == colorBuffer) {
        record->second.leastAlpha = 0;  // new colours: any alpha may show
        return;
    }
    if (index != 0 && index != indexBuffer && index != materialBuffer) {
        return;
    }
    if (index != materialBuffer) {
        record->second.closedRuns.clear();  // other triangles or corners: closure unknown
    }
    // New material numbers, or triangles made of other corners: any number may show.
    record->second.runMaterialValues.clear();
    if (index != 0) {
        record->second.materialValues = korvale::detail::anyMaterialValue;
    }
    if (index == materialBuffer) {
        return;
    }
    // Which positions make which triangle may have changed: runs are no longer known.
    record->second.runs.clear();
    if (index != 0) {
        return;
    }
    BoundingBox& box = record->second.box;
    const auto* positions = static_cast<const float*>(data);
    const int count = dataSize / static_cast<int>(sizeof(float));
    if (offset % static_cast<int>(sizeof(float)) != 0 || dataSize % static_cast<int>(sizeof(float)) != 0) {
        // Not whole floats: the box can no longer be trusted.
        uploadedBounds().erase(record);
    } else if (offset == 0 && static_cast<GLsizeiptr>(dataSize) == bufferSize(mesh, 0)) {
        box = pointBox(positions);
        growBox(box, positions, count, 0);
    } else {
        // Part of the buffer: the old box still holds the untouched positions.
        growBox(box, positions, count, (offset / static_cast<int>(sizeof(float))) % 3);
    }
}

void UnloadMesh(Mesh mesh)
{
    if (korvale::detail::glCoreReady()) {
        if (mesh.vaoId != 0 || mesh.vboId != nullptr) {
            rlDrawRenderBatchActive();
        }
        if (mesh.vboId != nullptr) {
            for (int i = 0; i < maxMeshVertexBuffers; ++i) {
                if (mesh.vboId[i] != 0) {
                    glDeleteBuffers(1, &mesh.vboId[i]);
                }
            }
        }
        if (mesh.vaoId != 0) {
            glDeleteVertexArrays(1, &mesh.vaoId);
            uploadedBounds().erase(mesh.vaoId);
        }
    }
    MemFree(mesh.vboId);
    MemFree(mesh.vertices);
    MemFree(mesh.texcoords);
    MemFree(mesh.texcoords2);
    MemFree(mesh.normals);
    MemFree(mesh.tangents);
    MemFree(mesh.colors);
    MemFree(mesh.indices);
}

BoundingBox GetMeshBoundingBox(Mesh mesh)
{
    BoundingBox box{};
    if (mesh.vertices == nullptr || mesh.vertexCount <= 0) {
        return box;
    }
    box.min = box.max = {mesh.vertices[0], mesh.vertices[1], mesh.vertices[2]};
    for (int i = 1; i < mesh.vertexCount; ++i) {
        const float* v = mesh.vertices + 3 * i;
        box.min = {std::min(box.min.x, v[0]), std::min(box.min.y, v[1]), std::min(box.min.z, v[2])};
        box.max = {std::max(box.max.x, v[0]), std::max(box.max.y, v[1]), std::max(box.max.z, v[2])};
    }
    return box;
}

namespace korvale::detail {

const UploadedBounds* uploadedBoundsOf(unsigned int vaoId)
{
    if (vaoId == 0) {
        return nullptr;
    }
    const auto known = uploadedBounds().find(vaoId);
    return known == uploadedBounds().end() ? nullptr : &known->second;
}

Matrix meshDrawMvp(const Matrix& transform)
{
    const Matrix model = MatrixMultiply(transform, rlGetMatrixTransform());
    return MatrixMultiply(MatrixMultiply(model, rlGetMatrixModelview()), rlGetMatrixProjection());
}

namespace {

// Bound of the rounding in any of points' clip coordinates x, y and z, as the GPU or this
// code evaluates them: far above float error, from the largest terms a point can give.
// A point counts as beyond a plane only past this margin.
std::array<float, 3> clipMargins(std::span<const Vector3> points, const Matrix& m)
{
    float ax = 0.0f;
    float ay = 0.0f;
    float az = 0.0f;
    for (const Vector3& p : points) {
        ax = std::max(ax, std::fabs(p.x));
        ay = std::max(ay, std::fabs(p.y));
        az = std::max(az, std::fabs(p.z));
    }
    const auto reach = [&](float a, float b, float c, float d) {
        return std::fabs(a) * ax + std::fabs(b) * ay + std::fabs(c) * az + std::fabs(d);
    };
    const float reachW = reach(m.m3, m.m7, m.m11, m.m15);
    return {1e-5f * (reach(m.m0, m.m4, m.m8, m.m12) + reachW) + 1e-30f,
            1e-5f * (reach(m.m1, m.m5, m.m9, m.m13) + reachW) + 1e-30f,
            1e-5f * (reach(m.m2, m.m6, m.m10, m.m14) + reachW) + 1e-30f};
}

}  // namespace

bool pointsOutsideClip(std::span<const Vector3> points, const Matrix& m)
{
    if (points.empty()) {
        return false;
    }
    const std::array<float, 3> margin = clipMargins(points, m);
    // Counts of points beyond each plane: x < -w, x > w, y < -w, y > w, z < -w, z > w.
    std::array<std::size_t, 6> beyond{};
    for (const Vector3& p : points) {
        const float clip[3] = {m.m0 * p.x + m.m4 * p.y + m.m8 * p.z + m.m12, m.m1 * p.x + m.m5 * p.y + m.m9 * p.z + m.m13,
                               m.m2 * p.x + m.m6 * p.y + m.m10 * p.z + m.m14};
        const float w = m.m3 * p.x + m.m7 * p.y + m.m11 * p.z + m.m15;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            beyond[2 * axis] += clip[axis] + w < -margin[axis] ? 1 : 0;
            beyond[2 * axis + 1] += clip[axis] - w > margin[axis] ? 1 : 0;
        }
    }
    return std::find(beyond.begin(), beyond.end(), points.size()) != beyond.end();
}

bool boxBeyondNearPlane(const BoundingBox& box, const Matrix& m)
{
    const auto corners = BoxCorners(box);
    const float margin = clipMargins(corners, m)[2];
    for (const Vector3& p : corners) {
        const float z = m.m2 * p.x + m.m6 * p.y + m.m10 * p.z + m.m14;
        const float w = m.m3 * p.x + m.m7 * p.y + m.m11 * p.z + m.m15;
        if (!(z + w > margin)) {
            return false;
        }
    }
    return true;
}

bool boxOutsideClip(const BoundingBox& box, const Matrix& m)
{
    // Every point lies in the box, so all eight corners beyond one plane put every
    // triangle made of such points wholly outside the clip volume.
    return pointsOutsideClip(BoxCorners(box), m);
}

}  // namespace korvale::detail

bool IsMeshOutsideClipVolume(Mesh mesh, Matrix transform)
{
    const UploadedBounds* known = korvale::detail::uploadedBoundsOf(mesh.vaoId);
    return known != nullptr && korvale::detail::boxOutsideClip(known->box, korvale::detail::meshDrawMvp(transform));
}
