// 3D mode: shapes land where GetWorldToScreen projects them.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::sameColor;
using korvale::gfxtest::testHeight;
using korvale::gfxtest::testWidth;

class GfxDraw3D : public korvale::gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Culling on, so a shape wound the wrong way disappears.
        rlEnableBackfaceCulling();
    }
};

Color pixelAt(const OwnedImage& shot, Vector2 p)
{
    return shot.at(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

// True when some pixel within one of p has the colour (thin lines may round either way).
bool nearPixelIs(const OwnedImage& shot, Vector2 p, Color expected)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (sameColor(shot.at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy), expected)) {
                return true;
            }
        }
    }
    return false;
}

Texture2D whiteTexture()
{
    Image image = GenImageColor(4, 4, WHITE);
    const Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    return texture;
}

TEST_F(GfxDraw3D, ShapesLandWhereWorldToScreenSays)
{
    struct Case {
        const char* name;
        Camera3D camera;
    };
    const Case cases[] = {
        {"perspective", {{0.0f, 5.0f, 12.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, CAMERA_PERSPECTIVE}},
        {"orthographic", {{8.0f, 6.0f, 8.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 12.0f, CAMERA_ORTHOGRAPHIC}},
    };
    const Texture2D glow = whiteTexture();
    const Vector3 sphere{-3.0f, 0.0f, 0.0f};
    const Vector3 cylinderBase{3.0f, -1.0f, 0.0f};
    const Vector3 cylinderTop{3.0f, 1.0f, 0.0f};
    const Vector3 billboard{0.0f, 2.5f, 0.0f};
    const Vector3 lineStart{-2.0f, -2.5f, 0.0f};
    const Vector3 lineEnd{2.0f, -2.5f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedImage shot(captureFrame(BLACK, [&] {
            BeginMode3D(c.camera);
            DrawSphere(sphere, 0.6f, RED);
            DrawCylinderEx(cylinderBase, cylinderTop, 0.5f, 0.3f, 8, GREEN);
            DrawBillboard(c.camera, glow, billboard, 1.0f, BLUE);
            DrawLine3D(lineStart, lineEnd, YELLOW);
            EndMode3D();
        }));
        EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen(sphere, c.camera)), RED));
        EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen({3.0f, 0.0f, 0.0f}, c.camera)), GREEN));
        EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen(billboard, c.camera)), BLUE));
        EXPECT_TRUE(nearPixelIs(shot, GetWorldToScreen({0.0f, -2.5f, 0.0f}, c.camera), YELLOW));
        // Nothing was drawn around the centre, which lies between the shapes.
        EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen({0.0f, 0.0f, 0.0f}, c.camera)), BLACK));
    }
    UnloadTexture(glow);
}

TEST_F(GfxDraw3D, ModeUsesTheCameraMatricesAndRestores2D)
{
    const Camera3D camera{{4.0f, 3.0f, 10.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, CAMERA_PERSPECTIVE};
    const Vector3 point{1.0f, 2.0f, -1.0f};
    Matrix view{};
    Matrix projection{};
    OwnedImage shot(captureFrame(BLACK, [&] {
        BeginMode3D(camera);
        view = rlGetMatrixModelview();
        projection = rlGetMatrixProjection();
        // Far sphere drawn last: the depth test keeps the near one in front.
        DrawSphere({0.0f, 1.0f, 2.0f}, 0.5f, RED);
        DrawSphere({0.0f, 1.0f, -4.0f}, 2.0f, GREEN);
        EndMode3D();
        DrawRectangle(0, 0, 10, 10, BLUE);  // 2D pixels again
    }));
    // Projecting with the matrices read inside the mode agrees with GetWorldToScreen.
    const Matrix vp = MatrixMultiply(view, projection);
    const float x = vp.m0 * point.x + vp.m4 * point.y + vp.m8 * point.z + vp.m12;
    const float y = vp.m1 * point.x + vp.m5 * point.y + vp.m9 * point.z + vp.m13;
    const float w = vp.m3 * point.x + vp.m7 * point.y + vp.m11 * point.z + vp.m15;
    const Vector2 expected = GetWorldToScreen(point, camera);
    EXPECT_NEAR((x / w + 1.0f) / 2.0f * testWidth, expected.x, 1e-3f);
    EXPECT_NEAR((1.0f - y / w) / 2.0f * testHeight, expected.y, 1e-3f);
    EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen({0.0f, 1.0f, 2.0f}, camera)), RED));
    EXPECT_TRUE(colorIs(shot.at(5, 5), BLUE));
    EXPECT_TRUE(colorIs(shot.at(12, 5), BLACK));
}

TEST_F(GfxDraw3D, ModeInsideARenderTextureTakesItsAspect)
{
    // 2:1 against the window's 4:3, so a point far off the axis moves visibly
    // if the window's aspect were used.
    const int width = 200;
    const int height = 100;
    RenderTexture2D target = LoadRenderTexture(width, height);
    ASSERT_TRUE(IsRenderTextureValid(target));
    const Camera3D camera{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, CAMERA_PERSPECTIVE};
    const Vector3 point{6.0f, 0.0f, 0.0f};
    BeginDrawing();
    ClearBackground(BLACK);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    BeginMode3D(camera);
    DrawSphere(point, 0.4f, RED);
    EndMode3D();
    EndTextureMode();
    EndDrawing();
    OwnedImage picture(LoadImageFromTexture(target.texture));
    ImageFlipVertical(&picture.image);
    const Vector2 inTarget = GetWorldToScreenEx(point, camera, width, height);
    const Vector2 withWindowAspect = GetWorldToScreenEx(point, camera, width, width * 3 / 4);
    ASSERT_GT(std::fabs(inTarget.x - withWindowAspect.x), 10.0f);
    EXPECT_TRUE(colorIs(pixelAt(picture, inTarget), RED));
    UnloadRenderTexture(target);
}

