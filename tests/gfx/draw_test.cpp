// Pixel read-back of what the layer draws, captured after EndDrawing.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gfx/rlgl.h"
#include "tests/gfx/float_texels.h"
#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::sameColor;
using korvale::gfxtest::testHeight;
using korvale::gfxtest::testWidth;

class GfxDraw : public korvale::gfxtest::WindowTest {};

TEST_F(GfxDraw, CaptureIsUprightOpaqueAndScreenSized)
{
    // Two different colours in opposite corners tell an upright capture from a flipped or mirrored
    // one.
    OwnedImage shot(captureFrame(Color{0, 0, 0, 0}, [] {
        DrawRectangle(0, 0, 10, 10, RED);                          // top-left
        DrawRectangle(testWidth - 10, testHeight - 10, 10, 10, BLUE);  // bottom-right
    }));
    ASSERT_EQ(shot.image.width, testWidth);
    ASSERT_EQ(shot.image.height, testHeight);
    EXPECT_EQ(shot.image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    EXPECT_TRUE(colorIs(shot.at(2, 2), RED));
    EXPECT_TRUE(colorIs(shot.at(testWidth - 3, testHeight - 3), BLUE));
    // Cleared to transparent black, read back with alpha forced to 255.
    EXPECT_TRUE(colorIs(shot.at(testWidth / 2, testHeight / 2), (Color{0, 0, 0, 255})));
    // Rectangle edges are exact: (10, 10) lies outside the first square.
    EXPECT_TRUE(colorIs(shot.at(10, 10), (Color{0, 0, 0, 255})));
    // The square covers pixels 0 to 9 on each axis, so this is its last one.
    EXPECT_TRUE(colorIs(shot.at(9, 9), RED));
}

TEST_F(GfxDraw, ShapesCoverTheirAreaInEitherWinding)
{
    // Back faces are culled by default, so both triangles show only if the layer makes the winding
    // irrelevant for its shapes.
    OwnedImage shot(captureFrame(BLACK, [] {
        DrawTriangle({10, 10}, {10, 50}, {50, 50}, GREEN);  // one winding
        DrawTriangle({60, 10}, {100, 50}, {60, 50}, GREEN); // the other
        DrawCircleV({160, 40}, 20, WHITE);
        DrawRing({240, 40}, 10, 25, 0, 360, 24, YELLOW);
        DrawRectangleRounded({20, 100, 100, 60}, 0.5f, 8, WHITE);
        DrawRectangleLinesEx({150, 100, 60, 60}, 4, RED);
        DrawLineEx({230, 100}, {300, 100}, 6, BLUE);
        const Vector2 fan[] = {{260, 200}, {240, 180}, {280, 180}, {290, 210}};
        DrawTriangleFan(fan, 4, GREEN);
    }));
    EXPECT_TRUE(colorIs(shot.at(15, 45), GREEN));
    EXPECT_TRUE(colorIs(shot.at(65, 45), GREEN));
    EXPECT_TRUE(colorIs(shot.at(45, 15), BLACK));  // outside the hypotenuse
    EXPECT_TRUE(colorIs(shot.at(160, 40), WHITE));
    // The circle reaches up to y = 40 - 20 = 20, so this pixel lies just above it.
    EXPECT_TRUE(colorIs(shot.at(160, 18), BLACK));
    // 18 pixels from the centre falls between the radii 10 and 25.
    EXPECT_TRUE(colorIs(shot.at(240 + 18, 40), YELLOW));
    EXPECT_TRUE(colorIs(shot.at(240, 40), BLACK));  // the hole
    // Rounded corner cut away, middle and edges filled.
    EXPECT_TRUE(colorIs(shot.at(21, 101), BLACK));
    EXPECT_TRUE(colorIs(shot.at(70, 130), WHITE));
    EXPECT_TRUE(colorIs(shot.at(70, 101), WHITE));
    // Border inside the rectangle, hollow middle.
    EXPECT_TRUE(colorIs(shot.at(151, 130), RED));
    EXPECT_TRUE(colorIs(shot.at(180, 130), BLACK));
    // A 6-pixel line centred on y = 100 reaches 3 pixels to either side, so row 101 is covered and
    // row 106 is not.
    EXPECT_TRUE(colorIs(shot.at(265, 101), BLUE));
    EXPECT_TRUE(colorIs(shot.at(265, 106), BLACK));
    // The first point is the hub that all the fan's triangles share; this pixel lies in the
    // triangle it forms with the next two points.
    EXPECT_TRUE(colorIs(shot.at(260, 190), GREEN));
}

TEST_F(GfxDraw, ScissorClipsFromTheTopLeft)
{
    OwnedImage shot(captureFrame(BLACK, [] {
        // GL measures its scissor box from the lower left, so the y given here has to be
        // converted. The clipped area is x from 20 to 69 and y from 10 to 39, and the probes sit
        // on both sides of its corners.
        BeginScissorMode(20, 10, 50, 30);
        DrawRectangle(0, 0, testWidth, testHeight, GREEN);
        // Drawing is batched, so ending the scissor must not let the queued green rectangle out
        // unclipped, nor clip the red one that follows.
        EndScissorMode();
        DrawRectangle(100, 100, 5, 5, RED);  // after the scissor ends, unclipped
    }));
    EXPECT_TRUE(colorIs(shot.at(20, 10), GREEN));
    EXPECT_TRUE(colorIs(shot.at(69, 39), GREEN));
    EXPECT_TRUE(colorIs(shot.at(19, 10), BLACK));
    EXPECT_TRUE(colorIs(shot.at(20, 9), BLACK));
    EXPECT_TRUE(colorIs(shot.at(70, 39), BLACK));
    EXPECT_TRUE(colorIs(shot.at(69, 40), BLACK));
    EXPECT_TRUE(colorIs(shot.at(102, 102), RED));
}

TEST_F(GfxDraw, BlendModes)
{
    OwnedImage shot(captureFrame(Color{100, 0, 0, 255}, [] {
        DrawRectangle(0, 0, 50, 50, WHITE);
        DrawRectangle(0, 0, 50, 50, Color{0, 0, 255, 128});  // alpha over white
        BeginBlendMode(BLEND_ADDITIVE);
        DrawRectangle(60, 0, 50, 50, Color{100, 50, 0, 255});
        EndBlendMode();
        DrawRectangle(120, 0, 50, 50, Color{0, 200, 0, 128});  // back to alpha after EndBlendMode
        rlDisableColorBlend();
        DrawRectangle(180, 0, 50, 50, Color{0, 200, 0, 128});  // replaces
        rlEnableColorBlend();
    }));
    // Source alpha is 128/255, about one half: white's red and green fall to about 127, while blue
    // gets 128 + 127 = 255.
    EXPECT_TRUE(colorIs(shot.at(10, 10), (Color{127, 127, 255, 255}), 2));
    // Addition with full alpha: 100 + 100 = 200 in red and 0 + 50 in green.
    EXPECT_TRUE(colorIs(shot.at(70, 10), (Color{200, 50, 0, 255}), 1));
    // Half of the background's red 100 and half of the green 200 remain, which shows that alpha
    // blending is back.
    EXPECT_TRUE(colorIs(shot.at(130, 10), (Color{50, 100, 0, 255}), 2));
    // Without blending the green arrives whole instead of halved; the capture reports its alpha as
    // 255.
    EXPECT_TRUE(colorIs(shot.at(190, 10), (Color{0, 200, 0, 255}), 1));
}

TEST_F(GfxDraw, DepthTestAndDepthMask)
{
    // The corners run down, right and up, which is counter-clockwise on screen, so default culling
    // keeps the quad.
    auto quad = [](float x, float z, Color c) {
        rlBegin(RL_QUADS);
        rlColor4ub(c.r, c.g, c.b, c.a);
        rlVertex3f(x, 0, z);
        rlVertex3f(x, 40, z);
        rlVertex3f(x + 40, 40, z);
        rlVertex3f(x + 40, 0, z);
        rlEnd();
    };
    OwnedImage shot(captureFrame(BLACK, [&] {
        rlEnableDepthTest();
        // Nearer first (z = -0.2 is depth 0.2), farther second: the far one is hidden.
        quad(0, -0.2f, RED);
        quad(0, -0.8f, BLUE);
        // With the mask off the near quad writes no depth, so the far one shows.
        rlDisableDepthMask();
        quad(50, -0.2f, RED);
        // The mask must be on again before the far quad so that it writes depth as usual. GL also
        // ignores depth clears while the mask is off.
        rlEnableDepthMask();
        quad(50, -0.8f, BLUE);
        rlDisableDepthTest();
        // Without the test, order decides.
        quad(100, -0.2f, RED);
        quad(100, -0.8f, BLUE);
    }));
    EXPECT_TRUE(colorIs(shot.at(20, 20), RED));
    EXPECT_TRUE(colorIs(shot.at(70, 20), BLUE));
    EXPECT_TRUE(colorIs(shot.at(120, 20), BLUE));
}

// The screen's 3D passes keep the order of surfaces a couple of metres apart ten
// kilometres out and a millimetre apart three metres out.
TEST_F(GfxDraw, ThreeDimensionalDepthKeepsFarSurfacesApart)
{
    // The clip planes are shared state that outlives this test, so they are saved here and put
    // back at the end. The checks between are EXPECTs, which do not return early and skip the
    // restore.
    const double nearPlane = rlGetCullDistanceNear();
    const double farPlane = rlGetCullDistanceFar();
    // The far plane must lie beyond the 10002 m square. With near at 0.05, a conventional 24-bit
    // depth buffer has steps of about z * z / (near * 2^24), or some 119 m at ten kilometres, so
    // it could not separate surfaces 2 m apart.
    rlSetClipPlanes(0.05, 18000.0);
    Camera3D camera{};
    camera.position = {0, 0, 0};
    camera.target = {0, 0, -1};
    camera.up = {0, 1, 0};
    camera.fovy = 60.0f;
    camera.projection = CAMERA_PERSPECTIVE;
    struct Case {
        float nearZ;
        float farZ;
    };
    // The square is centred on the view axis, half is half its side, and it is wound
    // counter-clockwise as the camera sees it, so culling keeps it.
    auto square = [](float z, float half, Color colour) {
        rlBegin(RL_QUADS);
        rlColor4ub(colour.r, colour.g, colour.b, colour.a);
        rlVertex3f(-half, -half, z);
        rlVertex3f(half, -half, z);
        rlVertex3f(half, half, z);
        rlVertex3f(-half, half, z);
        rlEnd();
    };
    for (const Case c : {Case{-10000.0f, -10002.0f}, Case{-3.0f, -3.001f}}) {
        SCOPED_TRACE(c.nearZ);
        // Sizes grow with distance, so both cases look alike on screen. The visible half-height at
        // distance d is d * tan(30°), about 0.577 d; the green square reaches 0.25 d and the red
        // one 0.5 d.
        const float size = -c.nearZ * 0.5f;
        OwnedImage shot(captureFrame(BLACK, [&] {
            BeginMode3D(camera);
            // The nearer, smaller square first; the farther, larger one must not
            // cover it, only show around it.
            square(c.nearZ, size / 2, GREEN);
            square(c.farZ, size, RED);
            EndMode3D();
        }));
        EXPECT_TRUE(colorIs(shot.at(testWidth / 2, testHeight / 2), GREEN));
        // The probe is 3/8 = 0.375 of the screen height above the centre. Green ends at about 0.22
        // and red at about 0.43, so only red should be here.
        EXPECT_TRUE(colorIs(shot.at(testWidth / 2, testHeight / 2 - testHeight * 3 / 8), RED));
    }
    rlSetClipPlanes(nearPlane, farPlane);
}

TEST_F(GfxDraw, BackfaceCullingTogglesForImmediateTriangles)
{
    // Clockwise on screen (y down) is the back face under the 2D projection.
    auto backFacing = [](float x) {
        rlBegin(RL_TRIANGLES);
        rlColor4ub(255, 255, 255, 255);
        rlVertex2f(x, 0);
        rlVertex2f(x + 40, 40);
        rlVertex2f(x, 40);
        rlEnd();
    };
    OwnedImage shot(captureFrame(BLACK, [&] {
        backFacing(0);  // culled: culling is on by default
        // Each switch may affect only what is drawn after it: the first triangle must stay culled
        // even if it is still queued at this point.
        rlDisableBackfaceCulling();
        backFacing(50);
        rlEnableBackfaceCulling();
    }));
    // Both probes are 5 across and 35 down from their triangle's top-left corner, below the
    // diagonal and therefore inside it.
    EXPECT_TRUE(colorIs(shot.at(5, 35), BLACK));
    EXPECT_TRUE(colorIs(shot.at(55, 35), WHITE));
}

TEST_F(GfxDraw, ClipPlanesDefaultAndRestore)
{
    EXPECT_DOUBLE_EQ(rlGetCullDistanceNear(), 0.05);
    EXPECT_DOUBLE_EQ(rlGetCullDistanceFar(), 4000.0);
    const double nearPlane = rlGetCullDistanceNear();
    const double farPlane = rlGetCullDistanceFar();
    // The call sets both planes together, so the current near value is passed along to change only
    // the far one.
    rlSetClipPlanes(nearPlane, 18000.0);
    EXPECT_DOUBLE_EQ(rlGetCullDistanceFar(), 18000.0);
    rlSetClipPlanes(nearPlane, farPlane);
    EXPECT_DOUBLE_EQ(rlGetCullDistanceFar(), 4000.0);
}

TEST_F(GfxDraw, FragmentShaderRunsOnTheDefaultVertexStage)
{
    EXPECT_NE(rlGetShaderIdDefault(), 0u);
    const int* defaults = rlGetShaderLocsDefault();
    // Location 0 is a valid uniform location and -1 means absent, hence the comparison with zero
    // rather than a test for non-zero.
    EXPECT_GE(defaults[SHADER_LOC_MATRIX_MVP], 0);
    EXPECT_GE(defaults[SHADER_LOC_COLOR_DIFFUSE], 0);
    EXPECT_EQ(defaults[SHADER_LOC_MATRIX_MODEL], -1);

    // Swaps red and blue of the vertex colour.
    const char* swap = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
out vec4 finalColor;
void main() { finalColor = vec4(fragColor.b, fragColor.g, fragColor.r, 1.0); }
)";
    // With no vertex source the default vertex stage is linked in, so the fragment shader has to
    // use that stage's output names, fragTexCoord and fragColor.
    const unsigned int program = rlLoadShaderCode(nullptr, swap);
    ASSERT_NE(program, 0u);
    // Standard attribute names sit at their fixed locations in every program.
    EXPECT_EQ(rlGetLocationAttrib(program, "vertexPosition"), 0);
    EXPECT_EQ(rlGetLocationAttrib(program, "vertexColor"), 3);
    int locs[maxShaderLocations];
    // Unused entries must be -1: a zero would name a real uniform location, and a value meant for
    // something else could be written there.
    for (int& l : locs) {
        l = -1;
    }
    locs[SHADER_LOC_MATRIX_MVP] = rlGetLocationUniform(program, "mvp");
    OwnedImage shot(captureFrame(BLACK, [&] {
        // The program applies until it is replaced. Setting 0 returns to the default shader, which
        // the second rectangle shows by keeping its colour unswapped.
        rlSetShader(program, locs);
        DrawRectangle(0, 0, 10, 10, Color{200, 100, 50, 255});
        rlSetShader(0, nullptr);
        DrawRectangle(20, 0, 10, 10, Color{200, 100, 50, 255});
    }));
    EXPECT_TRUE(colorIs(shot.at(5, 5), (Color{50, 100, 200, 255}), 1));
    EXPECT_TRUE(colorIs(shot.at(25, 5), (Color{200, 100, 50, 255}), 1));
    rlUnloadShaderProgram(program);
    rlUnloadShaderProgram(rlGetShaderIdDefault());  // ignored
    EXPECT_NE(rlGetShaderIdDefault(), 0u);

    // Source that does not compile yields id 0, so callers can test the result before using it.
    EXPECT_EQ(rlLoadShaderCode(nullptr, "#version 330\nthis is not glsl"), 0u);
}

