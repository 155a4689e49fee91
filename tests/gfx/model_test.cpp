// Models: default material, bounds, drawing and what unloading leaves alone.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/gfx/mesh_fixture.h"
#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::screenQuad;

// Tests meshes and models at two levels: plain TEST cases check bounding boxes without the window
// fixture, and cases on this fixture draw into a captured frame and compare pixels, GL state or
// triangle counts with expected values. Small builders return CPU-only meshes whose arrays come
// from MemAlloc, so a test uploads a mesh before drawing it. A mesh wrapped by LoadModelFromMesh
// is released through UnloadModel, while shaders, textures and the maps of a separately loaded
// material are released on their own. The later tests draw the same mesh in two ways, or under
// different rules, and use the plain draw or a known face colour as the reference.
class GfxModel : public korvale::gfxtest::WindowTest {};

// Vertices spanning x 0..2, y 0..1, z 0..4 (CPU only).
Mesh spanMesh(float shift = 0.0f)
{
    // Zero-initialised, so the arrays not set here stay null. No single vertex lies at the upper
    // corner (2, 1, 4): its z comes from the fourth and fifth vertices and its x from others, so a
    // box test passes only if each axis is searched separately.
    Mesh mesh{};
    mesh.vertexCount = 6;
    mesh.triangleCount = 2;
    mesh.vertices = static_cast<float*>(MemAlloc(18 * sizeof(float)));
    const float v[18] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 0, 4, 1, 1, 4, 2, 0.5f, 1};
    for (int i = 0; i < 18; ++i) {
        // The shift moves x, y and z alike: -3 turns the spans into -3..-1, -3..-2 and -3..1.
        mesh.vertices[i] = v[i] + shift;
    }
    return mesh;
}

// The tolerance absorbs float rounding, such as the cosine of PI / 2 not coming out as exactly
// zero in the rotated case.
void expectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(GfxModelBounds, BoxCoversTheVerticesWhereverTheTransformPutsThem)
{
    struct Case {
        const char* name;
        Matrix transform;
        Vector3 min;
        Vector3 max;
    };
    // The turn and the mirror exchange lower and upper ends. Mirrored, x = 0 and x = 2 become 0
    // and -2, so moving the two corners without sorting them again would give a minimum above the
    // maximum.
    const Case cases[] = {
        {"identity", MatrixIdentity(), {0, 0, 0}, {2, 1, 4}},
        {"translated", MatrixTranslate(1, -2, 3), {1, -2, 3}, {3, -1, 7}},
        {"quarter turn about y", MatrixRotateY(PI / 2), {0, 0, -2}, {4, 1, 0}},  // x' = z, z' = -x
        {"mirrored in x", MatrixScale(-1, 1, 1), {-2, 0, 0}, {0, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mesh for each case, because UnloadModel at the end of the pass releases the one
        // the model holds.
        Model model = LoadModelFromMesh(spanMesh());
        model.transform = c.transform;
        const BoundingBox box = GetModelBoundingBox(model);
        expectNear(box.min, c.min);
        expectNear(box.max, c.max);
        UnloadModel(model);
    }
}

TEST(GfxModelBounds, BoxIsTheUnionOfAllMeshesAndZeroWithoutThem)
{
    Mesh mesh = spanMesh();
    const BoundingBox single = GetMeshBoundingBox(mesh);
    expectNear(single.min, {0, 0, 0});
    expectNear(single.max, {2, 1, 4});

    Model model{};
    model.transform = MatrixIdentity();
    model.meshCount = 2;
    // The mesh array comes from MemAlloc because UnloadModel releases it along with the meshes.
    // The first entry is a struct copy sharing its vertex pointer with the local mesh, so that one
    // must not be unloaded a second time.
    model.meshes = static_cast<Mesh*>(MemAlloc(2 * sizeof(Mesh)));
    model.meshes[0] = mesh;
    model.meshes[1] = spanMesh(-3.0f);
    const BoundingBox both = GetModelBoundingBox(model);
    // The lower corner comes from the shifted mesh and the upper one from the unshifted mesh, so
    // neither box alone would pass.
    expectNear(both.min, {-3, -3, -3});
    expectNear(both.max, {2, 1, 4});
    UnloadModel(model);

    // This model has a null mesh pointer and an all-zero transform, so the result must not depend
    // on reading a first mesh.
    const BoundingBox none = GetModelBoundingBox(Model{});
    expectNear(none.min, {0, 0, 0});
    expectNear(none.max, {0, 0, 0});
    UnloadModel(Model{});  // harmless
}

TEST_F(GfxModel, ModelFromMeshHasOneWhiteDefaultMaterial)
{
    Mesh mesh = screenQuad({0, 0, 10, 10});
    // Uploaded before the model is made: the model receives the Mesh by value, so the vertex array
    // id has to be filled in by then for the copy to carry it.
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    ASSERT_EQ(model.meshCount, 1);
    ASSERT_EQ(model.materialCount, 1);
    EXPECT_EQ(model.meshMaterial[0], 0);
    EXPECT_EQ(model.meshes[0].vaoId, mesh.vaoId);
    // Walks both matrices as sixteen consecutive floats from m0. Both sides use the same member
    // order, so the comparison holds whether that order is by row or by column.
    const float* m = &model.transform.m0;
    const Matrix identity = MatrixIdentity();
    const float* id = &identity.m0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], id[i]);
    }
    const Material& material = model.materials[0];
    EXPECT_EQ(material.shader.id, rlGetShaderIdDefault());
    EXPECT_EQ(material.maps[MATERIAL_MAP_ALBEDO].texture.id, rlGetTextureIdDefault());
    EXPECT_TRUE(colorIs(material.maps[MATERIAL_MAP_ALBEDO].color, WHITE));
    UnloadModel(model);
}

