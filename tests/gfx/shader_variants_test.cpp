// Shader variants: defines per feature bit, values set on the shader reaching every
// variant a mesh or a batch draw is drawn with, and the shader itself when a variant
// cannot be built.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "tests/gfx/mesh_fixture.h"
#include "tests/gfx/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::screenQuad;
using korvale::test::TempDir;

class GfxShaderVariants : public korvale::gfxtest::WindowTest {};

constexpr const char* vertexCode = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(vertexPosition, 1.0); }
)";

// RED keeps only the red of the chosen colour; HALF halves it. The unused branch of
// each is compiled out, so a variant lacks uniforms the shader has.
constexpr const char* fragmentCode = R"(#version 330
uniform vec4 colours[3];
uniform int pick;
uniform float unusedInRed;
out vec4 finalColor;
void main()
{
    vec3 c = colours[pick].rgb;
#ifdef RED
    c = vec3(c.r, 0.0, 0.0);
#else
    c.b = max(c.b, unusedInRed);
#endif
#ifdef HALF
    c *= 0.5;
#endif
    finalColor = vec4(c, 1.0);
}
)";

struct Files {
    TempDir dir;
    std::string vs = dir.file("v.vs");
    std::string fs = dir.file("v.fs");
    Files(const char* vertex, const char* fragment)
    {
        std::ofstream(vs) << vertex;
        std::ofstream(fs) << fragment;
    }
};

void setColours(Shader shader, Vector4 second)
{
    const Vector4 colours[3] = {{0, 0, 0, 1}, second, {1, 1, 1, 1}};
    SetShaderValueV(shader, GetShaderLocation(shader, "colours"), colours, SHADER_UNIFORM_VEC4, 3);
}