// A 2x2 texture: red, green / blue, white (rows top to bottom).
Texture2D quadrantTexture()
{
    // The fill supplies the fourth, white pixel; the other three are painted over it.
    Image img = GenImageColor(2, 2, WHITE);
    ImageDrawPixel(&img, 0, 0, RED);
    ImageDrawPixel(&img, 1, 0, GREEN);
    ImageDrawPixel(&img, 0, 1, BLUE);
    Texture2D t = LoadTextureFromImage(img);
    UnloadImage(img);
    // The texture belongs to the caller, who must unload it.
    return t;
}

TEST_F(GfxDraw, TexturesKeepImageOrientationAndMirrorWithNegativeSource)
{
    Texture2D tex = quadrantTexture();
    ASSERT_NE(tex.id, 0u);
    OwnedImage shot(captureFrame(BLACK, [&] {
        // Each texel is stretched to 20 by 20 pixels, so probes at 5 and 35 land well inside a
        // single texel.
        DrawTexturePro(tex, {0, 0, 2, 2}, {0, 0, 40, 40}, {0, 0}, 0, WHITE);
        // A negative source height or width mirrors the picture on that axis while the destination
        // stays in place.
        DrawTexturePro(tex, {0, 0, 2, -2}, {50, 0, 40, 40}, {0, 0}, 0, WHITE);
        DrawTexturePro(tex, {0, 0, -2, 2}, {100, 0, 40, 40}, {0, 0}, 0, WHITE);
        DrawTextureEx(tex, {150, 0}, 0, 20, Color{255, 255, 255, 255});
    }));
    EXPECT_TRUE(colorIs(shot.at(5, 5), RED));
    EXPECT_TRUE(colorIs(shot.at(35, 5), GREEN));
    EXPECT_TRUE(colorIs(shot.at(5, 35), BLUE));
    EXPECT_TRUE(colorIs(shot.at(55, 5), BLUE));   // flipped vertically
    EXPECT_TRUE(colorIs(shot.at(55, 35), RED));
    EXPECT_TRUE(colorIs(shot.at(105, 5), GREEN)); // flipped horizontally
    EXPECT_TRUE(colorIs(shot.at(155, 5), RED));
    EXPECT_TRUE(colorIs(shot.at(185, 35), WHITE));
    UnloadTexture(tex);
}