TEST_F(GfxModel, DrawModelPlacesTheMeshAndFillsTheModelUniforms)
{
    // Red and green from matModel's translation, blue from matNormal's scale.
    const char* vs = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
uniform mat4 matModel;
uniform mat4 matNormal;
out vec4 shade;
void main()
{
    shade = vec4(matModel[3].x / 255.0, matModel[3].y / 255.0, matNormal[0][0], 1.0);
    gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";
    const char* fs = R"(#version 330
in vec4 shade;
uniform vec4 colDiffuse;
out vec4 finalColor;
void main()
{
    finalColor = shade * colDiffuse;
}
)";
    const Shader shader = LoadShaderFromMemory(vs, fs);
    // Stops here if the program did not build, since the default program would make the pixel
    // checks below fail for a misleading reason.
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    Mesh mesh = screenQuad({0, 0, 20, 20});
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    model.materials[0].shader = shader;
    OwnedImage shot(captureFrame(BLACK, [&] {
        DrawModel(model, {100, 60, 0}, 2.0f, WHITE);                        // covers 100..140 x 60..100
        DrawModel(model, {200, 60, 0}, 1.0f, Color{255, 128, 255, 255});  // covers 200..220 x 60..80
    }));
    // Translation (100, 60) gives red 100 and green 60. The normal matrix inverts the scale of 2
    // to 0.5, so blue is 127.5, and the tolerance of 1 accepts either rounding.
    EXPECT_TRUE(colorIs(shot.at(120, 80), (Color{100, 60, 128, 255}), 1));
    // Five pixels left of the quad's edge at 100, so a mesh scaled about the wrong point or
    // misplaced would show here.
    EXPECT_TRUE(colorIs(shot.at(95, 80), BLACK));
    // The tint takes part here: green is 60 * 128 / 255, about 30, while red stays 200 and the
    // unscaled normal matrix leaves blue at 255.
    EXPECT_TRUE(colorIs(shot.at(210, 70), (Color{200, 30, 255, 255}), 1));
    EXPECT_TRUE(colorIs(shot.at(225, 70), BLACK));
    // The tint is applied per draw, not kept in the material.
    EXPECT_TRUE(colorIs(model.materials[0].maps[MATERIAL_MAP_ALBEDO].color, WHITE));
    // The shader is unloaded separately, as unloading the model does not take it along.
    UnloadModel(model);
    UnloadShader(shader);
}