TEST_F(GfxShaderVariants, EachMaskDrawsItsDefinesWithTheValuesSetOnTheShader)
{
    const Files files(vertexCode, fragmentCode);
    const Shader shader = LoadShaderWithVariants(files.vs.c_str(), files.fs.c_str(), {"RED", "HALF"});
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    Mesh mesh = screenQuad({0, 0, 20, 20});
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    model.materials[0].shader = shader;
    const int pick = 1;
    SetShaderValue(shader, GetShaderLocation(shader, "pick"), &pick, SHADER_UNIFORM_INT);
    setColours(shader, {0.8f, 0.6f, 0.2f, 1.0f});
    const float floor = 0.0f;
    SetShaderValue(shader, GetShaderLocation(shader, "unusedInRed"), &floor, SHADER_UNIFORM_FLOAT);

    struct Case {
        unsigned int mask;
        Color expected;
    };
    const Case cases[] = {
        {0, {204, 153, 51, 255}},
        {1, {204, 0, 0, 255}},
        {2, {102, 76, 25, 255}},
        {3, {102, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        SelectShaderVariant(shader, c.mask);
        OwnedImage shot(captureFrame(BLACK, [&] { DrawModel(model, {0, 0, 0}, 1.0f, WHITE); }));
        EXPECT_TRUE(colorIs(shot.at(10, 10), c.expected, 1));
    }
    EXPECT_EQ(ShaderVariantCount(shader), 3);

    // A value changed after the variants exist reaches each of them, array elements
    // and all, and one the variant lacks is skipped.
    setColours(shader, {0.4f, 1.0f, 0.0f, 1.0f});
    const float raised = 0.6f;
    SetShaderValue(shader, GetShaderLocation(shader, "unusedInRed"), &raised, SHADER_UNIFORM_FLOAT);
    for (const Case& c : {Case{0, {102, 255, 153, 255}}, Case{1, {102, 0, 0, 255}}, Case{2, {51, 127, 76, 255}}}) {
        SCOPED_TRACE(c.mask);
        SelectShaderVariant(shader, c.mask);
        OwnedImage shot(captureFrame(BLACK, [&] {
            DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
            DrawMesh(model.meshes[0], model.materials[0], MatrixTranslate(30, 0, 0));
        }));
        EXPECT_TRUE(colorIs(shot.at(10, 10), c.expected, 1));
        EXPECT_TRUE(colorIs(shot.at(40, 10), c.expected, 1));
    }
    // Batch draws keep to the shader itself.
    SelectShaderVariant(shader, 1);
    EXPECT_EQ(SelectedShaderVariant(shader), 1U);
    OwnedImage batch(captureFrame(BLACK, [&] {
        BeginShaderMode(shader);
        DrawRectangle(50, 50, 20, 20, WHITE);
        EndShaderMode();
    }));
    EXPECT_TRUE(colorIs(batch.at(60, 60), (Color{102, 255, 153, 255}), 1));

    UnloadModel(model);
    UnloadShader(shader);
    EXPECT_EQ(ShaderVariantCount(shader), 0);
}

TEST_F(GfxShaderVariants, BatchDrawsOnTheDefaultVertexStageTakeTheVariantAskedFor)
{
    const Files files(vertexCode, fragmentCode);
    const Shader shader = LoadShaderWithVariants(nullptr, files.fs.c_str(), {"RED", "HALF"});
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    const int pick = 1;
    SetShaderValue(shader, GetShaderLocation(shader, "pick"), &pick, SHADER_UNIFORM_INT);
    setColours(shader, {0.8f, 0.6f, 0.2f, 1.0f});
    const float floor = 0.0f;
    SetShaderValue(shader, GetShaderLocation(shader, "unusedInRed"), &floor, SHADER_UNIFORM_FLOAT);
    SelectShaderVariant(shader, 2);

    // Side by side in one frame: each rectangle with its own program.
    OwnedImage shot(captureFrame(BLACK, [&] {
        BeginShaderModeVariant(shader, 1);
        DrawRectangle(0, 0, 20, 20, WHITE);
        EndShaderMode();
        BeginShaderModeVariant(shader, 3);
        DrawRectangle(30, 0, 20, 20, WHITE);
        EndShaderMode();
        BeginShaderModeVariant(shader, 0);
        DrawRectangle(60, 0, 20, 20, WHITE);
        EndShaderMode();
    }));
    EXPECT_TRUE(colorIs(shot.at(10, 10), (Color{204, 0, 0, 255}), 1));
    EXPECT_TRUE(colorIs(shot.at(40, 10), (Color{102, 0, 0, 255}), 1));
    EXPECT_TRUE(colorIs(shot.at(70, 10), (Color{204, 153, 51, 255}), 1));
    // The mesh draws' selection is left as it was.
    EXPECT_EQ(SelectedShaderVariant(shader), 2U);
    UnloadShader(shader);
}

// Two runs of 1,024 triangles: the first 512 copies of the quad over rec, the second
// 512 copies of the same quad moved right by shift. Numbered, the runs carry material
// numbers 2 and 5 in the second texture coordinate. Uploaded; the caller unloads it.
Mesh twoRunMesh(Rectangle rec, float shift, bool numbered = false)
{
    constexpr int copies = 512;
    Mesh mesh{};
    mesh.vertexCount = 2 * copies * 6;
    mesh.triangleCount = 2 * copies * 2;
    mesh.vertices = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount) * 3 * sizeof(float)));
    if (numbered) {
        mesh.texcoords2 = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount) * 2 * sizeof(float)));
    }
    const Mesh quad = screenQuad(rec);
    for (int copy = 0; copy < 2 * copies; ++copy) {
        for (int i = 0; i < 6; ++i) {
            const int vertex = 6 * copy + i;
            float* p = mesh.vertices + 3 * vertex;
            p[0] = quad.vertices[3 * i] + (copy >= copies ? shift : 0.0f);
            p[1] = quad.vertices[3 * i + 1];
            p[2] = quad.vertices[3 * i + 2];
            if (numbered) {
                mesh.texcoords2[2 * vertex] = copy >= copies ? 5.0f : 2.0f;
                mesh.texcoords2[2 * vertex + 1] = 0.0f;
            }
        }
    }
    UnloadMesh(quad);
    UploadMesh(&mesh, false);
    return mesh;
}