TEST_F(GfxDraw, NinePatchKeepsBordersAndStretchesTheMiddle)
{
    // 12x12: a 4-pixel red frame around a green middle.
    Image img = GenImageColor(12, 12, RED);
    ImageDrawRectangle(&img, 4, 4, 4, 4, GREEN);
    Texture2D tex = LoadTextureFromImage(img);
    UnloadImage(img);
    // The source is the whole image and each border is 4 pixels. Drawn at (10, 10) with width 100,
    // the left border covers x 10 to 13, the middle 14 to 105 and the right border 106 to 109.
    const NPatchInfo info{{0, 0, 12, 12}, 4, 4, 4, 4, NPATCH_NINE_PATCH};
    OwnedImage shot(captureFrame(BLACK, [&] {
        DrawTextureNPatch(tex, info, {10, 10, 100, 40}, {0, 0}, 0, WHITE);
        // Smaller than both borders: borders shrink to fit.
        DrawTextureNPatch(tex, info, {150, 10, 4, 4}, {0, 0}, 0, WHITE);
    }));
    EXPECT_TRUE(colorIs(shot.at(13, 13), RED));
    EXPECT_TRUE(colorIs(shot.at(14, 30), GREEN));   // just inside the 4-pixel border
    EXPECT_TRUE(colorIs(shot.at(13, 30), RED));
    EXPECT_TRUE(colorIs(shot.at(105, 30), GREEN));
    EXPECT_TRUE(colorIs(shot.at(106, 30), RED));
    EXPECT_TRUE(colorIs(shot.at(60, 48), RED));
    EXPECT_TRUE(colorIs(shot.at(111, 30), BLACK));
    // The borders want 4 + 4 = 8 pixels but only 4 are available, so the patch is all border and
    // must not spill past x = 153.
    EXPECT_TRUE(colorIs(shot.at(151, 11), RED));
    EXPECT_TRUE(colorIs(shot.at(154, 11), BLACK));
    UnloadTexture(tex);
}

