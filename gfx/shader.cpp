/*
 * Builds shader programs from files or source text, writes their uniforms and switches the batch
 * between them. Loading falls back to the default program with a private slot array when a source
 * cannot be read or built, so a caller with a ready GL context still gets something to draw with.
 * Uniform writes for plain values and matrices share one path: queued vertices are flushed, the
 * program is made current, the value is written, and a copy is recorded so that variants of the
 * program can receive it later.
 */
#include "gfx/shader.h"

#include <epoxy/gl.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/math.h"
#include "gfx/rlgl.h"

namespace {

// The default program, with a locs array of its own so that callers that
// adjust slots of a fallback shader do not change the default one.
Shader defaultShaderCopy()
{
    // The copied array differs from rlGetShaderLocsDefault(), which is how UnloadShader knows it
    // has to free it.
    Shader shader{rlGetShaderIdDefault(), nullptr};
    shader.locs = static_cast<int*>(MemAlloc(maxShaderLocations * sizeof(int)));
    std::memcpy(shader.locs, rlGetShaderLocsDefault(), maxShaderLocations * sizeof(int));
    return shader;
}

// Uses the program so that glUniform* writes go to it; the batch and DrawMesh
// select their own program before drawing.
bool useForWrite(const Shader& shader, int locIndex)
{
    if (locIndex < 0 || shader.id == 0 || !korvale::detail::glCoreReady()) {
        return false;
    }
    // The flush must come before glUseProgram: a batch draw selects its own program, and the
    // glUniform call that follows would then write to the wrong one.
    korvale::detail::flushBatchFor(shader.id);
    glUseProgram(shader.id);
    return true;
}

}  // namespace

namespace korvale::detail {

// Binary mode keeps the bytes as they are on disk. On failure text is left untouched; an empty
// file gives an empty text and still counts as read.
bool readTextFile(const char* fileName, std::string& text)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open text file", fileName);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

}  // namespace korvale::detail

Shader LoadShader(const char* vsFileName, const char* fsFileName)
{
    if (!korvale::detail::glCoreReady()) {
        return Shader{};
    }
    std::string vs;
    std::string fs;
    // A null name counts as success and is passed on as null. Both files are tried before the
    // test, so two unreadable names give two warnings.
    const bool vsOk = vsFileName == nullptr || korvale::detail::readTextFile(vsFileName, vs);
    const bool fsOk = fsFileName == nullptr || korvale::detail::readTextFile(fsFileName, fs);
    if (!vsOk || !fsOk) {
        TraceLog(LOG_WARNING, "SHADER: Shader files provided are not valid, using default shader");
        return defaultShaderCopy();
    }
    return LoadShaderFromMemory(vsFileName != nullptr ? vs.c_str() : nullptr,
                                fsFileName != nullptr ? fs.c_str() : nullptr);
}

Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode)
{
    if (!korvale::detail::glCoreReady()) {
        return Shader{};
    }
    const unsigned int id = rlLoadShaderCode(vsCode, fsCode);
    if (id == 0) {
        TraceLog(LOG_WARNING, "SHADER: Failed to load custom shader code, using default shader");
        return defaultShaderCopy();
    }
    // The default program already has its slot table, so that is copied instead of looking the
    // names up again.
    if (id == rlGetShaderIdDefault()) {
        return defaultShaderCopy();
    }
    Shader shader{id, static_cast<int*>(MemAlloc(maxShaderLocations * sizeof(int)))};
    korvale::detail::fillShaderLocations(id, shader.locs);
    return shader;
}

void UnloadShader(Shader shader)
{
    // The variants are recorded under this program's id, so they go first; GL may hand the id out
    // again once the program is deleted.
    korvale::detail::forgetShaderVariants(shader.id);
    if (korvale::detail::glCoreReady() && shader.id != rlGetShaderIdDefault()) {
        rlUnloadShaderProgram(shader.id);
    }
    // The slot array is freed even when GL is not ready, because it is plain memory.
    if (shader.locs != rlGetShaderLocsDefault()) {
        MemFree(shader.locs);
    }
}

