#include "gfx/mesh.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/rlgl.h"

namespace {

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
    for (int i = 0; i < 6; ++i) {
        const Stream& s = streams[i];
        mesh->vboId[i] = s.data != nullptr ? uploadAttribute(s.data, bufferSize(*mesh, i), s.location, s.components,
                                                             s.type, s.normalised, usage)
                                           : 0;
        if (s.data == nullptr) {
            // Missing arrays read the constant set at draw time.
            glDisableVertexAttribArray(s.location);
        }
    }
    mesh->vboId[indexBuffer] = 0;
    if (mesh->indices != nullptr && mesh->triangleCount > 0) {
        glGenBuffers(1, &mesh->vboId[indexBuffer]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->vboId[indexBuffer]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bufferSize(*mesh, indexBuffer), mesh->indices, usage);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void UpdateMeshBuffer(Mesh mesh, int index, const void* data, int dataSize, int offset)
{
    if (!korvale::detail::glCoreReady() || mesh.vboId == nullptr || index < 0 || index >= maxMeshVertexBuffers ||
        mesh.vboId[index] == 0 || data == nullptr || dataSize <= 0) {
        return;
    }
    // GL would raise an error and drop the write; say why instead.
    if (offset < 0 || static_cast<GLsizeiptr>(offset) + dataSize > bufferSize(mesh, index)) {
        TraceLog(LOG_WARNING, "VBO: [ID %u] Update of %d bytes at %d exceeds the buffer", mesh.vboId[index], dataSize,
                 offset);
        return;
    }
    const GLenum target = index == indexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (target == GL_ELEMENT_ARRAY_BUFFER) {
        // The element binding belongs to the vertex array.
        glBindVertexArray(mesh.vaoId);
    }
    glBindBuffer(target, mesh.vboId[index]);
    glBufferSubData(target, offset, dataSize, data);
    glBindBuffer(target, 0);
    glBindVertexArray(0);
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