TEST_F(GfxDraw, RenderTextureRowsComeBackBottomUpAndNegativeHeightShowsThemUpright)
{
    RenderTexture2D target = LoadRenderTexture(64, 32);
    ASSERT_NE(target.id, 0u);
    ASSERT_NE(target.texture.id, 0u);
    BeginDrawing();
    ClearBackground(BLACK);
    BeginTextureMode(target);
    // The texture starts out transparent, so below the red band the window's black shows through
    // when it is drawn.
    ClearBackground(Color{0, 0, 0, 0});
    DrawRectangle(0, 0, 64, 8, RED);  // top band in drawing coordinates
    EndTextureMode();
    // Back on the screen frame after texture mode.
    DrawTexturePro(target.texture, {0, 0, 64, -32}, {100, 100, 64, 32}, {0, 0}, 0, WHITE);
    EndDrawing();
    OwnedImage shot(LoadImageFromScreen());
    // This is row 2 of the texture as shown, inside the 8-row band; the next probe, at row 20, is
    // below it.
    EXPECT_TRUE(colorIs(shot.at(110, 102), RED));
    EXPECT_TRUE(colorIs(shot.at(110, 120), BLACK));
    EXPECT_EQ(shot.image.width, testWidth);

    OwnedImage rows(LoadImageFromTexture(target.texture));
    ASSERT_EQ(rows.image.width, 64);
    ASSERT_EQ(rows.image.height, 32);
    EXPECT_TRUE(colorIs(rows.at(5, 31), RED));            // GL order: drawn top is the last row
    // Reading a texture back keeps its alpha, unlike a screen capture, which forces it to 255.
    EXPECT_TRUE(colorIs(rows.at(5, 0), (Color{0, 0, 0, 0})));
    ImageFlipVertical(&rows.image);
    EXPECT_TRUE(colorIs(rows.at(5, 0), RED));
    UnloadRenderTexture(target);
}