TEST_F(GfxModel, ShaderOverrideDrawsEveryMeshWithItsProgramAndTheMaterialsColours)
{
    // The material's own program paints red; the override paints its colDiffuse.
    const char* vs = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(vertexPosition, 1.0); }
)";
    const char* ownFs = R"(#version 330
out vec4 finalColor;
void main() { finalColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";
    const char* overrideFs = R"(#version 330
uniform vec4 colDiffuse;
out vec4 finalColor;
void main() { finalColor = colDiffuse; }
)";
    const Shader own = LoadShaderFromMemory(vs, ownFs);
    const Shader replacement = LoadShaderFromMemory(vs, overrideFs);
    ASSERT_NE(own.id, rlGetShaderIdDefault());
    ASSERT_NE(replacement.id, rlGetShaderIdDefault());
    Mesh mesh = screenQuad({0, 0, 20, 20});
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    model.materials[0].shader = own;
    // Blue as the material's colour tells the two programs apart: red on screen means the
    // material's own program ran, blue means the override ran and was still given this material's
    // colDiffuse.
    model.materials[0].maps[MATERIAL_MAP_ALBEDO].color = BLUE;
    OwnedImage shot(captureFrame(BLACK, [&] {
        // The override is in force from here until it is replaced, and the next three draws reach
        // it through three different entry points. The quads are 20 wide and start 30 apart, so
        // each sampled pixel belongs to one draw.
        SetMeshShaderOverride(replacement);
        DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
        DrawMesh(model.meshes[0], model.materials[0], MatrixTranslate(30, 0, 0));
        DrawMeshInView(model.meshes[0], model.materials[0], MatrixTranslate(60, 0, 0));
        // An empty shader ends the override. The fourth quad must then come out red, and without
        // this call the setting would carry over into later draws.
        SetMeshShaderOverride(Shader{});
        DrawModel(model, {90, 0, 0}, 1.0f, WHITE);
    }));
    EXPECT_TRUE(colorIs(shot.at(10, 10), BLUE));
    EXPECT_TRUE(colorIs(shot.at(40, 10), BLUE));
    EXPECT_TRUE(colorIs(shot.at(70, 10), BLUE));
    EXPECT_TRUE(colorIs(shot.at(100, 10), (Color{255, 0, 0, 255})));
    // The material keeps its own program.
    EXPECT_EQ(model.materials[0].shader.id, own.id);
    UnloadModel(model);
    UnloadShader(own);
    UnloadShader(replacement);
}

TEST_F(GfxModel, MeshWithoutColoursOrTangentsDrawsInTheTint)
{
    Mesh mesh = screenQuad({50, 50, 40, 40}, {}, false);
    // Freed and set to null before the upload, so that the upload finds no colour array and
    // UnloadModel does not free the old pointer again.
    MemFree(mesh.colors);
    mesh.colors = nullptr;
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    OwnedImage shot(captureFrame(BLACK, [&] {
        DrawRectangle(0, 0, 10, 10, RED);  // leaves the batch's vertex state behind
        DrawModel(model, {0, 0, 0}, 1.0f, GREEN);
    }));
    // The tint unchanged means the missing vertex colour counted as white. A colour left over from
    // the red rectangle would have darkened it.
    EXPECT_TRUE(colorIs(shot.at(70, 70), GREEN));
    EXPECT_TRUE(colorIs(shot.at(5, 5), RED));
    UnloadModel(model);
}

