// Shader variants: defines per feature bit, values set on the shader reaching every
// variant a mesh or a batch draw is drawn with, and the shader itself when a variant
// cannot be built.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