TEST_F(GfxDraw, RenderTextureThatCannotBeMadeHasIdZero)
{
    // A zero width is refused as well as one that is too large; both report it through the id.
    EXPECT_EQ(LoadRenderTexture(0, 16).id, 0u);
    // 1 << 20 is 1048576 pixels, expected to be more than GL allows for a texture's width.
    const RenderTexture2D tooWide = LoadRenderTexture(1 << 20, 1);
    EXPECT_EQ(tooWide.id, 0u);
    EXPECT_FALSE(IsRenderTextureValid(tooWide));
    UnloadRenderTexture(tooWide);  // harmless
    // Drawing carries on on the screen frame.
    OwnedImage shot(captureFrame(BLACK, [] { DrawRectangle(0, 0, 4, 4, GREEN); }));
    EXPECT_TRUE(colorIs(shot.at(1, 1), GREEN));
}

TEST_F(GfxDraw, RenderTextureDepthBufferWorks)
{
    RenderTexture2D target = LoadRenderTexture(16, 16);
    ASSERT_NE(target.id, 0u);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    rlEnableDepthTest();
    // The near triangle goes first, so drawing order alone would leave blue on top; red survives
    // only if the target has a working depth buffer. Both are wound to pass culling.
    rlBegin(RL_TRIANGLES);
    rlColor4ub(255, 0, 0, 255);
    rlVertex3f(0, 0, -0.1f);
    rlVertex3f(0, 16, -0.1f);
    rlVertex3f(16, 16, -0.1f);
    rlColor4ub(0, 0, 255, 255);
    rlVertex3f(0, 0, -0.9f);
    rlVertex3f(0, 16, -0.9f);
    rlVertex3f(16, 16, -0.9f);
    rlEnd();
    // The depth test is switched off again so that it does not carry over into later 2D drawing,
    // where order decides.
    rlDisableDepthTest();
    EndTextureMode();
    OwnedImage rows(LoadImageFromTexture(target.texture));
    // Lower-left in GL rows, inside the triangle: the near (red) one wins.
    EXPECT_TRUE(colorIs(rows.at(2, 2), (Color{255, 0, 0, 255})));
    UnloadRenderTexture(target);
}

