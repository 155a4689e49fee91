// Shader loading, fallbacks, uniforms by name and samplers for batch draws.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::OwnedImage;
using korvale::test::TempDir;

// Loads shaders from files and from memory, draws rectangles through them in a captured frame and
// reads back single pixels. The cases cover the fall-back to the default program, uniforms looked
// up by name with absent ones ignored, and a second texture beside the default one. Shader files
// are written to a temporary directory first. Values are set between BeginShaderMode and
// EndShaderMode, and shaders and textures are unloaded after the frame has been captured.
class GfxShader : public korvale::gfxtest::WindowTest {};

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// a shader is loaded from the path.
void writeFile(const std::string& path, const char* text)
{
    std::ofstream(path) << text;
}

TEST_F(GfxShader, UnusableShadersFallBackToTheDefaultAndStillDraw)
{
    TempDir dir;
    const std::string broken = dir.file("broken.fs");
    writeFile(broken, "#version 330\nthis is not GLSL\n");
    // A path in the temporary directory that is never written, so the load is certain to find
    // nothing there.
    const std::string missing = dir.file("missing.fs");
    struct Case {
        const char* name;
        const char* vs;
        const char* fs;
        bool logsMissingFiles;
    };
    // The file that does not compile does exist, so it must fall back without the message about
    // missing files.
    const Case cases[] = {
        {"both files missing", "/nonexistent/world.vs", missing.c_str(), true},
        {"default vertex stage, fragment file missing", nullptr, missing.c_str(), true},
        {"fragment file does not compile", nullptr, broken.c_str(), false},
    };
    const std::string line = "SHADER: Shader files provided are not valid, using default shader";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // Only the load runs while stderr is captured, so messages from the drawing below cannot
        // affect the check.
        const Shader shader = LoadShader(c.vs, c.fs);
        const std::string log = ::testing::internal::GetCapturedStderr();
        // Works both ways: the line has to appear for missing files and must not appear for the
        // compile failure.
        EXPECT_EQ(log.find(line) != std::string::npos, c.logsMissingFiles) << log;
        EXPECT_EQ(shader.id, rlGetShaderIdDefault());
        // An assertion that ends the test, because the checks below read through this pointer.
        ASSERT_NE(shader.locs, nullptr);
        // Its own slots: callers adjusting them must not change the default program's.
        EXPECT_NE(shader.locs, rlGetShaderLocsDefault());
        EXPECT_EQ(shader.locs[SHADER_LOC_MATRIX_MVP], rlGetShaderLocsDefault()[SHADER_LOC_MATRIX_MVP]);
        OwnedImage shot(captureFrame(BLACK, [&] {
            BeginShaderMode(shader);
            DrawRectangle(10, 10, 30, 30, RED);
            EndShaderMode();
        }));
        EXPECT_TRUE(colorIs(shot.at(20, 20), RED));
        UnloadShader(shader);
        // The default program survives the unload.
        OwnedImage after(captureFrame(BLACK, [] { DrawRectangle(10, 10, 30, 30, GREEN); }));
        EXPECT_TRUE(colorIs(after.at(20, 20), GREEN));
    }
}

TEST_F(GfxShader, UniformsResolveByNameAndAbsentOnesAreIgnored)
{
    const Shader shader = LoadShaderFromMemory(nullptr, R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform vec4 tints[3];
uniform float gain;
out vec4 finalColor;
void main()
{
    finalColor = vec4(tints[2].rgb * gain, 1.0) * fragColor;
}
)");
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    // One element of the array is addressed by its index in the name. It is the element the
    // program reads, so it has a location.
    const int tint = GetShaderLocation(shader, "tints[2]");
    const int gain = GetShaderLocation(shader, "gain");
    ASSERT_GE(tint, 0);
    ASSERT_GE(gain, 0);
    const int absent = GetShaderLocation(shader, "notInThisProgram");
    EXPECT_EQ(absent, -1);
    // The default vertex stage and this fragment code use no normal matrix, so its slot holds -1
    // like any other absent uniform.
    EXPECT_EQ(shader.locs[SHADER_LOC_MATRIX_NORMAL], -1);

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float one = 1.0f;
    const int seven = 7;
    // Each call returns one recorded error, so the loop runs until none is left. The check after
    // the frame then reports just what the frame caused.
    while (glGetError() != GL_NO_ERROR) {
    }
    OwnedImage shot(captureFrame(BLACK, [&] {
        BeginShaderMode(shader);
        SetShaderValue(shader, gain, &one, SHADER_UNIFORM_FLOAT);
        SetShaderValue(shader, tint, green, SHADER_UNIFORM_VEC4);
        // Four kinds of setter are given location -1. None may raise a GL error or disturb the
        // values set above.
        SetShaderValue(shader, absent, green, SHADER_UNIFORM_VEC4);
        SetShaderValueV(shader, absent, &seven, SHADER_UNIFORM_INT, 1);
        SetShaderValueMatrix(shader, absent, MatrixIdentity());
        SetShaderValueTexture(shader, absent, Texture2D{rlGetTextureIdDefault(), 1, 1, 1, 7});
        DrawRectangle(10, 10, 30, 30, WHITE);
        // A later value applies to later draws only.
        SetShaderValue(shader, tint, blue, SHADER_UNIFORM_VEC4);
        // The first rectangle must already be drawn with green when blue is set; if both waited in
        // one batch, both would come out blue. The gain is set once and serves both.
        DrawRectangle(60, 10, 30, 30, WHITE);
        EndShaderMode();
    }));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(colorIs(shot.at(20, 20), (Color{0, 255, 0, 255})));
    EXPECT_TRUE(colorIs(shot.at(70, 20), (Color{0, 0, 255, 255})));
    UnloadShader(shader);
}

TEST_F(GfxShader, FragmentFileOnTheDefaultVertexStageSamplesAnExtraTexture)
{
    // As the sky does: a fragment file alone, reading the default vertex
    // stage's outputs and a second texture set with SetShaderValueTexture.
    TempDir dir;
    const std::string path = dir.file("sky.fs");
    writeFile(path, R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform sampler2D moonTexture;
out vec4 finalColor;
void main()
{
    finalColor = texture(moonTexture, fragTexCoord) * texture(texture0, fragTexCoord) * fragColor;
}
)");
    // With no vertex file the default vertex stage is used, so the fragment inputs must carry the
    // names it puts out.
    const Shader shader = LoadShader(nullptr, path.c_str());
    ASSERT_NE(shader.id, rlGetShaderIdDefault());
    const int moon = GetShaderLocation(shader, "moonTexture");
    ASSERT_GE(moon, 0);
    Image image = GenImageColor(2, 2, Color{0, 0, 255, 255});
    const Texture2D texture = LoadTextureFromImage(image);
    // The texture has its own copy of the pixels by now, so the image can go before the frame is
    // drawn.
    UnloadImage(image);
    OwnedImage shot(captureFrame(BLACK, [&] {
        BeginShaderMode(shader);
        SetShaderValueTexture(shader, moon, texture);
        DrawRectangle(0, 0, 100, 100, WHITE);
        EndShaderMode();
        DrawRectangle(150, 0, 50, 50, WHITE);  // default program, unaffected
    }));
    // Blue from the extra texture times white from the default texture and the rectangle. If the
    // second sampler read the default texture too, this would be white.
    EXPECT_TRUE(colorIs(shot.at(50, 50), (Color{0, 0, 255, 255})));
    EXPECT_TRUE(colorIs(shot.at(175, 25), WHITE));
    // Unloaded after the capture, since the draws inside the frame still sample it.
    UnloadTexture(texture);
    UnloadShader(shader);
}

}  // namespace