// A background drawn after the scene lands only where nothing was drawn and leaves
// the depth as the scene left it: a shape drawn after it is still hidden behind the
// scene's and covers the background.
TEST_F(GfxDraw3D, BackgroundLandsOnlyWhereNothingWasDrawnAndKeepsTheDepth)
{
    if (!rlBackgroundAvailable()) {
        GTEST_SKIP() << "the screen's depth is not reversed here";
    }
    const Camera3D camera{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, CAMERA_PERSPECTIVE};
    const Vector3 nearBall{0.0f, 0.0f, 2.0f};
    const Vector3 farBall{1.2f, 0.0f, -2.0f};  // behind the near one, half beside it
    bool begun = false;
    OwnedImage shot(captureFrame(BLACK, [&] {
        BeginMode3D(camera);
        DrawSphere(nearBall, 1.0f, RED);
        EndMode3D();
        begun = rlBeginBackground();
        if (begun) {
            DrawRectangle(0, 0, testWidth, testHeight, BLUE);
            rlEndBackground();
        }
        BeginMode3D(camera);
        DrawSphere(farBall, 1.5f, GREEN);
        EndMode3D();
        DrawRectangle(0, 0, 10, 10, YELLOW);  // 2D draws as before
    }));
    ASSERT_TRUE(begun);
    EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen(nearBall, camera)), RED));
    EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen({2.2f, 0.0f, -2.0f}, camera)), GREEN));
    EXPECT_TRUE(colorIs(shot.at(testWidth - 5, testHeight - 5), BLUE));
    EXPECT_TRUE(colorIs(shot.at(5, 5), YELLOW));

    // Elsewhere than on the screen the depth is not reversed: nothing is begun.
    RenderTexture2D target = LoadRenderTexture(64, 64);
    ASSERT_TRUE(IsRenderTextureValid(target));
    BeginDrawing();
    BeginTextureMode(target);
    EXPECT_FALSE(rlBackgroundAvailable());
    EXPECT_FALSE(rlBeginBackground());
    EndTextureMode();
    EndDrawing();
    UnloadRenderTexture(target);
}

TEST_F(GfxDraw3D, AdditiveBlendingAddsToWhatIsThere)
{
    const Camera3D camera{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, CAMERA_PERSPECTIVE};
    OwnedImage shot(captureFrame(Color{200, 0, 0, 255}, [&] {
        BeginMode3D(camera);
        BeginBlendMode(BLEND_ADDITIVE);
        DrawSphere({0.0f, 0.0f, 0.0f}, 1.0f, Color{0, 150, 0, 255});
        EndBlendMode();
        DrawSphere({3.0f, 0.0f, 0.0f}, 1.0f, Color{0, 150, 0, 255});  // alpha blending again
        EndMode3D();
    }));
    EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen({0.0f, 0.0f, 0.0f}, camera)), (Color{200, 150, 0, 255})));
    EXPECT_TRUE(colorIs(pixelAt(shot, GetWorldToScreen({3.0f, 0.0f, 0.0f}, camera)), (Color{0, 150, 0, 255})));
}

}  // namespace

namespace {

// A flat triangle facing +z, wound counter-clockwise as seen from the camera.
void drawTriangle(Vector3 a, Vector3 b, Vector3 c, Color colour)
{
    rlBegin(RL_TRIANGLES);
    rlColor4ub(colour.r, colour.g, colour.b, colour.a);
    rlVertex3f(a.x, a.y, a.z);
    rlVertex3f(b.x, b.y, b.z);
    rlVertex3f(c.x, c.y, c.z);
    rlEnd();
}

TEST_F(GfxDraw3D, WireModeDrawsOnlyTheEdgesUntilSwitchedOff)
{
    const Camera3D camera{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, CAMERA_PERSPECTIVE};
    const Color red{230, 20, 20, 255};
    const auto frame = [&](bool wire) {
        return OwnedImage(captureFrame(BLACK, [&]() {
            BeginMode3D(camera);
            if (wire) {
                rlEnableWireMode();
            }
            drawTriangle({-3.0f, -3.0f, 0.0f}, {3.0f, -3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, red);
            if (wire) {
                rlDisableWireMode();
            }
            // Drawn after the switch goes off: filled again.
            drawTriangle({3.2f, -1.0f, 0.0f}, {4.2f, -1.0f, 0.0f}, {3.7f, 0.5f, 0.0f}, red);
            EndMode3D();
        }));
    };
    const Vector2 inside = GetWorldToScreen({0.0f, -1.0f, 0.0f}, camera);
    const Vector2 edge = GetWorldToScreen({0.0f, -3.0f, 0.0f}, camera);
    const Vector2 small = GetWorldToScreen({3.7f, -0.5f, 0.0f}, camera);
    const OwnedImage filled = frame(false);
    const OwnedImage wire = frame(true);
    EXPECT_TRUE(colorIs(pixelAt(filled, inside), red));
    EXPECT_TRUE(colorIs(pixelAt(wire, inside), BLACK));
    EXPECT_TRUE(nearPixelIs(wire, edge, red));
    EXPECT_TRUE(colorIs(pixelAt(wire, small), red));
}

}  // namespace