TEST_F(GfxDraw, FloatRenderTextureKeepsAWrittenValueWhole)
{
    RenderTexture2D target = LoadFloatRenderTexture(8, 8);
    ASSERT_TRUE(IsRenderTextureValid(target));
    EXPECT_EQ(target.texture.format, PIXELFORMAT_UNCOMPRESSED_R32);
    // A value eight bits would round to 81/255, written over the left half.
    const Shader shader = LoadShaderFromMemory(nullptr, R"(#version 330
out vec4 finalColor;
void main() { finalColor = vec4(0.3183099, 0.0, 0.0, 1.0); }
)");
    ASSERT_NE(shader.id, 0u);
    BeginDrawing();
    BeginTextureMode(target);
    ClearBackground(WHITE);
    BeginShaderMode(shader);
    DrawRectangle(0, 0, 4, 8, RED);
    EndShaderMode();
    EndTextureMode();
    EndDrawing();
    const std::vector<float> values = korvale::gfxtest::floatTexels(target.texture);
    // Texels are indexed as row * 8 + column, so these two are columns 1 and 6 of row 1. Each half
    // spans the full height, so the row order does not matter. The comparison is exact because
    // nothing may round the value.
    EXPECT_EQ(values[1 * 8 + 1], 0.3183099f);
    EXPECT_EQ(values[1 * 8 + 6], 1.0f);  // white clears to 1
    // No Image holds floats: reading it back as one gives nothing.
    const Image image = LoadImageFromTexture(target.texture);
    EXPECT_FALSE(IsImageValid(image));
    UnloadImage(image);
    UnloadShader(shader);
    UnloadRenderTexture(target);
}