TEST_F(GfxModel, DrawMeshLeavesHighTextureUnitsBound)
{
    Image pixel = GenImageColor(1, 1, WHITE);
    Texture2D textures[3];
    for (Texture2D& t : textures) {
        t = LoadTextureFromImage(pixel);
    }
    UnloadImage(pixel);
    // Binds one texture to each of the units 10, 11 and 12, which the draws below have no reason
    // to use.
    for (int i = 0; i < 3; ++i) {
        rlActiveTextureSlot(10 + i);
        rlEnableTexture(textures[i].id);
    }
    // Back to unit 0, otherwise texture binds made while loading and drawing would land on unit 12
    // and replace the last texture bound above.
    rlActiveTextureSlot(0);

    Mesh mesh = screenQuad({0, 0, 30, 30});
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    OwnedImage shot(captureFrame(BLACK, [&] {
        DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
        // A batch draw after the mesh draw, so the check covers the change from one to the other
        // as well.
        DrawRectangle(40, 0, 10, 10, BLUE);
    }));
    EXPECT_TRUE(colorIs(shot.at(15, 15), WHITE));
    EXPECT_TRUE(colorIs(shot.at(45, 5), BLUE));

    // Read before the loop below, which switches units itself and would hide what the draws left
    // active.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (int i = 0; i < 3; ++i) {
        // A binding query answers for the active unit, so each unit has to be made active before
        // it is read.
        glActiveTexture(GL_TEXTURE10 + i);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<unsigned int>(bound), textures[i].id) << "unit " << 10 + i;
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The loop leaves unit 12 active, so unit 0 is restored for whatever runs next.
    glActiveTexture(GL_TEXTURE0);
    UnloadModel(model);
    for (Texture2D& t : textures) {
        UnloadTexture(t);
    }
}

TEST_F(GfxModel, UnloadModelLeavesSharedShaderAndTextureAlone)
{
    const Shader shader = LoadShaderFromMemory(nullptr, R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
out vec4 finalColor;
void main()
{
    finalColor = texture(texture0, fragTexCoord) * fragColor;
}
)");
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    Image image = GenImageColor(2, 2, BLUE);
    const Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);

    // The second round draws with the same shader and texture after the first model is gone. That
    // shows they still work, which goes further than the name checks at the end of the round.
    for (int round = 0; round < 2; ++round) {
        Mesh mesh = screenQuad({0, 0, 30, 30});
        UploadMesh(&mesh, false);
        Model model = LoadModelFromMesh(mesh);
        model.materials[0].shader = shader;
        model.materials[0].maps[MATERIAL_MAP_ALBEDO].texture = texture;
        OwnedImage shot(captureFrame(BLACK, [&] { DrawModel(model, {0, 0, 0}, 1.0f, WHITE); }));
        EXPECT_TRUE(colorIs(shot.at(15, 15), BLUE)) << "round " << round;
        UnloadModel(model);
        EXPECT_TRUE(glIsProgram(shader.id));
        EXPECT_TRUE(glIsTexture(texture.id));
    }
    UnloadTexture(texture);
    UnloadShader(shader);
}