int GetShaderLocation(Shader shader, const char* uniformName)
{
    if (shader.id == 0 || uniformName == nullptr || !korvale::detail::glCoreReady()) {
        return -1;
    }
    return rlGetLocationUniform(shader.id, uniformName);
}

int GetShaderLocationAttrib(Shader shader, const char* attribName)
{
    if (shader.id == 0 || attribName == nullptr || !korvale::detail::glCoreReady()) {
        return -1;
    }
    return rlGetLocationAttrib(shader.id, attribName);
}

void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType)
{
    SetShaderValueV(shader, locIndex, value, uniformType, 1);
}

void SetShaderValueV(Shader shader, int locIndex, const void* value, int uniformType, int count)
{
    // The cheap tests come first, so a rejected value or count neither flushes the batch nor
    // changes the current program.
    if (value == nullptr || count <= 0 || !useForWrite(shader, locIndex)) {
        return;
    }
    // Three views of the same memory; uniformType decides which one is read. count is in items, so
    // SHADER_UNIFORM_VEC3 with count 4 reads 12 floats.
    const auto* f = static_cast<const GLfloat*>(value);
    const auto* i = static_cast<const GLint*>(value);
    const auto* u = static_cast<const GLuint*>(value);
    switch (uniformType) {
    case SHADER_UNIFORM_FLOAT:
        glUniform1fv(locIndex, count, f);
        break;
    case SHADER_UNIFORM_VEC2:
        glUniform2fv(locIndex, count, f);
        break;
    case SHADER_UNIFORM_VEC3:
        glUniform3fv(locIndex, count, f);
        break;
    case SHADER_UNIFORM_VEC4:
        glUniform4fv(locIndex, count, f);
        break;
    case SHADER_UNIFORM_INT:
    case SHADER_UNIFORM_SAMPLER2D:
        glUniform1iv(locIndex, count, i);
        break;
    case SHADER_UNIFORM_IVEC2:
        glUniform2iv(locIndex, count, i);
        break;
    case SHADER_UNIFORM_IVEC3:
        glUniform3iv(locIndex, count, i);
        break;
    case SHADER_UNIFORM_IVEC4:
        glUniform4iv(locIndex, count, i);
        break;
    case SHADER_UNIFORM_UINT:
        glUniform1uiv(locIndex, count, u);
        break;
    case SHADER_UNIFORM_UIVEC2:
        glUniform2uiv(locIndex, count, u);
        break;
    case SHADER_UNIFORM_UIVEC3:
        glUniform3uiv(locIndex, count, u);
        break;
    case SHADER_UNIFORM_UIVEC4:
        glUniform4uiv(locIndex, count, u);
        break;
    default:
        TraceLog(LOG_WARNING, "SHADER: [ID %u] Unknown uniform type %d", shader.id, uniformType);
        return;
    }
    // Reached only for a known type, since the default case returns before anything is recorded.
    korvale::detail::keepShaderValue(shader.id, locIndex, value, uniformType, count);
}

void SetShaderValueMatrix(Shader shader, int locIndex, Matrix mat)
{
    if (!useForWrite(shader, locIndex)) {
        return;
    }
    float m[16];
    MatrixToFloatV(mat, m);
    glUniformMatrix4fv(locIndex, 1, GL_FALSE, m);
    korvale::detail::keepShaderMatrix(shader.id, locIndex, m);
}

void SetShaderValueTexture(Shader shader, int locIndex, Texture2D texture)
{
    if (locIndex < 0 || shader.id == 0 || !korvale::detail::glCoreReady()) {
        return;
    }
    // Nothing is recorded for variants here, unlike in the value and matrix setters: the texture
    // is handed to the batch under the shader's own id and location.
    korvale::detail::setBatchSampler(shader.id, locIndex, texture.id);
}

void BeginShaderMode(Shader shader)
{
    rlSetShader(shader.id, shader.locs);
}

void EndShaderMode()
{
    rlSetShader(0, nullptr);
}