// A place rule adds its bits to each draw, given the box of what the draw holds where
// its model matrix puts it; in DrawMeshInView each run in sight takes its own.
TEST_F(GfxShaderVariants, APlaceRuleAddsBitsByWhereEachDrawAndRunLands)
{
    const Files files(vertexCode, fragmentCode);
    const Shader shader = LoadShaderWithVariants(files.vs.c_str(), files.fs.c_str(), {"RED", "HALF"});
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    setColours(shader, {0.8f, 0.6f, 0.2f, 1.0f});
    const int pick = 1;
    SetShaderValue(shader, GetShaderLocation(shader, "pick"), &pick, SHADER_UNIFORM_INT);
    std::vector<BoundingBox> seen;
    // RED for anything lying wholly right of x = 30.
    SetShaderVariantPlaceRule(shader, [&seen](const ShaderDrawPlace& place) {
        seen.push_back(place.box);
        return place.box.min.x >= 30.0f ? 1U : 0U;
    });
    Material material = LoadMaterialDefault();
    material.shader = shader;
    const Color full{204, 153, 51, 255};
    const Color red{204, 0, 0, 255};
    const Color halfRed{102, 0, 0, 255};

    Mesh runs = twoRunMesh({0, 0, 20, 20}, 40.0f);
    Mesh quad = screenQuad({0, 0, 20, 20});
    UploadMesh(&quad, false);
    OwnedImage split(captureFrame(BLACK, [&] { DrawMeshInView(runs, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(split.at(10, 10), full, 1));
    EXPECT_TRUE(colorIs(split.at(50, 10), red, 1));
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_FLOAT_EQ(seen[1].min.x, 40.0f);
    EXPECT_FLOAT_EQ(seen[1].max.x, 60.0f);

    // A whole draw's box spans both runs; a moved quad is judged where it lands.
    seen.clear();
    OwnedImage whole(captureFrame(BLACK, [&] {
        DrawMesh(runs, material, MatrixIdentity());
        DrawMesh(quad, material, MatrixTranslate(0.0f, 30.0f, 0.0f));
        DrawMesh(quad, material, MatrixTranslate(40.0f, 30.0f, 0.0f));
    }));
    EXPECT_TRUE(colorIs(whole.at(50, 10), full, 1));
    EXPECT_TRUE(colorIs(whole.at(10, 40), full, 1));
    EXPECT_TRUE(colorIs(whole.at(50, 40), red, 1));
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_FLOAT_EQ(seen[2].min.x, 40.0f);
    EXPECT_FLOAT_EQ(seen[2].min.y, 30.0f);

    // The selection and the rule's bits join; without a rule nothing is added.
    SelectShaderVariant(shader, 2);
    OwnedImage joined(captureFrame(BLACK, [&] { DrawMeshInView(runs, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(joined.at(10, 10), (Color{102, 76, 25, 255}), 1));
    EXPECT_TRUE(colorIs(joined.at(50, 10), halfRed, 1));
    SelectShaderVariant(shader, 0);
    SetShaderVariantPlaceRule(shader, {});
    OwnedImage ruleless(captureFrame(BLACK, [&] { DrawMeshInView(runs, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(ruleless.at(50, 10), full, 1));

    UnloadMesh(runs);
    UnloadMesh(quad);
    MemFree(material.maps);
    UnloadShader(shader);
}

// The rule is told whether no fragment of a draw can be cut out by its alpha: the
// default texture, a material colour of alpha 255 and every vertex alpha at least 128
// as uploaded; colours rewritten since are no longer known.
TEST_F(GfxShaderVariants, APlaceRuleIsToldWhetherADrawsAlphaIsSurelyOpaque)
{
    const Files files(vertexCode, fragmentCode);
    const Shader shader = LoadShaderWithVariants(files.vs.c_str(), files.fs.c_str(), {"RED", "HALF"});
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    std::vector<bool> told;
    SetShaderVariantPlaceRule(shader, [&told](const ShaderDrawPlace& place) {
        told.push_back(place.opaque);
        return 0U;
    });
    Image pixel = GenImageColor(1, 1, WHITE);
    const Texture2D picture = LoadTextureFromImage(pixel);
    UnloadImage(pixel);
    struct Case {
        const char* name;
        unsigned char leastAlpha;     // of one corner; the others 255
        unsigned char materialAlpha;
        bool pictured;                // a texture of its own instead of the default one
        bool withoutColours;
        bool opaque;
    };
    const Case cases[] = {
        {"every alpha whole", 255, 255, false, false, true},
        {"a corner at 128", 128, 255, false, false, true},
        {"a corner at 127", 127, 255, false, false, false},
        {"a material alpha of 254", 255, 254, false, false, false},
        {"a texture of its own", 255, 255, true, false, false},
        {"no colour array", 0, 255, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = screenQuad({0, 0, 20, 20});
        mesh.colors[3] = c.leastAlpha;
        if (c.withoutColours) {
            MemFree(mesh.colors);
            mesh.colors = nullptr;
        }
        UploadMesh(&mesh, false);
        Material material = LoadMaterialDefault();
        material.shader = shader;
        material.maps[MATERIAL_MAP_ALBEDO].color.a = c.materialAlpha;
        if (c.pictured) {
            material.maps[MATERIAL_MAP_ALBEDO].texture = picture;
        }
        Mesh runs = twoRunMesh({0, 0, 20, 20}, 40.0f);
        told.clear();
        OwnedImage shot(captureFrame(BLACK, [&] {
            DrawMesh(mesh, material, MatrixIdentity());
            DrawMeshInView(runs, material, MatrixIdentity());
        }));
        ASSERT_EQ(told.size(), 3U);
        EXPECT_EQ(told[0], c.opaque);
        // Each run of a long mesh without colours is told what its material gives.
        const bool materialOpaque = c.materialAlpha == 255 && !c.pictured;
        EXPECT_EQ(told[1], materialOpaque);
        EXPECT_EQ(told[2], materialOpaque);
        UnloadMesh(mesh);
        UnloadMesh(runs);
        MemFree(material.maps);
    }

    Mesh recoloured = screenQuad({0, 0, 20, 20});
    UploadMesh(&recoloured, true);
    UpdateMeshBuffer(recoloured, 3, recoloured.colors, 6 * 4, 0);
    Material material = LoadMaterialDefault();
    material.shader = shader;
    told.clear();
    OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(recoloured, material, MatrixIdentity()); }));
    ASSERT_EQ(told.size(), 1U);
    EXPECT_FALSE(told[0]);
    UnloadMesh(recoloured);
    MemFree(material.maps);
    UnloadTexture(picture);
    UnloadShader(shader);
}

// The rule is told which material numbers a draw's fragments may read: int(x + 0.5)
// of the interpolated second texture coordinate's x, so a triangle spanning 0 to 2
// may give 0, 1 and 2; numbers outside 0..62 share bit 63.
TEST_F(GfxShaderVariants, APlaceRuleIsToldTheMaterialNumbersAFragmentMayRead)
{
    const Files files(vertexCode, fragmentCode);
    const Shader shader = LoadShaderWithVariants(files.vs.c_str(), files.fs.c_str(), {"RED", "HALF"});
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    std::vector<unsigned long long> told;
    SetShaderVariantPlaceRule(shader, [&told](const ShaderDrawPlace& place) {
        told.push_back(place.materialValues);
        return 0U;
    });
    Material material = LoadMaterialDefault();
    material.shader = shader;
    const auto bit = [](int v) { return 1ULL << v; };
    struct Case {
        const char* name;
        float first;  // the first corner's number
        float rest;   // the other five corners'
        unsigned long long expected;
    };
    const Case cases[] = {
        {"all 2", 2.0f, 2.0f, bit(2)},
        {"0 to 2", 0.0f, 2.0f, bit(0) | bit(1) | bit(2)},
        {"0.4 rounds down", 0.4f, 0.4f, bit(0)},
        {"0.5 lies on the edge", 0.5f, 0.5f, bit(0) | bit(1)},
        {"-3 and 70", -3.0f, 70.0f, ~0ULL},
        {"70 alone", 70.0f, 70.0f, bit(63)},
        {"just below 0 still reads 0", -0.9f, -0.9f, bit(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = screenQuad({0, 0, 20, 20});
        for (int i = 0; i < 6; ++i) {
            mesh.texcoords2[2 * i] = i == 0 ? c.first : c.rest;
        }
        UploadMesh(&mesh, false);
        told.clear();
        OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
        ASSERT_EQ(told.size(), 1U);
        EXPECT_EQ(told[0], c.expected);
        UnloadMesh(mesh);
    }

    // Without the array every corner reads 0; rewritten numbers are no longer known.
    Mesh bare = screenQuad({0, 0, 20, 20});
    MemFree(bare.texcoords2);
    bare.texcoords2 = nullptr;
    UploadMesh(&bare, false);
    Mesh rewritten = screenQuad({0, 0, 20, 20}, {.texcoord2 = {5.0f, 0.0f}});
    UploadMesh(&rewritten, true);
    UpdateMeshBuffer(rewritten, 5, rewritten.texcoords2, 6 * 2 * static_cast<int>(sizeof(float)), 0);
    // A long mesh's runs each say their own.
    Mesh runs = twoRunMesh({0, 0, 20, 20}, 40.0f, true);
    told.clear();
    OwnedImage shot(captureFrame(BLACK, [&] {
        DrawMesh(bare, material, MatrixIdentity());
        DrawMesh(rewritten, material, MatrixIdentity());
        DrawMeshInView(runs, material, MatrixIdentity());
    }));
    ASSERT_EQ(told.size(), 4U);
    EXPECT_EQ(told[0], bit(0));
    EXPECT_EQ(told[1], ~0ULL);
    EXPECT_EQ(told[2], bit(2));
    EXPECT_EQ(told[3], bit(5));
    UnloadMesh(bare);
    UnloadMesh(rewritten);
    UnloadMesh(runs);
    MemFree(material.maps);
    UnloadShader(shader);
}

TEST_F(GfxShaderVariants, AVariantThatDoesNotBuildDrawsAsTheShader)
{
    // BROKEN leaves a line that does not compile.
    const std::string fragment = std::string(fragmentCode).replace(
        std::string(fragmentCode).find("void main()"), 0, "#ifdef BROKEN\nthis is not GLSL\n#endif\n");
    const Files files(vertexCode, fragment.c_str());
    const Shader shader = LoadShaderWithVariants(files.vs.c_str(), files.fs.c_str(), {"RED", "BROKEN"});
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    Mesh mesh = screenQuad({0, 0, 20, 20});
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    model.materials[0].shader = shader;
    setColours(shader, {0.0f, 0.0f, 1.0f, 1.0f});
    const int pick = 1;
    SetShaderValue(shader, GetShaderLocation(shader, "pick"), &pick, SHADER_UNIFORM_INT);
    SelectShaderVariant(shader, 2);
    ::testing::internal::CaptureStderr();
    OwnedImage shot(captureFrame(BLACK, [&] { DrawModel(model, {0, 0, 0}, 1.0f, WHITE); }));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("did not build"), std::string::npos) << log;
    EXPECT_TRUE(colorIs(shot.at(10, 10), (Color{0, 0, 255, 255}), 1));
    UnloadModel(model);
    UnloadShader(shader);
}

TEST_F(GfxShaderVariants, AShaderLoadedWithoutVariantsIgnoresTheSelection)
{
    const Files files(vertexCode, fragmentCode);
    const Shader shader = LoadShader(files.vs.c_str(), files.fs.c_str());
    SelectShaderVariant(shader, 1);
    EXPECT_EQ(SelectedShaderVariant(shader), 0U);
    EXPECT_EQ(ShaderVariantCount(shader), 0);
    UnloadShader(shader);
}

}  // namespace