// A strip of 2048 quads, 0.2 m wide and 1 m high, along x from -204.8 to 204.8 m
// at z = -10, filled left to right: 4096 triangles, so its runs of 1024 cover
// 102.4 m each. Indexed or as a plain triangle list; CPU only.
Mesh stripMesh(bool indexed)
{
    constexpr int quads = 2048;
    Mesh mesh{};
    // Column 0 lies at x = -204.8 and column 2048 at -204.8 + 409.6 = 204.8. The bottom is at y =
    // -0.5 and the top at 0.5, so the strip is centred on the eye's height.
    const auto corner = [](int column, int top, float* p) {
        p[0] = -204.8f + 0.2f * static_cast<float>(column);
        p[1] = static_cast<float>(top) - 0.5f;
        p[2] = -10.0f;
    };
    if (indexed) {
        // Neighbouring quads share a column of two vertices: 2 * 2049 = 4098, which leaves the
        // highest index, 4097, well within an unsigned short.
        mesh.vertexCount = 2 * (quads + 1);
        mesh.vertices = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount) * 3 * sizeof(float)));
        for (int column = 0; column <= quads; ++column) {
            // Each column takes six floats, the bottom corner first, so vertex 2 * column is at
            // the bottom and the next one at the top. The indices below rely on this order.
            corner(column, 0, mesh.vertices + 6 * column);
            corner(column, 1, mesh.vertices + 6 * column + 3);
        }
        mesh.triangleCount = 2 * quads;
        mesh.indices = static_cast<unsigned short*>(MemAlloc(static_cast<unsigned int>(quads) * 6 * sizeof(unsigned short)));
        for (int q = 0; q < quads; ++q) {
            // The first vertex of the quad's left column. Quad 0 becomes the triangles 0, 2, 1 and
            // 1, 2, 3; the last quad has b = 4094 and reaches index 4097.
            const auto b = static_cast<unsigned short>(2 * q);
            const unsigned short tri[6] = {b, static_cast<unsigned short>(b + 2), static_cast<unsigned short>(b + 1),
                                           static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2),
                                           static_cast<unsigned short>(b + 3)};
            std::copy(tri, tri + 6, mesh.indices + 6 * q);
        }
        return mesh;
    }
    mesh.vertexCount = 6 * quads;
    mesh.triangleCount = 2 * quads;
    mesh.vertices = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount) * 3 * sizeof(float)));
    for (int q = 0; q < quads; ++q) {
        // The same corners in the same order as the indexed branch, so both layouts give identical
        // triangles and their runs of 1024 hold the same stretch of the strip.
        const int cells[6][2] = {{q, 0}, {q + 1, 0}, {q, 1}, {q, 1}, {q + 1, 0}, {q + 1, 1}};
        for (int k = 0; k < 6; ++k) {
            corner(cells[k][0], cells[k][1], mesh.vertices + 3 * (6 * q + k));
        }
    }
    return mesh;
}

// The frame and the number of triangles the vertex stage sent on.
struct CountedFrame {
    // Owned by whoever receives the struct, who must call UnloadImage on it.
    Image image;
    GLuint triangles;
};

// Draws one 3D frame through the given callable and counts its triangles with a GL query. The eye
// is at the origin looking along -z with a vertical view of 60 degrees, which the meshes'
// placements are chosen for.
template <typename Fn>
CountedFrame countedFrame(Fn draw)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    GLuint triangles = 0;
    Image image = captureFrame(BLACK, [&] {
        BeginMode3D(Camera3D{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, CAMERA_PERSPECTIVE});
        // The strip with its x values negated has its winding turned round, so with culling on it
        // would be missing from the picture.
        rlDisableBackfaceCulling();
        // The query encloses draw() alone, so nothing else in the frame adds to the count. It
        // counts primitives before clipping, which means triangles off screen are included.
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        draw();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        rlEnableBackfaceCulling();
        EndMode3D();
    });
    // Asking for the result waits until the GPU has it, so no polling is needed, but it has to
    // happen before the query is deleted.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &triangles);
    glDeleteQueries(1, &query);
    return {image, triangles};
}

