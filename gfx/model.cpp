#include "gfx/model.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/math.h"
#include "gfx/mesh.h"
#include "gfx/mesh_bounds.h"
#include "gfx/rlgl.h"

namespace {

constexpr int indexBuffer = 6;  // buffer slot of the indices (see maxMeshVertexBuffers)

void setMatrix(int location, const Matrix& m)
{
    if (location >= 0) {
        float f[16];
        MatrixToFloatV(m, f);
        glUniformMatrix4fv(location, 1, GL_FALSE, f);
    }
}

// Generic attribute values are context state, so a mesh without an array must
// set the constant it reads on every draw.
void setMissingAttributes(const Mesh& mesh)
{
    auto missing = [&mesh](int buffer) { return mesh.vboId[buffer] == 0; };
    if (missing(1)) {
        glVertexAttrib2f(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, 0.0f, 0.0f);
    }
    if (missing(2)) {
        glVertexAttrib3f(RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL, 0.0f, 0.0f, 1.0f);
    }
    if (missing(3)) {
        glVertexAttrib4f(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (missing(4)) {
        glVertexAttrib4f(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TANGENT, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (missing(5)) {
        glVertexAttrib2f(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2, 0.0f, 0.0f);
    }
}

}  // namespace

Material LoadMaterialDefault()
{
    Material material{};
    material.shader = {rlGetShaderIdDefault(), rlGetShaderLocsDefault()};
    material.maps = static_cast<MaterialMap*>(MemAlloc(maxMaterialMaps * sizeof(MaterialMap)));
    material.maps[MATERIAL_MAP_ALBEDO].texture = {rlGetTextureIdDefault(), 1, 1, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    material.maps[MATERIAL_MAP_ALBEDO].color = WHITE;
    material.maps[MATERIAL_MAP_METALNESS].color = WHITE;
    return material;
}

Model LoadModelFromMesh(Mesh mesh)
{
    Model model{};
    model.transform = MatrixIdentity();
    model.meshCount = 1;
    model.meshes = static_cast<Mesh*>(MemAlloc(sizeof(Mesh)));
    model.meshes[0] = mesh;
    model.materialCount = 1;
    model.materials = static_cast<Material*>(MemAlloc(sizeof(Material)));
    model.materials[0] = LoadMaterialDefault();
    model.meshMaterial = static_cast<int*>(MemAlloc(sizeof(int)));
    return model;
}

void UnloadModel(Model model)
{
    for (int i = 0; i < model.meshCount && model.meshes != nullptr; ++i) {
        UnloadMesh(model.meshes[i]);
    }
    for (int i = 0; i < model.materialCount && model.materials != nullptr; ++i) {
        MemFree(model.materials[i].maps);
    }
    MemFree(model.meshes);
    MemFree(model.materials);
    MemFree(model.meshMaterial);
}

BoundingBox GetModelBoundingBox(Model model)
{
    BoundingBox local{};
    bool any = false;
    for (int i = 0; i < model.meshCount && model.meshes != nullptr; ++i) {
        const Mesh& mesh = model.meshes[i];
        if (mesh.vertices == nullptr || mesh.vertexCount <= 0) {
            continue;
        }
        const BoundingBox box = GetMeshBoundingBox(mesh);
        local = any ? BoundingBox{Vector3Min(local.min, box.min), Vector3Max(local.max, box.max)} : box;
        any = true;
    }
    if (!any) {
        return local;
    }
    return TransformBoundingBox(local, model.transform);
}

namespace {

Shader meshShaderOverride{};

// The shader a mesh draw with material uses, before its variant.
Shader drawShader(const Material& material)
{
    const Shader& shader = meshShaderOverride.id != 0 && meshShaderOverride.locs != nullptr ? meshShaderOverride
                                                                                           : material.shader;
    if (shader.id == 0 || shader.locs == nullptr) {
        return Shader{rlGetShaderIdDefault(), rlGetShaderLocsDefault()};
    }
    return shader;
}

// The model matrix a mesh draw under transform sends.
Matrix drawModelMatrix(const Matrix& transform) { return MatrixMultiply(transform, rlGetMatrixTransform()); }

// Everything of a DrawMesh but the draw call, for the shader drawShader gives and the
// model matrix drawModelMatrix gives: program (the variant with placedBits added),
// uniforms, texture and vertex array. False (nothing bound) when the mesh cannot be
// drawn.
bool bindMeshDraw(const Mesh& mesh, const Material& material, const Shader& shader, const Matrix& model,
                  unsigned int placedBits)
{
    if (!korvale::detail::glCoreReady() || mesh.vaoId == 0 || mesh.vboId == nullptr) {
        return false;
    }
    rlDrawRenderBatchActive();
    unsigned int program = shader.id;
    const int* locs = shader.locs;
    korvale::detail::resolveShaderVariant(program, locs, placedBits);
    glUseProgram(program);

    const MaterialMap* albedo = material.maps != nullptr ? &material.maps[MATERIAL_MAP_ALBEDO] : nullptr;
    const Color color = albedo != nullptr ? albedo->color : WHITE;
    if (locs[SHADER_LOC_COLOR_DIFFUSE] >= 0) {
        glUniform4f(locs[SHADER_LOC_COLOR_DIFFUSE], color.r / 255.0f, color.g / 255.0f, color.b / 255.0f,
                    color.a / 255.0f);
    }
    const Matrix view = rlGetMatrixModelview();
    const Matrix projection = korvale::detail::drawProjection();
    setMatrix(locs[SHADER_LOC_MATRIX_VIEW], view);
    setMatrix(locs[SHADER_LOC_MATRIX_PROJECTION], projection);
    setMatrix(locs[SHADER_LOC_MATRIX_MODEL], model);
    if (locs[SHADER_LOC_MATRIX_NORMAL] >= 0) {
        setMatrix(locs[SHADER_LOC_MATRIX_NORMAL], MatrixTranspose(MatrixInvert(model)));
    }
    setMatrix(locs[SHADER_LOC_MATRIX_MVP], MatrixMultiply(MatrixMultiply(model, view), projection));

    // Only unit 0 is touched: callers keep their own textures on higher units.
    const unsigned int texture =
        albedo != nullptr && albedo->texture.id != 0 ? albedo->texture.id : rlGetTextureIdDefault();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (locs[SHADER_LOC_MAP_DIFFUSE] >= 0) {
        glUniform1i(locs[SHADER_LOC_MAP_DIFFUSE], 0);
    }

    glBindVertexArray(mesh.vaoId);
    setMissingAttributes(mesh);
    return true;
}

bool isIndexed(const Mesh& mesh) { return mesh.vboId[indexBuffer] != 0; }

// The triangles a whole draw of a bound mesh gives.
int drawnTriangles(const Mesh& mesh) { return isIndexed(mesh) ? mesh.triangleCount : mesh.vertexCount / 3; }

// ShaderDrawPlace::opaque for a draw of the uploaded mesh known with material.
bool drawOpaque(const korvale::detail::UploadedBounds& known, const Material& material)
{
    const MaterialMap* albedo = material.maps != nullptr ? &material.maps[MATERIAL_MAP_ALBEDO] : nullptr;
    const bool defaultTexture =
        albedo == nullptr || albedo->texture.id == 0 || albedo->texture.id == rlGetTextureIdDefault();
    const bool opaqueColour = albedo == nullptr || albedo->color.a == 255;
    return defaultTexture && opaqueColour && known.leastAlpha >= 128;
}

std::function<bool(const ShaderDrawPlace&)> closedMeshCulling;

// A draw of what localBox holds, with those material values and opacity, under the
// model matrix model, as the place rules are told it.
ShaderDrawPlace drawPlace(const BoundingBox& localBox, std::uint64_t materialValues, bool opaque, const Matrix& model)
{
    return ShaderDrawPlace{TransformBoundingBox(localBox, model), materialValues, opaque};
}

// How a draw of the uploaded mesh known at place under model shows the outsides of its
// closed shells of facing +1 (SetClosedMeshCulling): 1 as front faces, -1 as back faces,
// 0 when none of its faces may be left out.
int closedShellTurn(const korvale::detail::UploadedBounds& known, const ShaderDrawPlace& place, const Matrix& model)
{
    // A blended face shows what lies behind it, its own far side too.
    if (!closedMeshCulling || known.closedRuns.empty() || glIsEnabled(GL_CULL_FACE) == GL_TRUE ||
        glIsEnabled(GL_BLEND) == GL_TRUE) {
        return 0;
    }
    // Only the usual perspective and orthographic forms, whose screen turn of a face
    // is its turn seen from the eye times the signs of x and y.
    const Matrix p = rlGetMatrixProjection();
    const bool usualForm = p.m1 == 0.0f && p.m4 == 0.0f && p.m3 == 0.0f && p.m7 == 0.0f &&
                           ((p.m11 < 0.0f && p.m15 == 0.0f) || (p.m11 == 0.0f && p.m15 > 0.0f));
    const float flip = p.m0 * p.m5;
    if (!usualForm || !(flip != 0.0f)) {
        return 0;
    }
    const Matrix modelView = MatrixMultiply(model, rlGetMatrixModelview());
    if (!korvale::detail::boxBeyondNearPlane(known.box, MatrixMultiply(modelView, p))) {
        return 0;
    }
    if (!closedMeshCulling(place)) {
        return 0;
    }
    // A mirroring model-view turns every face the other way round.
    const double m[9] = {modelView.m0, modelView.m1, modelView.m2, modelView.m4, modelView.m5,
                         modelView.m6, modelView.m8, modelView.m9, modelView.m10};
    const double turn = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
                        m[6] * (m[1] * m[5] - m[2] * m[4]);
    if (!(turn != 0.0) || !std::isfinite(turn)) {
        return 0;
    }
    return (turn > 0.0) == (flip > 0.0f) ? 1 : -1;
}

// Triangles first .. first + count - 1 of a bound mesh, in draw order.
void drawTriangles(const Mesh& mesh, int first, int count)
{
    if (isIndexed(mesh)) {
        const auto offset = static_cast<std::uintptr_t>(first) * 3 * sizeof(unsigned short);
        glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
    } else {
        glDrawArrays(GL_TRIANGLES, first * 3, count * 3);
    }
    korvale::detail::countDraw(count);
}

void unbindMeshDraw()
{
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

void SetMeshShaderOverride(Shader shader) { meshShaderOverride = shader; }

void SetClosedMeshCulling(std::function<bool(const ShaderDrawPlace&)> discardsNone)
{
    closedMeshCulling = std::move(discardsNone);
}

void DrawMesh(Mesh mesh, Material material, Matrix transform)
{
    const Shader shader = drawShader(material);
    const Matrix model = drawModelMatrix(transform);
    const korvale::detail::UploadedBounds* known = korvale::detail::uploadedBoundsOf(mesh.vaoId);
    const ShaderDrawPlace place =
        known != nullptr ? drawPlace(known->box, known->materialValues, drawOpaque(*known, material), model)
                         : ShaderDrawPlace{};
    const unsigned int placed = known != nullptr ? korvale::detail::placedVariantBits(shader.id, place) : 0U;
    if (!bindMeshDraw(mesh, material, shader, model, placed)) {
        return;
    }
    const int triangles = drawnTriangles(mesh);
    const int turn = known != nullptr && triangles == known->triangles ? closedShellTurn(*known, place, model) : 0;
    if (turn != 0) {
        // Run by run in draw order, each closed shell's inside left out.
        for (const korvale::detail::ClosedRun& run : known->closedRuns) {
            if (run.facing == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(run.facing * turn > 0 ? GL_BACK : GL_FRONT);
            }
            drawTriangles(mesh, run.first, run.count);
        }
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        drawTriangles(mesh, 0, triangles);
    }
    unbindMeshDraw();
}

void DrawMeshInView(Mesh mesh, Material material, Matrix transform)
{
    using korvale::detail::meshRunTriangles;
    const korvale::detail::UploadedBounds* known = korvale::detail::uploadedBoundsOf(mesh.vaoId);
    if (known == nullptr || mesh.vboId == nullptr) {
        DrawMesh(mesh, material, transform);
        return;
    }
    const Matrix mvp = korvale::detail::meshDrawMvp(transform);
    if (korvale::detail::boxOutsideClip(known->box, mvp)) {
        return;
    }
    const int triangles = drawnTriangles(mesh);
    if (known->runs.empty() || triangles != known->triangles) {
        DrawMesh(mesh, material, transform);
        return;
    }
    // Visible runs go in stretches that share the variant the place rule gives them.
    const Shader shader = drawShader(material);
    const Matrix model = drawModelMatrix(transform);
    const bool opaque = drawOpaque(*known, material);
    bool bound = false;
    unsigned int boundBits = 0;
    int pending = -1;  // first triangle of the visible runs not yet drawn; -1 = none
    unsigned int pendingBits = 0;
    const auto flush = [&](int end) {
        if (pending < 0) {
            return;
        }
        if (!bound || boundBits != pendingBits) {
            if (!bindMeshDraw(mesh, material, shader, model, pendingBits)) {
                pending = -1;
                return;
            }
            bound = true;
            boundBits = pendingBits;
        }
        drawTriangles(mesh, pending, end - pending);
        pending = -1;
    };
    for (std::size_t run = 0; run < known->runs.size(); ++run) {
        const int first = static_cast<int>(run) * meshRunTriangles;
        if (korvale::detail::boxOutsideClip(known->runs[run], mvp)) {
            flush(first);
            continue;
        }
        const std::uint64_t values =
            run < known->runMaterialValues.size() ? known->runMaterialValues[run] : known->materialValues;
        const unsigned int bits =
            korvale::detail::placedVariantBits(shader.id, drawPlace(known->runs[run], values, opaque, model));
        if (pending >= 0 && bits != pendingBits) {
            flush(first);
        }
        if (pending < 0) {
            pending = first;
            pendingBits = bits;
        }
    }
    flush(triangles);
    if (bound) {
        unbindMeshDraw();
    }
}

namespace {

bool hasDrawableParts(const Model& model)
{
    return model.meshes != nullptr && model.materials != nullptr && model.meshMaterial != nullptr;
}

// The model's own transform, then the uniform scale, then the move to position.
Matrix placedTransform(const Model& model, Vector3 position, float scale)
{
    const Matrix placement =
        MatrixMultiply(MatrixScale(scale, scale, scale), MatrixTranslate(position.x, position.y, position.z));
    return MatrixMultiply(model.transform, placement);
}

// The material mesh i is drawn with; nullptr when its index or maps are missing.
Material* meshMaterialOf(const Model& model, int i)
{
    const int index = model.meshMaterial[i];
    if (index < 0 || index >= model.materialCount || model.materials[index].maps == nullptr) {
        return nullptr;
    }
    return &model.materials[index];
}

}  // namespace

void DrawModel(Model model, Vector3 position, float scale, Color tint)
{
    if (!hasDrawableParts(model)) {
        return;
    }
    const Matrix transform = placedTransform(model, position, scale);
    for (int i = 0; i < model.meshCount; ++i) {
        Material* found = meshMaterialOf(model, i);
        if (found == nullptr) {
            continue;
        }
        Material& material = *found;
        Color& albedo = material.maps[MATERIAL_MAP_ALBEDO].color;
        const Color kept = albedo;
        albedo = {static_cast<unsigned char>(kept.r * tint.r / 255), static_cast<unsigned char>(kept.g * tint.g / 255),
                  static_cast<unsigned char>(kept.b * tint.b / 255), static_cast<unsigned char>(kept.a * tint.a / 255)};
        DrawMesh(model.meshes[i], material, transform);
        albedo = kept;
    }
}

bool IsModelOutsideClipVolume(Model model, Vector3 position, float scale)
{
    if (!hasDrawableParts(model)) {
        return true;
    }
    const Matrix transform = placedTransform(model, position, scale);
    for (int i = 0; i < model.meshCount; ++i) {
        if (meshMaterialOf(model, i) == nullptr) {
            continue;
        }
        if (!IsMeshOutsideClipVolume(model.meshes[i], transform)) {
            return false;
        }
    }
    return true;
}