TEST_F(GfxDraw, BatchLeavesOtherTextureUnitsBoundAndUnitZeroActive)
{
    Texture2D tex = quadrantTexture();
    // A texture is parked on unit 10, as a shader that samples several textures would need, and
    // must still be there after the batch has drawn through unit 0.
    rlActiveTextureSlot(10);
    rlEnableTexture(tex.id);
    rlActiveTextureSlot(0);
    OwnedImage shot(captureFrame(BLACK, [&] {
        // One textured and one plain draw make the batch change its own texture between them.
        DrawTexture(tex, 0, 0, WHITE);
        DrawRectangle(10, 10, 5, 5, RED);
    }));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // GL reports the binding of the active unit only, so unit 10 is selected for the query and
    // unit 0 restored afterwards, as the drawing code expects.
    glActiveTexture(GL_TEXTURE10);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<unsigned int>(bound), tex.id);
    // Unit 10 is emptied before the texture is deleted, so later tests start without a leftover
    // binding.
    rlActiveTextureSlot(10);
    rlDisableTexture();
    rlActiveTextureSlot(0);
    UnloadTexture(tex);
}

TEST_F(GfxDraw, GreyscaleTextureUpdatesInPlace)
{
    std::vector<unsigned char> grey(4 * 4, 50);
    // The image borrows the vector's memory, so it must not be passed to UnloadImage.
    Image img{grey.data(), 4, 4, 1, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
    Texture2D tex = LoadTextureFromImage(img);
    ASSERT_NE(tex.id, 0u);
    std::vector<unsigned char> brighter(4 * 4, 200);
    // The new data has to match the texture's size and format: 4 * 4 texels of one byte each.
    UpdateTexture(tex, brighter.data());
    SetTextureFilter(tex, TEXTURE_FILTER_BILINEAR);
    SetTextureWrap(tex, TEXTURE_WRAP_CLAMP);
    OwnedImage shot(captureFrame(BLACK, [&] { DrawTextureEx(tex, {0, 0}, 0, 8, WHITE); }));
    // The single channel must appear in red, green and blue alike. The texels are all equal, so
    // bilinear filtering cannot alter the value.
    EXPECT_TRUE(colorIs(shot.at(16, 16), (Color{200, 200, 200, 255}), 1));
    UnloadTexture(tex);
}

TEST_F(GfxDraw, ImmediateQuadsAndTextureSwitchesInOneBatch)
{
    Texture2D tex = quadrantTexture();
    OwnedImage shot(captureFrame(BLACK, [&] {
        rlSetTexture(tex.id);
        rlBegin(RL_QUADS);
        rlColor4ub(255, 255, 255, 255);
        // A texture coordinate applies to the vertices that follow it, so each one is set before
        // its corner. (0, 0) is the image's top-left.
        rlTexCoord2f(0, 0);
        rlVertex2f(0, 0);
        rlTexCoord2f(0, 1);
        rlVertex2f(0, 20);
        rlTexCoord2f(1, 1);
        rlVertex2f(20, 20);
        rlTexCoord2f(1, 0);
        rlVertex2f(20, 0);
        rlEnd();
        // Texture 0 ends the use of the quadrant texture, so the rectangle in the same batch must
        // come out in plain green.
        rlSetTexture(0);
        DrawRectangle(30, 0, 10, 10, GREEN);
    }));
    EXPECT_TRUE(colorIs(shot.at(2, 2), RED));
    // Each texel covers 10 by 10 pixels, so (18, 18) falls in the lower-right, white one.
    EXPECT_TRUE(colorIs(shot.at(18, 18), WHITE));
    EXPECT_TRUE(colorIs(shot.at(35, 5), GREEN));
    UnloadTexture(tex);
}

}  // namespace