// Compares pixel by pixel and stops at the first difference. The loops use the size of a, so b
// must be at least as large; frames captured from the same window meet this.
bool samePictures(const Image& a, const Image& b)
{
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!colorIs(GetImageColor(a, x, y), GetImageColor(b, x, y))) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(GfxModel, DrawMeshInViewSendsOnlyRunsInSightAndDrawsTheSamePicture)
{
    const Material material = LoadMaterialDefault();
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "triangle list");
        Mesh mesh = stripMesh(indexed);
        // Uploaded as dynamic because its positions are rewritten further down.
        UploadMesh(&mesh, true);
        struct Case {
            const char* name;
            Matrix transform;
            GLuint sent;  // triangles the runs in sight hold
        };
        // The view is about 15 m wide at 10 m: only the two middle runs are in it,
        // then only the last one, then none.
        const Case cases[] = {
            {"middle in sight", MatrixIdentity(), 2048},
            {"last run in sight", MatrixTranslate(-150.0f, 0.0f, 0.0f), 1024},
            {"all aside", MatrixTranslate(0.0f, 50.0f, 0.0f), 0},
        };
        // The four runs start at x = -204.8, -102.4, 0 and 102.4. Untouched, the view around x = 0
        // meets the second and third, 2 * 1024 triangles. Moved by -150, the last run covers
        // -47.6..54.8 and fills the view alone. Raised by 50, the strip is above the view
        // altogether.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const CountedFrame whole = countedFrame([&] { DrawMesh(mesh, material, c.transform); });
            const CountedFrame inView = countedFrame([&] { DrawMeshInView(mesh, material, c.transform); });
            EXPECT_EQ(whole.triangles, 4096u);
            EXPECT_EQ(inView.triangles, c.sent);
            EXPECT_TRUE(samePictures(whole.image, inView.image));
            UnloadImage(whole.image);
            UnloadImage(inView.image);
        }
        // Positions rewritten: the old runs no longer say where the triangles are, so
        // everything is sent while the whole box is in sight.
        for (int i = 0; i < mesh.vertexCount; ++i) {
            // Negating x mirrors the strip, so the first run now lies at the right end while the
            // box of the whole mesh stays the same.
            mesh.vertices[3 * i] = -mesh.vertices[3 * i];
        }
        UpdateMeshBuffer(mesh, 0, mesh.vertices, mesh.vertexCount * 3 * static_cast<int>(sizeof(float)), 0);
        // Moved by 150, the first run's old box covers -54.8..47.6 and seems in sight, yet its
        // triangles now lie at 252.4..354.8. Choosing by the old boxes would send the wrong run
        // and leave the view empty.
        const CountedFrame rewritten = countedFrame([&] { DrawMeshInView(mesh, material, MatrixTranslate(150.0f, 0.0f, 0.0f)); });
        const CountedFrame reference = countedFrame([&] { DrawMesh(mesh, material, MatrixTranslate(150.0f, 0.0f, 0.0f)); });
        EXPECT_EQ(rewritten.triangles, 4096u);
        EXPECT_TRUE(samePictures(rewritten.image, reference.image));
        EXPECT_GT(reference.triangles, 0u);
        UnloadImage(rewritten.image);
        UnloadImage(reference.image);
        UnloadMesh(mesh);
    }
    // No model holds this material, so its maps are freed by hand.
    MemFree(material.maps);
}

// A unit box about the origin, each face counter-clockwise seen from outside and in one
// colour: the face towards +z green, the one towards -z, last in the list, blue, the
// others grey (CPU only).
Mesh facedBox()
{
    const float faces[6][4][3] = {
        {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},
        {{0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}},
        {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}},
        {{-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}},
        {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}},
        {{-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}},
    };
    Mesh mesh{};
    // Six vertices per face with none shared between faces, because a shared corner could not
    // carry a different colour for each face.
    mesh.vertexCount = 36;
    mesh.triangleCount = 12;
    mesh.vertices = static_cast<float*>(MemAlloc(36 * 3 * sizeof(float)));
    mesh.colors = static_cast<unsigned char*>(MemAlloc(36 * 4));
    for (int f = 0; f < 6; ++f) {
        // Follows the order of the table above: entry 0 faces +z and entry 5 faces -z. Reordering
        // the faces would also change which one is drawn last.
        const Color colour = f == 0 ? GREEN : f == 5 ? BLUE : GRAY;
        // Splits each face into two triangles along the diagonal from corner 0 to corner 2, both
        // keeping the winding of the face.
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            const int v = 6 * f + k;
            for (int axis = 0; axis < 3; ++axis) {
                mesh.vertices[3 * v + axis] = faces[f][corners[k]][axis];
            }
            mesh.colors[4 * v] = colour.r;
            mesh.colors[4 * v + 1] = colour.g;
            mesh.colors[4 * v + 2] = colour.b;
            mesh.colors[4 * v + 3] = 255;
        }
    }
    return mesh;
}

// With depth testing off the last face drawn over a pixel shows, so the box's far face
// shows through its near one unless the far face is left out.
TEST_F(GfxModel, ClosedMeshCullingLeavesOutOnlyTheFacesTheEyeCannotSee)
{
    const Material material = LoadMaterialDefault();
    Mesh mesh = facedBox();
    UploadMesh(&mesh, false);
    using Rule = std::function<bool(const ShaderDrawPlace&)>;
    // The colour at the middle of a frame that draws the box with rule set.
    const auto centreOf = [&](const Rule& rule, const Matrix& transform, bool blended) {
        // Set before the frame and cleared after it, so no case sees the rule of the one before.
        SetClosedMeshCulling(rule);
        OwnedImage frame(captureFrame(BLACK, [&] {
            BeginMode3D(Camera3D{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, CAMERA_PERSPECTIVE});
            // With culling and the depth test both off, any face that is left out was left out by
            // the mesh draw itself.
            rlDisableBackfaceCulling();
            rlDisableDepthTest();
            if (!blended) {
                rlDisableColorBlend();
            }
            DrawMesh(mesh, material, transform);
            rlEnableColorBlend();
            rlEnableDepthTest();
            EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));  // the draw leaves culling as it found it
            rlEnableBackfaceCulling();
            EndMode3D();
        }));
        SetClosedMeshCulling({});
        // The centre of the screen looks straight along -z, through the middle of the near and far
        // faces, so the grey sides do not come into it.
        return frame.at(GetScreenWidth() / 2, GetScreenHeight() / 2);
    };
    const Rule keepAll = [](const ShaderDrawPlace&) { return true; };
    // False means that fragments may be missing from a face. The inside could then be seen through
    // the gaps, so the far faces have to stay.
    const Rule cutOut = [](const ShaderDrawPlace&) { return false; };
    struct Case {
        const char* name;
        Rule rule;
        Matrix transform;
        bool blended;
        Color centre;
    };
    // Puts the green face at z = -4.5 and the blue one behind it at -5.5.
    const Matrix ahead = MatrixTranslate(0.0f, 0.0f, -5.0f);
    // Green means the far faces were left out, blue that they were drawn. The mirrored case
    // reverses the winding, so leaving out the usual side would remove the green face instead.
    // Scaled by 20 the box reaches 10 units each way, and since the eye sees just the insides,
    // culling them would leave the centre black.
    const Case cases[] = {
        {"no rule", {}, ahead, false, BLUE},
        {"a rule that keeps every fragment", keepAll, ahead, false, GREEN},
        {"a rule that may cut fragments out", cutOut, ahead, false, BLUE},
        // A blended face may show its own far side.
        {"blended", keepAll, ahead, true, BLUE},
        {"mirrored", keepAll, MatrixMultiply(MatrixScale(-1.0f, 1.0f, 1.0f), ahead), false, GREEN},
        // The eye inside the box: it sees the insides, the far one ahead of it.
        {"around the eye", keepAll, MatrixScale(20.0f, 20.0f, 20.0f), false, BLUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(colorIs(centreOf(c.rule, c.transform, c.blended), c.centre));
    }
    // Positions rewritten: nothing is known of the box any more.
    UpdateMeshBuffer(mesh, 0, mesh.vertices, mesh.vertexCount * 3 * static_cast<int>(sizeof(float)), 0);
    // The bytes sent are the same as before, so the change from green to blue comes from the
    // update call alone, not from a different shape.
    EXPECT_TRUE(colorIs(centreOf(keepAll, ahead, false), BLUE));
    UnloadMesh(mesh);
    MemFree(material.maps);
}

}  // namespace
